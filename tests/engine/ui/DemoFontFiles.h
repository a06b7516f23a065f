// The demo font's files, written by a test the way the generator writes them.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "tests/engine/resources/ImageFixtures.h"
#include "tools/fonts/DemoFont.h"

namespace fonttest {

// The two atlases and both descriptions into folder (made when missing).
inline void writeDemoFont(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::vector<font_demo::GlyphMetrics> glyphs = font_demo::layoutGlyphs();
    const font_demo::Atlas fill = font_demo::renderAtlas(glyphs, 0, 0);
    const font_demo::Atlas outline = font_demo::renderAtlas(glyphs, font_demo::kPadding, font_demo::kPadding);
    testsupport::writeFile(folder / font_demo::kAtlasFile, QV::test::encodeArgbPng(fill.width, fill.height, fill.argb));
    testsupport::writeFile(folder / font_demo::kOutlineFile,
                           QV::test::encodeArgbPng(outline.width, outline.height, outline.argb));
    testsupport::writeFile(folder / font_demo::kDescriptionFile, font_demo::describe(glyphs, true));
    testsupport::writeFile(folder / font_demo::kNoEllipsisFile, font_demo::describe(glyphs, false));
}

}  // namespace fonttest
