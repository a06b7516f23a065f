// The game's class table: its shape, the order and replacement of registrations, and the
// enabled rows in a running application (which map finds what, the transition under the game's
// name, an empty description, a Lua class registered again).
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <iostream>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/GameNode.h"
#include "engine/ui/SceneManager.h"
#include "engine/ui/SceneTransitionFadeBlack.h"
#include "game/app/GameClasses.h"
#include "game/dialogs/KavDialog.h"
#include "game/dialogs/YesNoDialog.h"
#include "game/hud/Conscience.h"
#include "game/hud/EventBar.h"
#include "game/hud/Focus9Slice.h"
#include "game/hud/FloaterManager.h"
#include "game/level/CallTask.h"
#include "game/level/LuaTask.h"
#include "game/level/PlayAnimationTask.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "game/level/UpdateFuncTask.h"
#include "game/level/WorkTask.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"
#include "game/shop/DiscardedClothQueue.h"
#include "game/shop/IngredientButton.h"
#include "game/shop/KavCharacter.h"
#include "game/shop/Order.h"
#include "game/shop/SewingTemplate.h"
#include "game/shop/StationaryCharacter.h"
#include "game/shop/Step.h"
#include "game/shop/Tray.h"
#include "game/shop/WalkToTask.h"
#include "tests/game/app/KavAppTestSupport.h"

namespace {

// Records what would be registered, in order.
struct RecordingRegistry {
    // Appends one string per call in the form "node <name>", so the whole sequence can be compared
    // with the table order; a null factory gets a " (null)" suffix, which makes the exact
    // comparison in EnabledRowsRegisterInTableOrder fail.
    void registerFactory(const QV::utf8string& name, const boost::shared_ptr<QV::Factory>& factory) {
        calls.push_back("node " + name.str() + (factory ? "" : " (null)"));
    }
    // Same as registerFactory but marked "shared", so one list shows both the order across the two
    // maps and which map each row went to.
    void registerSharedFactory(const QV::utf8string& name, const boost::shared_ptr<QV::SharedFactory>& factory) {
        calls.push_back("shared " + name.str() + (factory ? "" : " (null)"));
    }
    // Every registration in the order it arrived; duplicates are kept, so a name registered twice
    // shows up twice.
    std::vector<std::string> calls;
};

// Checks the table's shape: numbers run from 1 without gaps, node rows come before shared rows,
// and the counts of rows and distinct names.
TEST(GameClassesTest, TheTableHasEveryRowInItsPlace) {
    const auto rows = gameClassRows();
    // ASSERT rather than EXPECT, because the loop below indexes on the assumption that the size is
    // right.
    ASSERT_EQ(rows.size(), size_t(kGameClassRowCount));
    std::set<std::string> nodeNames, sharedNames, all;
    int nodeRows = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Row i must carry number i + 1, so the numbers are 1-based, unique and in order; the
        // pending report and error messages use these numbers.
        EXPECT_EQ(rows[i].number, int(i) + 1);
        // The node rows come first, then the shared ones.
        EXPECT_EQ(rows[i].map, i < 80 ? FactoryMap::node : FactoryMap::shared) << rows[i].name;
        if (rows[i].map == FactoryMap::node) {
            ++nodeRows;
            nodeNames.insert(rows[i].name);
        } else {
            sharedNames.insert(rows[i].name);
        }
        all.insert(rows[i].name);
    }
    // There are 80 node rows but only 78 distinct node names, so node names are repeated across
    // two extra rows; the later registration of such a name replaces the earlier one.
    EXPECT_EQ(nodeRows, 80);
    EXPECT_EQ(nodeNames.size(), 78u);
    EXPECT_EQ(sharedNames.size(), 31u);
    // 78 + 31 = 109, so no name is in both the node and the shared map.
    EXPECT_EQ(all.size(), 109u);
    // The engine's name of the transition has no row.
    EXPECT_EQ(all.count("SceneTransitionFadeBlack"), 0u);
}

