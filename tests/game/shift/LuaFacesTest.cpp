// Every game class that has a face file under tests/luafaces shows scripts exactly that face:
// the names of its reads, writes and methods, and which names share one function. The classes
// are registered as the game registers them, and again, as the game's start-up registers some
// of them more than once. The check itself is tried on a small class first, so that a face file
// that passes is known to be able to fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "game/level/CallTask.h"
#include "game/level/Grid.h"
#include "game/level/LuaTask.h"
#include "game/level/PlayAnimationTask.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/UpdateFuncTask.h"
#include "game/level/WorkTask.h"
#include "game/shop/WalkToTask.h"
#include "tests/game/shift/ShiftTestSupport.h"
#include "tests/support/LuaFaces.h"

namespace {

const std::string kFaceFolder = std::string(QV_SOURCE_DIR) + "/tests/luafaces";

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

int32_t probeRead(Object* /*self*/) { return 1; }
void probeWrite(Object* /*self*/, int32_t /*value*/) {}
void probeMethod(Object* /*self*/) {}
void probeOther(Object* /*self*/) {}

class LuaFaces : public shifttest::WithShift<leveltest::LevelAppTest> {
protected:
    void SetUp() override {
        WithShift::SetUp();
        if (HasFatalFailure()) return;
        state = app->getLuaState();
        ASSERT_NE(state, nullptr);
        registerGameClasses();
    }

    // The classes the game's scripts use, each after its base; the factories registered most.
    void registerGameClasses() {
        Level::registerLuaClass(state);
        SpriteExt::registerLuaClass(state);
        Object::registerLuaClass(state);
        KavLevel::registerLuaClass(state);
        Task::registerLuaClass(state);
        TaskSystem::registerLuaClass(state);
        Grid::registerLuaClass(state);
        WorkTask::registerLuaClass(state);
        UpdateFuncTask::registerLuaClass(state);
        CallTask::registerLuaClass(state);
        LuaTask::registerLuaClass(state);
        PlayAnimationTask::registerLuaClass(state);
        WalkToTask::registerLuaClass(state);
    }

    // Every face file's problems, each file's led by its name.
    std::string problemsOfEveryFace() {
        std::string text;
        for (const std::string& file : testsupport::luaFaceFiles(kFaceFolder)) {
            const std::vector<std::string> problems = testsupport::checkLuaFaceFile(state, file);
            if (!problems.empty()) text += file + ":\n" + joined(problems);
        }
        return text;
    }

    QV::LuaState* state = nullptr;
};

TEST_F(LuaFaces, Conformance) {
    ASSERT_FALSE(testsupport::luaFaceFiles(kFaceFolder).empty()) << "no face files in " << kFaceFolder;
    EXPECT_EQ(problemsOfEveryFace(), "");
    // A second registration binds every member anew and adds nothing.
    registerGameClasses();
    EXPECT_EQ(problemsOfEveryFace(), "") << "after the classes were registered again";
}

// A class "FaceProbe" over "Object" with one read, one write-only name, two methods and an
// alias, and a function a script adds to the class; each face below differs from it in one way.
TEST_F(LuaFaces, TheCheckNamesEachDifference) {
    QV::LuaVar cls = QV::createCppClass(state, "FaceProbe", Object::kClassName);
    ASSERT_TRUE(cls.isTable());
    cls.getGettersTable()["size"] = QV::boundFunction(state, &probeRead);
    cls.getSettersTable()["limit"] = QV::boundFunction(state, &probeWrite);
    cls["reset"] = QV::boundFunction(state, &probeMethod);
    cls["cpp_reset"] = cls["reset"];
    cls["other"] = QV::boundFunction(state, &probeOther);
    app->lua("getClass('FaceProbe').fromScript = function() end");

    const std::string exact =
        "getters = { 'size' }, setters = { 'limit' }, methods = { 'reset', 'cpp_reset', 'other' }, "
        "aliases = { { 'reset', 'cpp_reset' } }";
    struct Case {
        const char* face;
        const char* problems;
    };
    const Case cases[] = {
        {"", ""},
        {", extra = true", ""},  // fields the check does not know are passed over
        {"class = 'FaceProbe', getters = { 'size', 'size' }, setters = { 'limit' }, "
         "methods = { 'reset', 'cpp_reset', 'other' }",
         "FaceProbe.getters: \"size\" is listed twice\n"},
        {"class = 'FaceProbe', getters = { 'size', 'limit' }, setters = { 'limit' }, "
         "methods = { 'reset', 'cpp_reset', 'other' }",
         "FaceProbe.getters: \"limit\" is in the face but not bound\nFaceProbe.getters: 1 bound, 2 in the face\n"},
        {"class = 'FaceProbe', getters = { 'size' }, setters = { }, methods = { 'reset', 'cpp_reset', 'other' }",
         "FaceProbe.setters: \"limit\" is bound but not in the face\nFaceProbe.setters: 1 bound, 0 in the face\n"},
        {"class = 'FaceProbe', getters = { 'size' }, setters = { 'limit' }, "
         "methods = { 'reset', 'cpp_reset', 'other', 'fromScript' }",
         "FaceProbe.methods: \"fromScript\" is in the face but not bound\nFaceProbe.methods: 3 bound, 4 in the face\n"},
        {"class = 'FaceProbe', getters = { 'size' }, setters = { 'limit' }, methods = { 'reset', 'cpp_reset', 'other' }, "
         "aliases = { { 'reset', 'other' }, { 'reset', 'missing' } }",
         "FaceProbe.aliases: \"reset\" and \"missing\": not both bound\n"
         "FaceProbe.aliases: \"reset\" and \"other\": two different functions\n"},
        {"class = 'NoSuchClass'", "NoSuchClass: the class is not registered\n"},
        {"getters = { 'size' }", "the face file names no class\n"},
    };
    for (const Case& c : cases) {
        const std::string face = c.face;
        const std::string code = face.empty() || face[0] == ','
                                     ? "return { class = 'FaceProbe', " + exact + face + " }"
                                     : "return { " + face + " }";
        SCOPED_TRACE(code);
        EXPECT_EQ(joined(testsupport::checkLuaFace(state, code)), c.problems);
    }
    EXPECT_EQ(joined(testsupport::checkLuaFace(state, "return 7")), "the face file does not return a table\n");
    EXPECT_EQ(joined(testsupport::checkLuaFaceFile(state, kFaceFolder + "/none.lua")),
              kFaceFolder + "/none.lua: the face file is missing or empty\n");
}

}  // namespace
