// The rows of the menu, end-of-shift, credits and day browser dialogs: each makes its class from
// a description through the application's registry, with its Lua class over "KavDialog".
#include <gtest/gtest.h>

#include <string>

#include "engine/lua/ObjectFactory.h"
#include "game/dialogs/CreditsDialog.h"
#include "game/dialogs/DialogDayBrowser.h"
#include "game/dialogs/LevelDoneDialog.h"
#include "game/dialogs/MenuDialog.h"
#include "tests/game/app/KavAppTestSupport.h"

namespace {

// Each test starts the application in its own work folder, as GameClassesTest does.
class GameDialogRowsTest : public kavtest::WorkFolderTest<> {};

TEST_F(GameDialogRowsTest, EachRowMakesItsDialog) {
    startWith(kavtest::kSceneComponents);
    ASSERT_TRUE(app->isRunning());
    QV::ObjectFactory* registry = app->getObjectFactory();
    // One case per dialog row: the name given as "class" and a dynamic_cast check for the expected
    // type.
    struct Case {
        const char* name;
        bool (*isIt)(QV::GameNode*);
    };
    const Case cases[] = {
        {"MenuDialog", [](QV::GameNode* n) { return dynamic_cast<MenuDialog*>(n) != nullptr; }},
        {"LevelDoneDialog", [](QV::GameNode* n) { return dynamic_cast<LevelDoneDialog*>(n) != nullptr; }},
        {"CreditsDialog", [](QV::GameNode* n) { return dynamic_cast<CreditsDialog*>(n) != nullptr; }},
        {"DialogDayBrowser", [](QV::GameNode* n) { return dynamic_cast<DialogDayBrowser*>(n) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<QV::GameNode> made =
            registry->createFromDescription(lua(std::string("return { class = '") + c.name + "' }"));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(c.isIt(made.get()));
        // Publishes the dialog's table as "made" for the Lua checks that follow.
        app->getLuaState()->getGlobals().setNamedField("made", made->getLuaTable());
        // The metatable must be the class registered under this exact name in QV.classes.
        EXPECT_TRUE(lua(std::string("return getmetatable(made) == QV.classes['") + c.name + "']").toBool());
        // A property defined by KavDialog must be readable, which shows the Lua class is built
        // over KavDialog's.
        EXPECT_TRUE(lua("return made.doDarkenBackground ~= nil").toBool()) << "a KavDialog property";
    }
    // The credits' final mode from Lua; the end-of-shift dialog's flag from its description.
    QV::SmartPtr<QV::GameNode> credits = registry->createFromDescription(lua("return { class = 'CreditsDialog' }"));
    app->getLuaState()->getGlobals().setNamedField("credits", credits->getLuaTable());
    // Called as a Lua method on the dialog's table; this must switch the C++ object into final
    // mode, as isFinal then shows.
    lua("credits:makeFinaleCreditsDialog()");
    EXPECT_TRUE(dynamic_cast<CreditsDialog*>(credits.get())->isFinal());
    QV::SmartPtr<QV::GameNode> done =
        registry->createFromDescription(lua("return { class = 'LevelDoneDialog', closeOnContinue = true }"));
    // closeOnContinue is a plain field set from the description.
    EXPECT_TRUE(dynamic_cast<LevelDoneDialog*>(done.get())->closeOnContinue);
}

}  // namespace
