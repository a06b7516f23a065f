// The sound manager's per-frame work: its update while 31 looping sounds play and the music
// cross-fades forever, and sound nodes panning by their parents' screen positions. The mixing
// itself is the kit's benchmark. SDL's dummy driver, output held, so only the manager's work is
// timed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/SmartPtr.h"
#include "engine/files/ArchiveFile.h"
#include "engine/scene/GameNode.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundNode.h"
#include "engine/sound/SoundStream.h"
#include "platform/sound/SoundSystem.h"
#include "tests/platform/sound/OggFixtures.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
    Setup() {
        // The 0 leaves any SDL_AUDIODRIVER already in the environment in place, and it is set
        // before the manager is constructed.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The process id in the folder name keeps benchmark runs made at the same time from
        // writing over each other's files.
        folder = fs::temp_directory_path() / ("qv-sound-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        write("tone.ogg", ogg_fixture::tone(1, 44100, 4410, 441.0));
        write("a.ogg", ogg_fixture::musicLoop(44100, 1.0));
        write("b.ogg", ogg_fixture::musicLoop(44100, 1.0));
        manager = boost::make_shared<QV::SoundManager>(nullptr, [] { return static_cast<QV::GameWindow*>(nullptr); });
        // Output is paused only when a driver exists; without one the benchmarks below skip before
        // touching the kit.
        if (QV::SoundManager::isSoundAvailable()) manager->getKit().setOutputPaused(true);
        tone = boost::make_shared<QV::Sound>(1.0f, 1.0f, 1.0f);
        tone->load((folder / "tone.ogg").string());
    }
    ~Setup() {
        // The manager is released before the folder goes, and the error_code overload of
        // remove_all keeps the destructor from throwing when removal fails.
        manager.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The unnamed ofstream writes in binary and is closed at the end of this statement, so the
        // file is complete before anything loads it.
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                              std::streamsize(bytes.size()));
    }
    boost::shared_ptr<QV::SoundStream> stream(const std::string& name) {
        auto made = boost::make_shared<QV::SoundStream>();
        const std::string path = (folder / name).string();
        made->setFile(QV::ArchiveFile::fromDisk(path, std::fopen(path.c_str(), "rb")), 1.0f, 0.0f);
        return made;
    }

    fs::path folder;
    boost::shared_ptr<QV::SoundManager> manager;
    boost::shared_ptr<QV::Sound> tone;
};

void ManagerUpdateWithLoopsAndCrossFades(benchmark::State& state) {
    Setup setup;
    // Skipping still runs Setup's destructor, so the written files are removed either way.
    if (!QV::SoundManager::isSoundAvailable()) {
        state.SkipWithError("no audio driver");
        return;
    }
    for (int i = 0; i < 31; ++i) setup.tone->play(0.5f, 0.0f, 1.0f, true);
    auto a = setup.stream("a.ogg");
    auto b = setup.stream("b.ogg");
    setup.manager->startStream(a);
    bool towardsB = true;
    for (auto _ : state) {
        setup.manager->update(16);
        // A new cross-fade starts only once the previous switch is no longer pending, alternating
        // between b and a, so most timed updates run during a fade.
        if (!setup.manager->isSwitchPending()) {
            setup.manager->playStream(300, 1.0f, 200, towardsB ? b : a, 50);
            towardsB = !towardsB;
        }
    }
    // One item is one manager update of 16.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ManagerUpdateWithLoopsAndCrossFades);

void SoundNodesPanningByScreenPosition(benchmark::State& state) {
    Setup setup;
    if (!QV::SoundManager::isSoundAvailable()) {
        state.SkipWithError("no audio driver");
        return;
    }
    QV::SmartPtr<QV::GameNode> root(new QV::GameNode("root"));
    std::vector<QV::SoundNode*> nodes;
    for (int i = 0; i < 32; ++i) {
        QV::GameNode* parent = root->addChild(new QV::GameNode());
        // Parents sit at x = 0, 32, …, 992, so the 32 sound nodes pan across the row.
        parent->setX(float(i * 32));
        auto* node = static_cast<QV::SoundNode*>(parent->addChild(new QV::SoundNode(setup.tone)));
        node->screenPosPanning = true;
        node->play(true);
        nodes.push_back(node);
    }
    for (auto _ : state) {
        // Only the sound nodes are ticked, not the tree, so the walk over it is not timed; one
        // item is one node's tick.
        for (QV::SoundNode* node : nodes) node->tick(16);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(nodes.size()));
}
BENCHMARK(SoundNodesPanningByScreenPosition);

}  // namespace
