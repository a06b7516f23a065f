// Widgets whose own script handlers release them, driven through the input handler as a player
// drives them. A scroll panel in a dialog: a wheel turn over a panel without a scroll node fires
// the slider buttons' "onScroll"; a wheel turn and a drag through the scroll node fire the
// panel's "valueChanged". Sliders, switches and text fields described again by a click: their
// description fires "valueChanged", "checkedChanged" or "textChanged" before the rest of it is
// read. Each handler lets go of the widget's last owner; the widget finishes what it is doing,
// goes afterwards, and the input that follows reaches nothing of it.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/core/WeakPtr.h"
#include "engine/input/InputHandler.h"
#include "engine/input/InputListener.h"
#include "engine/render/Image.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/InputLabel.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollNode.h"
#include "engine/ui/ScrollPanel.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Switch.h"
#include "engine/window/InputMessages.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/ui/DialogTestFixture.h"

namespace {

using QV::GameNode;
using QV::ScrollNode;
using QV::ScrollPanel;
using QV::SmartPtr;
using QV::WeakPtr;

QV::InputHandler*& handlerSlot() {
    static QV::InputHandler* slot = nullptr;
    return slot;
}

class ReleasingHandlers : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        registry->registerFactory("Button", boost::make_shared<QV::Button::ButtonFactory>());
        registry->registerFactory("Label", boost::make_shared<QV::Label::LabelFactory>());
        registry->registerFactory("Slider", boost::make_shared<QV::Slider::SliderFactory>());
        registry->registerFactory("Switch", boost::make_shared<QV::Switch::SwitchFactory>());
        registry->registerFactory("InputLabel", boost::make_shared<QV::InputLabel::InputLabelFactory>());
        registry->registerFactory("ScrollPanel", boost::make_shared<ScrollPanel::ScrollPanelFactory>());
        // Destroyed listeners leave the handler's list for the rest of its dispatch, as in the
        // application.
        handlerSlot() = handler.get();
        savedHandler = QV::setInputHandlerAccessor([] { return handlerSlot(); });
        exec("released = 0 "
             "function release(node) released = released + 1 node:getParent():releaseChildren() end");
    }
    void TearDown() override {
        GameNode::releaseChildren(root.get());
        QV::setInputHandlerAccessor(savedHandler);
        handlerSlot() = nullptr;
        DialogFixture::TearDown();
    }

    // Messages through the input handler's queue, one frame each.
    void post(int32_t type, QV::Interface* payload) {
        QV::Message message(type, payload);
        handler->onMessage(&message);
        handler->update(16);
    }
    void wheel(float dy) { post(QV::kMessageMouseWheel, new QV::ScrollMessageData({0, dy}, true)); }
    void down(QV::Point_t<float> at) {
        post(QV::kMessageLeftDown, new QV::MouseMessageData(at, QV::kMouseLeft, false));
    }
    void move(QV::Point_t<float> at) {
        post(QV::kMessageMouseMove, new QV::MouseMessageData(at, QV::kMouseLeft, false));
    }
    void up(QV::Point_t<float> at) { post(QV::kMessageLeftUp, new QV::MouseMessageData(at, 0, false)); }

    int released() { return static_cast<int>(eval("released").toNumber()); }

    SmartPtr<GameNode> root{new GameNode("root")};
    boost::shared_ptr<QV::InputHandler> handler = boost::make_shared<QV::InputHandler>(nullptr, root);

private:
    QV::InputHandlerAccessor savedHandler;
};

// A 100 × 100 panel at (10, 10) in the dialog, over 100 × 300 of content, with a slider along
// each edge whose step buttons are 10 × 10.
constexpr const char* kPanelDialog =
    "{ class = 'Dialog', width = 200, height = 200, components = { {"
    "    class = 'ScrollPanel', name = 'p', x = 10, y = 10, width = 100, height = 100,"
    "    horizontalScroll = { class = 'Slider', width = 70, height = 10,"
    "        decButton = { class = 'Button', width = 10, height = 10 },"
    "        incButton = { class = 'Button', width = 10, height = 10 } },"
    "    verticalScroll = { class = 'Slider', vertical = true, width = 10, height = 70,"
    "        decButton = { class = 'Button', width = 10, height = 10 },"
    "        incButton = { class = 'Button', width = 10, height = 10 } },"
    "    components = { { class = 'Sprite', width = 100, height = 300 } } } } }";

