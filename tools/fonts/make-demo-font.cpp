// Writes the demo's bitmap font into the folder given as the only argument (data/fonts/ at build
// time): the glyph atlas, the outline atlas and two descriptions, one of them without U+2026.
// Each file is written beside its target and renamed into place, so a reader never sees half a
// file.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/resources/ImageFixtures.h"
#include "tools/DemoFiles.h"
#include "tools/fonts/DemoFont.h"

int main(int argc, char** argv) {
    const std::filesystem::path folder = demo_files::outputFolder(argc, argv);
    if (folder.empty()) return 2;
    const std::vector<font_demo::GlyphMetrics> glyphs = font_demo::layoutGlyphs();
    const font_demo::Atlas fill = font_demo::renderAtlas(glyphs, 0, 0);
    const font_demo::Atlas outline = font_demo::renderAtlas(glyphs, font_demo::kPadding, font_demo::kPadding);
    const std::pair<const char*, std::string> files[] = {
        {font_demo::kAtlasFile, QV::test::encodeArgbPng(fill.width, fill.height, fill.argb)},
        {font_demo::kOutlineFile, QV::test::encodeArgbPng(outline.width, outline.height, outline.argb)},
        {font_demo::kDescriptionFile, font_demo::describe(glyphs, true)},
        {font_demo::kNoEllipsisFile, font_demo::describe(glyphs, false)},
    };
    for (const auto& [name, bytes] : files) {
        if (!demo_files::writeInPlace(argv[0], folder / name, bytes.data(), bytes.size())) return 1;
    }
    return 0;
}
