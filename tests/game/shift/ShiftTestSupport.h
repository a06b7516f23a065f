#pragma once
// The shop shift's tests run in the level tests' applications (tests/game/level), with the
// factories of "KavLevel" and of the shop floor's and the head-up bar's classes the shift finds
// or makes ("Tray", the characters and customers, "CustomerGroup", "DiscardedClothQueue",
// "Conscience", "IngredientButton"): WithShift<Fixture> registers them after the fixture's own
// set-up, and makes and drops shifts.
#include <boost/make_shared.hpp>

#include <filesystem>
#include <string>

#include "engine/app/Application.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/Animation.h"
#include "game/level/EventObject.h"
#include "game/level/LuaTask.h"
#include "game/level/PlayAnimationTask.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "game/hud/Conscience.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"
#include "game/shop/DiscardedClothQueue.h"
#include "game/shop/ExitAllCharactersTask.h"
#include "game/shop/Hero.h"
#include "game/shop/IngredientButton.h"
#include "game/shop/KavCharacter.h"
#include "game/shop/StationaryCharacter.h"
#include "game/shop/Tray.h"
#include "game/shop/WalkToTask.h"
#include "tests/game/level/LevelTestSupport.h"

namespace shifttest {

inline void registerShiftClasses(QV::ObjectFactory& registry) {
    registry.registerFactory("KavLevel", boost::make_shared<QV::NodeFactory<KavLevel>>());
    registry.registerFactory("Tray", boost::make_shared<QV::NodeFactory<Tray>>());
    registry.registerFactory("Character", boost::make_shared<QV::NodeFactory<Character>>());
    registry.registerFactory("KavCharacter", boost::make_shared<QV::NodeFactory<KavCharacter>>());
    registry.registerFactory("Hero", boost::make_shared<QV::NodeFactory<Hero>>());
    registry.registerFactory("StationaryCharacter", boost::make_shared<QV::NodeFactory<StationaryCharacter>>());
    registry.registerFactory("IngredientButton", boost::make_shared<QV::NodeFactory<IngredientButton>>());
    registry.registerFactory("Customer", boost::make_shared<QV::NodeFactory<Customer>>());
    registry.registerFactory("CustomerGroup", boost::make_shared<QV::NodeFactory<CustomerGroup>>());
    registry.registerFactory("DiscardedClothQueue", boost::make_shared<QV::NodeFactory<DiscardedClothQueue>>());
    registry.registerFactory("Conscience", boost::make_shared<QV::NodeFactory<Conscience>>());
}

// The demo's scripts copied into folder/data, as the program finds them in its data folder, and
// the component that mounts that copy (it answers before the work folder).
inline void copyDemoScripts(const std::string& folder) {
    std::filesystem::create_directories(folder + "/data");
    for (const char* part : {"script", "engine", "English.lproj"}) {
        std::filesystem::copy(std::string(QV_SOURCE_DIR) + "/data/" + part, folder + "/data/" + part,
                              std::filesystem::copy_options::recursive);
    }
}
inline std::string demoScriptsComponent(const std::string& folder) {
    return ", { name = 'ArchiveManager', archives = { { id = 'data', path = '" + folder + "/data' } } }";
}

// What the demo's levels make besides the shift's own classes, as the program registers it.
inline void registerDemoLevelClasses(QV::Application& app) {
    QV::ObjectFactory* registry = app.getObjectFactory();
    registry->registerFactory("EventObject", boost::make_shared<QV::NodeFactory<EventObject>>());
    registry->registerSharedFactory("Animation", boost::make_shared<QV::ScriptableFactory<Animation>>());
    registry->registerSharedFactory(Task::kClassName, boost::make_shared<QV::ScriptableFactory<Task>>());
    TaskSystem::registerLuaClass(app.getLuaState());
    Task::registerLuaClass(app.getLuaState());
    // What the demo's scripted scenes are made of (the closing story sends everyone out).
    registry->registerSharedFactory(TasksAnimation::kClassName,
                                    boost::make_shared<QV::ScriptableFactory<TasksAnimation>>());
    registry->registerSharedFactory(LuaTask::kClassName, boost::make_shared<QV::ScriptableFactory<LuaTask>>());
    registry->registerSharedFactory(PlayAnimationTask::kClassName,
                                    boost::make_shared<QV::ScriptableFactory<PlayAnimationTask>>());
    registry->registerSharedFactory(WalkToTask::kClassName, boost::make_shared<QV::ScriptableFactory<WalkToTask>>());
    registry->registerSharedFactory(ExitAllCharactersTask::kClassName,
                                    boost::make_shared<QV::ScriptableFactory<ExitAllCharactersTask>>());
    TasksAnimation::registerLuaClass(app.getLuaState());
    LuaTask::registerLuaClass(app.getLuaState());
    PlayAnimationTask::registerLuaClass(app.getLuaState());
    WalkToTask::registerLuaClass(app.getLuaState());
    ExitAllCharactersTask::registerLuaClass(app.getLuaState());
}

template <typename Fixture>
class WithShift : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        if (this->HasFatalFailure()) return;
        registerShiftClasses(*this->app->getObjectFactory());
    }

    // A shift from the fields of its description (inside the braces), with the two hooks the
    // level calls whether they exist or not.
    QV::SmartPtr<KavLevel> shiftOf(const std::string& fields) {
        return this->template make<KavLevel>("{ class = 'KavLevel', onLevelInitialized = function() end, "
                                             "onProductsInitialized = function() end, " + fields + " }");
    }
    // The shift taken out of the scene and released.
    void dropShift(QV::SmartPtr<KavLevel>& shift) {
        Level::releaseCurrent(shift.get());
        QV::GameNode::purgeObsolete(this->scene);
        shift = nullptr;
    }
};

}  // namespace shifttest
