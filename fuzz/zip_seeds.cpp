// Writes the zip fuzz target's starting corpus into the folder given as the only argument: small
// archives that reach each path of the reader (stored and deflated data, descriptors, comments
// across search windows, unknown counts, appended archives, unreadable methods, long names).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tests/engine/files/ZipTestWriter.h"

namespace {

using QV::test::ZipTestEntry;
using QV::test::ZipTestOptions;
using QV::test::ZipTestWriter;

// Compressible text of exactly n bytes. Numbered rows, the number cycling from 0 to 30, are
// appended until the string is at least n long, then it is cut to n, so the last row may stop
// mid-line. An n of 0 gives an empty string.
std::string text(size_t n) {
    std::string s;
    for (int i = 0; s.size() < n; ++i) s += "row " + std::to_string(i % 31) + " of the stock list\n";
    s.resize(n);
    return s;
}

// Bytes that look random but are the same for a given seed: each byte is bits 23 to 30 of the
// state after one linear congruential step.
std::string noise(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 23);
    }
    return s;
}

// A count of -1 leaves the writer's entry count alone; any other value is written in its place,
// cut to 16 bits.
ZipTestOptions options(std::string prefix, std::string comment, int count = -1) {
    ZipTestOptions o;
    o.prefix = std::move(prefix);
    o.comment = std::move(comment);
    if (count >= 0) o.entryCount = static_cast<uint16_t>(count);
    return o;
}

ZipTestWriter mixed() {
    return ZipTestWriter()
        .add("readme.txt", "Welcome to the boutique.\n", 0)
        .add("scripts/Main.lua", text(2000), 8)
        .add("images/logo.png", noise(300, 1), 8);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    // Each seed is built with its options and written under the folder; an exception from creating
    // the folder or from the writer ends the program with 1.
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        auto write = [&](const char* name, const ZipTestWriter& writer, const ZipTestOptions& o = {}) {
            writer.build(o).writeTo((dir / name).string());
        };
        write("empty.zip", ZipTestWriter());
        write("mixed.zip", mixed());
        write("appended.zip", mixed(), options("#!/bin/sh\nexit 0\n", ""));
        write("window-edge-comment.zip", mixed(), options("", std::string(1007, 'c')));
        // The entry count field is written as 0xFFFF instead of the real three entries.
        write("unknown-count.zip", mixed(), options("", "", 0xFFFF));
        write("big-deflated.zip", ZipTestWriter().add("a", text(40000)).add("b", noise(3000, 2), 0));

        ZipTestEntry descriptor;
        descriptor.name = "descriptor.bin";
        descriptor.data = text(500);
        // Flag 8 asks for a data descriptor, so the local header's CRC is written as 0.
        descriptor.flags = 8;
        descriptor.localCrc = 0;
        ZipTestEntry fields;
        fields.name = "fields";
        fields.data = "with extra field and comment";
        // The explicit length of 8 keeps every byte of the literal, including zero bytes that a
        // plain C string would stop at.
        fields.extra = std::string("\x01\x00\x04\x00" "abcd", 8);
        fields.comment = "entry comment";
        ZipTestEntry method12;
        method12.name = "method12";
        method12.data = noise(64, 3);
        method12.method = 12;
        write("records.zip", ZipTestWriter().add(descriptor).add(fields).add(method12));

        // Two long names one byte apart, a name with bytes outside ASCII and an upper-case
        // extension, and an empty name.
        write("names.zip", ZipTestWriter()
                               .add(std::string(255, 'n'), "255", 0)
                               .add(std::string(256, 'm'), "256", 0)
                               .add("caf\xC3\xA9.LUA", "cafe", 0)
                               .add("", "nameless", 0));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zip_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
