// The credits: the roll laid out from the texts that exist, its start delay, scroll and end
// delay, and the final mode that hands the game "finalAnimEnd" and hides the close button the
// first time.
#include "engine/lua/LuaState.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollPanel.h"
#include "tests/game/dialogs/GameDialogsTestSupport.h"

namespace {

using dialogstest::GameDialogsTest;

// A scene that notes the commands it is sent.
class CommandScene : public QV::Scene {
public:
    using Scene::Scene;
    void handleCommand(const QV::utf8string& command, QV::GameNode* /*sender*/) override {
        commands += command.str() + " ";
    }
    std::string commands;
};

class CommandSceneFactory : public QV::Factory {
public:
    void registerLuaClass(QV::LuaState* state) override { QV::Scene::registerLuaClass(state); }
    QV::SmartPtr<QV::GameNode> create(const QV::LuaVar& desc) override {
        QV::SmartPtr<CommandScene> scene(new CommandScene(QV::getApplicationSceneManager()));
        QV::LuaObject& scriptable = *scene;
        scriptable.setup(desc);
        scriptable.layout();
        return scene;
    }
};

class CreditsDialogTest : public GameDialogsTest {
protected:
    QV::SmartPtr<CreditsDialog> made(const char* name) {
        return QV::SmartPtr<CreditsDialog>(dynamic_cast<CreditsDialog*>(scene->createDialogByName(name)));
    }
    void openMade(const QV::SmartPtr<CreditsDialog>& dialog) {
        scene->openDialog(QV::SmartPtr<QV::Dialog>(dialog.get()));
    }
    // Ticks of 10 ms until the dialog finished; the count of ticks, or -1 after `limit`.
    static int ticksToFinish(CreditsDialog& dialog, int limit) {
        for (int i = 1; i <= limit; ++i) {
            dialog.tick(10);
            if (dialog.isFinished()) return i;
        }
        return -1;
    }
};

TEST_F(CreditsDialogTest, TheRollHoldsTheTextsThatExistSpacedByWholeUnits) {
    QV::SmartPtr<CreditsDialog> credits = made("credits");
    ASSERT_NE(credits, nullptr);
    openMade(credits);
    std::vector<std::string> texts;
    std::vector<float> ys;
    for (const QV::SmartPtr<QV::Label>& label : credits->getCreditLabels()) {
        texts.push_back(label->getText().str());
        ys.push_back(label->getY());
    }
    // Group 1 has no head, name 1 of group 0 is missing, group 50 and name 50 are never read.
    EXPECT_EQ(texts, (std::vector<std::string>{"Made by", "Ann", "Bob", "Thanks"}));
    // Panel height 300: the head, + preNameSpacing 30, + nameSpacing 20 (20.9 truncated), +
    // postNameSpacing 40; the head without names is followed by postHeadSpacing.
    EXPECT_EQ(ys, (std::vector<float>{300.0f, 330.0f, 350.0f, 390.0f}));
    auto* panel = part<QV::ScrollPanel>(*credits, "credits_roll");
    EXPECT_EQ(panel->getScrollArea()->getHeight(), 440.0f + 300.0f);
    EXPECT_EQ(credits->getCreditLabels()[0]->getParent(), panel->getScrollArea());
}

TEST_F(CreditsDialogTest, TheRollWaitsScrollsAndFinishesAfterItsEndDelay) {
    QV::SmartPtr<CreditsDialog> credits = made("credits");
    ASSERT_NE(credits, nullptr);
    openMade(credits);
    auto* panel = part<QV::ScrollPanel>(*credits, "credits_roll");
    for (int i = 0; i < 10; ++i) credits->tick(10);  // the start delay of 100 ms
    EXPECT_EQ(panel->getScrollFraction(), 0.0f);
    credits->tick(16);
    EXPECT_NEAR(panel->getScrollFraction(), 16 * CreditsDialog::kScrollPerMs, 1e-6);

    panel->setVerticalFraction(1.0f);
    EXPECT_EQ(ticksToFinish(*credits, 100), 5) << "the end delay of 50 ms, counted at the end only";
    EXPECT_EQ(scene->findDialog("credits"), nullptr);
    EXPECT_EQ(credits->getDialogState(), QV::Dialog::kClosed);

    // Without a roll the credits stand at their end; an end delay of 0 never finishes.
    QV::SmartPtr<CreditsDialog> bare = made("bare_credits");
    openMade(bare);
    EXPECT_EQ(ticksToFinish(*bare, 100), 5);
    app->lua("dialogs.bare_credits.endDelay = nil");
    QV::SmartPtr<CreditsDialog> endless = made("bare_credits");
    openMade(endless);
    EXPECT_EQ(ticksToFinish(*endless, 1000), -1);
}

TEST_F(CreditsDialogTest, TheFinalModeHandsTheGameFinalAnimEnd) {
    app->getObjectFactory()->registerFactory("CommandScene", boost::make_shared<CommandSceneFactory>());
    app->lua("scenes.probe = { class = 'CommandScene' }");
    QV::SceneManager* scenes = app->getSceneManager();
    ASSERT_NE(scenes->addScene("probe"), nullptr);
    scenes->gotoSceneByName("probe");
    frame();
    auto* probe = dynamic_cast<CommandScene*>(scenes->getCurrentScene());
    ASSERT_NE(probe, nullptr);
    scene = probe;

    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        QV::SmartPtr<CreditsDialog> credits = made("credits");
        ASSERT_NE(credits, nullptr);
        app->getLuaState()->getGlobals().setNamedField("credits", credits->getLuaTable());
        app->lua("credits:makeFinaleCreditsDialog()");
        EXPECT_TRUE(credits->isFinal());
        openMade(credits);
        QV::Button* close = part<QV::Button>(*credits, "button_close");
        // Hidden at the first finale showing of a run; from the second on it may end the roll.
        EXPECT_EQ(close->isVisible(), showing == 2);
        EXPECT_TRUE(player->finaleCreditsSeen);
        if (showing == 1) {
            part<QV::ScrollPanel>(*credits, "credits_roll")->setVerticalFraction(1.0f);
            credits->tick(200);
            EXPECT_EQ(ticksToFinish(*credits, 100), 5);
        } else {
            close->callOnClick();
            close->callOnClick();
        }
        EXPECT_TRUE(credits->isFinished());
        EXPECT_EQ(probe->commands, "finalAnimEnd ") << "sent once";
        probe->commands.clear();
    }

    // Normal mode (also through "setIsFinal"): the close button leaves and sends nothing.
    QV::SmartPtr<CreditsDialog> credits = made("credits");
    app->getLuaState()->getGlobals().setNamedField("credits", credits->getLuaTable());
    app->lua("credits:setIsFinal(true); credits:setIsFinal(false)");
    openMade(credits);
    part<QV::Button>(*credits, "button_close")->callOnClick();
    EXPECT_EQ(probe->commands, "");
    EXPECT_EQ(probe->findDialog("credits"), nullptr);
}

}  // namespace
