// Writes the resource-list fuzz target's starting corpus into the folder given as the only
// argument: lists shaped like the demo game's, lists with every entry key the manager reads, and
// damaged ones. Each seed is the target's selector byte ('0'..'3': bit 0 a sku, bit 1 the list
// added twice) followed by the list text.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "fuzz/SeedFiles.h"

namespace {

// As the demo game lists its particle files.
const char* const kDemoList =
    "resourceList = {\n"
    "    sparkle = { class = \"Pyro\", id = \"sparkle\", file = \"particles/sparkle.pyro\", sections = \"particles\" },\n"
    "    trail = { class = \"Pyro\", id = \"trail\", file = \"particles/trail.pyro\", sections = \"particles\" },\n"
    "}\n";

// Every key the manager and the kinds read, with the skipped classes and the script entries.
const char* const kEveryKey =
    "resourceList = {\n"
    "    builtForWidth = 1600, builtForHeight = 900,\n"
    "    [\"art/menu.png\"] = { class = \"Image\", id = \"menu\", sections = \"menu|common\", cols = 2, frames = 4 },\n"
    "    { class = \"Image\", id = \"numbered\", sections = \"menu\" },\n"
    "    hit = { class = \"Mask\", id = \"hit\", alphaMask = \"a.png\", bitMask = \"b.png\", hitMaskThreshold = 0.25,\n"
    "            frames = 3, sections = \"menu\" },\n"
    "    glow = { class = \"PixelShader\", id = \"glow\", file = \"fx/glow.fx\", entry = \"main\", profile = \"ps_2_0\",\n"
    "             sections = \"fx\" },\n"
    "    warp = { class = \"VertexShader\", id = \"warp\", file = \"fx/warp.fx\", sections = \"fx\" },\n"
    "    ignored = { class = \"Image\", id = \"ignored\", ignored = true, sections = \"menu\" },\n"
    "    copy = { class = \"Image\", id = \"copy\", onlyCopy = true, sections = \"menu\" },\n"
    "    demoOnly = { class = \"Image\", id = \"demoOnly\", skipSkus = { \"demo\", 5 }, sections = \"menu\" },\n"
    "    folder = { class = \"ResourceFolder\", id = \"folder\", sections = \"menu\" },\n"
    "    video = { class = \"Video\", id = \"video\", sections = \"menu\" },\n"
    "    [\"script/intro.lua\"] = { class = \"Lua\", exeOrder = 2, reload = false, mustExist = false },\n"
    "    other = { class = \"Lua\", file = \"script/other.lua\" },\n"
    "    unknown = { class = \"NoSuchKind\", id = \"unknown\", sections = \"menu\" },\n"
    "}\n";

// Names that the lookups split: colons, an empty section, the same id twice.
const char* const kAwkwardNames =
    "resourceList = {\n"
    "    { class = \"Mask\", id = \"a:b\", sections = \"s:t||\" },\n"
    "    { class = \"Mask\", id = \"dup\", sections = \"s\", bitMask = \"one.png\" },\n"
    "    { class = \"Mask\", id = \"dup\", sections = \"s|u\", bitMask = \"two.png\" },\n"
    "    { class = \"Pyro\", id = \"\", sections = \"|\" },\n"
    "    { class = \"Pyro\", id = \"x\", sections = \"\" },\n"
    "    { class = 5, id = \"y\", sections = \"s\" },\n"
    "}\n";


}  // namespace

int main(int argc, char** argv) {
    try {
        const std::filesystem::path dir = seed_files::seedFolder(argc, argv);
        if (dir.empty()) return 2;
        seed_files::writeSeed(dir, "demo", '0', kDemoList);
        seed_files::writeSeed(dir, "demo-twice", '2', kDemoList);
        seed_files::writeSeed(dir, "every-key", '0', kEveryKey);
        seed_files::writeSeed(dir, "every-key-sku", '1', kEveryKey);
        seed_files::writeSeed(dir, "awkward-names", '3', kAwkwardNames);
        const std::string every = kEveryKey;
        seed_files::writeSeed(dir, "cut-short", '0', every.substr(0, every.size() / 2));
        seed_files::writeSeed(dir, "not-a-table", '0', "resourceList = \"images\"\n");
        seed_files::writeSeed(dir, "empty", '1', "resourceList = {}\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
