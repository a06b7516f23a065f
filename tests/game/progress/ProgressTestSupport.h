#pragma once
// Shared by the progress tests: an application that knows the game's profile class, started in a
// private folder, a level structure to select from, and a text of every stored field of a
// profile, so that two profiles compare field by field.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <filesystem>
#include <sstream>
#include <string>

#include "engine/app/Application.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/saves/PlayerManager.h"
#include "engine/saves/SavedDataTestSupport.h"
#include "game/feedback/AttentionManager.h"
#include "game/feedback/HintManager.h"
#include "game/feedback/InGameFeedManager.h"
#include "game/progress/KavPlayer.h"
#include "game/progress/KavTrophyManager.h"

namespace progresstest {

// Components: the task manager and the analytics tracker are what the trophy manager talks to;
// the game's definitions (script/progress.lua, kEpisodeLevels below) run before the store loads
// the profiles, as the game's data scripts do.
constexpr const char* kComponents =
    "{ name = 'Random', seed = { value = 7 } }, { name = 'TaskManager' }, { name = 'Tracker', uploadInterval = 1000 }, "
    "{ name = 'Lua', files = { { file = 'script/progress.lua' } } }, { name = 'PlayerManager' }";

// Episode 1 in the room "boutique": shift 1 opens with two story levels, shift 2 has two playable
// levels, shift 3 only a story level, shift 4 mixes them. Episode 2 names the room placeholder,
// episode 3 comes back to the boutique.
constexpr const char* kEpisodeLevels = R"(
episodeLevels = {
  { room = "boutique", shifts = {
      { { "s1a", story = true }, { "s1b", story = true }, { "s1c" }, { "s1d" } },
      { { "s2a" }, { "s2b" } },
      { { "s3a", story = true } },
      { { "s4a" }, { "s4b", story = true }, { "s4c" }, { "s4d", story = true } },
  } },
  { room = "<roomname>", shifts = { { { "e2s1" } } } },
  { room = "boutique", shifts = { { { "e3s1" } } } },
}
AttentionUnlocks = { { points = 100, item = "lamp" }, { points = 300, item = "sofa" }, { points = 200, item = "rug" } }
FeedData = { hello = { text = "hi" }, unlocked_fabric3 = { text = "new fabric" }, { id = "listed" } }
CoinUnlocks = { fabric1 = { price = 0 }, fabric2 = { price = "0" }, fabric3 = { price = 25 }, fabric4 = {},
                fabric5 = { price = 30 } }
pixelsPerMeter = 100
)";

class ProgressApp : public savedtest::SavedFolderApp {
public:
    using SavedFolderApp::SavedFolderApp;

    void registerClasses() override {
        Application::registerClasses();
        if (QV::ObjectFactory* registry = getObjectFactory()) KavPlayer::registerFactory(*registry);
    }
    QV::LuaVar lua(const std::string& code) { return getLuaState()->runString(QV::utf8string(code), false); }
    std::string show(const std::string& expression) { return lua("return tostring(" + expression + ")").toString().str(); }
    // The object's table as a Lua global.
    void expose(const char* name, const QV::LuaObject& object) {
        getLuaState()->getGlobals().setNamedField(name, object.getLuaTable());
    }
};

class ProgressTest : public savedtest::SavedDataAppTest<ProgressApp> {
protected:
    ProgressTest() : SavedDataAppTest("progress", kComponents) {}

    void SetUp() override {
        SavedDataAppTest::SetUp();
        std::filesystem::create_directories(std::filesystem::path(work.path()) / "script");
        testsupport::writeFile(std::filesystem::path(work.path()) / "script/progress.lua", kEpisodeLevels);
    }

    // A started application with the level structure and the definitions above.
    ProgressApp& startGame() {
        startApp();
        app->lua(kEpisodeLevels);
        return *app;
    }
    QV::PlayerManager& players() { return *app->getPlayerManager(); }
    // A record made by Lua code ("return { ... }").
    QV::LuaVar recordOf(const std::string& code) { return app->lua(code); }
    // A new profile loaded from the record, as the store's factory makes one.
    boost::shared_ptr<KavPlayer> loaded(const std::string& code) {
        auto profile = boost::make_shared<KavPlayer>();
        profile->setup(recordOf(code));
        return profile;
    }
};

