// Every game class that has a face file under tests/luafaces shows scripts exactly that face:
// the names of its reads, writes and methods, and which names share one function. The classes
// are registered as the program's start-up registers them (the engine's classes, then the game's
// class rows, which register some of them more than once), and all again; a face file whose class
// the program does not register fails. The check itself is tried on a small class first, so that
// a face file that passes is known to be able to fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "game/app/KavApp.h"
#include "game/level/Object.h"
#include "tests/game/app/KavAppTestSupport.h"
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

// The game's application started in a work folder with the engine's start-up scripts: its
// start-up registers every class the program has.
class LuaFaces : public kavtest::WorkFolderTest<> {
protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* script : {"engine/sprites.lua", "engine/modifiers.lua"}) {
            write(script, testsupport::readFile(std::string(QV_SOURCE_DIR) + "/data/" + script));
        }
        startWith(kavtest::kSceneComponents);
        ASSERT_TRUE(app->isRunning());
        state = app->getLuaState();
        ASSERT_NE(state, nullptr);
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
    lua("getClass('FaceProbe').fromScript = function() end");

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

TEST_F(LuaFaces, Conformance) {
    ASSERT_FALSE(testsupport::luaFaceFiles(kFaceFolder).empty()) << "no face files in " << kFaceFolder;
    const std::string problems = problemsOfEveryFace();
    EXPECT_EQ(problems, "") << (problems.find("the class is not registered") == std::string::npos
                                    ? ""
                                    : "a class the program does not register has no factory in its class rows "
                                      "(registerGameFactories)");
    // A second registration binds every member anew and adds nothing.
    app->registerClasses();
    EXPECT_EQ(problemsOfEveryFace(), "") << "after the classes were registered again";
}

}  // namespace
