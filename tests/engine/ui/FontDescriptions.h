// One small font written both as a Lua table and as a property file, for the font tests and the
// font fuzz target's seeds. Plain text only: the seed writer links no engine code.
#pragma once

namespace fonttest {

// Five glyphs: "A" (bx 1), "V", a double quote, a hyphen and a comma on the second atlas row;
// A kerns with V, the comma (written as its escape) with A, and a manual pair V A. No
// "spacewidth", so the spaces advance 2.
inline const char* const kLuaDescription = R"({
    charspacing = 1, baseline = 8, size = 12,
    chars = {
        { c = 65, ix = 0, iy = 0, sx = 0, sy = 0, sw = 6, sh = 8, bx = 1, by = 2, width = 8 },
        { c = 86, ix = 1, iy = 0, sx = 10, sy = 0, sw = 6, sh = 8, bx = 0, by = 2, width = 7 },
        { c = 34, ix = 2, iy = 0, sx = 20, sy = 0, sw = 4, sh = 3, bx = 1, by = 1, width = 5 },
        { c = 45, ix = 3, iy = 0, sx = 30, sy = 0, sw = 4, sh = 2, bx = 0, by = 5, width = 5 },
        { c = 44, ix = 0, iy = 1, sx = 0, sy = 10, sw = 2, sh = 3, bx = 0, by = 8, width = 3 },
    },
    newkerning = { { width = -2, chars = { "AV", "#2C;A" } } },
    manualkerning = { { width = -3, chars = { "VA" } } },
})";

// The same font as a property file: characters by themselves or by "#" and hex digits, the
// kerning runs of a group in one string separated by commas.
inline const char* const kPropertyDescription = R"(<root>
  <Node id="font" charspacing="1" baseline="8" size="12">
    <Vector id="chars">
      <Glyph c="A" ix="0" iy="0" sx="0" sy="0" sw="6" sh="8" bx="1" by="2" width="8"/>
      <Glyph c="V" ix="1" iy="0" sx="10" sy="0" sw="6" sh="8" bx="0" by="2" width="7"/>
      <Glyph c="#22" ix="2" iy="0" sx="20" sy="0" sw="4" sh="3" bx="1" by="1" width="5"/>
      <Glyph c="-" ix="3" iy="0" sx="30" sy="0" sw="4" sh="2" bx="0" by="5" width="5"/>
      <Glyph c="#2C" ix="0" iy="1" sx="0" sy="10" sw="2" sh="3" bx="0" by="8" width="3"/>
    </Vector>
    <Vector id="newkerning"><Group width="-2" chars="AV,#2C;A"/></Vector>
    <Vector id="manualkerning"><Group width="-3" chars="VA"/></Vector>
  </Node>
</root>)";

}  // namespace fonttest