TEST_F(ReleasingHandlers, AScrollPanelReleasedByItsHandlersEndsItsInputCleanly) {
    enum Drive { kWheel, kDrag };
    struct Case {
        const char* what;
        bool scrollNode;
        const char* handler;  // Lua that makes "release" the handler; the panel is "P"
        Drive drive;
    };
    const Case cases[] = {
        {"a wheel turn firing the horizontal slider's onScroll, then the vertical one's", false,
         "P.horizontalScroll.increaseButton.onScroll = function() release(P) end", kWheel},
        {"a wheel turn through the scroll node firing valueChanged", true, "P.valueChanged = release", kWheel},
        {"a drag through the scroll node firing valueChanged", true, "P.valueChanged = release", kDrag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("released = 0");
        SmartPtr<QV::Dialog> dialog = build(kPanelDialog);
        ASSERT_TRUE(dialog);
        root->addChildShared(dialog);
        dialog->show();
        auto* panel = dynamic_cast<ScrollPanel*>(dialog->findChild("p", true));
        ASSERT_NE(panel, nullptr);
        expose("P", panel->getLuaTable());
        WeakPtr<ScrollPanel> weakPanel(panel);
        WeakPtr<ScrollNode> weakNode(c.scrollNode ? panel->getScrollNode(false) : nullptr);
        exec(c.handler);
        const QV::Point_t<float> corner = panel->getScrollArea()->getScreenLocation();
        const QV::Point_t<float> at{corner.x + 40, corner.y + 60};
        panel = nullptr;  // the dialog's layer is its only owner

        if (c.drive == kWheel) {
            wheel(-1);
            EXPECT_EQ(released(), 1);
            wheel(-1);
        } else {
            down(at);
            EXPECT_EQ(released(), 0) << "a press does not scroll";
            move({at.x, at.y - 40});  // beyond the drag threshold: the content scrolls
            EXPECT_EQ(released(), 1);
            move({at.x, at.y - 80});
            up({at.x, at.y - 80});
        }
        EXPECT_EQ(released(), 1) << "the released panel takes no more input";
        EXPECT_TRUE(weakPanel.expired()) << "the panel went with its last owner";
        EXPECT_TRUE(weakNode.expired());
        GameNode::releaseChildren(root.get());
    }
}

TEST_F(ReleasingHandlers, AnEventThatReleasesAWidgetMidDescriptionLetsTheDescriptionFinish) {
    // Made after the classes are registered, so that scripts see their methods.
    SmartPtr<GameNode> box(new GameNode("box"));
    root->addChild(box.get());
    expose("box", box->getLuaTable());
    // An opaque 100 × 20 button at the origin.
    SmartPtr<QV::Button> button(
        new QV::Button(0.0f, 0.0f, boost::make_shared<QV::Image>(QV::test::memoryImage(100, 20, 0xff000000u), 1, 1)));
    root->addChild(button.get());
    expose("go", button->getLuaTable());

    struct Case {
        const char* description;
        const char* event;
        const char* again;  // the description the click applies
    };
    const Case cases[] = {
        {"{ class = 'Slider', width = 50, height = 10 }", "valueChanged", "{ value = 0.5, x = 3 }"},
        {"{ class = 'Switch' }", "checkedChanged", "{ checked = true, onSound = 'on' }"},
        {"{ class = 'InputLabel', label = { class = 'Label' } }", "textChanged", "{ text = 'x', maxLength = 4 }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        exec("released = 0");
        SmartPtr<GameNode> made = registry->createFromDescription(eval(c.description));
        ASSERT_TRUE(made);
        box->addChild(made.get());
        WeakPtr<GameNode> weak(made.get());
        expose("w", made->getLuaTable());
        made = nullptr;  // the box is its only owner
        exec("w." + std::string(c.event) + " = function() release(w) end " +
             "go.onClick = function() w:setup(" + c.again + ") end");
        down({50, 10});
        up({50, 10});
        EXPECT_EQ(released(), 1);
        EXPECT_TRUE(weak.expired());
    }
}

}  // namespace
