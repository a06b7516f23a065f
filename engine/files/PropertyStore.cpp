#include "engine/files/PropertyStore.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

#include <boost/make_shared.hpp>

#include "engine/core/Platform.h"
#include "engine/files/ArchiveFile.h"
#include "engine/files/FileSystem.h"
#include "engine/files/OpenFile.h"
#include "engine/files/PropertyValue.h"
#include "engine/files/PropertyVector.h"

namespace QV {
namespace {

// Position of the end of `what` at or after from; the end of the text when it never comes.
size_t skipPast(const std::string& text, size_t from, const char* what) {
    const size_t at = text.find(what, from);
    return at == std::string::npos ? text.size() : at + std::strlen(what);
}

// Whether elements nest deeper than limit. Counts start tags that are not closed at once and
// end tags, skipping comments, CDATA, declarations and quoted attribute values. Malformed text
// may be counted too deep but never too shallow, since the parser recurses the same way.
bool nestsDeeperThan(const std::string& text, int limit) {
    int depth = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (text.compare(i, 4, "<!--") == 0) {
            i = skipPast(text, i + 4, "-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            i = skipPast(text, i + 9, "]]>");
        } else if (text.compare(i, 2, "</") == 0) {
            if (depth > 0) --depth;
            i = skipPast(text, i + 2, ">");
        } else if (text.compare(i, 2, "<?") == 0 || text.compare(i, 2, "<!") == 0) {
            i = skipPast(text, i + 2, ">");
        } else {
            // A start tag: up to its ">", over quoted values (a quote opens one only after "=").
            size_t p = i + 1;
            char last = 0;
            bool afterEquals = false;
            while (p < text.size() && text[p] != '>') {
                const char c = text[p];
                if ((c == '"' || c == '\'') && afterEquals) {
                    const size_t close = text.find(c, p + 1);
                    p = close == std::string::npos ? text.size() : close + 1;
                    afterEquals = false;
                    last = c;
                    continue;
                }
                if (c == '=') {
                    afterEquals = true;
                } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                    afterEquals = false;
                }
                last = c;
                ++p;
            }
            if (last != '/' && ++depth > limit) return true;
            i = p + 1;
        }
    }
    return false;
}

constexpr size_t kParserPadding = 8;

}  // namespace

PropertyStore::PropertyStore(const utf8string& path) : PropertyNode({}, "root") {
    if (!path.empty()) remember(path);
}

void PropertyStore::remember(const utf8string& newPath) {
    paths.push_back(newPath);
    path = newPath;
}

boost::shared_ptr<PropertyNode> PropertyStore::cloneEmpty() const {
    auto copy = boost::make_shared<PropertyStore>();
    copy->typeName = typeName;
    copy->name = name;
    copy->paths = paths;
    copy->path = path;
    copy->valuesAsAttributes = valuesAsAttributes;
    copy->condenseWhiteSpace = condenseWhiteSpace;
    copy->keepComments = keepComments;
    return copy;
}

PropertyPtr PropertyStore::clone() const { return PropertyNode::clone(); }

bool PropertyStore::assign(const PropertyPtr& other) {
    if (!PropertyNode::assign(other)) return false;
    const auto& store = static_cast<const PropertyStore&>(*other);
    paths = store.paths;
    path = store.path;
    valuesAsAttributes = store.valuesAsAttributes;
    condenseWhiteSpace = store.condenseWhiteSpace;
    keepComments = store.keepComments;
    return true;
}

// ---- Reading

bool PropertyStore::load(const utf8string& newPath) {
    remember(newPath);
    return loadFile(newPath);
}

bool PropertyStore::loadFile(const utf8string& filePath) {
    const utf8string normalized = normalizePath(filePath);
    std::shared_ptr<ArchiveFile> file = openFile(normalized);
    if (!file) return false;
    const uint8_t* bytes = file->loadAll();
    if (!bytes) {
        logf("The XML file '%s' couldn't be loaded.\n", normalized.c_str());
        return false;
    }
    return parse(utf8string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(file->getSize())));
}

