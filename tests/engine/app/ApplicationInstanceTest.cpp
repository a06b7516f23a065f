// The component "CheckInstance": one running game per user, later starts handing over their
// command line. The second start runs in a forked child process, as a second program would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/Message.h"
#include "engine/core/Platform.h"
#include "engine/core/iMessageListener.h"
#include "engine/window/GameWindow.h"
#include "engine/window/InputMessages.h"
#include "engine/window/WindowPump.h"
#include "platform/system/Log.h"
#include "platform/system/SingleInstance.h"
#include "tests/engine/app/ApplicationTestSupport.h"

namespace QV {
namespace {

using apptest::ProbeApp;
using namespace std::chrono_literals;

constexpr auto kPatience = 10s;
constexpr const char* kCheckedList = "{ name = 'Application', gameId = 'Instance Test' }, { name = 'CheckInstance' }";

// The command lines handed over to the application.
class CommandLines : public iMessageListener {
public:
    void onMessage(Message* message) override {
        if (message->type != kMessageCommandLine) return;
        auto* text = message->getPayloadAs<TemplateMessageData<utf8string>>();
        texts.push_back(text ? text->value.str() : "<no payload>");
    }
    std::vector<std::string> texts;
};

// Pumps window messages as the main loop would, until `count` command lines came and at least
// `span` has passed.
void pumpFor(const CommandLines& lines, size_t count, std::chrono::milliseconds span) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < kPatience) {
        while (pumpWindowMessage()) {
        }
        if (lines.texts.size() >= count && std::chrono::steady_clock::now() - start >= span) return;
        std::this_thread::sleep_for(5ms);
    }
}

// Starts the work folder's component list again in a child process and gives its exit code: 0
// when the child found the first instance and ended its start-up right after "CheckInstance".
std::optional<int> startAgainInAChild() {
    const pid_t pid = fork();
    if (pid == 0) {
        // Everything the child needs is in the forked copy; it ends with _exit, so the parent's
        // lock, socket and window are never released from here.
        ProbeApp second;
        second.init();
        if (second.isRunning()) _exit(1);
        const std::string expected = "component Application, component CheckInstance";
        _exit(second.callText() == expected ? 0 : 2);
    }
    return apptest::childExitCode(pid, kPatience);
}

using ApplicationInstanceTest = apptest::WorkFolderTest;

TEST_F(ApplicationInstanceTest, ASecondStartHandsItsCommandLineOverOnceAndEnds) {
    ProbeApp& first = startWith(kCheckedList);
    ASSERT_TRUE(first.isRunning());
    CommandLines lines;
    first.addListener(&lines);

    EXPECT_EQ(startAgainInAChild(), 0);
    // Pumped on for a while: it comes once, as this process's own arguments (the child's are
    // the same).
    pumpFor(lines, 1, 200ms);
    ASSERT_EQ(lines.texts.size(), 1u);
    EXPECT_EQ(lines.texts[0], platform::sys::SingleInstance::ownCommandLine());
    EXPECT_TRUE(first.isRunning());

    // A second "CheckInstance" entry in the running instance finds itself, not another.
    EXPECT_FALSE(first.checkInstance());
    first.removeListener(&lines);
}

TEST_F(ApplicationInstanceTest, TheHandOverBringsAMinimisedWindowBack) {
    if (!videoReady()) GTEST_SKIP() << "SDL video cannot start here";
    ProbeApp& first = startWith(std::string(kCheckedList) +
                                ", { name = 'GameWindow', width = 320, height = 240, fullScreen = false }");
    ASSERT_NE(first.getGameWindow(), nullptr);
    CommandLines lines;
    first.addListener(&lines);
    first.getGameWindow()->GameWindow::setMinimised(true);

    EXPECT_EQ(startAgainInAChild(), 0);
    pumpFor(lines, 1, 0ms);
    ASSERT_EQ(lines.texts.size(), 1u);
    EXPECT_FALSE(first.getGameWindow()->isMinimised());
    first.removeListener(&lines);
}

TEST_F(ApplicationInstanceTest, TheLockGoesWithTheApplication) {
    startWith(kCheckedList);
    app.reset();
    // The next start is the first one again; nothing is left to connect to.
    ProbeApp& next = startWith(kCheckedList);
    EXPECT_TRUE(next.isRunning());
    EXPECT_EQ(startAgainInAChild(), 0);
}

TEST_F(ApplicationInstanceTest, WithoutAPrivateFolderTheGameRunsUnchecked) {
    // Neither the runtime folder nor the fallback in the temporary folder is ours alone.
    const std::string open = dir.path() + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    const std::string fallback = open + "/qv-" + std::to_string(geteuid());
    ASSERT_EQ(mkdir(fallback.c_str(), 0755), 0);
    ASSERT_EQ(chmod(fallback.c_str(), 0755), 0);
    env.set("XDG_RUNTIME_DIR", open).set("TMPDIR", open);
    platform::sys::ScopedLogCapture log;
    ProbeApp& first = startWith(kCheckedList);
    EXPECT_TRUE(first.isRunning());
    EXPECT_NE(log.text().find("no private folder for the instance lock"), std::string::npos) << log.text();
    // A second start is not stopped either.
    EXPECT_EQ(startAgainInAChild(), 1);
}

}  // namespace
}  // namespace QV
