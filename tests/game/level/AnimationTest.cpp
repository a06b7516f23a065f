// The animation record: its forms of set-up, its Lua properties, and making it from the class
// registry.
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <string>

#include "tests/game/level/SpriteTestSupport.h"

namespace {

using spritetest::SpriteAppTest;

// The six fields as one line: name/cycles/frameTime/whenFinished/reversed/playDuringStory.
std::string fieldsOf(const Animation& record) {
    // whenFinished and playDuringStory print as their stored numbers. A bare string gives
    // "walk/0/-1/2/fwd/2": 2 in both slots is what a set-up leaves when neither a key nor a
    // position gives the field.
    return record.animation.str() + "/" + std::to_string(record.cycles) + "/" + std::to_string(record.frameTime) +
           "/" + std::to_string(record.whenFinished) + "/" + (record.reversed ? "rev" : "fwd") + "/" +
           std::to_string(record.playDuringStory);
}

using AnimationTest = SpriteAppTest;

TEST_F(AnimationTest, SetUpTakesAStringOrATableByNameThenByPosition) {
    struct Case {
        const char* value;
        const char* fields;
    };
    const Case cases[] = {
        {"'walk'", "walk/0/-1/2/fwd/2"},
        {"{ 'walk', 3, 100, 'rewind', true, false }", "walk/3/100/0/rev/0"},
        {"{ 'walk', 3, 100, 'rewind', true, false, animation = 'run', cycles = 5, frameTime = 40, "
         "  whenFinished = 'default', reversed = false, playDuringStory = true }",
         "run/5/40/1/fwd/1"},
        // A false "whenFinished" gives way to the position, as a missing one does.
        {"{ 'walk', whenFinished = false, [4] = 'default' }", "walk/0/-1/1/fwd/2"},
        {"{ 'walk', whenFinished = 'never', [4] = 'rewind' }", "walk/0/-1/2/fwd/2"},
        {"{ cycles = 2.9, frameTime = -7.5 }", "/2/-7/2/fwd/2"},
        // Wrongly typed names fall back to the positions, else keep the values.
        {"{ 'walk', animation = 5, cycles = 'many', frameTime = {}, reversed = 1 }", "walk/0/-1/2/fwd/2"},
        // Any value but nil is a truth: 0 is true in Lua; false is not nil, so [6] is not read.
        {"{ playDuringStory = 0 }", "/0/-1/2/fwd/1"},
        {"{ nil, nil, nil, nil, nil, true }", "/0/-1/2/fwd/1"},
        {"{ playDuringStory = false, [6] = true }", "/0/-1/2/fwd/0"},
        {"5", "/0/-1/2/fwd/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each value is run as a Lua chunk, with "return " put in front so the chunk yields the
        // value the constructor takes.
        const Animation record(lua(std::string("return ") + c.value));
        EXPECT_EQ(fieldsOf(record), c.fields);
    }
}

// A second set-up over a full record keeps the name, cycles, frame time and reversal the table
// omits. It also ignores the unknown "bogus", so whenFinished stays 0 ("rewind"). playDuringStory
// is different: the first set-up's true (1) drops back to 2 because the new table leaves it out.
TEST_F(AnimationTest, SetUpAgainKeepsWhatTheTableDoesNotGiveButSettlesPlayDuringStory) {
    Animation record(lua("return { 'walk', 3, 100, 'rewind', true, true }"));
    // Exposing the record as the global "r" lets the Lua-side r:setup reach this same C++ object.
    setGlobal("r", &record);
    lua("r:setup({ whenFinished = 'bogus' })");
    EXPECT_EQ(fieldsOf(record), "walk/3/100/0/rev/2");
    EXPECT_EQ(lua("return r.whenFinished").toString(), "rewind");
    // A plain string only renames the animation; every other field stays as the table set it.
    lua("r:setup('jump')");
    EXPECT_EQ(fieldsOf(record), "jump/3/100/0/rev/2");
}

// The property setters convert unlike the set-up. A fractional cycle count is cut (4.8 gives 4),
// and non-numeric text gives -1, the same as setInfinite. Only the text 'calculate' maps frameTime
// to -2, and other text gives -1. An unknown or numeric whenFinished leaves the old value, and a
// wrongly typed animation name is ignored.
TEST_F(AnimationTest, PropertiesConvertWhatScriptsAssign) {
    struct Case {
        const char* code;
        const char* result;
    };
    const Case cases[] = {
        {"r.cycles = 4.8; return r.cycles", "4"},
        {"r.cycles = 'lots'; return r.cycles", "-1"},
        {"r.cycles = 2; r:setInfinite(); return r.cycles", "-1"},
        {"r.frameTime = 33; return r.frameTime", "33"},
        {"r.frameTime = 'calculate'; return r.frameTime", "-2"},
        {"r.frameTime = 'fast'; return r.frameTime", "-1"},
        {"r.whenFinished = 'default'; return r.whenFinished", "default"},
        {"r.whenFinished = 'bogus'; return r.whenFinished", "rewind"},
        {"r.whenFinished = 2; return r.whenFinished", "rewind"},
        {"r.playDuringStory = false; return tostring(r.playDuringStory)", "false"},
        {"r.playDuringStory = 0; return tostring(r.playDuringStory)", "true"},
        {"r.playDuringStory = true; r.playDuringStory = nil; return tostring(r.playDuringStory)", "nil"},
        {"r.reversed = true; return tostring(r.reversed)", "true"},
        {"r.animation = 'jump'; return r.animation", "jump"},
        {"r.animation = 7; return r.animation", "walk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A fresh record per case starts as "walk" with kRewind, so a rejected assignment reads
        // back "walk" or "rewind".
        Animation record("walk", 1, 100, Animation::kRewind, false);
        setGlobal("r", &record);
        EXPECT_EQ(lua(c.code).toString(), c.result);
    }
}

// Built through the class registry, wrongly typed keys keep the defaults: cycles 'x' stays 0,
// frameTime 'calculate' stays -1 and whenFinished 3 stays 2.
TEST_F(AnimationTest, TheRegistryMakesRecordsWhoseWronglyTypedKeysKeepTheirDefaults) {
    boost::shared_ptr<QV::BaseObject> made = app->getObjectFactory()->createSharedFromDescription(
        lua("return { class = 'Animation', 'walk', cycles = 'x', frameTime = 'calculate', whenFinished = 3 }"));
    // The cast yields null if the factory made some other class, and the ASSERT then ends the test
    // before the dereference.
    auto record = boost::dynamic_pointer_cast<Animation>(made);
    ASSERT_NE(record, nullptr);
    // Through the property setters the text would have meant "endless" and "calculate".
    EXPECT_EQ(fieldsOf(*record), "walk/0/-1/2/fwd/2");
    setGlobal("r", record.get());
    // A registry-made record is still tied to the Lua class "Animation" through its table's
    // metatable.
    EXPECT_TRUE(lua("return getmetatable(r) == getClass('Animation')").toBool());
}

TEST_F(AnimationTest, CopiesAndAssignmentsTakeAllSixFields) {
    const Animation source(lua("return { 'walk', 3, 100, 'default', true, true }"));
    const Animation copy(source);
    EXPECT_EQ(fieldsOf(copy), "walk/3/100/1/rev/1");
    Animation target("idle", 0, -1, Animation::kStay, false);
    // assign overwrites all six fields, including the target's kStay and its "idle" name.
    target.assign(source);
    EXPECT_EQ(fieldsOf(target), "walk/3/100/1/rev/1");
    // Each keeps a table of its own.
    setGlobal("a", &source);
    setGlobal("b", &copy);
    // a ~= b compares the two Lua tables, so it holds only if the copy got a table of its own.
    EXPECT_TRUE(lua("return a ~= b and b.animation == 'walk'").toBool());
}

}  // namespace