bool PropertyStore::parse(const utf8string& xml) {
    const std::string& text = xml.str();
    // The parser stops at a NUL byte and would take the part before it for the whole file.
    if (text.find('\0') != std::string::npos) return false;
    if (nestsDeeperThan(text, kMaxDepth)) {
        log("PropertyStore: XML nested deeper than " + utf8string(std::to_string(kMaxDepth)) +
            " levels is refused" + (path.empty() ? utf8string() : " ('" + path + "')") + "\n");
        return false;
    }
    TiXmlBase::SetCondenseWhiteSpace(condenseWhiteSpace);
    // The parser steps over a UTF-8 sequence by its lead byte's length, so a truncated sequence
    // at the end carries it up to three bytes past the terminator: those must be zeros of ours.
    const std::string padded = text + std::string(kParserPadding, '\0');
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error()) return false;
    return readDocument(document);
}

bool PropertyStore::readDocument(const TiXmlDocument& document) {
    for (const TiXmlElement* top = document.FirstChildElement(); top; top = top->NextSiblingElement()) {
        if (top->ValueStr() == "root") {
            for (const TiXmlNode* child = top->FirstChild(); child; child = child->NextSibling()) {
                add(readNode(*child));
            }
        } else {
            add(readElement(*top));
        }
    }
    return true;
}

PropertyPtr PropertyStore::readNode(const TiXmlNode& node) {
    if (const TiXmlComment* comment = node.ToComment()) {
        if (keepComments) return boost::make_shared<PropertyValue>(utf8string(comment->ValueStr()));
        return {};
    }
    if (const TiXmlElement* element = node.ToElement()) return readElement(*element);
    return {};
}

PropertyPtr PropertyStore::readElement(const TiXmlElement& element) {
    const std::string& elementName = element.ValueStr();
    const char* idText = element.Attribute("id");
    const utf8string id(idText ? idText : "");

    boost::shared_ptr<PropertyValue> value;
    boost::shared_ptr<PropertyNode> node;
    boost::shared_ptr<PropertyVector> vector;
    if (elementName == "Vector") {
        vector = boost::make_shared<PropertyVector>(id);
    } else if (isTypedValueElement(elementName)) {
        value = boost::make_shared<PropertyValue>(id, utf8string(elementName), utf8string());
    } else {
        const TiXmlNode* first = element.FirstChild();
        if (!valuesAsAttributes && (!first || first->ToText())) {
            value = boost::make_shared<PropertyValue>(utf8string(elementName), utf8string(), true);
        } else {
            node = boost::make_shared<PropertyNode>(id, utf8string(elementName));
        }
    }

    if (value || node) {
        for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
            if (a->NameTStr() == "id") continue;
            if (value) {
                if (a->NameTStr() == "value") value->setValue(utf8string(a->ValueStr()));
            } else {
                node->add(boost::make_shared<PropertyValue>(utf8string(a->NameTStr()), utf8string(a->ValueStr()), true));
            }
        }
        for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling()) {
            const TiXmlText* text = child->ToText();
            if (!text) continue;
            if (value) {
                value->setValue(utf8string(text->ValueStr()));
            } else if (valuesAsAttributes) {
                node->add(boost::make_shared<PropertyValue>("value", utf8string(text->ValueStr()), false));
            }
            break;
        }
    }
    if (value) return value;

    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (node) {
            node->add(readNode(*child));
        } else {
            vector->add(readNode(*child));
        }
    }
    if (node) return node;
    return vector;
}

// ---- Writing

void PropertyStore::writeXml(const AbstractProperty& property, TiXmlElement& parent, bool attributesAllowed) const {
    writeWith(property, parent, attributesAllowed, valuesAsAttributes, keepComments);
}

utf8string PropertyStore::toXml() const {
    TiXmlDocument document;
    // No declaration: naming an encoding would make the parser check bytes that a file read
    // without one (in the parser's byte mode) may hold, and refuse the file it wrote.
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);
    // The root's attributes are not read back, so no value may become one.
    for (const PropertyPtr& child : getChildren()) writeXml(*child, *root, false);
    TiXmlPrinter printer;
    // Indentation would read back as text where white space is kept.
    if (!condenseWhiteSpace) printer.SetStreamPrinting();
    document.Accept(&printer);
    return utf8string(printer.Str());
}

PropertyStorePtr toPropertyStore(const PropertyPtr& property) {
    return boost::dynamic_pointer_cast<PropertyStore>(property);
}

}  // namespace QV
