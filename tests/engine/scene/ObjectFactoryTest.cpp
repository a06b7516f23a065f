// The object-factory registry: registration, creation by name and description, the native
// ancestor of script classes, unknown classes and the "init" call. It lives with the scene
// tests because node creation needs the real GameNode.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "engine/core/BaseObject.h"
#include "engine/core/Factory.h"
#include "engine/core/RefCountable.h"
#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/GameNode.h"
#include "platform/system/MessageBox.h"
#include "support/LuaFixture.h"

namespace {

using QV::BaseObject;
using QV::GameNode;
using QV::LuaObject;
using QV::LuaState;
using QV::LuaVar;
using QV::SmartPtr;
using QV::utf8string;
using platform::sys::MessageBoxButtons;
using platform::sys::RecordingMessageBoxSink;

// A node class with a bound method and a property, so that script classes derived from it have
// something native to reach.
class TestButton : public GameNode {
public:
    // The class name set here is the one registered by registerLuaClass below, so a created
    // button's table can take the Button class.
    TestButton() { setLuaClass("Button"); }

    int press() { return ++presses; }
    utf8string getLabel() const { return label; }
    void setLabel(utf8string text) { label = text; }

    // Registers Button as a script class derived from GameNode, with press bound as a method and
    // label bound as a property. Each member is bound in two steps: pushLuaMethod leaves a
    // callable on the Lua stack, and assignFromStack stores it into the table slot named just
    // before. A push must therefore be followed directly by its assign.
    static void registerLuaClass(LuaState* state) {
        // The base class has to exist before createCppClass names it as a parent. The check skips
        // registering GameNode when another factory has already done so.
        if (!QV::isLuaClassDefined(state, "GameNode")) GameNode::registerLuaClass(state);
        LuaVar luaClass = QV::createCppClass(state, "Button", "GameNode");
        QV::LuaTableRef press = luaClass["press"];
        QV::pushLuaMethod(state, &TestButton::press);
        press.assignFromStack();
        // label is a property, not a method: its getter and setter sit in separate tables of the
        // class. This is how a script's node.label, and setup's copy of the "label" key, reach
        // getLabel and setLabel.
        QV::LuaTableRef getter = luaClass.getGettersTable()["label"];
        QV::pushLuaMethod(state, &TestButton::getLabel);
        getter.assignFromStack();
        QV::LuaTableRef setter = luaClass.getSettersTable()["label"];
        QV::pushLuaMethod(state, &TestButton::setLabel);
        setter.assignFromStack();
    }

    int presses = 0;
    utf8string label;
};

// Counts its registerLuaClass and create calls, so tests can tell which factory the registry used
// and how often.
struct ButtonFactory : QV::Factory {
    void registerLuaClass(LuaState* state) override {
        ++registrations;
        TestButton::registerLuaClass(state);
    }
    // Builds the button, then applies the description through setup. The label in
    // ScriptClassIsBuiltByItsNativeAncestor is set this way.
    SmartPtr<GameNode> create(const LuaVar& desc) override {
        ++creates;
        SmartPtr<GameNode> node(new TestButton);
        node->setup(desc);
        return node;
    }
    int registrations = 0;
    int creates = 0;
};

// A scriptable shared-pointer class, and one that is not scriptable at all.
class TestModifier : public BaseObject, public LuaObject {
public:
    TestModifier() { setLuaClass("TestModifier"); }
};

class PlainResource : public BaseObject {};

struct ModifierFactory : QV::SharedFactory {
    void registerLuaClass(LuaState* state) override {
        if (!QV::isLuaClassDefined(state, "LuaObject")) LuaObject::registerLuaClass(state);
        QV::createCppClass(state, "TestModifier", "LuaObject");
    }
    // Builds the scriptable object and applies the description to it, as the node factory does.
    boost::shared_ptr<BaseObject> create(const LuaVar& desc) override {
        auto modifier = boost::make_shared<TestModifier>();
        modifier->setup(desc);
        return modifier;
    }
};

// Resources have a Lua class of their own, but their objects are not scriptable.
struct ResourceFactory : QV::SharedFactory {
    // The empty parent name gives PlainResource no native base class. create records the
    // description and does not apply it, so CreateSharedByName can inspect exactly what table the
    // factory received.
    void registerLuaClass(LuaState* state) override { QV::createCppClass(state, "PlainResource", ""); }
    boost::shared_ptr<BaseObject> create(const LuaVar& desc) override {
        lastDesc = desc;
        return boost::make_shared<PlainResource>();
    }
    LuaVar lastDesc;
};

// The application's state with core.lua and a registry holding the three test factories;
// eval, check and expose come from the shared fixture.
class ObjectFactoryTest : public testsupport::ApplicationLuaFixture {
protected:
    // core.lua must load before the registry is built, because registering a factory with a live
    // state runs its registerLuaClass at once. Each factory therefore starts with one
    // registration.
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        registry = std::make_unique<QV::ObjectFactory>(&state);
        registry->registerFactory("Button", buttons);
        registry->registerSharedFactory("TestModifier", modifiers);
        registry->registerSharedFactory("PlainResource", resources);
    }

