/*
 * Implements the property tree's named-child container and its XML writer. add keeps names unique
 * by removing an earlier child of the same non-empty name before appending, and each add helper
 * builds its child and goes through add. clone rebuilds the node through the virtual cloneEmpty,
 * then clones every child into it. writeWith chooses per kind between an attribute, a value
 * element, a comment or writeContainer. writeContainer calls the virtual writeXml for each child,
 * so an override's flags apply at every level.
 */
#include "engine/files/PropertyNode.h"

#include <tinyxml.h>

#include <boost/make_shared.hpp>

#include "engine/files/PropertyValue.h"
#include "engine/files/PropertyVector.h"

namespace QV {
namespace {

// ASCII only; bytes from 0x80 up are accepted separately by isXmlName.
bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An attribute of a node may carry any name but "id", which is the node's own name.
bool isAttributeName(const utf8string& name) { return name != "id" && isXmlName(name); }

}  // namespace

// Exact, case-sensitive comparison: "integer" is not a typed value element.
bool isTypedValueElement(const std::string& name) {
    return name == "Integer" || name == "Double" || name == "Float" || name == "Boolean" || name == "String";
}

bool isReservedElementName(const std::string& name) { return name == "Vector" || isTypedValueElement(name); }

// The parser reads names as a letter, "_" or any byte above ASCII, followed by those, digits,
// "-", "." and ":".
bool isXmlName(const utf8string& text) {
    const std::string& bytes = text.str();
    if (bytes.empty()) return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool start = isAsciiLetter(c) || c == '_' || c >= 0x80;
        const bool inner = (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
        // Start characters are allowed anywhere, inner ones only after the first byte: "a-1"
        // passes, "1a" fails at i = 0 and "a b" fails at the space.
        if (!start && (i == 0 || !inner)) return false;
    }
    return true;
}

PropertyNode::PropertyNode(const utf8string& name, const utf8string& typeName)
    : AbstractProperty(kNode, typeName, name) {}

boost::shared_ptr<PropertyNode> PropertyNode::cloneEmpty() const {
    // Being virtual, cloneEmpty lets a subclass keep its own class and fields in a clone.
    return boost::make_shared<PropertyNode>(name, typeName);
}

PropertyPtr PropertyNode::clone() const {
    boost::shared_ptr<PropertyNode> copy = cloneEmpty();
    // Each child is cloned in turn, so the copy shares no child with this node.
    for (const PropertyPtr& child : children) copy->add(child->clone());
    return copy;
}

bool PropertyNode::assign(const PropertyPtr& other) {
    if (!AbstractProperty::assign(other)) return false;
    // The base assign has already checked that other is of this class. The vector of shared
    // pointers is copied, so both nodes then hold the same children.
    children = static_cast<const PropertyNode&>(*other).children;
    return true;
}

PropertyPtr PropertyNode::add(const PropertyPtr& child) {
    if (!child) return child;
    // With children [a, b], adding a new "a" gives [b, a]: a replaced child moves to the end.
    if (!child->getName().empty()) remove(child->getName());
    children.push_back(child);
    return child;
}

boost::shared_ptr<PropertyVector> PropertyNode::addVector(const utf8string& childName) {
    auto child = boost::make_shared<PropertyVector>(childName);
    add(child);
    return child;
}

boost::shared_ptr<PropertyNode> PropertyNode::addNode(const utf8string& childName, const utf8string& childType) {
    auto child = boost::make_shared<PropertyNode>(childName, childType);
    add(child);
    return child;
}

boost::shared_ptr<PropertyValue> PropertyNode::addValue(std::unique_ptr<PropertyValue> value) {
    if (!value) return {};
    // Ownership moves from the unique pointer into a shared one.
    boost::shared_ptr<PropertyValue> owned(value.release());
    add(owned);
    return owned;
}

boost::shared_ptr<PropertyValue> PropertyNode::addBool(const utf8string& childName, bool truth, bool untyped) {
    // An untyped value has an empty type name, which lets the writer turn it into an attribute.
    auto child = boost::make_shared<PropertyValue>(childName, untyped ? utf8string() : utf8string("Boolean"),
                                                   truth ? "true" : "false");
    add(child);
    return child;
}

void PropertyNode::remove(const utf8string& childName) {
    // Only the first match is erased; add keeps at most one child per non-empty name.
    for (int i = 0; i < children.size(); ++i) {
        if (children[i]->getName() == childName) {
            children.erase(children.begin() + i);
            return;
        }
    }
}

boost::shared_ptr<PropertyNode> PropertyNode::addUnnamedNode(const utf8string& childType) {
    // With an empty name, add always appends and never replaces.
    return addNode({}, childType);
}

boost::shared_ptr<PropertyVector> PropertyNode::addUnnamedVector() { return addVector({}); }

void PropertyNode::clear() { children.clear(); }

PropertyPtr PropertyNode::findChild(const utf8string& childName) const {
    // Linear scan; unnamed children match an empty name.
    for (const PropertyPtr& child : children) {
        if (child->getName() == childName) return child;
    }
    return {};
}

boost::shared_ptr<PropertyNode> PropertyNode::getNode(const utf8string& childName) const {
    return toPropertyNode(findChild(childName));
}

boost::shared_ptr<PropertyValue> PropertyNode::getValue(const utf8string& childName) const {
    return toPropertyValue(findChild(childName));
}

boost::shared_ptr<PropertyVector> PropertyNode::getVector(const utf8string& childName) const {
    return toPropertyVector(findChild(childName));
}

utf8string PropertyNode::getString(const utf8string& childName) const {
    boost::shared_ptr<PropertyValue> value = getValue(childName);
    // A missing child and a child that is not a value both give empty text.
    return value ? value->getValue() : utf8string();
}

void PropertyNode::writeId(const AbstractProperty& property, TiXmlElement& element) const {
    if (!property.getName().empty()) element.SetAttribute("id", property.getName().str());
}

void PropertyNode::writeContainer(const AbstractProperty& property, TiXmlElement& parent) const {
    const bool isNode = property.getKind() == kNode;
    // The kind chooses the cast: kNode tries a node, every other kind tries a vector.
    const PropertyNode* node = isNode ? dynamic_cast<const PropertyNode*>(&property) : nullptr;
    const PropertyVector* vector = isNode ? nullptr : dynamic_cast<const PropertyVector*>(&property);
    // A property that casts to neither class writes nothing.
    if (!node && !vector) return;
    // The reader knows vectors only as "Vector", and takes the value types' names for values.
    const utf8string& type = property.getTypeName();
    // Type "root" writes as <root>. Type "Integer" or an empty type writes as <Node>, since those
    // names would not read back as a node.
    const bool typeReadsBack = isXmlName(type) && !isReservedElementName(type.str());
    auto* element = new TiXmlElement(vector ? "Vector" : (typeReadsBack ? type.str() : "Node"));
    // The parent element takes ownership of the new element.
    parent.LinkEndChild(element);
    writeId(property, *element);
    for (const PropertyPtr& child : node ? node->getChildren() : vector->getChildren()) {
        // Only a node's children may become attributes; a vector's children always become
        // elements.
        writeXml(*child, *element, isNode);
    }
}

void PropertyNode::writeWith(const AbstractProperty& property, TiXmlElement& parent, bool attributesAllowed,
                             bool valuesAsAttributes, bool keepComments) const {
    switch (property.getKind()) {
        case kComment:
            if (keepComments) parent.LinkEndChild(new TiXmlComment(property.getText().c_str()));
            return;
        case kValue: {
            const utf8string& valueName = property.getName();
            const utf8string& type = property.getTypeName();
            TiXmlElement* element = nullptr;
            if (type.empty()) {
                // An untyped value becomes an attribute only when all three conditions hold; "id"
                // is excluded because it carries the parent's own name.
                if (attributesAllowed && valuesAsAttributes && isAttributeName(valueName)) {
                    parent.SetAttribute(valueName.str(), property.getText().str());
                    return;
                }
                // Read back as an untyped value only without valuesAsAttributes.
                if (!valuesAsAttributes && isXmlName(valueName) && !isReservedElementName(valueName.str())) {
                    // The element is named after the value itself and gets no "id".
                    element = new TiXmlElement(valueName.str());
                }
            }
            if (!element) {
                // Any other type would read back as a node.
                element = new TiXmlElement(isTypedValueElement(type.str()) ? type.str() : "String");
                // Typed values, and untyped ones that could not take either form above, carry
                // their name as "id".
                writeId(property, *element);
            }
            parent.LinkEndChild(element);
            // Empty text adds no text child, leaving an empty element.
            if (!property.getText().empty()) element->LinkEndChild(new TiXmlText(property.getText().str()));
            return;
        }
        default:
            writeContainer(property, parent);
    }
}

void PropertyNode::writeXml(const AbstractProperty& property, TiXmlElement& parent, bool attributesAllowed) const {
    // A plain node writes with valuesAsAttributes and keepComments both on; a store overrides
    // writeXml with its own flags.
    writeWith(property, parent, attributesAllowed, true, true);
}

// A store is a node, so it converts as well; a property of any other class gives empty.
PropertyNodePtr toPropertyNode(const PropertyPtr& property) { return boost::dynamic_pointer_cast<PropertyNode>(property); }

}  // namespace QV
