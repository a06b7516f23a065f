// Writes the font fuzz target's starting corpus into the folder given as the only argument: the
// demo font's description (with and without U+2026), the font tests' description as a Lua table
// and as a property file, and damaged ones. Each seed is the target's selector byte (bit 0 Lua,
// bit 1 a main image, bit 2 an imageless layer, bit 3 extra spacing) followed by the text.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/SeedFiles.h"
#include "tests/engine/ui/FontDescriptions.h"
#include "tools/fonts/DemoFont.h"

namespace {

// A description script ("return { ... }") as the data-only loader takes it: an assignment.
std::string asAssignment(const std::string& script) {
    const std::string marker = "return ";
    const size_t at = script.find(marker);
    if (at == std::string::npos) return "font = " + script;
    return script.substr(0, at) + "font = " + script.substr(at + marker.size());
}

// Runs with garbled escapes, holes in arrays, and values of the wrong types.
const char* const kDamagedLua =
    "font = { spacewidth = 'wide', maxpadding = -3, lineheight = 0/0, size = '12',\n"
    "  chars = { { c = 65, ix = 1e300, iy = -1e300, sx = 2, sw = 1/0, sh = 4, width = 5 }, 7, { c = -1 },\n"
    "            [5] = { c = 66 } },\n"
    "  newkerning = { { width = -1, chars = { '#2;A', '#2CA', '#', 'A#', 'A#41', '#1000000041;B', '#2C;' } } },\n"
    "  manualkerning = { { chars = { 'AB' } }, 'AV' },\n"
    "}\n";

const char* const kDamagedProperty =
    "<root><Node id=\"font\" charspacing=\"x\" spacewidth=\"nan\" size=\"1e40\">\n"
    "  <Vector id=\"chars\"><Glyph c=\"#\" ix=\"0x7FFFFFFFFF\" width=\"2\"/><Glyph c=\"#41\"/><Glyph c=\"\"/>"
    "<Glyph/><Integer id=\"stray\" value=\"3\"/></Vector>\n"
    "  <Node id=\"newkerning\"><Group width=\"-1\" chars=\",,#2C;#,A#2C\"/></Node>\n"
    "</Node></root>\n";

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::filesystem::path dir = seed_files::seedFolder(argc, argv);
        if (dir.empty()) return 2;
        const std::vector<font_demo::GlyphMetrics> glyphs = font_demo::layoutGlyphs();
        const std::string demo = asAssignment(font_demo::describe(glyphs, true));
        seed_files::writeSeed(dir, "demo", '\x03', demo);
        seed_files::writeSeed(dir, "demo-imageless-layer", '\x0F', demo);
        seed_files::writeSeed(dir, "demo-no-ellipsis", '\x01', asAssignment(font_demo::describe(glyphs, false)));
        seed_files::writeSeed(dir, "tests-lua", '\x03', asAssignment(std::string("return ") + fonttest::kLuaDescription));
        seed_files::writeSeed(dir, "tests-lua-no-main", '\x05', asAssignment(std::string("return ") + fonttest::kLuaDescription));
        seed_files::writeSeed(dir, "tests-property", '\x02', fonttest::kPropertyDescription);
        seed_files::writeSeed(dir, "tests-property-no-main", '\x0C', fonttest::kPropertyDescription);
        seed_files::writeSeed(dir, "damaged-lua", '\x07', kDamagedLua);
        seed_files::writeSeed(dir, "damaged-property", '\x06', kDamagedProperty);
        const std::string property = fonttest::kPropertyDescription;
        seed_files::writeSeed(dir, "cut-short", '\x02', property.substr(0, property.size() / 2));
        seed_files::writeSeed(dir, "empty-font", '\x00', "<root><Node id=\"font\"/></root>");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
