// Opening entries of a 2,000-entry zip the way the archive manager does: a lookup by name that
// scans the central directory from its start, then open, read whole and close. Each iteration
// takes the next entry in turn, so the mean covers lookups near the start and near the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/ZipArchive.h"
#include "tests/engine/files/ZipTestWriter.h"

namespace {

constexpr int kEntries = 2000;

std::string entryName(int i) { return "data/scripts/level" + std::to_string(i / 100) + "/object_" + std::to_string(i) + ".lua"; }

// Script-sized entries, mostly deflated, every tenth stored.
QV::test::ZipTestImage makeArchive() {
    QV::test::ZipTestWriter writer;
    for (int i = 0; i < kEntries; ++i) {
        std::string body;
        for (int line = 0; body.size() < 600 + static_cast<size_t>(i % 7) * 300; ++line) {
            body += "local value" + std::to_string(line) + " = getObject(" + std::to_string(i * 31 + line) + ")\n";
        }
        writer.add(entryName(i), body, i % 10 == 0 ? 0 : 8);
    }
    return writer.build();
}

void openEachEntry(benchmark::State& state, QV::ZipArchive* archive) {
    std::vector<std::string> names;
    for (int i = 0; i < kEntries; ++i) names.push_back(entryName(i));
    std::vector<char> buffer;
    QV::ZipEntryInfo info;
    size_t next = 0;
    for (auto _ : state) {
        QV::ZipCursor* cursor = QV::zipCreateCursor(archive);
        if (!cursor || QV::zipLocateEntry(cursor, names[next].c_str(), QV::kZipCaseIgnoreAscii) != QV::kZipOk ||
            QV::zipOpenEntry(cursor, nullptr) != QV::kZipOk) {
            state.SkipWithError("entry not found or not opened");
            QV::zipFreeCursor(cursor);
            break;
        }
        QV::zipGetEntryInfo(cursor, &info, nullptr, 0, nullptr, 0, nullptr, 0);
        buffer.resize(info.uncompressedSize + 1);
        benchmark::DoNotOptimize(QV::zipReadEntry(cursor, buffer.data(), info.uncompressedSize));
        QV::zipCloseEntry(cursor);
        QV::zipFreeCursor(cursor);
        next = (next + 1) % names.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// Through the C runtime's FILE*, as the game reads its archives.
void BM_ZipOpenEachEntry_File(benchmark::State& state) {
    const std::string path = (std::filesystem::temp_directory_path() / ("qv-zip-bench-" + std::to_string(getpid()) + ".zip")).string();
    makeArchive().writeTo(path);
    QV::ZipArchive* archive = QV::zipOpen(path.c_str());
    if (!archive) {
        state.SkipWithError("archive did not open");
    } else {
        openEachEntry(state, archive);
        QV::zipClose(archive);
    }
    std::remove(path.c_str());
}

// From memory: the same walk without the C runtime's buffering in the way.
void BM_ZipOpenEachEntry_Memory(benchmark::State& state) {
    const QV::test::ZipTestImage image = makeArchive();
    const QV::ZipMemorySource source{image.bytes.data(), image.bytes.size()};
    QV::ZipArchive* archive = QV::zipOpenWithFunctions("bench", QV::zipMemoryFileFunctions(source));
    if (!archive) {
        state.SkipWithError("archive did not open");
        return;
    }
    openEachEntry(state, archive);
    QV::zipClose(archive);
}

}  // namespace

BENCHMARK(BM_ZipOpenEachEntry_File);
BENCHMARK(BM_ZipOpenEachEntry_Memory);
