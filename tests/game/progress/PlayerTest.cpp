// The game's basic profile class through the profile store: saved under its class name, made
// again as a Player, with its Lua face.
#include "game/progress/Player.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/Application.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/saves/PlayerManager.h"
#include "engine/saves/SavedDataLoader.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using QV::LuaVar;
using QV::utf8string;

// An application that knows the Player class, as the game's does, and saves where the test says.
class ProfileApp : public QV::Application {
public:
    explicit ProfileApp(std::string folder) : Application("script/Application.lua"), folder(std::move(folder)) {}

    utf8string getSavedDataDirectory() override { return utf8string(folder); }
    void registerClasses() override {
        Application::registerClasses();
        if (QV::ObjectFactory* registry = getObjectFactory()) Player::registerFactory(*registry);
    }
    std::string show(const std::string& expression) {
        return getLuaState()->runString(utf8string("return tostring(" + expression + ")"), false).toString().str();
    }

    std::string folder;
};

class PlayerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.made());
        ASSERT_TRUE(home.made());
        env.set("HOME", home.path()).set("XDG_DATA_HOME", home.path() + "/data").set("QV_MESSAGE_BOX", "log");
        fs::create_directories(fs::path(work.path()) / "engine");
        fs::create_directories(fs::path(work.path()) / "script");
        testsupport::writeFile(fs::path(work.path()) / "engine/core.lua",
                               testsupport::readFile(std::string(QV_SOURCE_DIR) + "/data/engine/core.lua"));
        testsupport::writeFile(fs::path(work.path()) / "script/Application.lua",
                               "return { { name = 'Random', seed = { value = 1 } }, { name = 'PlayerManager' } }");
    }
    void TearDown() override {
        app.reset();
        fs::current_path(start);
    }

    ProfileApp& startApp() {
        app.reset();
        fs::current_path(work.path());
        app = std::make_unique<ProfileApp>(home.path() + "/saves");
        app->init();
        return *app;
    }
    QV::PlayerManager& players() { return *app->getPlayerManager(); }

    testsupport::ScopedEnvironment env;
    testsupport::TempDir work{"qv-player-work"};
    testsupport::TempDir home{"qv-player-home"};
    fs::path start = fs::current_path();
    std::unique_ptr<ProfileApp> app;
};

TEST_F(PlayerTest, ASavedPlayerComesBackAsAPlayer) {
    startApp();
    {
        auto ann = boost::make_shared<Player>(utf8string("Ann"));
        ann->setRevision(4);
        ann->addCheckpointReached("week 1");
        players().addPlayer(ann, false);
    }
    // Scripts see the profile as a Player with the base's method and its own properties.
    EXPECT_EQ(app->show("player:name()"), "Ann");
    EXPECT_EQ(app->show("getmetatable(player) == getClass('Player')"), "true");
    EXPECT_EQ(app->show("getClass('Player').__base == getClass('AbstractPlayer')"), "true");
    EXPECT_EQ(app->show("type(player.properties)"), "table");
    app->getLuaState()->runString("player.properties.outfits = { 'red', 'blue' } QV.savePlayer()", false);

    // The record names its class, after the base's keys.
    {
        QV::LuaState scratch;
        QV::SavedDataResult saved =
            QV::SavedDataLoader(&scratch).loadFile(home.path() + "/saves/players.dtt", "playerManager");
        ASSERT_TRUE(saved.ok()) << saved.reason.str();
        LuaVar record = saved.value.getField("players").getIndex(1);
        EXPECT_EQ(record.getField("class").toString().str(), "Player");
        EXPECT_EQ(record.getField("_name").toString().str(), "Ann");
        EXPECT_EQ(record.getField("_rev").toNumber(), 4);
    }

    startApp();
    ASSERT_EQ(players().players.size(), 1);
    auto ann = boost::dynamic_pointer_cast<Player>(players().current);
    ASSERT_TRUE(ann) << "not made again as a Player";
    EXPECT_EQ(ann->getName().str(), "Ann");
    EXPECT_EQ(ann->getRevision(), 4);
    EXPECT_TRUE(ann->hasReachedCheckpoint("week 1"));
    EXPECT_EQ(app->show("player.properties.outfits[2]"), "blue");
    EXPECT_EQ(app->show("getmetatable(player) == getClass('Player')"), "true");
    // Becoming current or not changes nothing of a basic profile.
    ann->setActive(false);
    ann->setActive(true);
    EXPECT_EQ(app->show("player:name()"), "Ann");
}

}  // namespace