template <typename Range>
std::string joined(const Range& names) {
    std::string text;
    bool first = true;
    for (const auto& name : names) {
        text += (first ? "" : ",") + QV::utf8string(name).str();
        first = false;
    }
    return text;
}

// Every stored field of a profile (and the unsaved ones a load resets), one per line.
inline std::string describe(KavPlayer& p) {
    std::ostringstream out;
    out.precision(17);
    out << "name " << p.getName().str() << "\nrev " << p.getRevision() << "\ncheckpoints "
        << joined(p.getCheckpointsReached()) << "\n";
    out << "unlocked " << p.unlockedEpisode << " " << p.unlockedShift << " ssue " << p.ssue << "\n";
    out << "selection " << p.episode << " " << p.shift << " " << p.level << " " << p.levelScript.str() << "\n";
    out << "skip " << p.skip << " hints " << p.showHints << " finale " << p.finaleCreditsSeen << "\n";
    out << "difficulty " << p.difficulty << " " << p.metaDifficulty << " streaks " << p.losingStreak << " "
        << p.winningStreak << "\n";
    out << "seen " << joined(p.seenAnimations) << "\n";
    for (const auto& [id, upgrade] : p.upgrades) {
        out << "upgrade " << id.str() << " s=" << upgrade.selection.str() << " ae=" << upgrade.ae;
        for (const auto& [option, state] : upgrade.status) out << " " << option.str() << "=" << state;
        out << "\n";
    }
    for (const auto& [key, value] : p.pru) out << "pru " << key.str() << "=" << value << "\n";
    for (const auto& [key, value] : p.pcs) out << "pcs " << key.str() << "=" << value << "\n";
    for (const auto& list : p.giftsBought) {
        out << "gifts";
        for (const auto& gift : list) out << " [" << gift.t.str() << "|" << gift.v.str() << "]";
        out << "\n";
    }
    out << "posts seen " << joined(p.postUnlocksSeen) << "\n";
    out << "last played " << p.lastPlayedLevel << " unlock animation " << p.lastLevelUnlockAnimation << "\n";
    for (const ShiftStatistics& s : p.shiftStatistics) {
        out << "shift " << s.fms << s.hcc << " " << s.hhs << " " << s.ntsf << " " << s.cplvl << " " << s.hsghic << " "
            << s.hssa << " " << s.sua << "\n";
    }
    const GameStatistics& g = p.gameStats;
    out << "stats " << g.pixelsTraveled << " " << g.timesRegisterUsed << " " << g.levelsCleanBeforeEnd << " "
        << g.starScoreChain << " " << g.cheeseProductsServed << " " << g.numTimesQuickBonus << " " << g.tablesCleaned
        << " " << g.customersEntertained << " " << g.tablesWithCustomerWaitingCleaned << "\n";
    out << "unsaved stats " << g.comboCheckoutChain << " " << g.productsBurned << " " << g.lastCheckout.customer << " "
        << g.previousCheckout.customer << " " << g.lastCheckout.products.size() << "\n";
    out << "choices " << joined(g.choicesMade) << "\nhof " << joined(g.hof) << "\n";
    out << "introductions " << joined(p.seenIntroductionObjects) << "\nhseuic " << p.hseuic << " end level "
        << (p.lastEndLevelInfo != nullptr) << "\n";
    out << "kept " << p.dfti << " " << p.liked << " " << p.hssuic << " " << p.totalNumberItemsBought << " " << p.hscuic
        << " " << p.css << " " << p.shpTut << "\n";
    out << "hsuas " << joined(p.hsuas) << "\ndesigns " << joined(p.designedcloths) << "\nfabrics "
        << joined(p.unlockedfabrics) << "\ncoins " << p.coins << "\n";
    out << "attention " << p.attentionManager->points << "\n";
    for (const auto& [id, count] : p.hintManager->getArrowHistory()) out << "arrow hint " << id.str() << "=" << count << "\n";
    for (const auto& [id, count] : p.hintManager->getDialogHistory()) out << "dialog hint " << id.str() << "=" << count << "\n";
    for (const auto& post : p.feedManager->getPosts()) {
        out << "post " << post.feedDataID.str() << " " << post.episode << " " << post.shift << " " << post.timePosted
            << " " << post.youLike << "\n";
    }
    for (const auto& trophy : p.trophyManager->trophies) out << "trophy " << trophy->name.str() << " " << trophy->awarded << "\n";
    return out.str();
}

}  // namespace progresstest
