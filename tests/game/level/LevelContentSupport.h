#pragma once
// The level tests' application with the factories of what a level builds from its description
// too ("Grid", "TriggerSystem", "Area", "Room", and "Timer" as a shared class that is no event),
// a plain level laid out with the shop shift's layer roles, and a level that records the voices
// it is asked to play.
#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "game/level/Area.h"
#include "game/level/Grid.h"
#include "game/level/Room.h"
#include "game/level/Timer.h"
#include "game/level/TriggerSystem.h"
#include "game/level/View.h"
#include "tests/game/level/LevelTestSupport.h"

namespace leveltest {

// Records every voice line asked of it.
class VoiceLevel : public Level {
public:
    void playVoice(const QV::utf8string& name) override { voices.push_back(name.str()); }
    std::vector<std::string> voices;
};

class LevelContentTest : public LevelAppTest {
protected:
    // The test's level goes before the application, whose Lua state its table lives in.
    void TearDown() override {
        level = nullptr;
        LevelAppTest::TearDown();
    }
    void SetUp() override {
        LevelAppTest::SetUp();
        if (HasFatalFailure()) return;
        QV::ObjectFactory* registry = app->getObjectFactory();
        registry->registerFactory("Grid", boost::make_shared<QV::NodeFactory<Grid>>());
        registry->registerFactory("TriggerSystem", boost::make_shared<QV::NodeFactory<TriggerSystem>>());
        registry->registerFactory("Area", boost::make_shared<QV::NodeFactory<Area>>());
        registry->registerFactory("Room", boost::make_shared<QV::NodeFactory<Room>>());
        registry->registerSharedFactory("Timer", boost::make_shared<QV::ScriptableFactory<Timer>>());
    }

    // Layer indices of laidOut, in the shop shift's order of roles.
    static constexpr int kGame = 0, kGrid = 1, kGui = 2, kShop = 3, kSystem = 4, kBalloon = 5, kTop = 6;

    // A level made from the description (a plain "Level" unless it names another class) with
    // seven layers in the roles above.
    QV::SmartPtr<Level> laidOut(const std::string& descCode = "{ class = 'Level' }") {
        QV::SmartPtr<Level> made = make(descCode);
        if (made) layOut(*made);
        return made;
    }
    static void layOut(Level& level) {
        level.createLayers(7);
        const auto& layers = level.getLayers();
        level.setGameLayer(layers[kGame].get());
        level.setGridLayer(layers[kGrid].get());
        level.setGuiLayer(layers[kGui].get());
        level.setShopLayer(layers[kShop].get());
        level.setSystemLayer(layers[kSystem].get());
        level.setBalloonLayer(layers[kBalloon].get());
        level.setTopLayer(layers[kTop].get());
    }
    // A VoiceLevel set up from an empty description, in the scene, the current level.
    QV::SmartPtr<VoiceLevel> voiceLevel() {
        QV::SmartPtr<VoiceLevel> voiced(new VoiceLevel());
        voiced->setup(lua("return {}"));
        scene->addChild(voiced.get());
        return voiced;
    }

    QV::SmartPtr<Level> level;
};

}  // namespace leveltest
