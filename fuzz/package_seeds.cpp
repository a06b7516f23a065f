// Writes the package fuzz target's starting corpus into the folder given as the only argument:
// small packages that reach each path of the reader (nested folders, duplicate names, unknown
// tags, empty names, entries at and past the end, every way a directory can break). Lengths
// differ in their low bit, which the target uses to pick an "enc" archive.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tests/engine/files/PackageTestWriter.h"

namespace {

using QV::test::PackageTestOptions;
using QV::test::PackageTestWriter;

PackageTestWriter tree() {
    return PackageTestWriter()
        .file("main.lua", "return { start = 'shop' }\n")
        .enter("scripts")
        .file("shop.lua", "local t = {}\nfor i = 1, 10 do t[i] = i end\nreturn t\n")
        .enter("levels")
        .file("level1.lua", "return 1")
        .file("level1.lua", "return 'the later record'")
        .leave()
        .tag(0x42)
        .file("", "nameless")
        .leave()
        .enter("")
        .file("a", "in a nameless folder")
        .leave()
        .file("empty", "");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        auto write = [&](const char* name, const std::string& bytes) {
            PackageTestWriter::writeTo((dir / name).string(), bytes);
        };
        PackageTestOptions trailer;
        trailer.trailer = "!";
        write("tree.qvpkg", tree().build());
        write("tree-odd.qvpkg", tree().build(trailer));
        PackageTestOptions noEnd;
        noEnd.endTag = false;
        write("no-end.qvpkg", tree().build(noEnd));
        PackageTestOptions wrongMagic;
        wrongMagic.magic = "QVPKH";
        write("wrong-magic.qvpkg", tree().build(wrongMagic));
        write("leave-at-root.qvpkg", PackageTestWriter().file("a", "a").leave().file("b", "b").build());
        write("outside.qvpkg", PackageTestWriter()
                                   .file("ok", "0123456789")
                                   .fileAt("past", 20, 100)
                                   .fileAt("wraps", 0xFFFFFFF0u, 0x20)
                                   .fileAt("header", 0, 5)
                                   .build());
        PackageTestWriter nested;
        for (int i = 0; i < 200; ++i) nested.enter("d");
        write("deep.qvpkg", nested.file("bottom", "deep").build());
        write("magic-only.qvpkg", "QVPKG");
        write("cut.qvpkg", tree().build().substr(0, 20));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "package_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