    void TearDown() override { registry.reset(); }

    boost::shared_ptr<ButtonFactory> buttons = boost::make_shared<ButtonFactory>();
    boost::shared_ptr<ModifierFactory> modifiers = boost::make_shared<ModifierFactory>();
    boost::shared_ptr<ResourceFactory> resources = boost::make_shared<ResourceFactory>();
    std::unique_ptr<QV::ObjectFactory> registry;
};

// Registering "Button" a second time makes the second factory's registerLuaClass run as well. The
// first factory keeps its one registration from SetUp, and creation goes only to the newer
// factory.
TEST_F(ObjectFactoryTest, RegisteringANameAgainKeepsTheSecondFactoryAndRegistersAgain) {
    auto second = boost::make_shared<ButtonFactory>();
    registry->registerFactory("Button", second);
    EXPECT_EQ(buttons->registrations, 1);
    EXPECT_EQ(second->registrations, 1);
    EXPECT_TRUE(registry->create("Button", eval("{}")));
    EXPECT_EQ(buttons->creates, 0);
    EXPECT_EQ(second->creates, 1);
}

// Two script classes sit on top of Button. createFromDescription lets the Button factory build the
// object, then gives its table the script class as metatable and calls that class's init.
TEST_F(ObjectFactoryTest, ScriptClassIsBuiltByItsNativeAncestor) {
    ASSERT_EQ(check(R"(
        local Fancy = class("FancyButton", "Button")
        function Fancy:init(desc) initCalls = (initCalls or 0) + 1; initSelf = self; initDesc = desc end
        class("FancierButton", "FancyButton"))"),
              "ok");
    struct Case {
        const char* className;
        int initCalls;
    };
    // The second class inherits "init" from the first.
    const Case cases[] = {{"FancyButton", 1}, {"FancierButton", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // The nested data table lets the script check that init receives a copy made down to
        // nested tables: both the table and its data field differ from desc, while their contents
        // match.
        LuaVar desc = eval(std::string("{ class = '") + c.className + "', label = 'hi', data = { 1 } }");
        expose("desc", desc);
        SmartPtr<GameNode> node = registry->createFromDescription(desc);
        ASSERT_TRUE(node);
        auto* button = dynamic_cast<TestButton*>(node.get());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->label.str(), "hi");  // through the native setter, by copySetupTable
        LuaVar table = node->getLuaTable();
        // The metatable is the script class named in the description, not the native Button class
        // that built the object.
        EXPECT_TRUE(table.getMetatable() == state.getClass(c.className));
        expose("node", table);
        EXPECT_EQ(check("expect(initCalls == " + std::to_string(c.initCalls) + ", 'init calls')\n"
                        "expect(initSelf == node, 'init self')\n"
                        "expect(initDesc ~= desc and initDesc.data ~= desc.data, 'init got the description itself')\n"
                        "expect(initDesc.label == 'hi' and initDesc.data[1] == 1, 'init got another description')\n"
                        "expect(node:press() == 1 and node.label == 'hi', 'native members')"),
                  "ok");
    }
    // Both script classes are built by the one Button factory, once each.
    EXPECT_EQ(buttons->creates, 2);
}

