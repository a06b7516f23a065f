// The reader of the application's globals that the interpreter installs for the layers below
// it (language, social switch, saved-data folder choices).
#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "support/LuaFixture.h"

namespace QV {
namespace {

TEST(ScriptGlobals, SettingsComeFromTheApplicationsScriptGlobals) {
    struct Case {
        const char* script;  // null: no application state at all
        const char* language;
        bool facebook;
    };
    const Case cases[] = {
        {nullptr, "English", true},
        {"x = 1", "English", true},
        {"language = 'French' doFacebook = false", "French", false},
        {"language = 7 doFacebook = true", "English", true},
        {"language = '' doFacebook = 'no'", "", true},
        {"language = {} doFacebook = 0", "English", true},
        {"doFacebook = nil", "English", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "(no state)");
        testsupport::ScriptedApplicationState application;
        ASSERT_TRUE(application.state.isOpen());
        application.install(c.script);
        EXPECT_EQ(getLanguage().str(), c.language);
        EXPECT_EQ(isFacebookEnabled(), c.facebook);
    }
}

}  // namespace
}  // namespace QV
