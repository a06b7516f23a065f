#pragma once
// XML documents shared by the property tree tests and the XML fuzz target's seed writer, which
// links no engine library: plain texts only.

namespace QV::test {

struct XmlFixture {
    const char* name;  // also the seed's file name
    const char* xml;
};

// A font-like file with every kind of entry, read back after writing.
inline constexpr const char* kFontXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- glyph data -->
<root>
  <Integer id="size">12</Integer>
  <Float id="scale">1.5</Float>
  <Boolean id="bold">true</Boolean>
  <String id="face" value="ignored">Serif &amp; Sons</String>
  <Vector id="ranges">
    <Integer>32</Integer>
    <Integer>126</Integer>
    <Vector><Double>0.25</Double></Vector>
  </Vector>
  <glyph id="g" w="5" h="7">t<kerning id="k" a="-1"/></glyph>
  <!-- unnamed groups -->
  <page file="p0.png"/>
</root>
)";

inline constexpr XmlFixture kXmlFixtures[] = {
    {"font.xml", kFontXml},
    {"root3.xml", R"(<root><Integer id="a">1</Integer><String id="b">x</String><Vector id="c"/></root>)"},
    {"vector.xml", R"(<Vector id="v"><Integer>1</Integer><Integer>2</Integer></Vector>)"},
    {"integer.xml", R"(<root><Integer id="size">12</Integer></root>)"},
    {"value_and_text.xml", R"(<String id="s" value="attr">text</String>)"},
    {"value_only.xml", R"(<String id="s" value="attr"/>)"},
    {"unknown.xml", R"(<glyph id="g" w="5"/>)"},
    {"unknown_text.xml", R"(<glyph id="g" w="5">t</glyph>)"},
    {"replaced.xml", R"(<root><Integer id="a">1</Integer><Integer id="a">2</Integer></root>)"},
    {"replaced_node.xml", R"(<font id="f" a="0"><Integer id="a">1</Integer><String id="a">2</String></font>)"},
    {"vector_keeps.xml", R"(<Vector><Integer id="a">1</Integer><Integer id="a">2</Integer></Vector>)"},
    {"comments.xml", R"(<root><!--note--><Integer id="a">1</Integer></root>)"},
    {"plain_values.xml", R"(<root><w>5</w><empty/><n id="x" k="v"><Integer id="i">3</Integer></n></root>)"},
    {"nested_in_value.xml", R"(<Integer id="i">4<b/>5</Integer>)"},
    {"white_space.xml", "<String id=\"s\">  a \n b </String>"},
    {"syntax_error.xml", R"(<root><Integer id="a">1</root>)"},
};

}  // namespace QV::test
