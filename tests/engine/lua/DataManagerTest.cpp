// The data manager: texts with their "_WIN" variants, the "PADDED_TEXT" test mode, the
// description tables, the Lua functions and the application accessor.
#include "engine/lua/DataManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Rand.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "platform/system/Log.h"
#include "support/LuaFixture.h"

namespace QV {
namespace {

class DataManagerTexts : public testsupport::LuaStateFixture {
protected:
    void SetUp() override {
        exec("texts = {\n"
             "  TITLE = 'Boutique', TITLE_WIN = 'Boutique for Windows',\n"
             "  QUIT_WIN = 'Exit', COUNT = 5, COUNT_WIN = 'five', FLAG = true,\n"
             "  ['A|B'] = 'pipe', A = 'first part', EMPTY = '',\n"
             "}");
    }

    DataManager data{nullptr, &state};
};

TEST_F(DataManagerTexts, TextsFallBackToTheirPlatformVariant) {
    struct Case {
        const char* key;
        const char* text;
        bool has;
    };
    const Case cases[] = {
        {"TITLE", "Boutique", true},       // its own entry wins over the variant
        {"QUIT", "Exit", true},            // only the "_WIN" variant exists
        {"QUIT_WIN", "Exit", true},
        {"COUNT", "five", true},           // a number is not a text: the variant is used
        {"FLAG", "", false},
        {"A|B", "pipe", true},             // keys are looked up as they are, never split
        {"EMPTY", "", true},
        {"MISSING", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(data.getText(c.key).str(), c.text);
        EXPECT_EQ(data.hasText(c.key), c.has);
    }
}

TEST_F(DataManagerTexts, NothingIsFoundWithoutTextsOrAnOpenState) {
    platform::sys::ScopedLogCapture capture;
    exec("texts = 'not a table'");
    EXPECT_EQ(data.getText("TITLE").str(), "");
    EXPECT_FALSE(data.hasText("TITLE"));
    exec("texts = nil");
    EXPECT_EQ(data.getText("TITLE").str(), "");
    EXPECT_EQ(capture.text(), "");  // a missing table is not an error worth a line per lookup

    DataManager stateless(nullptr, nullptr);
    EXPECT_EQ(stateless.getText("TITLE").str(), "");
    EXPECT_FALSE(stateless.hasText("TITLE"));
    EXPECT_TRUE(stateless.findDescription("blueprints", "x").isNil());

    exec("texts = { TITLE = 'Boutique' }");
    state.close();
    EXPECT_EQ(data.getText("TITLE").str(), "");
    EXPECT_FALSE(data.hasText("TITLE"));
}

// Splits a padded result into padding and the original text, checking the padding's shape:
// letters of the data manager's alphabet, words of 3 to 7 letters when the text has spaces.
struct Padding {
    std::string padding;
    bool wellFormed = true;
};

Padding paddingOf(const std::string& got, const std::string& text, bool hasSpace, const std::string& letters) {
    Padding p;
    const std::string tail = hasSpace ? " " + text : text;
    if (got.size() < tail.size() || got.compare(got.size() - tail.size(), tail.size(), tail) != 0) {
        p.wellFormed = false;
        return p;
    }
    p.padding = got.substr(0, got.size() - tail.size());
    size_t word = 0;
    for (size_t i = 0; i < p.padding.size(); ++i) {
        const char c = p.padding[i];
        if (c == ' ') {
            // A space only after a completed word, never two in a row, never without spaces.
            if (!hasSpace || word < 3 || word > 7) p.wellFormed = false;
            word = 0;
        } else if (letters.find(c) == std::string::npos) {
            p.wellFormed = false;
        } else if (++word > 7 && hasSpace) {
            p.wellFormed = false;
        }
    }
    if (hasSpace && word > 7) p.wellFormed = false;
    return p;
}

TEST_F(DataManagerTexts, PaddedTextLengthensTextsForLayoutTests) {
    struct Case {
        const char* text;
        int paddingLength;  // 0: the text comes back unchanged
    };
    const Case cases[] = {
        {"ab cd efgh", 5},        // 10 characters with a space: 5 padding characters, then a space
        {"abcdefghij", 5},        // 10 without: 5 letters
        {"abcdefghijabcdefghijabcdefghij", 13},  // longer than any word: still no space
        {"ab", 0},                // two characters stay
        {"abc", 2},
        {"a%dcdefghij", 0},       // one word with a percent sign may be a format
        {"a %d cdefgh", 5},       // with a space it is padded all the same
        {"\xC3\xA9t\xC3\xA9 long", 4},  // characters, not bytes, are counted
        {"a b c d e f g h i j k l m n o p q r s t u v w x y z 1 2 3 4 5 6 7 8 9", 28},
    };
    exec("PADDED_TEXT = true");
    Random generator(1234);
    data.setRandom(&generator);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        state.getGlobals()["texts"]["SAMPLE"] = LuaVar::fromString(&state, c.text);
        const std::string got = data.getText("SAMPLE").str();
        if (c.paddingLength == 0) {
            EXPECT_EQ(got, c.text);
            continue;
        }
        const bool hasSpace = std::string(c.text).find(' ') != std::string::npos;
        const Padding p = paddingOf(got, c.text, hasSpace, data.getLetters().str());
        EXPECT_TRUE(p.wellFormed) << got;
        EXPECT_EQ(static_cast<int>(p.padding.size()), c.paddingLength) << got;
        EXPECT_NE(p.padding.front(), ' ');
    }
}

TEST_F(DataManagerTexts, PaddedTextFollowsTheGlobalAndTheGivenGenerator) {
    struct Case {
        const char* value;  // the Lua value of PADDED_TEXT
        bool padded;
    };
    const Case cases[] = {
        {"true", true}, {"1", true}, {"'true'", true}, {"false", false},
        {"0", false},   {"nil", false}, {"'yes'", false}, {"{}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        exec(std::string("PADDED_TEXT = ") + c.value);
        EXPECT_EQ(data.getText("TITLE").str() != "Boutique", c.padded);
        EXPECT_EQ(data.hasText("TITLE"), true);
    }

    // The padding comes from the generator it is given: the same seed, the same padding, and
    // the generator has moved on.
    exec("PADDED_TEXT = true; texts.LONG = 'a rather long text for the layout'");
    Random first(99);
    Random second(99);
    data.setRandom(&first);
    const std::string a = data.getText("LONG").str();
    DataManager other(nullptr, &state);
    other.setRandom(&second);
    EXPECT_EQ(other.getText("LONG").str(), a);
    EXPECT_NE(first.next(32), Random(99).next(32));
    // Without a generator of the application's it still pads.
    data.setRandom(nullptr);
    EXPECT_NE(data.getText("LONG").str(), "a rather long text for the layout");
}

TEST_F(DataManagerTexts, DescriptionsAreTheTableEntriesOfTheirTable) {
    exec("blueprints = { shopBar = { class = 'Sprite' }, label = 'not a table' }\n"
         "dialogs = { settings = { class = 'Dialog' } }\n"
         "scenes = 5");
    struct Case {
        const char* table;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"blueprints", "shopBar", true}, {"blueprints", "label", false}, {"blueprints", "missing", false},
        {"dialogs", "settings", true},   {"dialogs", "shopBar", false},  {"scenes", "main", false},
        {"setups", "main", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.name);
        LuaVar desc = data.findDescription(c.table, c.name);
        EXPECT_EQ(desc.isTable(), c.found);
        if (c.found) {
            EXPECT_EQ(desc.getField("class").toString().str(), c.table == std::string("dialogs") ? "Dialog" : "Sprite");
        }
    }
}

TEST_F(DataManagerTexts, LuaFunctionsAnswerUntilTheDataManagerIsGone) {
    auto bound = std::make_unique<DataManager>(nullptr, &state);
    bound->bindLuaFunctions();
    EXPECT_EQ(runText("return QV.getText('QUIT')"), "Exit");
    EXPECT_EQ(runText("return tostring(QV.hasText('QUIT')) .. tostring(QV.hasText('NOPE'))"), "truefalse");
    exec("texts['7'] = 'seven'");
    EXPECT_EQ(runText("return QV.getText(7)"), "seven");  // a number key is read as its text
    bound.reset();
    EXPECT_EQ(runText("return QV.getText('QUIT')"), "");
    EXPECT_EQ(runText("return tostring(QV.hasText('QUIT'))"), "false");
}

TEST(DataManagerAccessor, InstallsAndRestoresTheApplicationDataManager) {
    DataManager data(nullptr, nullptr);
    EXPECT_EQ(getApplicationDataManager(), nullptr);
    DataManagerAccessor saved = setApplicationDataManagerAccessor([&data] { return &data; });
    EXPECT_EQ(getApplicationDataManager(), &data);
    DataManagerAccessor mine = setApplicationDataManagerAccessor([]() -> DataManager* { return nullptr; });
    EXPECT_EQ(getApplicationDataManager(), nullptr);
    setApplicationDataManagerAccessor(saved);
    EXPECT_EQ(getApplicationDataManager(), nullptr);
    EXPECT_TRUE(static_cast<bool>(mine));
}

}  // namespace
}  // namespace QV