// Until the last game class lands this lists the rows still waiting; from then on it checks that
// every row registers.
TEST(GameClassesTest, PendingRowsReport) {
    // Keyed by row number, so the printed list follows table order whatever the names are.
    std::map<int, std::string> pending;
    for (const GameClassRow& row : gameClassRows()) {
        if (row.pending()) pending[row.number] = row.name;
    }
    RecordingRegistry recorded;
    // Registers the full table into the recorder; pending rows add no call.
    registerClassRows(recorded, gameClassRows());
    // Each row must be either recorded or pending. A pending row that still registers, or an
    // enabled row that registers nothing or twice, breaks this sum.
    EXPECT_EQ(recorded.calls.size() + pending.size(), size_t(kGameClassRowCount));
    // While any row is pending, the test prints the list and returns early, so the exact counts
    // below are checked only once every row registers.
    if (!pending.empty()) {
        std::string list;
        for (const auto& [number, name] : pending) list += " " + std::to_string(number) + " " + name;
        std::cout << pending.size() << " rows pending:" << list << "\n";
        return;
    }
    // Sets of whole call strings: the repeated node names collapse, so the node set must have 78
    // entries, not 80.
    std::set<std::string> nodes, shared;
    for (const std::string& call : recorded.calls) {
        (call.rfind("node ", 0) == 0 ? nodes : shared).insert(call);
    }
    // With nothing pending, this is one call per row, including the rows that repeat a name.
    EXPECT_EQ(recorded.calls.size(), size_t(kGameClassRowCount));
    EXPECT_EQ(nodes.size(), 78u);
    EXPECT_EQ(shared.size(), 31u);
}

// Registration must follow the table exactly: enabled rows only, in row order, each to its own
// map.
TEST(GameClassesTest, EnabledRowsRegisterInTableOrder) {
    RecordingRegistry recorded;
    registerClassRows(recorded, gameClassRows());
    std::vector<std::string> expected;
    for (const GameClassRow& row : gameClassRows()) {
        // Builds the strings the same way RecordingRegistry does, so both lists can be compared
        // element by element.
        if (!row.pending()) expected.push_back((row.map == FactoryMap::node ? "node " : "shared ") + std::string(row.name));
    }
    EXPECT_EQ(recorded.calls, expected);
    // Those that have landed here, in their places.
    for (const char* enabled : {"node FadeBlackTransition", "node KavDialog", "node YesNoDialog"}) {
        // These three names must be enabled and must go to the node map.
        EXPECT_NE(std::find(expected.begin(), expected.end(), enabled), expected.end()) << enabled;
    }
    // Compares iterator positions: KavDialog's row must be registered before YesNoDialog's.
    EXPECT_LT(std::find(expected.begin(), expected.end(), "node KavDialog"),
              std::find(expected.begin(), expected.end(), "node YesNoDialog"));
}

// Factories that count themselves, for a name given by two rows.
struct CountingFactory : QV::Factory {
    // Counts live instances in alive, so the test can tell when the registry has released a
    // factory.
    explicit CountingFactory(int id) : id(id) { ++alive; }
    ~CountingFactory() override { --alive; }
    // Registering a Lua class does nothing and create returns null, because only the factory's
    // identity and lifetime are under test.
    void registerLuaClass(QV::LuaState*) override {}
    QV::SmartPtr<QV::GameNode> create(const QV::LuaVar&) override { return nullptr; }
    int id;
    // Shared by all instances and starts at 0; the test expects it back at 0 once the registry is
    // gone.
    static inline int alive = 0;
};
// Row factory functions; each call makes a new factory, and the row holds no copy.
boost::shared_ptr<QV::Factory> makeFirst() { return boost::make_shared<CountingFactory>(1); }
boost::shared_ptr<QV::Factory> makeSecond() { return boost::make_shared<CountingFactory>(2); }

TEST(GameClassesTest, ANameGivenTwiceEndsWithTheSecondFactory) {
    const GameClassRow rows[] = {{1, "Twice", FactoryMap::node, &makeFirst},
                                 {2, "Twice", FactoryMap::node, &makeSecond},
                                 {3, "Waiting", FactoryMap::node}};
    {
        QV::ObjectFactory registry(nullptr);
        // Registers in row order, so row 2's factory is the last one under "Twice".
        registerClassRows(registry, rows);
        // dynamic_cast to read the id of the factory the registry kept under "Twice".
        auto* held = dynamic_cast<CountingFactory*>(registry.findFactory("Twice").get());
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->id, 2);
        // One live factory means the first one was destroyed when the second took its name;
        // nothing else kept a reference to it.
        EXPECT_EQ(CountingFactory::alive, 1) << "the first factory went when it was replaced";
        EXPECT_EQ(registry.findFactory("Waiting"), nullptr) << "a pending row registers nothing";
    }
    // Once the registry goes out of scope, it releases the remaining factory.
    EXPECT_EQ(CountingFactory::alive, 0);
}

