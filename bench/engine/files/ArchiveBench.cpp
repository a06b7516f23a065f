// Package lookups in a deep tree, the way the archive manager resolves every data file: a walk
// down "/"-separated folders through sibling lists, then the file list of the last folder. The
// tree has 8 folders per level over 4 levels (4,680 folders) and 4 files in each; the looked-up
// paths take turns over all depths and over the front and back of every sibling list.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/Archive.h"
#include "engine/files/ArchiveFile.h"
#include "engine/files/ArchiveManager.h"
#include "tests/engine/files/PackageTestWriter.h"

namespace {

constexpr int kBranches = 8;
constexpr int kDepth = 4;
constexpr int kFilesPerFolder = 4;

void addLevel(QV::test::PackageTestWriter& writer, const std::string& prefix, int depth,
              std::vector<std::string>& paths) {
    for (int f = 0; f < kFilesPerFolder; ++f) {
        std::string name = "object_" + std::to_string(f) + ".lua";
        writer.file(name, "return { path = '" + prefix + name + "' }\n");
        paths.push_back(prefix + name);
    }
    if (depth == kDepth) return;
    for (int b = 0; b < kBranches; ++b) {
        std::string name = "folder" + std::to_string(b);
        writer.enter(name);
        addLevel(writer, prefix + name + "/", depth + 1, paths);
        writer.leave();
    }
}

struct DeepPackage {
    std::string bytes;
    std::vector<std::string> paths;
};

const DeepPackage& deepPackage() {
    static const DeepPackage package = [] {
        DeepPackage p;
        QV::test::PackageTestWriter writer;
        addLevel(writer, "", 0, p.paths);
        p.bytes = writer.build();
        // Every 7th path, so consecutive lookups land in different parts of the tree.
        std::vector<std::string> spread;
        for (size_t i = 0; i < p.paths.size(); ++i) spread.push_back(p.paths[(i * 7) % p.paths.size()]);
        p.paths = std::move(spread);
        return p;
    }();
    return package;
}

std::string writeTemp(const std::string& bytes) {
    const std::string name = "qv-package-bench-" + std::to_string(getpid()) + ".qvpkg";
    std::string path = (std::filesystem::temp_directory_path() / name).string();
    QV::test::PackageTestWriter::writeTo(path, bytes);
    return path;
}

// Existence tests only: the directory walk and nothing else.
void BM_PackageExistsDeepTree(benchmark::State& state) {
    const DeepPackage& p = deepPackage();
    std::shared_ptr<QV::Archive> archive =
        QV::Archive::fromMemory(QV::Archive::kPackage, "bench", p.bytes.data(), p.bytes.size(), false);
    if (!archive || !archive->mount()) {
        state.SkipWithError("package did not mount");
        return;
    }
    std::vector<QV::utf8string> paths(p.paths.begin(), p.paths.end());
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(archive->exists(paths[next]));
        next = (next + 1) % paths.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// Through the manager with two archives in front that lack every path, then open and read the
// entry from the package file on disk: each opened entry gets a C file of its own.
void BM_PackageOpenAndReadThroughManager(benchmark::State& state) {
    const DeepPackage& p = deepPackage();
    const std::string path = writeTemp(p.bytes);
    {
        QV::ArchiveManager manager;
        manager.registerArchive("deep", QV::utf8string(path), false);
        manager.addArchive(QV::Archive::fromMemory(QV::Archive::kPackage, "empty", "QVPKG?", 6, false));
        manager.addArchive(QV::Archive::fromMemory(QV::Archive::kPackage, "other", "QVPKG\x0D\x01\x00x?", 10, false));
        std::vector<QV::utf8string> paths(p.paths.begin(), p.paths.end());
        char buffer[256];
        size_t next = 0;
        for (auto _ : state) {
            std::shared_ptr<QV::ArchiveFile> file = manager.open(paths[next]);
            if (!file) {
                state.SkipWithError("entry not found");
                break;
            }
            benchmark::DoNotOptimize(file->read(buffer, 1, sizeof buffer));
            next = (next + 1) % paths.size();
        }
        state.SetItemsProcessed(state.iterations());
    }
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_PackageExistsDeepTree);
BENCHMARK(BM_PackageOpenAndReadThroughManager);
