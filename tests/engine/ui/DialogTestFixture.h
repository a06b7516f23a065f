// What the dialog tests share: a Lua state with the engine's class machinery, a class registry
// that builds sprites, layers, dialogs and a fake painter, and a game window reached through a
// recording renderer, all installed as the application's for the length of a test.
#pragma once
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cmath>
#include <string>

#include "engine/core/Factory.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/AbstractPainter.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Layer.h"
#include "engine/window/GameWindowWin32.h"
#include "support/LuaFixture.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/render/RecordingRenderer.h"

namespace dialogtest {

// Fits sizes up to whole multiples of `step` and counts what the dialog asks of it. Its
// backgrounds are images in memory of the rounded-up size.
class FakePainter : public QV::AbstractPainter {
public:
    float fitWidth(float width) override {
        ++widthFits;
        return std::ceil(width / step) * step;
    }
    float fitHeight(float height) override {
        ++heightFits;
        return std::ceil(height / step) * step;
    }
    boost::shared_ptr<QV::Image> createBackground(float width, float height) override {
        ++backgrounds;
        const auto w = static_cast<int32_t>(std::ceil(width));
        const auto h = static_cast<int32_t>(std::ceil(height));
        return boost::make_shared<QV::Image>(QV::test::memoryImage(w, h), 1, 1);
    }
    bool paintInto(const boost::shared_ptr<QV::ImageFrame>&) override {
        ++paints;
        return paintSucceeds;
    }

    float step = 50.0f;
    int widthFits = 0;
    int heightFits = 0;
    int backgrounds = 0;
    int paints = 0;
    bool paintSucceeds = true;
};

// The same painter as a scriptable object, which scripts can hand to a dialog as "painter".
class ScriptablePainter : public FakePainter, public QV::LuaObject {
public:
    ScriptablePainter() { createLuaTable(); }
};

// Builds "FakePainter" from a description; "step" sets the tile size.
class FakePainterFactory : public QV::SharedFactory {
public:
    void registerLuaClass(QV::LuaState* state) override { QV::AbstractPainter::registerLuaClass(state); }
    boost::shared_ptr<QV::BaseObject> create(const QV::LuaVar& desc) override {
        auto painter = boost::make_shared<FakePainter>();
        if (QV::LuaVar step = desc.getField("step"); step.isNumber()) painter->step = static_cast<float>(step.toNumber());
        return painter;
    }
};

// The application's node factory: built, set up, laid out.
template <typename Node>
class TestNodeFactory : public QV::Factory {
public:
    void registerLuaClass(QV::LuaState* state) override { Node::registerLuaClass(state); }
    QV::SmartPtr<QV::GameNode> create(const QV::LuaVar& desc) override {
        QV::SmartPtr<Node> node(new Node());
        QV::LuaObject& scriptable = *node;
        scriptable.setup(desc);
        scriptable.layout();
        return node;
    }
};

inline QV::ObjectFactory*& registrySlot() {
    static QV::ObjectFactory* slot = nullptr;
    return slot;
}
inline QV::ObjectFactory* currentRegistry() { return registrySlot(); }

inline QV::Renderer*& rendererSlot() {
    static QV::Renderer* slot = nullptr;
    return slot;
}
inline QV::Renderer* currentRenderer() { return rendererSlot(); }

class DialogFixture : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        registry = boost::make_shared<QV::ObjectFactory>(&state);
        registry->registerFactory("Sprite", boost::make_shared<TestNodeFactory<QV::Sprite>>());
        registry->registerFactory("Layer", boost::make_shared<TestNodeFactory<QV::Layer>>());
        registry->registerFactory("Dialog", boost::make_shared<TestNodeFactory<QV::Dialog>>());
        registry->registerSharedFactory("FakePainter", boost::make_shared<FakePainterFactory>());
        registrySlot() = registry.get();
        savedRegistry = QV::setNodeFactoryAccessor(&currentRegistry);
        // The logical screen of 1024 × 768 units in a client area of the same size.
        window.setClientSize(1024, 768);
        window.setUnitSize(1024, 768);
        rendererSlot() = &renderer;
        savedRenderer = QV::setApplicationRendererAccessor(&currentRenderer);
    }
    void TearDown() override {
        QV::setApplicationRendererAccessor(savedRenderer);
        rendererSlot() = nullptr;
        QV::setNodeFactoryAccessor(savedRegistry);
        registrySlot() = nullptr;
    }

    // A dialog built by the registry from a description given as Lua code, seen by scripts as
    // the global "d".
    QV::SmartPtr<QV::Dialog> build(const std::string& description) {
        QV::LuaVar desc = eval(description);
        QV::SmartPtr<QV::GameNode> node = registry->createFromDescription(desc);
        QV::SmartPtr<QV::Dialog> dialog(dynamic_cast<QV::Dialog*>(node.get()));
        if (dialog) expose("d", dialog->getLuaTable());
        return dialog;
    }

    QV::GameWindowWin32 window{nullptr};
    QV::test::RecordingRenderer renderer{&window};
    boost::shared_ptr<QV::ObjectFactory> registry;

private:
    QV::NodeFactoryAccessor savedRegistry = nullptr;
    QV::RendererAccessor savedRenderer = nullptr;
};

}  // namespace dialogtest
