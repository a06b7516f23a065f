#pragma once
#include <gtest/gtest.h>
#include <lua.hpp>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "engine/app/Application.h"
#include "engine/core/utf8string.h"
#include "engine/files/Scrambler.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace savedtest {

// The text scrambled as the saved files are (scrambling twice gives the text back).
inline std::string scrambled(std::string text) {
    QV::scrambleBuffer(reinterpret_cast<uint8_t*>(text.data()), 0, static_cast<int64_t>(text.size()));
    return text;
}

// Bytecode of a chunk, made by string.dump in an ordinary interpreter.
inline std::string precompiled(const std::string& chunk) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string bytes;
    lua_pushlstring(L, chunk.data(), chunk.size());
    lua_setglobal(L, "source");
    if (luaL_dostring(L, "return string.dump(assert(loadstring(source)))") == 0) {
        size_t length = 0;
        const char* data = lua_tolstring(L, -1, &length);
        bytes.assign(data, length);
    }
    lua_close(L);
    return bytes;
}

// The padding's length in what a killed-save test writes in (round, seq): derived from both, so a
// loaded file shows whether it came whole from one save.
inline size_t padLength(int round, int seq) { return static_cast<size_t>((round * 131 + seq * 977) % 20000 + 1000); }

// Runs save(1), save(2), ... in a child process until it is killed; the kill lands at a random
// moment (up to 8 ms) after the first save has finished, somewhere in the saves that follow.
// Fails fatally when the child cannot be started or its first save failed: call it under
// ASSERT_NO_FATAL_FAILURE.
inline void killRepeatedSaves(std::mt19937& random, const std::function<bool(int seq)>& save) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(ready[0]);
        for (int seq = 1;; ++seq) {
            bool saved = save(seq);
            if (seq == 1) {
                char answer = saved ? 'y' : 'n';
                if (write(ready[1], &answer, 1) != 1 || !saved) _exit(1);
                close(ready[1]);
            }
        }
    }
    close(ready[1]);
    char answer = 0;
    ssize_t got = read(ready[0], &answer, 1);
    close(ready[0]);
    usleep(static_cast<useconds_t>(random() % 8000));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(got, 1);
    ASSERT_EQ(answer, 'y') << "the child's first save failed";
}

// An application that keeps its saved data in a folder the test chooses (nullopt: the folder
// composed from XDG_DATA_HOME, as the program's, which the base destructor's save also uses).
class SavedFolderApp : public QV::Application {
public:
    explicit SavedFolderApp(std::optional<std::string> folder)
        : Application("script/Application.lua"), folder(std::move(folder)) {}

    QV::utf8string getSavedDataDirectory() override {
        return folder ? QV::utf8string(*folder) : Application::getSavedDataDirectory();
    }

    std::optional<std::string> folder;
};

// Applications of class App (made from the folder for their saved data) started one after
// another in a private work folder that holds the engine's start-up script, with HOME and
// XDG_DATA_HOME in a private home folder and message boxes only logged. The starting folder is
// current again afterwards.
template <typename App>
class SavedDataAppTest : public testing::Test {
protected:
    // The folders are named qv-<name>-work and qv-<name>-home; startApp() starts on components.
    SavedDataAppTest(const std::string& name, std::string components)
        : work("qv-" + name + "-work"), home("qv-" + name + "-home"), components(std::move(components)) {}

    void SetUp() override {
        ASSERT_TRUE(work.made());
        ASSERT_TRUE(home.made());
        env.set("HOME", home.path()).set("XDG_DATA_HOME", home.path() + "/data").set("QV_MESSAGE_BOX", "log");
        saves = home.path() + "/saves";
        std::filesystem::create_directories(std::filesystem::path(work.path()) / "engine");
        testsupport::writeFile(std::filesystem::path(work.path()) / "engine/core.lua",
                               testsupport::readFile(std::string(QV_SOURCE_DIR) + "/data/engine/core.lua"));
    }
    void TearDown() override {
        app.reset();
        std::filesystem::current_path(start);
    }

    // As the folder of startApp: the test's saves folder.
    static constexpr const char* kSaves = "<saves>";

    // A new application started (init only) on the component list; the previous one is
    // destroyed first, which saves what it still holds. The start-up script is written only when
    // it changes, so a start after one on the same list writes no file.
    App& startApp() { return startApp(components); }
    App& startApp(const std::string& list, std::optional<std::string> folder = std::string(kSaves)) {
        app.reset();
        const std::filesystem::path script = std::filesystem::path(work.path()) / "script/Application.lua";
        std::filesystem::create_directories(script.parent_path());
        const std::string text = "return { " + list + " }";
        if (testsupport::readFile(script) != text) testsupport::writeFile(script, text);
        std::filesystem::current_path(work.path());
        if (folder && *folder == kSaves) folder = saves;
        app = std::make_unique<App>(folder);
        app->init();
        return *app;
    }
    // Ends the application without the saves of its shutdown and destructor, as a crash would.
    void discardApp() {
        if (app) app->releaseComponents();
        app.reset();
    }

    void writeSaved(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(saves);
        testsupport::writeFile(std::filesystem::path(saves) / name, bytes);
    }
    std::string savedFile(const std::string& name) {
        return testsupport::readFile(std::filesystem::path(saves) / name);
    }
    bool savedExists(const std::string& name) { return std::filesystem::exists(std::filesystem::path(saves) / name); }

    testsupport::ScopedEnvironment env;
    testsupport::TempDir work;
    testsupport::TempDir home;
    std::filesystem::path start = std::filesystem::current_path();
    std::string saves;
    std::string components;
    std::unique_ptr<App> app;
};

}  // namespace savedtest