// Four cases: Nope has no class at all; Orphan is a script class with no native ancestor; Nope is
// also tried through the shared path; Button has only a node factory, so the shared path cannot
// find it. Each case yields null and exactly one OK box.
TEST_F(ObjectFactoryTest, UnknownClassShowsOneBoxAndGivesNull) {
    ASSERT_EQ(check("class('Orphan')"), "ok");
    struct Case {
        const char* name;
        bool shared;
    };
    const Case cases[] = {{"Nope", false}, {"Orphan", false}, {"Nope", true}, {"Button", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.shared ? " (shared)" : " (node)"));
        // A new sink per case means the single-call check counts only this case's boxes.
        RecordingMessageBoxSink sink;
        LuaVar desc = eval(std::string("{ class = '") + c.name + "' }");
        if (c.shared) {
            EXPECT_FALSE(registry->createSharedFromDescription(desc));
        } else {
            EXPECT_FALSE(registry->createFromDescription(desc));
        }
        auto calls = sink.calls();
        ASSERT_EQ(calls.size(), 1u);
        // The text is "Type not found: " and the name, followed by a dump of the description with
        // tab-indented, quoted key and value.
        EXPECT_EQ(calls[0].text, std::string("Type not found: ") + c.name + " in Lua {\n\t\"class\" = \"" + c.name +
                                     "\"\n}\n");
        EXPECT_EQ(calls[0].caption, "");
        EXPECT_EQ(calls[0].buttons, MessageBoxButtons::ok);
    }
}

// Covers a missing class key, a number, a table, nil and a bare string. Both creation paths return
// null without showing a box, and the Button factory is never reached.
TEST_F(ObjectFactoryTest, DescriptionWithoutAStringClassGivesNullQuietly) {
    const char* const descriptions[] = {"{}", "{ class = 5 }", "{ class = { 'Button' } }", "nil", "'Button'"};
    RecordingMessageBoxSink sink;
    for (const char* desc : descriptions) {
        SCOPED_TRACE(desc);
        EXPECT_FALSE(registry->createFromDescription(eval(desc)));
        EXPECT_FALSE(registry->createSharedFromDescription(eval(desc)));
    }
    EXPECT_TRUE(sink.calls().empty());
    EXPECT_EQ(buttons->creates, 0);
}

// The result maps each registered name to true. Exactly the three names from SetUp are present, so
// a duplicate or stray name would change the count.
TEST_F(ObjectFactoryTest, GetCppClassNamesListsEveryRegisteredName) {
    EXPECT_EQ(check("local names = QV.getCppClassNames()\n"
                    "local count = 0; for k, v in pairs(names) do count = count + 1; expect(v == true, k) end\n"
                    "expect(count == 3, 'count ' .. count)\n"
                    "expect(names.Button and names.TestModifier and names.PlainResource, 'missing a name')"),
              "ok");
    // A script keeping the function after the registry is gone gets nil, not a dead registry.
    ASSERT_EQ(check("keptNames = QV.getCppClassNames"), "ok");
    // Once the registry is destroyed, the function the script kept answers nil.
    registry.reset();
    EXPECT_EQ(check("expect(keptNames() == nil, 'answered without a registry')"), "ok");
}

