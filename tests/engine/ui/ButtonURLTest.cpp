// The URL button: which description key gives the address, what a click opens (web addresses
// only, through the browser launcher) and that the button's own "onClick" runs whatever
// happened, the address written back and reset, and the Lua class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SmartPtr.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/ButtonURL.h"
#include "platform/system/Log.h"
#include "platform/system/UrlLauncher.h"
#include "support/LuaFixture.h"

namespace QV {
namespace {

class ButtonURLTest : public testsupport::ApplicationLuaFixture {
protected:
    // The core script has to load before the class is registered, since the assertion checks that
    // it defined the global getClass. The Lua global clicks starts at zero for every test.
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        ButtonURL::registerLuaClass(&state);
        exec("clicks = 0");
    }
    // Every button is named "site" and is configured by evaluating the description text as a Lua
    // table. That table is passed to setup through the LuaObject base reference.
    SmartPtr<ButtonURL> make(const std::string& description) {
        SmartPtr<ButtonURL> button(new ButtonURL());
        button->setName("site");
        LuaObject& scriptable = *button;
        scriptable.setup(eval(description));
        return button;
    }
    // Reads back the Lua global that the onClick handlers in the descriptions increment.
    int clicks() { return static_cast<int>(eval("clicks").toNumber()); }
};

TEST_F(ButtonURLTest, ClickOpensOnlyWebAddressesAndAlwaysRunsOnClick) {
    struct Case {
        const char* name;
        const char* keys;  // spliced into the description before "onClick"
        const char* url;
        std::vector<std::string> opened;
        const char* logged;  // a part of the log; "" for an empty log
    };
    // Per these cases, "url" wins over "URL" when both are strings. A non-string "url" yields no
    // address even when "URL" holds one. A file address and a script address both produce an
    // address but nothing opened; the log records "refused" for the file and "not opened" for the
    // script.
    const Case cases[] = {
        {"\"url\" beats \"URL\"", "url = 'https://a.example/x', URL = 'https://b.example/'", "https://a.example/x",
         {"https://a.example/x"}, ""},
        {"\"URL\" alone", "URL = 'http://b.example/'", "http://b.example/", {"http://b.example/"}, ""},
        {"a number in \"url\" leaves none", "url = 5, URL = 'https://b.example/'", "", {}, "no address"},
        {"no address at all", "", "", {}, "no address"},
        {"a local file is refused", "url = 'file:///etc/passwd'", "file:///etc/passwd", {}, "refused"},
        {"a script address is refused", "url = 'javascript:alert(1)'", "javascript:alert(1)", {}, "not opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("clicks = 0");
        // With empty keys the comma is left out, so the description becomes "{ onClick =
        // function() ... end }" and not "{ , onClick ... }".
        SmartPtr<ButtonURL> button =
            make(std::string("{ ") + c.keys + (*c.keys ? ", " : "") + "onClick = function() clicks = clicks + 1 end }");
        EXPECT_EQ(button->getUrl().str(), c.url);
        // The recording launcher and the log capture are declared just before the click, after the
        // button is built.
        platform::sys::RecordingUrlLauncher launcher;
        platform::sys::ScopedLogCapture log;
        button->click(0.0f, 0.0f);
        EXPECT_EQ(launcher.opened(), c.opened);
        EXPECT_EQ(clicks(), 1) << "onClick runs whatever the browser did";
        // An empty expectation means the whole captured log must be empty, not merely free of one
        // phrase.
        if (*c.logged) {
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        } else {
            EXPECT_EQ(log.text(), "");
        }
    }
}

TEST_F(ButtonURLTest, OnClickRunsAfterTheAddressIsOpenedAndAFailingHandlerIsContained) {
    platform::sys::RecordingUrlLauncher launcher(false);  // the browser does not start
    SmartPtr<ButtonURL> button = make("{ url = 'https://a.example/', onClick = function() error('boom') end }");
    platform::sys::ScopedLogCapture log;
    button->click(0.0f, 0.0f);
    // The launcher reports failure here, yet the address was still passed to it once. The failure
    // shows in the log, and then the handler's Lua error is logged without escaping click.
    EXPECT_EQ(launcher.opened(), std::vector<std::string>{"https://a.example/"});
    EXPECT_NE(log.text().find("not opened"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("boom"), std::string::npos) << "the failing handler is logged";
}

// Whichever key was read, the writer uses "URL". Setting up a fresh button from that table gives
// the same address back.
TEST_F(ButtonURLTest, WritesTheAddressAsURLAndResetEmptiesIt) {
    SmartPtr<ButtonURL> button = make("{ url = 'https://a.example/' }");
    LuaVar desc = state.newTable();
    button->writeDescription(desc);
    EXPECT_EQ(desc.getField("URL").toString().str(), "https://a.example/");
    EXPECT_TRUE(desc.getField("url").isNil());

    // What was written reads back to the same address.
    SmartPtr<ButtonURL> copy(new ButtonURL());
    LuaObject& scriptable = *copy;
    scriptable.setup(desc);
    EXPECT_EQ(copy->getUrl().str(), "https://a.example/");

    // After reset the address is empty, and writeDescription then leaves the "URL" key out
    // entirely.
    button->reset();
    EXPECT_EQ(button->getUrl().str(), "");
    LuaVar empty = state.newTable();
    button->writeDescription(empty);
    EXPECT_TRUE(empty.getField("URL").isNil()) << "no address, no key";
}

// The factory builds a ButtonURL straight from a description table. Its Lua table carries the
// class name "ButtonURL" and still reaches Button methods such as setEnabled.
TEST_F(ButtonURLTest, FactoryMakesTheLuaClassOverButton) {
    ButtonURL::ButtonURLFactory factory;
    SmartPtr<GameNode> node = factory.create(eval("{ name = 'site', URL = 'https://a.example/' }"));
    auto* button = dynamic_cast<ButtonURL*>(node.get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getUrl().str(), "https://a.example/");
    EXPECT_TRUE(isLuaClassDefined(&state, "Button"));
    expose("b", button->getLuaTable());
    EXPECT_EQ(runText("return getmetatable(b).className"), "ButtonURL");
    EXPECT_EQ(runText("return tostring(b.setEnabled ~= nil)"), "true") << "the button's methods are inherited";
}

}  // namespace
}  // namespace QV