// The application is started inside a work folder for each test; the fixture supplies app,
// startWith and lua.
class GameClassesAppTest : public kavtest::WorkFolderTest<> {};

TEST_F(GameClassesAppTest, TheEnabledRowsMakeTheirObjects) {
    // Starts the application with the scene components, so the object factory and the Lua state
    // exist.
    startWith(kavtest::kSceneComponents);
    ASSERT_TRUE(app->isRunning());
    QV::ObjectFactory* registry = app->getObjectFactory();
    ASSERT_NE(registry, nullptr);

    // The transition under the game's name only, on the application's scene manager.
    lua("fadeDesc = { class = 'FadeBlackTransition', time = 250 }");
    // createFromDescription picks the factory from the table's "class" field and passes the whole
    // table on.
    QV::SmartPtr<QV::GameNode> fade = registry->createFromDescription(lua("return fadeDesc"));
    auto* transition = dynamic_cast<QV::SceneTransitionFadeBlack*>(fade.get());
    ASSERT_NE(transition, nullptr);
    // The 250 comes from the description's time field.
    EXPECT_EQ(transition->getTime(), 250);
    EXPECT_EQ(transition->getSceneManager(), app->getSceneManager());
    // The transition is reachable only under the game's name; the engine's class name is not
    // registered.
    EXPECT_EQ(registry->findFactory("SceneTransitionFadeBlack"), nullptr);

    // The maps are separate.
    EXPECT_EQ(registry->findSharedFactory("KavDialog"), nullptr);
    // HintManager is only in the shared map, so looking it up among the node factories finds
    // nothing.
    EXPECT_EQ(registry->findFactory("HintManager"), nullptr);
    EXPECT_NE(registry->findSharedFactory("HintManager"), nullptr);

    // An empty description reaches setup and leaves the defaults.
    QV::SmartPtr<QV::GameNode> plain = registry->create<QV::GameNode>("KavDialog", lua("return {}"));
    auto* dialog = dynamic_cast<KavDialog*>(plain.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->getPlayShowHideSound());
    EXPECT_TRUE(dialog->getDoDarkenBackground());
    EXPECT_TRUE(dialog->getDoHideAnimation());
    EXPECT_TRUE(dialog->getDoShowAnimation());
    EXPECT_FALSE(dialog->getCloseOnClickOutside());
    // With no width given, the width stays at the design width.
    EXPECT_EQ(dialog->getWidth(), KavDialog::kDesignWidth);

    // Flags from a description, of the right type only.
    QV::SmartPtr<QV::GameNode> described = registry->createFromDescription(
        lua("return { class = 'KavDialog', playShowHideSound = false, closeOnClickOutside = true, "
            "doDarkenBackground = 'no', width = 300 }"));
    // Same checks with values from the description: booleans and numbers are taken, a value of the
    // wrong type is ignored.
    dialog = dynamic_cast<KavDialog*>(described.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->getPlayShowHideSound());
    EXPECT_TRUE(dialog->getCloseOnClickOutside());
    // 'no' is a string, so doDarkenBackground keeps its default of true.
    EXPECT_TRUE(dialog->getDoDarkenBackground()) << "a string is not a flag";
    // The numeric width 300 from the description is used as 300.0f.
    EXPECT_EQ(dialog->getWidth(), 300.0f);

    // The level rows: a made level becomes the current one until it is unloaded.
    QV::SmartPtr<QV::GameNode> shift = registry->createFromDescription(lua("return { class = 'KavLevel' }"));
    // The game's level class, made from its own row.
    EXPECT_NE(dynamic_cast<KavLevel*>(shift.get()), nullptr);
    QV::SmartPtr<QV::GameNode> plainLevel = registry->createFromDescription(lua("return { class = 'Level' }"));
    // The plain Level row makes a Level.
    EXPECT_NE(dynamic_cast<Level*>(plainLevel.get()), nullptr);
    // Unloads the current level so that no level made here is still current when the test ends.
    Level::unloadCurrent();
}

