/*
 * Checks a property tree that reads XML text into typed values, comment entries, vectors and named
 * nodes, and writes it back as XML. Most tests parse a fixture into a PropertyStore, flatten its
 * children into one line with dump, and compare that with an expected string, so tree shape,
 * replacement rules and the effect of each flag all show up as text. The three store flags (values
 * as attributes, condensing white space, keeping comments) are set through apply before parsing,
 * and round-trip tests set the same flags on the writing and the reading store. File tests work in
 * a temporary folder, and the copy tests set a deep clone apart from a shared assign.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <boost/make_shared.hpp>

#include "engine/files/PropertyNode.h"
#include "engine/files/PropertyStore.h"
#include "engine/files/PropertyValue.h"
#include "engine/files/PropertyVector.h"
#include "platform/system/Log.h"
#include "support/TempDir.h"
#include "tests/engine/files/PropertyTreeFixtures.h"

namespace QV {
namespace {

// ---- Helpers

const char* fixture(const char* name) {
    // A linear search by exact file name; names are compared as strings, not pointers.
    for (const test::XmlFixture& f : test::kXmlFixtures) {
        if (std::string(f.name) == name) return f.xml;
    }
    // An unknown name fails the current test but still returns a document, so the caller goes on;
    // parsing that empty text then fails as well, as the "empty text" case of
    // BadDocumentsAddNothing shows.
    ADD_FAILURE() << "no fixture " << name;
    return "";
}

// A tree as one line: values "Type:name=value", comments "#text", vectors "Vector:name[...]",
// nodes "Type:name{...}", children separated by ", ".
std::string dump(const QVVector<PropertyPtr>& children);

// Comments print only their text, so a comment "note" becomes "#note". Every other kind starts
// with "Type:name", and an untyped or unnamed part stays empty, as in ":w=5" or "Integer:=1". Any
// kind other than comment, value or vector falls to the default branch and is cast to
// PropertyNode; a reference dynamic_cast throws std::bad_cast rather than returning null if that
// does not hold.
std::string dump(const AbstractProperty& p) {
    const std::string head = p.getTypeName().str() + ":" + p.getName().str();
    switch (p.getKind()) {
        case AbstractProperty::kComment: return "#" + p.getText().str();
        case AbstractProperty::kValue: return head + "=" + p.getText().str();
        case AbstractProperty::kVector:
            return head + "[" + dump(dynamic_cast<const PropertyVector&>(p).getChildren()) + "]";
        default: return head + "{" + dump(dynamic_cast<const PropertyNode&>(p).getChildren()) + "}";
    }
}

std::string dump(const QVVector<PropertyPtr>& children) {
    std::string out;
    // The separator goes only before the second and later children, because out is empty only
    // before the first one: no child dumps to an empty string. Two children a and b therefore give
    // "a, b".
    for (const PropertyPtr& child : children) out += (out.empty() ? "" : ", ") + dump(*child);
    return out;
}

// The field order matches the brace lists used below, such as Flags{false, true, false}, so
// reordering the fields would silently change the meaning of every case.
struct Flags {
    bool valuesAsAttributes = true;
    bool condenseWhiteSpace = true;
    bool keepComments = false;
};

// Must run before parse, because the flags decide how parse builds the tree; setting them
// afterwards does not change children that are already built.
void apply(PropertyStore& store, Flags flags) {
    store.setValuesAsAttributes(flags.valuesAsAttributes);
    store.setCondenseWhiteSpace(flags.condenseWhiteSpace);
    store.setKeepComments(flags.keepComments);
}

// ---- Reading

TEST(PropertyStoreRead, DocumentsBecomeTrees) {
    // plain turns values-as-attributes off, comments also keeps comments, and spaces keeps white
    // space as written; {} in a case means the struct defaults.
    const Flags plain{false, true, false};
    const Flags comments{true, true, true};
    const Flags spaces{true, false, false};
    struct Case {
        const char* fixture;
        Flags flags;
        const char* tree;
    } cases[] = {
        {"root3.xml", {}, "Integer:a=1, String:b=x, Vector:c[]"},
        {"vector.xml", {}, "Vector:v[Integer:=1, Integer:=2]"},
        {"integer.xml", {}, "Integer:size=12"},
        {"value_and_text.xml", {}, "String:s=text"},
        {"value_only.xml", {}, "String:s=attr"},
        {"unknown.xml", {}, "glyph:g{:w=5}"},
        {"unknown_text.xml", {}, "glyph:g{:w=5, String:value=t}"},
        // A later child replaces an earlier one (an attribute too) under a node, not in a vector.
        {"replaced.xml", {}, "Integer:a=2"},
        {"replaced_node.xml", {}, "font:f{String:a=2}"},
        {"vector_keeps.xml", {}, "Vector:[Integer:a=1, Integer:a=2]"},
        {"comments.xml", {}, "Integer:a=1"},
        {"comments.xml", comments, "#note, Integer:a=1"},
        // Without valuesAsAttributes, leaf elements of other names are untyped values.
        {"plain_values.xml", plain, ":w=5, :empty=, n:x{:k=v, Integer:i=3}"},
        {"plain_values.xml", {}, "w:{String:value=5}, empty:{}, n:x{:k=v, Integer:i=3}"},
        // Only a value's first text counts; elements inside it are ignored.
        {"nested_in_value.xml", {}, "Integer:i=4"},
        {"white_space.xml", {}, "String:s=a b"},
        {"white_space.xml", spaces, "String:s=  a \n b "},
        {"font.xml", {},
         "Integer:size=12, Float:scale=1.5, Boolean:bold=true, String:face=Serif & Sons, "
         "Vector:ranges[Integer:=32, Integer:=126, Vector:[Double:=0.25]], "
         "glyph:g{:w=5, :h=7, String:value=t, kerning:k{:a=-1}}, page:{:file=p0.png}"},
    };
    // The trace names the fixture and the three flags as digits, so a failing plain case shows as
    // "plain_values.xml 010".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(c.flags.valuesAsAttributes) +
                     std::to_string(c.flags.condenseWhiteSpace) + std::to_string(c.flags.keepComments));
        // Each case gets a fresh store, because a second parse adds to the children already there.
        PropertyStore store;
        apply(store, c.flags);
        // EXPECT rather than ASSERT, so a failed parse still reports the tree dump for the same
        // case.
        EXPECT_TRUE(store.parse(fixture(c.fixture)));
        EXPECT_EQ(dump(store.getChildren()), c.tree);
    }
}

// The parsed "size" entry keeps its element name as its type and converts to the number it holds.
TEST(PropertyStoreRead, ValuesConvertToNumbers) {
    PropertyStore store;
    ASSERT_TRUE(store.parse(fixture("integer.xml")));
    PropertyValuePtr size = store.getValue("size");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->getTypeName(), "Integer");
    EXPECT_EQ(size->toInt(), 12);
    EXPECT_FLOAT_EQ(size->toFloat(), 12.0f);

    // The table pins the lenient conversion: leading spaces and trailing junk are ignored (" 42x"
    // gives 42), commas are dropped for integers only ("1,234" gives 1234 but 1.0f), "#" and "0x"
    // read hex for integers, "#ffffffff" wraps to -1, out-of-range text clamps to the int limits,
    // and "2.75" truncates to 2.
    struct Case {
        const char* text;
        int asInt;
        float asFloat;
    } cases[] = {
        {"", 0, 0},        {"abc", 0, 0},          {"-7", -7, -7},         {" 42x", 42, 42},
        {"1,234", 1234, 1}, {"#ff", 255, 0},       {"0x10", 16, 16},        {"#ffffffff", -1, 0},
        {"99999999999", 2147483647, 1e11f},        {"-99999999999", -2147483647 - 1, -1e11f},
        {"2.75", 2, 2.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PropertyValue value("v", "Integer", c.text);
        EXPECT_EQ(value.toInt(), c.asInt);
        EXPECT_FLOAT_EQ(value.toFloat(), c.asFloat);
    }
}

// Each case first loads replaced.xml, whose tree is "Integer:a=2", then parses the case's text. A
// refused document must leave that tree exactly as it was, while an accepted one may add to it.
TEST(PropertyStoreRead, BadDocumentsAddNothing) {
    std::string deep;
    // 100000 opening tags with no closers, far deeper than kMaxDepth.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    std::string deepestAllowed;
    // kMaxDepth levels of <n>, each one closed, which must still parse: the limit itself is
    // allowed.
    for (int i = 0; i < PropertyStore::kMaxDepth; ++i) deepestAllowed += "<n>";
    for (int i = 0; i < PropertyStore::kMaxDepth; ++i) deepestAllowed += "</n>";
    // The NUL-byte case passes an explicit length, because the std::string constructor from const
    // char* would stop at the NUL and drop the bytes after it.
    struct Case {
        const char* what;
        std::string xml;
        bool ok;
    } cases[] = {
        {"syntax error", fixture("syntax_error.xml"), false},
        {"empty text", "", false},
        {"only a comment: well-formed, nothing to add", "<!-- x -->", true},
        {"a NUL byte after a whole document", std::string("<root><Integer id=\"b\">2</Integer></root>\0<x>", 43), false},
        {"nested beyond the limit (the parser would overflow the stack)", deep, false},
        {"nested up to the limit", deepestAllowed, true},
        {"a \">\" inside a quoted attribute", "<root><n id=\"a>b\"/></root>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PropertyStore store;
        ASSERT_TRUE(store.parse(fixture("replaced.xml")));
        // Captures log output during the bad parses, so parse errors stay out of the test output.
        platform::sys::ScopedLogCapture log;
        EXPECT_EQ(store.parse(c.xml), c.ok);
        // Earlier content stays as it was.
        const std::string expected = c.ok ? dump(store.getChildren()) : "Integer:a=2";
        EXPECT_EQ(dump(store.getChildren()), expected);
    }
}

// root3.xml gives a, b and c. In the second document a replaces the first a: the old entry is
// removed and the new one is appended after b and c, followed by d.
TEST(PropertyStoreRead, ASecondDocumentAddsToTheStore) {
    PropertyStore store;
    ASSERT_TRUE(store.parse(fixture("root3.xml")));
    ASSERT_TRUE(store.parse(R"(<root><String id="a">new</String><Integer id="d">4</Integer></root>)"));
    EXPECT_EQ(dump(store.getChildren()), "String:b=x, Vector:c[], String:a=new, Integer:d=4");
}

// ---- Files

class PropertyStoreFiles : public testing::Test {
protected:
    // ASSERT in SetUp stops the test before any file is written when the folder could not be made.
    void SetUp() override { ASSERT_TRUE(temp.made()); }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = temp.path() + "/" + name;
        // The temporary ofstream is flushed and closed at the end of this statement, so the file
        // is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    testsupport::TempDir temp{"qv-props"};
};

// The constructor only records a path. Each load appends its path whether it succeeds or not, so
// one constructor path plus three loads gives 4, and getPath returns the latest one. The "/./"
// form still loads.
TEST_F(PropertyStoreFiles, LoadReadsThroughOpenFileAndRemembersPaths) {
    const std::string font = write("font.xml", fixture("font.xml"));
    const std::string broken = write("broken.xml", fixture("syntax_error.xml"));
    PropertyStore store(font);
    EXPECT_EQ(store.getPaths().size(), 1);
    EXPECT_FALSE(store.hasChild("size"));  // the constructor loads nothing

    platform::sys::ScopedLogCapture log;
    EXPECT_TRUE(store.load(temp.path() + "/./font.xml"));
    EXPECT_EQ(store.getValue("size")->toInt(), 12);
    EXPECT_FALSE(store.load(broken));
    EXPECT_FALSE(store.load(temp.path() + "/missing.xml"));
    EXPECT_EQ(log.text(), "");  // neither a parse error nor a missing file says anything
    EXPECT_EQ(store.getPaths().size(), 4);
    EXPECT_EQ(store.getPath(), temp.path() + "/missing.xml");
}

TEST_F(PropertyStoreFiles, AFileThatCannotBeReadIsLogged) {
    // Found, but refused by the file layer as too large to address: a sparse file costs nothing.
    const std::string big = write("big.xml", "");
    std::error_code error;
    // (1 << 31) + 16 is 2147483664 bytes, just past 2 GiB. resize_file extends the file without
    // writing data, so on file systems with sparse files this costs no disk space.
    std::filesystem::resize_file(big, (std::uintmax_t{1} << 31) + 16, error);
    if (error) GTEST_SKIP() << "no sparse file: " << error.message();
    platform::sys::ScopedLogCapture log;
    PropertyStore store;
    // The logged message must contain big, the single-slash form, so the doubled slash given to
    // load is removed from the name before it is logged.
    EXPECT_FALSE(store.load(temp.path() + "//big.xml"));
    EXPECT_NE(log.text().find("The XML file '" + big + "' couldn't be loaded.\n"), std::string::npos) << log.text();
}

// ---- Building and copying

TEST(PropertyNodeTree, AddReplacesNamedChildrenOnlyUnderNodes) {
    // The third argument of addBool decides the typing: (b, true, false) becomes "Boolean:b=true"
    // and (c, false, true) becomes the untyped ":c=false".
    PropertyNode node("n", "group");
    node.addValue(std::make_unique<PropertyValue>("a", "1", true));
    node.addBool("b", true, false);
    node.addUnnamedNode("x");
    node.addUnnamedNode("x");
    // Replaces the untyped "a" added first. The new entry goes to the end, after the two unnamed
    // "x" nodes, and those two unnamed nodes never replace each other.
    node.addValue(std::make_unique<PropertyValue>("a", "Integer", "2"));
    node.addBool("c", false, true);
    EXPECT_EQ(dump(node), "group:n{Boolean:b=true, x:{}, x:{}, Integer:a=2, :c=false}");
    // Null children are refused with false and nothing is added.
    EXPECT_FALSE(node.addValue(nullptr));
    EXPECT_FALSE(node.add(PropertyPtr()));

    // Inside a vector nothing is replaced: both values named "a" stay in order, and addBool takes
    // no name there.
    PropertyVectorPtr list = node.addVector("list");
    list->addBool(true);
    list->addValue(std::make_unique<PropertyValue>("a", "1", false));
    list->addValue(std::make_unique<PropertyValue>("a", "2", false));
    list->addNode("", "pair");
    EXPECT_EQ(dump(*list), "Vector:list[Boolean:=true, String:a=1, String:a=2, pair:{}]");

    // Removing an absent name changes nothing, as the dump that follows shows.
    node.remove("b");
    node.remove("nothing");
    node.addUnnamedVector();
    EXPECT_EQ(dump(node.getChildren()), "x:{}, x:{}, Integer:a=2, :c=false, Vector:list[Boolean:=true, String:a=1, "
                                        "String:a=2, pair:{}], Vector:[]");
}

// Each typed getter succeeds only for its own kind, getString gives "" for anything that is not a
// value, and hasChild accepts any kind.
TEST(PropertyNodeTree, LookupsAndCasts) {
    PropertyStore store;
    ASSERT_TRUE(store.parse(fixture("font.xml")));
    struct Case {
        const char* name;
        bool node, value, vector;
        const char* text;
    } cases[] = {
        {"g", true, false, false, ""},
        {"size", false, true, false, "12"},
        {"ranges", false, false, true, ""},
        {"Size", false, false, false, ""},  // exact, case-sensitive names
        {"", true, false, false, ""},       // the first unnamed child, the "page" node
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store.hasChild(c.name), c.node || c.value || c.vector);
        EXPECT_EQ(static_cast<bool>(store.getNode(c.name)), c.node);
        EXPECT_EQ(static_cast<bool>(store.getValue(c.name)), c.value);
        EXPECT_EQ(static_cast<bool>(store.getVector(c.name)), c.vector);
        EXPECT_EQ(store.getString(c.name), c.text);
    }
    // The to... casts return null for another class and for a null pointer, and a plain node is
    // not a store.
    PropertyPtr g = store.findChild("g");
    EXPECT_TRUE(toPropertyNode(g));
    EXPECT_FALSE(toPropertyStore(g));
    EXPECT_FALSE(toPropertyValue(g));
    EXPECT_FALSE(toPropertyVector(g));
    EXPECT_EQ(toPropertyNode(g)->getString("w"), "5");
    EXPECT_FALSE(toPropertyNode(PropertyPtr()));
}

TEST(PropertyNodeTree, CloneIsDeepAndAssignShares) {
    // Made with boost::make_shared because assign later takes a shared pointer to it.
    auto store = boost::make_shared<PropertyStore>("first.xml");
    store->setKeepComments(true);
    store->setValuesAsAttributes(false);
    ASSERT_TRUE(store->parse(fixture("font.xml")));
    const std::string before = dump(*store);

    // clone returns a base pointer; the recovered store must carry the path and both flags.
    PropertyStorePtr copy = toPropertyStore(store->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(dump(*copy), before);
    EXPECT_EQ(copy->getPath(), "first.xml");
    EXPECT_TRUE(copy->getKeepComments());
    EXPECT_FALSE(copy->getValuesAsAttributes());
    // Comments stay comments in the copy, and the copy's children are its own.
    int comments = 0;
    // Counts children whose kind stayed kComment after the clone; exactly one such child is
    // expected.
    for (const PropertyPtr& child : copy->getChildren()) comments += child->getKind() == AbstractProperty::kComment;
    EXPECT_EQ(comments, 1);
    // Changing a value and clearing a vector in the copy, then comparing the original's dump with
    // the saved one, shows that no child is shared.
    toPropertyValue(copy->findChild("size"))->setValue("13");
    copy->getVector("ranges")->clear();
    EXPECT_EQ(dump(*store), before);

    PropertyStore shared;
    // assign between objects of the same class succeeds, takes the path, and shares the children:
    // the pointers compare equal.
    EXPECT_TRUE(shared.assign(store));
    EXPECT_EQ(shared.getPath(), "first.xml");
    EXPECT_EQ(shared.findChild("size"), store->findChild("size"));  // the very same child

    PropertyNode node("n", "group");
    // assign between different classes returns false and leaves the node empty, as the dump shows.
    EXPECT_FALSE(node.assign(store));  // another class: refused, nothing changed
    EXPECT_FALSE(node.assign(PropertyPtr()));
    EXPECT_EQ(dump(node), "group:n{}");
    PropertyValue value("v", "Integer", "1");
    // A one-argument PropertyValue is a comment; assigning it turns the typed value into a comment
    // holding "note".
    EXPECT_TRUE(value.assign(boost::make_shared<PropertyValue>("note")));
    EXPECT_EQ(value.getKind(), AbstractProperty::kComment);
    EXPECT_EQ(value.getValue(), "note");
}

// ---- Writing

TEST(PropertyStoreWrite, WrittenDocumentsReadBackTheSame) {
    const Flags plain{false, true, false};
    const Flags comments{true, true, true};
    const Flags spaces{true, false, false};
    struct Case {
        const char* fixture;
        Flags flags;
    } cases[] = {
        {"font.xml", {}}, {"font.xml", comments}, {"font.xml", plain}, {"font.xml", spaces},
        {"plain_values.xml", plain}, {"unknown_text.xml", {}}, {"vector_keeps.xml", {}},
        {"white_space.xml", spaces},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(c.flags.valuesAsAttributes) +
                     std::to_string(c.flags.condenseWhiteSpace) + std::to_string(c.flags.keepComments));
        PropertyStore first;
        apply(first, c.flags);
        ASSERT_TRUE(first.parse(fixture(c.fixture)));
        const utf8string xml = first.toXml();
        PropertyStore second;
        apply(second, c.flags);
        ASSERT_TRUE(second.parse(xml)) << xml.str();
        EXPECT_EQ(dump(second.getChildren()), dump(first.getChildren())) << xml.str();
    }
}

// The names chosen cannot be attribute names: one has a space, one is empty, "id" clashes with the
// id attribute, and "1st" starts with a digit. The value text also holds &, <, > and quotes that
// need escaping.
TEST(PropertyStoreWrite, NamesXmlCannotCarryAreWrittenAsIds) {
    PropertyStore store;
    PropertyNodePtr node = store.addNode("odd", "");
    node->addValue(std::make_unique<PropertyValue>("two words", "x & <y> \"z\"", true));
    node->addValue(std::make_unique<PropertyValue>("", "nameless", true));
    node->addValue(std::make_unique<PropertyValue>("id", "not the id", true));
    node->addValue(std::make_unique<PropertyValue>("1st", "Integer", "1"));
    node->add(boost::make_shared<PropertyValue>("a comment"));
    store.addValue(std::make_unique<PropertyValue>("top", "untyped at the top", true));

    PropertyStore back;
    // An empty node type comes back as "Node", and the comment added to the node is absent from
    // the read-back tree.
    ASSERT_TRUE(back.parse(store.toXml())) << store.toXml().str();
    // Untyped values that cannot be attributes come back as "String" values; nothing is lost.
    EXPECT_EQ(dump(back.getChildren()),
              "Node:odd{String:two words=x & <y> \"z\", String:=nameless, String:id=not the id, Integer:1st=1}, "
              "String:top=untyped at the top");
}

// The untyped "w" is written as an attribute of the element, while the untyped "x" inside the
// vector becomes a String element. Typed values are written as elements with an id attribute, "two
// words" included, the unnamed Boolean gets no id, and the comment is written as an XML comment.
TEST(PropertyNodeWrite, PlainNodesWriteAsTheDefaultStoreReadsAndKeepComments) {
    PropertyNode group("g", "glyph");
    group.addValue(std::make_unique<PropertyValue>("w", "5", true));
    group.addValue(std::make_unique<PropertyValue>("size", "Integer", "12"));
    group.addValue(std::make_unique<PropertyValue>("two words", "Integer", "3"));
    group.addBool("", true, false);
    group.add(boost::make_shared<PropertyValue>("kept"));
    group.addVector("v")->addValue(std::make_unique<PropertyValue>("x", "1", true));

    TiXmlElement out("out");
    group.writeXml(group, out, false);
    TiXmlPrinter printer;
    // Stream printing leaves out line breaks and indentation, so the expected text is a single
    // line.
    printer.SetStreamPrinting();
    out.Accept(&printer);
    EXPECT_EQ(std::string(printer.CStr()),
              "<out><glyph id=\"g\" w=\"5\"><Integer id=\"size\">12</Integer><Integer id=\"two words\">3</Integer>"
              "<Boolean>true</Boolean><!--kept--><Vector id=\"v\"><String id=\"x\">1</String></Vector></glyph></out>");
}

}  // namespace
}  // namespace QV
