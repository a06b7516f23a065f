#pragma once
#include <memory>
#include <string>

#include "engine/core/QVVector.h"
#include "engine/files/Property.h"

class TiXmlElement;

namespace QV {
class PropertyValue;
class PropertyVector;

// A group of properties under unique names: adding a named child first removes the child of
// that name (unnamed children are always appended). Children keep their insertion order;
// lookups compare names exactly and the first match wins. Owns its children (shared with an
// assigned copy, if any).
class PropertyNode : public AbstractProperty {
public:
    PropertyNode(const utf8string& name, const utf8string& typeName);

    // AbstractProperty
    PropertyPtr clone() const override;
    bool assign(const PropertyPtr& other) override;

    // PropertyNode
    // Replaces the child of the same non-empty name, then appends; returns the child. An empty
    // pointer adds nothing.
    virtual PropertyPtr add(const PropertyPtr& child);
    virtual boost::shared_ptr<PropertyVector> addVector(const utf8string& name);
    virtual boost::shared_ptr<PropertyNode> addNode(const utf8string& name, const utf8string& typeName);
    // Takes the value over; null adds nothing and returns empty.
    virtual boost::shared_ptr<PropertyValue> addValue(std::unique_ptr<PropertyValue> value);
    // "true" or "false", typed "Boolean" unless untyped.
    virtual boost::shared_ptr<PropertyValue> addBool(const utf8string& name, bool truth, bool untyped);
    // Removes the first child of that name.
    virtual void remove(const utf8string& name);
    virtual boost::shared_ptr<PropertyNode> addUnnamedNode(const utf8string& typeName);
    virtual boost::shared_ptr<PropertyVector> addUnnamedVector();
    virtual void clear();
    // Appends property to parent as XML, the way a store with the default flags reads it back:
    // untyped values become attributes of parent when attributesAllowed (a node's children);
    // other values elements named by their type ("String" for any other) with "id" = name;
    // vectors "Vector" elements and nodes elements named by their type, with "id" = name, their
    // children inside; comments XML comments.
    virtual void writeXml(const AbstractProperty& property, TiXmlElement& parent, bool attributesAllowed) const;
    // Sets the attribute "id" to the property's name, when it has one.
    virtual void writeId(const AbstractProperty& property, TiXmlElement& element) const;

    PropertyPtr findChild(const utf8string& name) const;
    bool hasChild(const utf8string& name) const { return static_cast<bool>(findChild(name)); }
    // The named child as that class; empty when missing or of another class.
    boost::shared_ptr<PropertyNode> getNode(const utf8string& name) const;
    boost::shared_ptr<PropertyValue> getValue(const utf8string& name) const;
    boost::shared_ptr<PropertyVector> getVector(const utf8string& name) const;
    // The text of the named value; empty when there is none.
    utf8string getString(const utf8string& name) const;

    const QVVector<PropertyPtr>& getChildren() const { return children; }

protected:
    // The same node, without children, for clone.
    virtual boost::shared_ptr<PropertyNode> cloneEmpty() const;
    // The writer under the store's flags (a plain node writes as valuesAsAttributes, keepComments).
    void writeWith(const AbstractProperty& property, TiXmlElement& parent, bool attributesAllowed,
                   bool valuesAsAttributes, bool keepComments) const;
    // Appends a child element for a vector or node property and writes its children into it.
    void writeContainer(const AbstractProperty& property, TiXmlElement& parent) const;

private:
    QVVector<PropertyPtr> children;
};

using PropertyNodePtr = boost::shared_ptr<PropertyNode>;
// Empty when the property is empty or not a node (a store is a node).
PropertyNodePtr toPropertyNode(const PropertyPtr& property);

// "Integer", "Double", "Float", "Boolean" or "String": the elements read as typed values.
bool isTypedValueElement(const std::string& name);
// Those and "Vector": names that do not read back as a node.
bool isReservedElementName(const std::string& name);
// Whether text can be the name of an XML element or attribute as the parser reads it back.
bool isXmlName(const utf8string& text);

}  // namespace QV