// The shop's people, stations, tray and advisers, the event bar, the floater manager, the orders
// and the tasks come from their rows, each object of its own class and with its own Lua class.
TEST_F(GameClassesAppTest, TheShopAndFeedbackRowsMakeTheirObjects) {
    startWith(kavtest::kSceneComponents);
    ASSERT_TRUE(app->isRunning());
    QV::ObjectFactory* registry = app->getObjectFactory();
    // A reference to the Lua global "made"; assigning to it below sets that global, so Lua code
    // can inspect each new object.
    QV::LuaTableRef made = app->getLuaState()->getGlobals()["made"];

    struct NodeRow {
        const char* name;
        // A captureless lambda converts to this function pointer, so each row can hold its own
        // dynamic_cast check.
        bool (*isIt)(QV::GameNode*);
    };
    const NodeRow nodeRows[] = {
        {"KavCharacter", [](QV::GameNode* n) { return dynamic_cast<KavCharacter*>(n) != nullptr; }},
        {"Character", [](QV::GameNode* n) { return dynamic_cast<Character*>(n) != nullptr; }},
        {"Conscience", [](QV::GameNode* n) { return dynamic_cast<Conscience*>(n) != nullptr; }},
        {"Customer", [](QV::GameNode* n) { return dynamic_cast<Customer*>(n) != nullptr; }},
        {"CustomerGroup", [](QV::GameNode* n) { return dynamic_cast<CustomerGroup*>(n) != nullptr; }},
        {"DiscardedClothQueue", [](QV::GameNode* n) { return dynamic_cast<DiscardedClothQueue*>(n) != nullptr; }},
        {"EventBar", [](QV::GameNode* n) { return dynamic_cast<EventBar*>(n) != nullptr; }},
        {"IngredientButton", [](QV::GameNode* n) { return dynamic_cast<IngredientButton*>(n) != nullptr; }},
        {"SewingTemplate", [](QV::GameNode* n) { return dynamic_cast<SewingTemplate*>(n) != nullptr; }},
        {"Focus9Slice", [](QV::GameNode* n) { return dynamic_cast<Focus9Slice*>(n) != nullptr; }},
        {"StationaryCharacter", [](QV::GameNode* n) { return dynamic_cast<StationaryCharacter*>(n) != nullptr; }},
        {"Tray", [](QV::GameNode* n) { return dynamic_cast<Tray*>(n) != nullptr; }},
        {"TaskSystem", [](QV::GameNode* n) { return dynamic_cast<TaskSystem*>(n) != nullptr; }},
    };
    // SCOPED_TRACE tags every failure with the row name. ASSERT ends the test at the first row
    // that makes nothing.
    for (const NodeRow& row : nodeRows) {
        SCOPED_TRACE(row.name);
        QV::SmartPtr<QV::GameNode> node =
            registry->createFromDescription(lua(std::string("return { class = '") + row.name + "' }"));
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(row.isIt(node.get()));
        // Publishes the object's Lua table as "made" for the metatable check below.
        made = node->getLuaTable();
        // The metatable must be the class registered under this exact name, not a base class's
        // table.
        EXPECT_TRUE(lua(std::string("return getmetatable(made) == getClass('") + row.name + "')").toBool());
    }

    // A made adviser is the angel named "conscience" until its description says otherwise.
    QV::SmartPtr<QV::GameNode> adviser = registry->createFromDescription(lua("return { class = 'Conscience' }"));
    // A second adviser is made without any fields, so its defaults can be checked.
    auto* conscience = dynamic_cast<Conscience*>(adviser.get());
    ASSERT_NE(conscience, nullptr);
    // With no name in the description, the name defaults to "conscience" and isDevil is false.
    EXPECT_EQ(conscience->getName(), "conscience");
    EXPECT_FALSE(conscience->isDevil());

    struct SharedRow {
        const char* name;
        // Shared objects come back as boost::shared_ptr<BaseObject>, so these checks take that
        // type.
        bool (*isIt)(const boost::shared_ptr<QV::BaseObject>&);
    };
    const SharedRow sharedRows[] = {
        {"FloaterManager",
         [](const boost::shared_ptr<QV::BaseObject>& o) { return dynamic_cast<FloaterManager*>(o.get()) != nullptr; }},
        {"TasksAnimation",
         [](const boost::shared_ptr<QV::BaseObject>& o) { return dynamic_cast<TasksAnimation*>(o.get()) != nullptr; }},
        {"LuaTask",
         [](const boost::shared_ptr<QV::BaseObject>& o) { return dynamic_cast<LuaTask*>(o.get()) != nullptr; }},
        {"PlayAnimationTask",
         [](const boost::shared_ptr<QV::BaseObject>& o) { return dynamic_cast<PlayAnimationTask*>(o.get()) != nullptr; }},
        {"Order", [](const boost::shared_ptr<QV::BaseObject>& o) { return dynamic_cast<Order*>(o.get()) != nullptr; }},
        {"Step", [](const boost::shared_ptr<QV::BaseObject>& o) { return dynamic_cast<Step*>(o.get()) != nullptr; }},
        // Exactly a task: a plain wait, no subclass.
        {"Task", [](const boost::shared_ptr<QV::BaseObject>& o) { return typeid(*o) == typeid(Task); }},
        {"WalkToTask",
         [](const boost::shared_ptr<QV::BaseObject>& o) { return dynamic_cast<WalkToTask*>(o.get()) != nullptr; }},
        {"WorkTask",
         [](const boost::shared_ptr<QV::BaseObject>& o) { return dynamic_cast<WorkTask*>(o.get()) != nullptr; }},
        {"UpdateFuncTask",
         [](const boost::shared_ptr<QV::BaseObject>& o) { return dynamic_cast<UpdateFuncTask*>(o.get()) != nullptr; }},
        {"CallTask",
         [](const boost::shared_ptr<QV::BaseObject>& o) { return dynamic_cast<CallTask*>(o.get()) != nullptr; }},
    };
    // Shared rows go through createSharedFromDescription, the shared factory map.
    for (const SharedRow& row : sharedRows) {
        SCOPED_TRACE(row.name);
        boost::shared_ptr<QV::BaseObject> object =
            registry->createSharedFromDescription(lua(std::string("return { class = '") + row.name + "' }"));
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(row.isIt(object));
        // Each shared object must also be a LuaObject; only then does it have a Lua table whose
        // metatable can be checked.
        auto* scriptable = dynamic_cast<QV::LuaObject*>(object.get());
        ASSERT_NE(scriptable, nullptr);
        made = scriptable->getLuaTable();
        EXPECT_TRUE(lua(std::string("return getmetatable(made) == getClass('") + row.name + "')").toBool());
    }
}

