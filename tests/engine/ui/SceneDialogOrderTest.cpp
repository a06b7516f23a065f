// Dialogs opened on a scene before its first show (a question asked while a transition was still
// on its way there) stay above the dialogs the scene opens for itself at that show, and take the
// input once the scene is active; a modal one of the scene's own would otherwise take it for good.
// Driven through the scene manager and the input handler.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <memory>
#include <string>

#include "engine/input/InputHandler.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "engine/window/InputMessages.h"
#include "tests/engine/ui/DialogTestFixture.h"

namespace {

using QV::Dialog;
using QV::GameNode;
using QV::SmartPtr;

// A modal dialog of 400 × 300 at the origin that notes the left presses it is offered.
class NotingDialog : public Dialog {
public:
    NotingDialog(const char* name, std::string* log) : log(log) {
        setName(name);
        setSize(400.0f, 300.0f);
    }
    bool onLeftDown(const QV::MouseMessageData& message) override {
        *log += getName().str() + " ";
        return Dialog::onLeftDown(message);
    }

private:
    std::string* log;
};

// A scene that opens its own modal dialog at its first show, as the day browser's scene does;
// a second scene can open one that is not modal and one that is already closed.
class SelfOpeningScene : public QV::Scene {
public:
    using Scene::Scene;
    void onFirstShow() override {
        for (const SmartPtr<Dialog>& dialog : ownDialogs) openDialog(dialog);
    }
    QV::QVVector<SmartPtr<Dialog>> ownDialogs;
};

class SceneDialogOrderTest : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        root = new GameNode("root");
        handler = boost::make_shared<QV::InputHandler>(nullptr, root);
        manager = std::make_unique<QV::SceneManager>(root.get(), &animTree, &state, nullptr, registry.get());
    }
    void TearDown() override {
        manager.reset();
        handler.reset();
        root = nullptr;
        DialogFixture::TearDown();
    }

    // The scene made current and active by the scene manager's next update.
    void enter(const SmartPtr<QV::Scene>& scene) {
        manager->gotoScene(scene);
        manager->update(0);
        ASSERT_EQ(scene->getSceneState(), QV::Scene::kStateActive);
    }
    // A left press through the input handler, offered at the next frame.
    void press(float x, float y) {
        QV::Message message(QV::kMessageLeftDown, new QV::MouseMessageData({x, y}, QV::kMouseLeft, false));
        handler->onMessage(&message);
        handler->update(16);
    }
    // The names of the dialog layer's children, bottom first.
    static std::string layerOrder(const QV::Scene& scene) {
        std::string names;
        for (GameNode* child = scene.getDialogLayer()->getFirstChild(); child; child = child->getSibling()) {
            names += child->getName().str() + " ";
        }
        return names;
    }

    QV::AnimTree animTree{&state};
    SmartPtr<GameNode> root;
    boost::shared_ptr<QV::InputHandler> handler;
    std::unique_ptr<QV::SceneManager> manager;
    std::string offered;
};

TEST_F(SceneDialogOrderTest, AQuestionOpenedBeforeTheFirstShowStaysOnTopAndTakesTheInput) {
    SmartPtr<SelfOpeningScene> scene(new SelfOpeningScene(manager.get()));
    manager->registerScene("menu", scene);
    scene->ownDialogs.push_back(SmartPtr<Dialog>(new NotingDialog("browser", &offered)));
    SmartPtr<Dialog> question(new NotingDialog("question", &offered));
    scene->openDialog(question);
    ASSERT_EQ(scene->getSceneState(), QV::Scene::kStateNew);

    enter(scene);
    EXPECT_EQ(layerOrder(*scene), "browser question ");
    press(100.0f, 100.0f);
    EXPECT_EQ(offered, "question ") << "the modal question takes the press; the browser below sees nothing";

    // Once the question is gone the browser takes the input again.
    scene->removeDialog(question.get());
    GameNode::purgeObsolete(root.get());
    offered.clear();
    press(100.0f, 100.0f);
    EXPECT_EQ(offered, "browser ");
}

TEST_F(SceneDialogOrderTest, OnlyDialogsStillOpenMoveAndTheirOrderStays) {
    SmartPtr<SelfOpeningScene> scene(new SelfOpeningScene(manager.get()));
    manager->registerScene("menu", scene);
    scene->ownDialogs.push_back(SmartPtr<Dialog>(new NotingDialog("own", &offered)));
    SmartPtr<Dialog> first(new NotingDialog("first", &offered));
    SmartPtr<Dialog> second(new NotingDialog("second", &offered));
    SmartPtr<Dialog> closed(new NotingDialog("closed", &offered));
    scene->openDialog(first);
    scene->openDialog(closed);
    scene->openDialog(second);
    closed->close();
    // Made for later, listed but never opened: it stays outside the layer.
    SmartPtr<Dialog> unopened(new NotingDialog("unopened", &offered));
    scene->addDialog(unopened);

    enter(scene);
    EXPECT_EQ(layerOrder(*scene), "closed own first second ");
    EXPECT_EQ(unopened->getParent(), nullptr);

    // A scene shown again keeps the order its dialogs have by then.
    SmartPtr<QV::Scene> other(new QV::Scene(manager.get()));
    manager->registerScene("other", other);
    enter(other);
    scene->openDialog(scene->ownDialogs[0]);
    enter(scene);
    EXPECT_EQ(layerOrder(*scene), "closed first second own ");
}

}  // namespace
