#pragma once
// What the tree, group, timing and callback tests share: probe steps that write one timeline
// ("a:start a(16) a:finish b:start b(7)"), an animation tree that is the application's for a
// scope and runs fixed frames followed by the purge, and a description registry for the
// modifier classes of this library.
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Factory.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/Modifier.h"
#include "engine/scene/GameNode.h"

namespace timeline {

class Log {
public:
    void add(const std::string& entry) { entries.push_back(entry); }
    // The entries since the last take, joined by spaces.
    std::string take() {
        std::string text;
        for (const std::string& e : entries) text += (text.empty() ? "" : " ") + e;
        entries.clear();
        return text;
    }

private:
    std::vector<std::string> entries;
};

// A step of a fixed length (negative: endless) that logs its start, its updates and its finish;
// finishing by itself it hands on what is left of the frame. `hook` runs in every update,
// `onFinish` in every finish (before the bit is set).
class Probe : public QV::Modifier {
public:
    Probe(const char* stepName, int32_t lengthMs, Log& sharedLog) : length(lengthMs), log(sharedLog) {
        setName(stepName);
    }
    void start() override {
        log.add(getName().str() + ":start");
        Modifier::start();
    }
    int32_t update(int32_t dt) override {
        log.add(getName().str() + "(" + std::to_string(dt) + ")");
        if (hook) hook();
        if (isFinished()) return fixedLeft;
        elapsed += dt;
        if (length < 0 || elapsed < length) return -1;
        finish();
        return elapsed - length;
    }
    void finish() override {
        log.add(getName().str() + ":finish");
        if (onFinish) onFinish();
        Modifier::finish();
    }

    int32_t length;
    int32_t elapsed = 0;
    int32_t fixedLeft = 0;  // handed on when the hook finished the step
    std::function<void()> hook;
    std::function<void()> onFinish;
    Log& log;
};

inline QV::AnimTree*& treeSlot() {
    static QV::AnimTree* slot = nullptr;
    return slot;
}
inline QV::AnimTree* currentTree() { return treeSlot(); }

// The application's animation tree while it lives; frames are run with the purge after each,
// as the application's tasks do. Restores the tree that was there before.
class TreeScope {
public:
    TreeScope() : tree(boost::make_shared<QV::AnimTree>()) {
        tree->setTree(tree);
        saved = treeSlot();
        treeSlot() = tree.get();
        previous = QV::setApplicationAnimTreeAccessor(&currentTree);
    }
    ~TreeScope() {
        // Hooks may hold modifiers: dropping them breaks the cycles.
        for (auto& p : probes) {
            p->hook = nullptr;
            p->onFinish = nullptr;
        }
        QV::setApplicationAnimTreeAccessor(previous);
        treeSlot() = saved;
    }
    TreeScope(const TreeScope&) = delete;
    TreeScope& operator=(const TreeScope&) = delete;

    boost::shared_ptr<Probe> probe(const char* stepName, int32_t lengthMs) {
        probes.push_back(boost::make_shared<Probe>(stepName, lengthMs, log));
        return probes.back();
    }
    // One frame of dt ms and the purge; the timeline of the frame.
    std::string frame(int32_t dt) {
        lastResult = tree->update(dt);
        QV::purgeModifier(tree);
        return log.take();
    }

    Log log;
    boost::shared_ptr<QV::AnimTree> tree;
    std::vector<boost::shared_ptr<Probe>> probes;
    int32_t lastResult = 0;

private:
    QV::AnimTree* saved = nullptr;
    QV::AnimTreeAccessor previous = nullptr;
};

// The names of a list's members, joined by spaces.
inline std::string names(const QV::QVVector<QV::ModifierPtr>& list) {
    std::string text;
    for (int i = 0; i < list.size(); ++i) text += (i == 0 ? "" : " ") + list[i]->getName().str();
    return text;
}

// Builds T from descriptions as the engine's scriptable factories do: owned first, then set up.
template <typename T>
class TestFactory final : public QV::SharedFactory {
public:
    void registerLuaClass(QV::LuaState* state) override { T::registerLuaClass(state); }
    boost::shared_ptr<QV::BaseObject> create(const QV::LuaVar& desc) override {
        boost::shared_ptr<T> object = boost::make_shared<T>();
        static_cast<QV::LuaObject&>(*object).setup(desc);
        return object;
    }
};

// Builds node class T from descriptions: held, then set up.
template <typename T>
class TestNodeFactory final : public QV::Factory {
public:
    void registerLuaClass(QV::LuaState* state) override { T::registerLuaClass(state); }
    QV::SmartPtr<QV::GameNode> create(const QV::LuaVar& desc) override {
        QV::SmartPtr<QV::GameNode> node(new T());
        static_cast<QV::LuaObject&>(*node).setup(desc);
        return node;
    }
};

inline QV::ObjectFactory*& registrySlot() {
    static QV::ObjectFactory* slot = nullptr;
    return slot;
}
inline QV::ObjectFactory* currentRegistry() { return registrySlot(); }

// A registry for the scope, installed where descriptions are built (modifier values, new
// children); restores what was there before.
class RegistryScope {
public:
    explicit RegistryScope(QV::LuaState* state) : registry(state) {
        saved = registrySlot();
        registrySlot() = &registry;
        previous = QV::setNodeFactoryAccessor(&currentRegistry);
    }
    ~RegistryScope() {
        QV::setNodeFactoryAccessor(previous);
        registrySlot() = saved;
    }
    RegistryScope(const RegistryScope&) = delete;
    RegistryScope& operator=(const RegistryScope&) = delete;

    template <typename T>
    void addShared(const char* name) {
        registry.registerSharedFactory(name, boost::make_shared<TestFactory<T>>());
    }
    template <typename T>
    void addNode(const char* name) {
        registry.registerFactory(name, boost::make_shared<TestNodeFactory<T>>());
    }

    QV::ObjectFactory registry;

private:
    QV::ObjectFactory* saved = nullptr;
    QV::NodeFactoryAccessor previous = nullptr;
};

}  // namespace timeline
