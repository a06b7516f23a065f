#pragma once
#include "engine/core/QVVector.h"
#include "engine/files/PropertyNode.h"

class TiXmlDocument;
class TiXmlNode;

namespace QV {

// The root of a property tree, typed "root", filled from XML files read through the archives
// (openFile) and written back as XML. Loading more than one file adds to the same store; a named
// child replaces the one of the same name. Main thread only: the parser's white-space setting is
// process-wide and is set before every parse.
//
// Format with the default flags: typed leaves ("Integer", "Double", "Float", "Boolean", "String"
// elements, "id" the name, the text or a "value" attribute the value), "Vector" elements of
// unnamed entries, and elements of any other name as nodes whose other attributes are untyped
// values. A top-level "root" element stands for the store itself.
class PropertyStore : public PropertyNode {
public:
    // Deeper documents are refused before they are parsed: the parser recurses once per level.
    static constexpr int kMaxDepth = 512;

    // Remembers a non-empty path; loads nothing.
    explicit PropertyStore(const utf8string& path = {});

    // AbstractProperty
    PropertyPtr clone() const override;  // paths and flags copied; children cloned, nothing loaded
    bool assign(const PropertyPtr& other) override;

    // PropertyNode
    void writeXml(const AbstractProperty& property, TiXmlElement& parent, bool attributesAllowed) const override;

    // PropertyStore
    // Remembers the path, then loadFile.
    bool load(const utf8string& path);
    // False without a message when there is no such file; false with one log line when it exists
    // but cannot be read; else parse's result.
    bool loadFile(const utf8string& path);
    // False, with nothing added, when the text is not well-formed XML (or holds a NUL byte, or
    // nests deeper than kMaxDepth).
    bool parse(const utf8string& xml);
    bool readDocument(const TiXmlDocument& document);
    // A comment (with keepComments) or an element as a property; empty for anything else.
    PropertyPtr readNode(const TiXmlNode& node);
    PropertyPtr readElement(const TiXmlElement& element);
    // The whole store as an XML document (no declaration): a "root" element holding every child.
    // A store with the same flags reads it back into the same tree, except that untyped values
    // that cannot be attributes come back typed "String", values of other types as "String",
    // and, without valuesAsAttributes, a node with no children as an untyped value.
    utf8string toXml() const;

    const QVVector<utf8string>& getPaths() const { return paths; }
    const utf8string& getPath() const { return path; }

    // Default true. Reading: unknown elements always become nodes and a node's text becomes its
    // "value" child. Writing: untyped values under a node become attributes.
    bool getValuesAsAttributes() const { return valuesAsAttributes; }
    void setValuesAsAttributes(bool on) { valuesAsAttributes = on; }
    // Default true: runs of white space in texts are condensed to one space, and trimmed.
    bool getCondenseWhiteSpace() const { return condenseWhiteSpace; }
    void setCondenseWhiteSpace(bool on) { condenseWhiteSpace = on; }
    // Default false: comments are dropped when reading and when writing.
    bool getKeepComments() const { return keepComments; }
    void setKeepComments(bool on) { keepComments = on; }

protected:
    boost::shared_ptr<PropertyNode> cloneEmpty() const override;

private:
    void remember(const utf8string& newPath);

    QVVector<utf8string> paths;
    utf8string path;
    bool valuesAsAttributes = true;
    bool condenseWhiteSpace = true;
    bool keepComments = false;
};

using PropertyStorePtr = boost::shared_ptr<PropertyStore>;
// Empty when the property is empty or not a store.
PropertyStorePtr toPropertyStore(const PropertyPtr& property);

}  // namespace QV
