// Writes the saved-data fuzz target's starting corpus into the folder given as the only argument:
// profile and settings files as the engine writes them (three-space indentation, sorted keys,
// a trailing comma after every entry, escaped strings, 1/0 for infinities), hand-edited ones,
// and damaged ones. Each seed is the target's selector byte followed by the file: '0' and '1'
// give a profile and a settings file as they stand, '2' and '3' have the target scramble them
// first (as the engine saves both), '4' and up load without an application state.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "fuzz/SeedFiles.h"

namespace {

// Selector bytes: bit 0 the settings variable, bit 1 scrambled, bit 2 no application state.
constexpr char kProfiles = '0';
constexpr char kSettings = '1';
constexpr char kScrambledProfiles = '2';
constexpr char kScrambledSettings = '3';
constexpr char kCheckedProfiles = '4';
constexpr char kCheckedScrambledSettings = '7';

// Two profiles, the second current, as the profile store saves them.
const char* const kTwoProfiles =
    "playerManager = {\n"
    "   [\"currentPlayer\"] = \"Bob\",\n"
    "   [\"players\"] = {\n"
    "      [1] = {\n"
    "         [\"_checkpointReached\"] = {\n"
    "            [1] = \"level1\",\n"
    "            [2] = \"day 2\",\n"
    "         },\n"
    "         [\"_name\"] = \"Ann\",\n"
    "         [\"_rev\"] = 3,\n"
    "         [\"properties\"] = {\n"
    "            [\"difficulty\"] = 2,\n"
    "            [\"hints\"] = true,\n"
    "            [\"score\"] = 1250.5,\n"
    "         },\n"
    "      },\n"
    "      [2] = {\n"
    "         [\"_checkpointReached\"] = {},\n"
    "         [\"_name\"] = \"Bob\",\n"
    "         [\"_rev\"] = 1,\n"
    "         [\"properties\"] = {},\n"
    "      },\n"
    "   },\n"
    "   [\"revisions\"] = {\n"
    "      [\"ann\"] = 3,\n"
    "      [\"bob\"] = 1,\n"
    "      [\"carl\"] = 4,\n"
    "   },\n"
    "}\n";

// What the serialiser makes of awkward names and values: escapes, control bytes, UTF-8, "]]"
// broken up, non-finite numbers, numeric and boolean keys.
const char* const kAwkwardProfile =
    "playerManager = {\n"
    "   [\"currentPlayer\"] = \"O'Brien \\\"Bob\\\"\",\n"
    "   [\"players\"] = {\n"
    "      [1] = {\n"
    "         [\"_checkpointReached\"] = {\n"
    "            [1] = \"two\\nlines\\r\\n\",\n"
    "            [2] = \"ctl \\001\\002\\027\\127 end\",\n"
    "            [3] = \"nul\\000byte\",\n"
    "         },\n"
    "         [\"_name\"] = \"O'Brien \\\"Bob\\\"\",\n"
    "         [\"_rev\"] = 2147483647,\n"
    "         [\"properties\"] = {\n"
    "            [-1] = -1/0,\n"
    "            [0.5] = 0/0,\n"
    "            [1e+300] = 1/0,\n"
    "            [\"ends ]\\93 and ]\\93]\"] = \"tab\\there \\\\ back\",\n"
    "            [\"note\"] = \"Zo\xC3\xAB \xE2\x9C\x93\",\n"
    "            [false] = \"no\",\n"
    "            [true] = 0.10000000000000001,\n"
    "         },\n"
    "      },\n"
    "   },\n"
    "   [\"revisions\"] = {\n"
    "      [\"o'brien \\\"bob\\\"\"] = 2147483647,\n"
    "   },\n"
    "}\n";

// The settings as a first start saves them.
const char* const kSettingsFile =
    "QV.registry = {\n"
    "   [\"customcursors\"] = true,\n"
    "   [\"fullscreen\"] = false,\n"
    "   [\"moregamesurl\"] = \"\",\n"
    "   [\"musicvolume\"] = 0.69999998807907104,\n"
    "   [\"onlinescores\"] = true,\n"
    "   [\"showmoregames\"] = true,\n"
    "   [\"showpromos\"] = true,\n"
    "   [\"shutdowncorrect\"] = false,\n"
    "   [\"soundvolume\"] = 1,\n"
    "   [\"usehints\"] = true,\n"
    "   [\"volatile\"] = {\n"
    "      [\"customcursors\"] = false,\n"
    "      [\"fullscreen\"] = false,\n"
    "      [\"moregamesurl\"] = true,\n"
    "      [\"musicvolume\"] = false,\n"
    "      [\"onlinescores\"] = false,\n"
    "      [\"showmoregames\"] = true,\n"
    "      [\"showpromos\"] = true,\n"
    "      [\"shutdowncorrect\"] = false,\n"
    "      [\"soundvolume\"] = false,\n"
    "      [\"usehints\"] = false,\n"
    "      [\"volatile\"] = true,\n"
    "   },\n"
    "}\n";

// Settings with the game's own entries beside the engine's, written on one line.
const char* const kSettingsOneLine =
    "QV.registry = {[1] = 1, [\"lastlevel\"] = \"forest/3\", [\"scores\"] = {[1] = 900, [2] = 450}, "
    "[\"soundvolume\"] = 0.25, [\"t\"] = {}, [\"x\"] = \"a\"}\n";

// Edited by hand: bare names, single quotes, comments, a byte order mark, locals.
const char* const kHandEdited =
    "\xEF\xBB\xBF-- edited\n"
    "local name = 'Ann'\n"
    "playerManager = { currentPlayer = name, revisions = { ann = 2 }, --[[ old: bob ]]\n"
    "  players = { { _name = name, _rev = 2, _checkpointReached = { [[x]] } } } }\n";


}  // namespace

int main(int argc, char** argv) {
    try {
        const std::filesystem::path dir = seed_files::seedFolder(argc, argv);
        if (dir.empty()) return 2;
        seed_files::writeSeed(dir, "players-plain", kProfiles, kTwoProfiles);
        seed_files::writeSeed(dir, "players-scrambled", kScrambledProfiles, kTwoProfiles);
        seed_files::writeSeed(dir, "players-awkward-plain", kProfiles, kAwkwardProfile);
        seed_files::writeSeed(dir, "players-awkward-scrambled", kScrambledProfiles, kAwkwardProfile);
        seed_files::writeSeed(dir, "players-empty-scrambled", kScrambledProfiles, "playerManager = {}\n");
        seed_files::writeSeed(dir, "players-hand-edited", kProfiles, kHandEdited);
        seed_files::writeSeed(dir, "players-checked", kCheckedProfiles, kTwoProfiles);
        seed_files::writeSeed(dir, "registry-plain", kSettings, kSettingsFile);
        seed_files::writeSeed(dir, "registry-scrambled", kScrambledSettings, kSettingsFile);
        seed_files::writeSeed(dir, "registry-one-line-scrambled", kScrambledSettings, kSettingsOneLine);
        seed_files::writeSeed(dir, "registry-checked-scrambled", kCheckedScrambledSettings, kSettingsOneLine);
        // Damaged: cut short (a save killed mid-write), and the other file's variable.
        const std::string profiles = kTwoProfiles;
        seed_files::writeSeed(dir, "players-cut-scrambled", kScrambledProfiles, profiles.substr(0, profiles.size() / 2));
        seed_files::writeSeed(dir, "registry-holding-profiles", kSettings, profiles);
        seed_files::writeSeed(dir, "registry-not-a-table", kScrambledSettings, "QV.registry = \"fullscreen\"\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "saveddata_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
