// The question and message box on a scene of the engine's application: the texts it is opened
// with, replacing an earlier box, the message mode, descriptions that declare whole questions,
// and the descriptions it cannot use.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/app/EngineClasses.h"
#include "engine/app/TaskManager.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"
#include "game/dialogs/YesNoDialog.h"
#include "platform/system/Log.h"
#include "tests/engine/app/ApplicationTestSupport.h"
#include "tests/game/dialogs/GameDialogsTestSupport.h"

namespace {

// Lua for the app: scene "main", the shared yes/no description text, and five cases. "declared"
// gives text and handlers, with "no" set to a plain string. "notice" is a message with a header,
// "partless" has only a MESSAGE label, and "plain" is not a YesNoDialog. onYes counts calls in the
// global yesCount.
const std::string kScript = R"(
scenes.main = { class = "Scene" }
)" + std::string(dialogstest::kYesNoDialog) + R"(
dialogs.declared = { class = "YesNoDialog", width = 400, height = 100, components = parts,
    text = "GOTO_MAP", yes = "onYes", no = "'not callable'" }
dialogs.notice = { class = "YesNoDialog", width = 400, height = 100, components = parts,
    text = "GOTO_MAP", header = "NOTICE_HEADER", type = "message" }
dialogs.partless = { class = "YesNoDialog", width = 400, height = 100,
    components = { { class = "Label", name = "MESSAGE" } } }
dialogs.plain = { class = "Dialog" }
texts.GOTO_MAP = "Back to the map?"
texts.GOTO_MAP_HEADER = "The map"
texts.NOTICE_HEADER = "Note"
function onYes() yesCount = (yesCount or 0) + 1 end
)";

class YesNoDialogTest : public apptest::WorkFolderTest {
protected:
    // The factories are registered after the app starts and before "main" is entered. The task
    // manager runs once before the current scene is read.
    void SetUp() override {
        apptest::WorkFolderTest::SetUp();
        write("script/dialogs.lua", kScript);
        startWith("{ name = 'GameTree' }, { name = 'Lua', files = { { file = 'script/dialogs.lua' } } }, "
                  "{ name = 'AnimTree' }, { name = 'TaskManager' }, { name = 'SceneManager' }");
        ASSERT_TRUE(app->isRunning());
        QV::ObjectFactory* registry = app->getObjectFactory();
        registry->registerFactory("KavDialog", boost::make_shared<QV::NodeFactory<KavDialog>>());
        registry->registerFactory("YesNoDialog", boost::make_shared<QV::NodeFactory<YesNoDialog>>());
        QV::SceneManager* scenes = app->getSceneManager();
        ASSERT_NE(scenes->addScene("main"), nullptr);
        scenes->gotoSceneByName("main");
        app->getTaskManager()->updateTasks(16);
        scene = scenes->getCurrentScene();
        ASSERT_NE(scene, nullptr);
    }
    QV::LuaVar lua(const std::string& code) { return app->lua(code); }

    QV::Scene* scene = nullptr;
};

// The text id gives the dialog's name, its message ("GOTO_MAP") and its header from the id plus
// "_HEADER". The dialog is laid out but not shown. A second question with the same id replaces the
// first, and an explicit header id overrides the derived one.
TEST_F(YesNoDialogTest, AQuestionTakesItsTextsAndNameFromItsTextId) {
    QV::SmartPtr<YesNoDialog> asked = showYesNoQuestion("GOTO_MAP", "", scene);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->getName(), "GOTO_MAP");
    EXPECT_EQ(asked->getHeaderLabel()->getText(), "The map");
    EXPECT_EQ(asked->getMessageLabel()->getText(), "Back to the map?");
    EXPECT_EQ(asked->getDialogState(), QV::Dialog::kCreated) << "laid out, not shown";
    EXPECT_EQ(scene->findDialog("GOTO_MAP"), asked);

    // Asked again: one box, the new one.
    QV::SmartPtr<YesNoDialog> again = showYesNoQuestion("GOTO_MAP", "NOTICE_HEADER", scene);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, asked);
    EXPECT_EQ(scene->getDialogs().size(), 1u);
    EXPECT_TRUE(asked->isObsolete());
    EXPECT_EQ(again->getHeaderLabel()->getText(), "Note");

    // No scene, nothing made.
    EXPECT_EQ(showYesNoQuestion("GOTO_MAP", "", nullptr), nullptr);
}

// Both Yes and No, on a shown question, must take it off the scene and mark it obsolete.
TEST_F(YesNoDialogTest, TheButtonsTakeTheDialogOffItsScene) {
    for (const char* button : {"BUTTON_YES", "BUTTON_NO"}) {
        SCOPED_TRACE(button);
        QV::SmartPtr<YesNoDialog> asked = showYesNoQuestion("GOTO_MAP", "", scene);
        ASSERT_NE(asked, nullptr);
        scene->openDialog(QV::SmartPtr<QV::Dialog>(asked.get()));
        EXPECT_EQ(asked->getDialogState(), QV::Dialog::kShown);
        dynamic_cast<QV::Button*>(asked->findChild(button, true))->fireEvent("onClick");
        EXPECT_EQ(scene->findDialog("GOTO_MAP"), nullptr);
        EXPECT_TRUE(asked->isObsolete());
    }
}

