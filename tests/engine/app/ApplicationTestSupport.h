#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Application.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "platform/window/Video.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace apptest {

// An application that records the frame's steps and never idles in the main loop unless asked
// to: start-up tests check which steps ran and in what order.
class ProbeApp : public QV::Application {
public:
    explicit ProbeApp(const QV::utf8string& scriptPath = "script/Application.lua") : Application(scriptPath) {}

    void mainLoop() override {
        calls.push_back("mainLoop");
        if (realMainLoop) Application::mainLoop();
    }
    void shutdown() override {
        calls.push_back("shutdown");
        Application::shutdown();
    }
    void releaseComponents() override {
        calls.push_back("releaseComponents");
        Application::releaseComponents();
    }
    void onInitialized() override {
        calls.push_back("onInitialized");
        if (whenInitialized) whenInitialized();
    }
    void startTasks() override {
        calls.push_back("startTasks");
        Application::startTasks();
    }
    void initComponent(const QV::LuaVar& entry) override {
        calls.push_back("component " + entry.getField("name").toString().str());
        Application::initComponent(entry);
    }
    void onStringPairMessage(QV::StringPairMessage* message) override { pairs.push_back(message); }

    std::string callText() const {
        std::string text;
        for (const std::string& call : calls) text += (text.empty() ? "" : ", ") + call;
        return text;
    }
    // Runs Lua in the application's state; nil when there is none.
    QV::LuaVar lua(const std::string& code) {
        QV::LuaState* state = getLuaState();
        return state ? state->runString(QV::utf8string(code), false) : QV::LuaVar();
    }

    std::vector<std::string> calls;
    std::vector<QV::StringPairMessage*> pairs;
    bool realMainLoop = false;
    // Runs at the end of a start-up that went through (before run's main loop).
    std::function<void()> whenInitialized;
};

// A private work folder holding the engine's start-up script, made the current folder while a
// test runs; the starting folder is current again afterwards. Saved data and the instance lock
// go below it too. Windows open on SDL's offscreen driver unless the environment names one.
class WorkFolderTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.made());
        start = std::filesystem::current_path();
        write("engine/core.lua", readSource("data/engine/core.lua"));
        std::filesystem::create_directories(dir.path() + "/data-home");
        // The work folder is private (0700), as the lock's folder must be.
        env.set("XDG_DATA_HOME", dir.path() + "/data-home").set("XDG_RUNTIME_DIR", dir.path());
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    void TearDown() override {
        app.reset();
        std::filesystem::current_path(start);
    }

    static std::string readSource(const std::string& relative) {
        return testsupport::readFile(std::string(QV_SOURCE_DIR) + "/" + relative);
    }
    void write(const std::string& relative, const std::string& text) {
        std::filesystem::path path = std::filesystem::path(dir.path()) / relative;
        std::filesystem::create_directories(path.parent_path());
        testsupport::writeFile(path, text);
    }
    // The application script: "return { <entries> }".
    void writeList(const std::string& entries) { write("script/Application.lua", "return { " + entries + " }"); }
    void enter() { std::filesystem::current_path(dir.path()); }

    // Whether windows can be opened here; tests that need one skip without.
    static bool videoReady() { return platform::window::initVideo(); }

    // A new application started (init only) in the work folder on the given component list.
    ProbeApp& startWith(const std::string& entries) { return startAs<ProbeApp>(entries); }
    // The same with an application of the test's own class.
    template <class App>
    App& startAs(const std::string& entries) {
        writeList(entries);
        enter();
        auto made = std::make_unique<App>();
        App& started = *made;
        app = std::move(made);
        started.init();
        return started;
    }

    testsupport::TempDir dir{"qv-app"};
    testsupport::ScopedEnvironment env;
    std::filesystem::path start;
    std::unique_ptr<ProbeApp> app;
};

// The exit code of a forked child, waited for up to patience; nullopt when it did not exit
// normally or did not end in time (it is killed then).
inline std::optional<int> childExitCode(pid_t pid, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (!WIFEXITED(status)) return std::nullopt;
            return WEXITSTATUS(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

}  // namespace apptest
