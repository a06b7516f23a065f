#pragma once
// Runs a shop shift headless and deterministically, frame by frame as the program does but without
// drawing: per frame the scripted input, then the application's task pass (the scene manager, the
// tick task with the tree walk and the animation tree, the purge), with a fixed frame time and a
// fixed random seed. The application has the level tests' game tree, scene and profile store, the
// factories of what a level builds from its description (the walk grid, the trigger system, the
// areas), a recording analytics tracker and a private save folder; the profile is an in-memory
// KavPlayer that counts its saves. Score comes in only through the Lua function
// "testAddScore"(points), which the driver registers (the program has none): the level's
// addScoreUnits, then the change applied to the shown score. Later game tests reuse it: derive a
// fixture from ShiftFrameDriver.
#include <boost/make_shared.hpp>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/TaskManager.h"
#include "engine/core/Rand.h"
#include "engine/lua/LuaBinding.h"
#include "game/progress/EndLevelInfo.h"
#include "game/progress/KavPlayer.h"
#include "game/shift/KavLevel.h"
#include "tests/game/level/LevelContentSupport.h"
#include "tests/game/shift/ShiftTestSupport.h"
#include "tests/support/SeededRandom.h"

namespace shifttest {

// A profile that counts how often the store wrote it.
class CountingPlayer : public KavPlayer {
public:
    explicit CountingPlayer(const QV::utf8string& name) : KavPlayer(name) {}
    void save(QV::LuaVar& table) override {
        ++saves;
        KavPlayer::save(table);
    }
    int32_t saves = 0;
};

// What one frame left: the shift's state, its elapsed time (the float's bits, so that traces
// compare exactly) and its score. frame counts from 1.
struct FrameRecord {
    int32_t frame = 0;
    int32_t state = 0;
    uint32_t elapsedBits = 0;
    int32_t score = 0;
};

class ShiftFrameDriver : public WithShift<leveltest::LevelContentTest> {
protected:
    static constexpr int32_t kFrameMs = 20;
    static constexpr int64_t kSeed = 12345;

    void SetUp() override {
        WithShift<leveltest::LevelContentTest>::SetUp();
        if (HasFatalFailure()) return;
        reseed();
        QV::LuaState* state = app->getLuaState();
        state->getGlobals()["testAddScore"] = QV::boundFunction(state, &addScore);
        // The scene hears "nextLevel" and "finalAnimEnd" from the level: each is noted.
        QV::LuaVar sceneTable = scene->getLuaTable();
        sceneTable.setNamedField("handleCommand",
                                 lua("return function(self, name) sceneCommands = (sceneCommands or '') .. name .. ';' end"));
    }

    // The application's generator (the "Random" component, seeded with kSeed) from its start.
    static void reseed() {
        if (QV::Random* random = QV::Application::getRandom()) *random = QV::Random(kSeed);
    }
    // The draws taken from the application's generator since the driver seeded it.
    static int32_t drawsSoFar() {
        const QV::Random* random = QV::Application::getRandom();
        return random ? testsupport::SeededRandom(kSeed).drawsSince(*random) : -1;
    }
    // A sound manager (SDL's dummy driver), the analytics tracker whose queue keeps every event
    // for an hour, and the seeded generator.
    std::string extraComponents() const override {
        return ", { name = 'SoundManager' }, { name = 'Tracker', uploadInterval = 3600 }, { name = 'Random', "
               "seed = { value = " + std::to_string(kSeed) + " } }";
    }

    // A new current profile at episode 1, the given shift and difficulty.
    CountingPlayer& addCountingProfile(int32_t shift = 1, int32_t difficulty = 0) {
        auto profile = boost::make_shared<CountingPlayer>("Ann");
        profile->episode = 1;
        profile->shift = shift;
        profile->difficulty = difficulty;
        app->getPlayerManager()->addPlayer(profile, true);
        profile->saves = 0;
        return *profile;
    }

    // One frame: the input of this frame, then the task pass; the frame's record is appended.
    void step() {
        ++frameNumber;
        if (input) input(frameNumber);
        app->getTaskManager()->updateTasks(dt);
        auto* level = dynamic_cast<KavLevel*>(Level::getCurrent());
        FrameRecord record;
        record.frame = frameNumber;
        if (level) {
            record.state = static_cast<int32_t>(level->shiftState);
            std::memcpy(&record.elapsedBits, &level->elapsedTime, sizeof(record.elapsedBits));
            record.score = level->score;
        }
        trace.push_back(record);
    }
    // Frames until done() answers true after one, at most limit of them; whether it did.
    bool runUntil(const std::function<bool()>& done, int32_t limit) {
        for (int32_t i = 0; i < limit; ++i) {
            step();
            if (done()) return true;
        }
        return false;
    }
    // The scene's commands so far, each followed by ";".
    std::string sceneCommands() { return lua("return sceneCommands or ''").toString().str(); }

    // The first frame whose record satisfies the test, or 0.
    int32_t firstFrame(const std::function<bool(const FrameRecord&)>& test) const {
        for (const FrameRecord& record : trace) {
            if (test(record)) return record.frame;
        }
        return 0;
    }
    // How many frames ended in that state.
    int32_t framesIn(ShiftState state) const {
        int32_t count = 0;
        for (const FrameRecord& record : trace) count += record.state == static_cast<int32_t>(state);
        return count;
    }
    // The per-frame records as text, one line each.
    std::string traceText() const {
        std::string text;
        for (const FrameRecord& r : trace) {
            text += std::to_string(r.frame) + " " + std::to_string(r.state) + " " + std::to_string(r.elapsedBits) + " " +
                    std::to_string(r.score) + "\n";
        }
        return text;
    }
    static std::string resultText(const EndLevelInfo& info) {
        const int32_t values[] = {info.episode, info.shift, info.level, info.hasEvent, info.eventCompleted,
                                  info.score, info.star1Score, info.star2Score, info.star3Score, info.maximumScore,
                                  info.stars, info.coinsBefore, info.attentionPointsAtShiftStart, info.won,
                                  info.unlockedNew, info.mouseFound, info.star1New, info.star2New, info.star3New};
        std::string text;
        for (int32_t value : values) text += std::to_string(value) + " ";
        return text;
    }
    static std::string profileText(const KavPlayer& player) {
        const ShiftStatistics& record = player.shiftStatistics[0];
        const int32_t values[] = {player.coins, player.unlockedEpisode, player.unlockedShift, player.metaDifficulty,
                                  player.winningStreak, player.losingStreak, player.lastPlayedLevel,
                                  record.hhs, record.cplvl, record.ntsf, record.hcc};
        std::string text;
        for (int32_t value : values) text += std::to_string(value) + " ";
        return text;
    }

    int32_t dt = kFrameMs;
    int32_t frameNumber = 0;
    std::vector<FrameRecord> trace;
    // Called first in every frame with the frame's number: the scripted input.
    std::function<void(int32_t)> input;

private:
    // The test hook behind "testAddScore": the current level's score units, then the shown score.
    static void addScore(int32_t points) {
        Level* level = Level::getCurrent();
        if (!level || points <= 0) return;
        level->addScoreUnits(points);
        for (int32_t i = 0; i < points; ++i) level->applyScoreChange(1);
    }
};

}  // namespace shifttest