// Opened as a message on the "yes_no" description. No must be hidden and disabled, and Yes must be
// placed at the dialog's horizontal centre.
TEST_F(YesNoDialogTest, AMessageShowsOneCentredButton) {
    QV::SmartPtr<YesNoDialog> message = YesNoDialog::openMessage("note", "GOTO_MAP", "", "yes_no", scene);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getName(), "note");
    EXPECT_FALSE(message->getNoButton()->isVisible());
    EXPECT_FALSE(message->getNoButton()->isEnabled());
    EXPECT_TRUE(message->getYesButton()->isVisible());
    EXPECT_FLOAT_EQ(message->getYesButton()->getX(), message->getWidth() / 2.0f);
    // Anchored at its top centre: centred on the dialog, its top where it was.
    EXPECT_FLOAT_EQ(message->getYesButton()->getLeft(), message->getWidth() / 2.0f - 50.0f);
    EXPECT_FLOAT_EQ(message->getYesButton()->getTop(), 60.0f);
}

// "declared" takes its message from its text id and has no header. Its "yes" names onYes, which
// counts without closing. Its "no" is a non-callable string, so the default No closes the dialog.
// "notice" is a message box with its header and without No.
TEST_F(YesNoDialogTest, DescriptionsDeclareWholeQuestions) {
    QV::SmartPtr<QV::Dialog> made(scene->createDialogByName("declared"));
    auto* declared = dynamic_cast<YesNoDialog*>(made.get());
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(declared->getMessageLabel()->getText(), "Back to the map?");
    EXPECT_EQ(declared->getHeaderLabel()->getText(), "") << "no header id, no header";
    // "yes" named a global function; "no" was no callable and keeps the default.
    declared->getYesButton()->fireEvent("onClick");
    EXPECT_EQ(lua("return yesCount").toNumber(), 1);
    EXPECT_FALSE(declared->isObsolete());
    declared->getNoButton()->fireEvent("onClick");
    EXPECT_TRUE(declared->isObsolete());

    QV::SmartPtr<QV::Dialog> notice(scene->createDialogByName("notice"));
    auto* message = dynamic_cast<YesNoDialog*>(notice.get());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getHeaderLabel()->getText(), "Note");
    EXPECT_FALSE(message->getNoButton()->isVisible());
}

// Each unusable description is refused. "partless" lacks buttons, "plain" is another class and
// "missing" does not exist. open must return null, log a line naming YesNoDialog, and leave no
// dialog on the scene.
TEST_F(YesNoDialogTest, UnusableDescriptionsAreRefusedAndLeaveNothing) {
    for (const char* name : {"partless", "plain", "missing"}) {
        SCOPED_TRACE(name);
        // The capture covers only this pass, so each pass's log is checked on its own.
        platform::sys::ScopedLogCapture log;
        EXPECT_EQ(YesNoDialog::open("q", "GOTO_MAP", "", name, scene), nullptr);
        EXPECT_NE(log.text().find("YesNoDialog"), std::string::npos) << log.text();
        EXPECT_EQ(scene->findDialog("q"), nullptr);
        EXPECT_EQ(scene->getDialogs().size(), 0u);
    }
    // Lua reads nil from a box without buttons and ignores what it writes.
    QV::SmartPtr<QV::Dialog> made(scene->createDialogByName("partless"));
    ASSERT_NE(made, nullptr);
    // Assigning through the table ref sets the Lua global "partless" to the dialog's table.
    QV::LuaTableRef slot = app->getLuaState()->getGlobals()["partless"];
    slot = made->getLuaTable();
    EXPECT_TRUE(lua("partless.yes = onYes return partless.yes == nil and partless.no == nil").toBool());
}

// The cover colour is zero until the dialog is opened, and opening sets the dimming colour. After
// darkening is turned off and the colour cleared, opening again must leave it at zero.
TEST_F(YesNoDialogTest, TheGameDialogDimsBehindItWhenShown) {
    QV::SmartPtr<YesNoDialog> asked = showYesNoQuestion("GOTO_MAP", "", scene);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->getCoverColor().getPacked(), 0u);
    scene->openDialog(QV::SmartPtr<QV::Dialog>(asked.get()));
    EXPECT_EQ(asked->getCoverColor().getPacked(), 0x80000000u);
    asked->setDoDarkenBackground(false);
    asked->setCoverColor(QV::Color(0.0f, 0.0f, 0.0f, 0.0f));
    scene->openDialog(QV::SmartPtr<QV::Dialog>(asked.get()));
    EXPECT_EQ(asked->getCoverColor().getPacked(), 0u);
}

}  // namespace