// Registering a Lua class again keeps its table, its members and its subclasses.
TEST_F(GameClassesAppTest, ALuaClassRegisteredAgainKeepsItsIdentity) {
    startWith(kavtest::kSceneComponents);
    ASSERT_TRUE(app->isRunning());
    // Saves the current KavDialog class table before both dialog classes are registered again.
    lua("kavBefore = getClass('KavDialog')");
    // KavDialog is registered again before YesNoDialog, the same order as their rows in the table.
    KavDialog::registerLuaClass(app->getLuaState());
    YesNoDialog::registerLuaClass(app->getLuaState());
    // Registering again must leave the same table, not a new one under the same name.
    EXPECT_TRUE(lua("return getClass('KavDialog') == kavBefore").toBool());
    // The doDarkenBackground getter added by the first registration is still there.
    EXPECT_TRUE(lua("return type(kavBefore.__getters.doDarkenBackground) == 'function'").toBool());
    // A subclass made after the repeat still reaches the base's properties.
    QV::SmartPtr<QV::GameNode> made =
        app->getObjectFactory()->createFromDescription(lua("return { class = 'YesNoDialog', name = 'q' }"));
    // A YesNoDialog made after the repeat; the checks below need its Lua table.
    ASSERT_NE(made, nullptr);
    QV::LuaVar table = made->getLuaTable();
    QV::LuaTableRef slot = app->getLuaState()->getGlobals()["probe"];
    // Publishes the new dialog's table as the Lua global "probe".
    slot = table;
    EXPECT_TRUE(lua("probe.doDarkenBackground = false return probe.doDarkenBackground == false").toBool());
    EXPECT_FALSE(dynamic_cast<KavDialog*>(made.get())->getDoDarkenBackground());
    // yes is nil because no buttons have been added at this point.
    EXPECT_TRUE(lua("return probe.yes == nil").toBool()) << "no buttons yet";
}

}  // namespace