// Here the description carries its own init function. It runs for the node and for the scriptable
// TestModifier, receiving the created table and a copy of the description. It does not run for
// PlainResource, which has no Lua table.
TEST_F(ObjectFactoryTest, InitRunsWithACopyOnlyForScriptableObjects) {
    struct Case {
        const char* name;
        const char* className;
        bool shared;
        int initCalls;
    };
    const Case cases[] = {
        {"node", "Button", false, 1},
        {"scriptable shared object", "TestModifier", true, 1},
        {"shared object that is not scriptable", "PlainResource", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the globals that init writes, so each case counts only its own calls.
        ASSERT_EQ(check("initCalls = 0; initArgs = nil"), "ok");
        LuaVar desc = eval(std::string("{ class = '") + c.className +
                           "', init = function(self, d) initCalls = initCalls + 1; initSelf = self; initArgs = d end }");
        expose("desc", desc);
        LuaVar table;
        if (c.shared) {
            boost::shared_ptr<BaseObject> object = registry->createSharedFromDescription(desc);
            ASSERT_TRUE(object);
            // PlainResource is not a LuaObject, so table stays nil. The script check then passes
            // through the initCalls == 0 branch.
            if (auto* scriptable = dynamic_cast<LuaObject*>(object.get())) table = scriptable->getLuaTable();
        } else {
            SmartPtr<GameNode> node = registry->createFromDescription(desc);
            ASSERT_TRUE(node);
            table = node->getLuaTable();
        }
        expose("created", table);
        EXPECT_EQ(check("expect(initCalls == " + std::to_string(c.initCalls) + ", 'init calls ' .. initCalls)\n"
                        "expect(initCalls == 0 or (initSelf == created and initArgs ~= desc"
                        " and initArgs.class == desc.class), 'init arguments')"),
                  "ok");
    }
}

// Wobble's native ancestor is TestModifier, so ModifierFactory builds it and the object's table
// takes the Wobble class. Shiny resolves to ResourceFactory, which builds a PlainResource.
TEST_F(ObjectFactoryTest, SharedScriptClassGetsItsClassThroughTheAncestor) {
    ASSERT_EQ(check("class('Wobble', 'TestModifier'); class('Shiny', 'PlainResource')"), "ok");
    boost::shared_ptr<BaseObject> wobble = registry->createShared("Wobble", eval("{}"));
    auto* modifier = dynamic_cast<TestModifier*>(wobble.get());
    ASSERT_NE(modifier, nullptr);
    EXPECT_TRUE(modifier->getLuaTable().getMetatable() == state.getClass("Wobble"));
    // Not scriptable: built by the ancestor, nothing else to do.
    EXPECT_TRUE(dynamic_cast<PlainResource*>(registry->createShared("Shiny", eval("{}")).get()));
}

TEST_F(ObjectFactoryTest, AncestorWithoutAScriptClassLeavesNoClass) {
    // The scripts name a native ancestor for a class they cannot give.
    ASSERT_EQ(check("getTopMostCppClassName = function(name) return 'Button' end"), "ok");
    // Redefining getTopMostCppClassName sends Ghost, a class no script defines, to the Button
    // factory. The node is still built, but its table gets no metatable.
    SmartPtr<GameNode> node = registry->create("Ghost", eval("{}"));
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->getLuaTable().getMetatable().isNil());
}

TEST_F(ObjectFactoryTest, CreateSharedByNameGivesTheFactoryAnEmptyTable) {
    // With no description given, the factory receives a new table with zero entries.
    EXPECT_TRUE(registry->createSharedByName("PlainResource"));
    EXPECT_TRUE(resources->lastDesc.isTable());
    EXPECT_EQ(resources->lastDesc.countEntries(), 0);
}

// Without a Lua state, factories are stored but their registerLuaClass never runs. Null factories
// are not stored under either kind, and getCppClassNames gives nil.
TEST(ObjectFactoryWithoutScripts, StoresFactoriesAndRefusesNullOnes) {
    QV::ObjectFactory registry(nullptr);
    auto factory = boost::make_shared<ButtonFactory>();
    registry.registerFactory("Button", factory);
    EXPECT_EQ(registry.findFactory("Button"), factory);
    EXPECT_EQ(factory->registrations, 0);
    registry.registerFactory("Empty", nullptr);
    registry.registerSharedFactory("Empty", nullptr);
    EXPECT_FALSE(registry.findFactory("Empty"));
    EXPECT_FALSE(registry.findSharedFactory("Empty"));
    EXPECT_TRUE(registry.getCppClassNames().isNil());
}

}  // namespace
