/*
 * Checks the engine's factory templates, and the table that registers engine classes by name,
 * using probe classes that append each call they receive to a shared log. Node factories must set
 * the node up, then lay it out, and hand back a node whose only reference is the returned one.
 * Shared-object factories must place the object in a shared pointer before it sets up or reads its
 * description. The tooltip factory is checked against a tree that dies between two calls. The
 * registry tests build every registered name and compare its Lua table's metatable, or its class's
 * `__base`, with the class it should carry.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/app/EngineClasses.h"
#include "engine/core/BaseObject.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/resources/ResourceMask.h"
#include "engine/particles/ResourceParticle.h"
#include "engine/scene/GameNode.h"
#include "engine/ui/DialogPainter.h"
#include "engine/ui/KavPainter.h"
#include "engine/ui/SartPainter.h"
#include "support/LuaFixture.h"

namespace QV {
namespace {

// What the probes saw, in order; reset by each test.
std::string gLog;
// Counts calls to the probes' static registerLuaClass, so a test can see that a factory's own
// registerLuaClass forwards exactly once to the built class.
int gRegistrations = 0;

// A node that records the two configuration steps and the service it was built with.
class ProbeNode : public GameNode {
public:
    ProbeNode() = default;
    // The test expects service to stay null for a factory built without a service and to equal the
    // passed pointer for one built with it.
    explicit ProbeNode(int* service) : service(service) {}
    void setup(const LuaVar& desc) override {
        // The base setup runs first because the test reads the tag back through getTag(); the log
        // then records the tag read again from the same description.
        GameNode::setup(desc);
        gLog += "setup(" + desc.getField("tag").toString().str() + ") ";
    }
    void layout() override { gLog += "layout "; }
    static void registerLuaClass(LuaState* state) {
        ++gRegistrations;
        // Counting comes before forwarding to GameNode's registration.
        GameNode::registerLuaClass(state);
    }
    int* service = nullptr;
};

// A scriptable shared object: records whether its owner was known when it was set up.
class ProbeScriptable : public BaseObject, public LuaObject {
public:
    ProbeScriptable() = default;
    explicit ProbeScriptable(int* service) : service(service) {}
    void setup(const LuaVar& desc) override {
        LuaObject::setup(desc);
        // sharedFromThis() is non-null here only if a shared owner already holds the object, so
        // the log shows whether the factory wrapped it before calling setup.
        gLog += std::string("setup owned=") + (sharedFromThis() ? "yes " : "no ");
    }
    void layout() override { gLog += "layout "; }
    static void registerLuaClass(LuaState*) { ++gRegistrations; }
    int* service = nullptr;
};

// A resource-like object without a Lua table: reads the description itself.
class ProbeResource : public BaseObject {
public:
    explicit ProbeResource(int* service) : service(service) {}
    void readDescription(const LuaVar& desc) {
        // DescribedFactory is expected to call only this reader, with no setup or layout; for the
        // description file = 'a.png' the log reads "read(a.png) owned=yes".
        gLog += std::string("read(") + desc.getField("file").toString().str() + ") owned=" +
                (sharedFromThis() ? "yes" : "no");
    }
    static void registerLuaClass(LuaState*) { ++gRegistrations; }
    int* service = nullptr;
};

// The tooltip's shape: a shared object with an input-listener part that reads descriptions.
class ProbeListener {
public:
    virtual ~ProbeListener() = default;
    void readDescription(const LuaVar& desc) {
        // Logs "listener(modal)" when the modal field is true and "listener()" otherwise.
        gLog += std::string("listener(") + (desc.getField("modal").toBool() ? "modal" : "") + ")";
    }
};

// ProbeTip's own readDescription hides the listener's, so a factory reaches the listener's reader
// only by going through the ProbeListener base.
class ProbeTip : public BaseObject, public ProbeListener {
public:
    // The test checks that the tooltip factory passes the tree it knows, then 1000 and 10000 as
    // the two delays and a null label.
    ProbeTip(GameNode* tree, int showDelay, int removeDelay, const void* label)
        : tree(tree), showDelay(showDelay), removeDelay(removeDelay), label(label) {}
    static void registerLuaClass(LuaState*) { ++gRegistrations; }
    // Not the listener's: the factory must call the listener part's reader.
    void readDescription(const LuaVar&) { gLog += "wrong reader"; }
    GameNode* tree;
    int showDelay;
    int removeDelay;
    const void* label;
};

// SetUp runs the core script into the fixture's Lua state and clears the log and the registration
// counter, so each test sees only its own calls.
class EngineClassesTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        gLog.clear();
        gRegistrations = 0;
    }
    // Wraps the fields in braces and evaluates them as a Lua table, e.g. desc("tag = 3") evaluates
    // "{ tag = 3 }" and desc("") gives an empty table.
    LuaVar desc(const std::string& fields) { return eval("{ " + fields + " }"); }
};

TEST_F(EngineClassesTest, NodeFactoriesSetUpThenLayOutAndHandOverTheOnlyReference) {
    int service = 0;
    NodeFactory<ProbeNode> plain;
    NodeFactory<ProbeNode, int> withService(&service);
    // Both factories are reached through the Factory base pointer, so create is called virtually;
    // the log is cleared on each pass so each one is checked alone.
    for (Factory* factory : {static_cast<Factory*>(&plain), static_cast<Factory*>(&withService)}) {
        gLog.clear();
        SmartPtr<GameNode> node = factory->create(desc("tag = 3"));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(gLog, "setup(3) layout ");
        EXPECT_EQ(node->getTag(), 3);
        // A count of 1 means the factory kept no reference of its own after setup and layout.
        EXPECT_EQ(node->getRefCount(), 1);
        EXPECT_EQ(static_cast<ProbeNode*>(node.get())->service, factory == &plain ? nullptr : &service);
    }
    // The factory's registerLuaClass forwards to ProbeNode's static one, so exactly one call is
    // counted.
    plain.registerLuaClass(&state);
    EXPECT_EQ(gRegistrations, 1);
}

TEST_F(EngineClassesTest, ScriptableFactoriesOwnTheObjectBeforeSettingItUp) {
    int service = 0;
    ScriptableFactory<ProbeScriptable, int> factory(&service);
    boost::shared_ptr<BaseObject> object = factory.create(desc(""));
    ASSERT_NE(object, nullptr);
    // "owned=yes" proves the shared pointer existed before setup ran; layout follows setup.
    EXPECT_EQ(gLog, "setup owned=yes layout ");
    // A use count of 1 means the factory kept no copy of the shared pointer.
    EXPECT_EQ(object.use_count(), 1);
    EXPECT_EQ(boost::dynamic_pointer_cast<ProbeScriptable>(object)->service, &service);
    factory.registerLuaClass(&state);
    EXPECT_EQ(gRegistrations, 1);
}

TEST_F(EngineClassesTest, DescribedFactoriesLetTheObjectReadItsDescription) {
    int service = 0;
    DescribedFactory<ProbeResource, int> factory(&service);
    boost::shared_ptr<BaseObject> object = factory.create(desc("file = 'a.png'"));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(gLog, "read(a.png) owned=yes");
    EXPECT_EQ(boost::dynamic_pointer_cast<ProbeResource>(object)->service, &service);
}

TEST_F(EngineClassesTest, TooltipFactoryUsesTheTreeWhileItLives) {
    SmartPtr<GameNode> tree(new GameNode("tree"));
    // The factory gets only a weak pointer, so it does not keep the tree alive.
    TooltipFactory<ProbeTip, GameNode, ProbeListener> factory{WeakPtr<GameNode>(tree)};

    boost::shared_ptr<BaseObject> object = factory.create(desc("modal = true"));
    auto tip = boost::dynamic_pointer_cast<ProbeTip>(object);
    ASSERT_NE(tip, nullptr);
    // "listener(modal)" with no "wrong reader" shows that the listener base's reader was called,
    // not ProbeTip's.
    EXPECT_EQ(gLog, "listener(modal)");
    EXPECT_EQ(tip->tree, tree.get());
    EXPECT_EQ(tip->showDelay, 1000);
    EXPECT_EQ(tip->removeDelay, 10000);
    EXPECT_EQ(tip->label, nullptr);

    // Dropping the only strong reference destroys the tree, so the next create must pass a null
    // tree.
    tree = nullptr;
    tip = boost::dynamic_pointer_cast<ProbeTip>(factory.create(desc("")));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->tree, nullptr);
}

TEST_F(EngineClassesTest, RegistrationBuildsEachClassUnderItsName) {
    ObjectFactory registry(&state);
    registerEngineClasses(registry, &state);
    struct Case {
        const char* name;
        const char* luaClass;
        bool node;
    };
    const Case cases[] = {
        {"AnimTree", "AnimTree", false},
        {"Modifier", "Modifier", false},
        {"ModifierGroup", "ModifierGroup", false},
        {"ModifierAlpha", "ModifierAlpha", false},
        {"ModifierFraction", "ModifierFraction", false},
        {"ModifierFrame", "ModifierFrame", false},
        {"ModifierDelay", "ModifierDelay", false},
        // A second factory of the plain fraction modifier.
        {"ModifierNumberSpinner", "ModifierFraction", false},
        {"GameNode", "GameNode", true},
        {"Sprite", "Sprite", true},
        {"BorderSprite", "BorderSprite", true},
        {"Button", "Button", true},
        {"ButtonURL", "ButtonURL", true},
        {"Label", "Label", true},
        {"LabelLetters", "LabelLetters", true},
        {"InputLabel", "InputLabel", true},
        {"ParticleEffect", "ParticleEffect", true},
        {"ScrollPanel", "ScrollPanel", true},
        {"Slider", "Slider", true},
        {"Switch", "Switch", true},
        {"ToolTipLabel", "ToolTipLabel", true},
        {"Layer", "Layer", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept alive while the class is checked: a dead object's table has no class.
        SmartPtr<GameNode> node;
        boost::shared_ptr<BaseObject> object;
        LuaVar table;
        // Node rows are built with create, which returns a SmartPtr<GameNode>; the other rows use
        // createShared, and their table comes from the LuaObject part, where the reference
        // dynamic_cast throws std::bad_cast if the object has none.
        if (c.node) {
            node = registry.create(c.name, desc(""));
            ASSERT_NE(node, nullptr);
            table = node->getLuaTable();
        } else {
            object = registry.createShared(c.name, desc(""));
            ASSERT_NE(object, nullptr);
            table = dynamic_cast<LuaObject&>(*object).getLuaTable();
        }
        // The metatable is compared with the class named by luaClass, not by the row's name, so
        // ModifierNumberSpinner must carry ModifierFraction's class.
        EXPECT_TRUE(table.getMetatable() == state.getClass(c.luaClass));
    }
}

TEST_F(EngineClassesTest, ResourceRowsBuildTheirKindsAndDeriveTheirLuaClasses) {
    ObjectFactory registry(&state);
    registerEngineClasses(registry, &state);
    struct Case {
        const char* name;
        const char* luaClass;
    };
    const Case cases[] = {{"Mask", "ResourceMask"}, {"Pyro", "ResourceParticle"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file '/a//b.dat' is expected back as "a/b.dat": the leading slash is dropped and the
        // doubled slash merged.
        boost::shared_ptr<BaseObject> object = registry.createShared(c.name, desc("id = 'x', file = '/a//b.dat'"));
        auto resource = boost::dynamic_pointer_cast<ResourceObject>(object);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->getName(), "x");
        EXPECT_EQ(resource->getFile(), "a/b.dat");
        EXPECT_TRUE(state.getClass(c.luaClass).isTable());
        // rawget reads `__base` without going through metatables, so the check is that the direct
        // parent is ResourceObject and not a field inherited from further up; runText returns the
        // result as text.
        EXPECT_EQ(runText(std::string("return tostring(rawget(getClass('") + c.luaClass +
                          "'), '__base') == getClass('ResourceObject'))"),
                  "true");
    }
    // Even with an empty description, each row still builds an object of its own C++ type.
    EXPECT_NE(boost::dynamic_pointer_cast<ResourceMask>(registry.createShared("Mask", desc(""))), nullptr);
    EXPECT_NE(boost::dynamic_pointer_cast<ResourceParticle>(registry.createShared("Pyro", desc(""))), nullptr);
}

TEST_F(EngineClassesTest, PainterRowsBuildDescribedPaintersUnderTheirLuaBases) {
    ObjectFactory registry(&state);
    registerEngineClasses(registry, &state);
    auto dialog =
        boost::dynamic_pointer_cast<DialogPainter>(registry.createShared("DialogPainter", desc("centerAlpha = 0.5")));
    ASSERT_NE(dialog, nullptr);
    // An alpha of 0.5 is expected as 0x80 in the top byte of the packed colour, i.e. 0.5 × 255 =
    // 127.5 rounded up to 128.
    EXPECT_EQ(dialog->getCenterColor().getPacked() >> 24, 0x80u);
    EXPECT_EQ(dialog->sharedFromThis(), dialog) << "owned before it read its description";
    auto kav = boost::dynamic_pointer_cast<KavPainter>(registry.createShared("KavPainter", desc("sides_offset_x = 3")));
    ASSERT_NE(kav, nullptr);
    EXPECT_EQ(kav->getSidesOffsetX(), 3);
    EXPECT_NE(boost::dynamic_pointer_cast<SartPainter>(registry.createShared("SartPainter", desc(""))), nullptr);
    // Each pair is a class and its direct Lua base, forming the chain SartPainter, KavPainter,
    // DialogPainter, AbstractPainter.
    const char* links[][2] = {{"DialogPainter", "AbstractPainter"}, {"KavPainter", "DialogPainter"},
                              {"SartPainter", "KavPainter"}};
    for (const auto& link : links) {
        SCOPED_TRACE(link[0]);
        EXPECT_EQ(runText(std::string("return tostring(rawget(getClass('") + link[0] + "'), '__base') == getClass('" +
                          link[1] + "'))"),
                  "true");
    }
}

}  // namespace
}  // namespace QV
