// One running instance per user: the lock, the hand-over socket and what a first instance accepts.
// The second starts run in child processes, as they would for real.
#include "platform/system/SingleInstance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/Log.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace platform::sys {
namespace {

using Role = SingleInstance::Role;
using namespace std::chrono_literals;

// Guards against a hang, not a measure of speed.
constexpr auto kPatience = 10s;

// A function run in a forked child; its return value is the child's exit code. The child ends
// with _exit, so nothing the parent owns (its lock, its socket) is released by the child.
class Child {
public:
    explicit Child(const std::function<int()>& body) {
        pid = fork();
        if (pid == 0) _exit(body());
    }
    ~Child() {
        if (pid > 0 && !status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit code; none when the child did not end normally in time.
    std::optional<int> exitCode() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!status && std::chrono::steady_clock::now() < deadline) {
            int raw = 0;
            if (waitpid(pid, &raw, WNOHANG) == pid) {
                status = raw;
            } else {
                std::this_thread::sleep_for(5ms);
            }
        }
        if (!status || !WIFEXITED(*status)) return std::nullopt;
        return WEXITSTATUS(*status);
    }
    void killNow() {
        kill(pid, SIGKILL);
        int raw = 0;
        waitpid(pid, &raw, 0);
        status = raw;
    }

    pid_t pid = -1;

private:
    std::optional<int> status;
};

// What a first instance hands out until it has `count` texts, or for `span` when that is longer.
std::vector<std::string> pollFor(SingleInstance& first, size_t count, std::chrono::milliseconds span = 0ms) {
    std::vector<std::string> texts;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < kPatience) {
        first.poll(texts);
        if (texts.size() >= count && std::chrono::steady_clock::now() - start >= span) break;
        std::this_thread::sleep_for(5ms);
    }
    return texts;
}

// Connects to a socket the way any local program could and sends raw bytes; false when it
// could not connect.
bool sendRaw(const std::string& socketPath, const std::string& bytes) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    close(fd);
    return sent == bytes.size();
}

// A second start in a child process: 0 when it found the first instance and handed text over.
int secondStart(const std::string& folder, const std::string& text) {
    SingleInstance second;
    if (second.acquire("Game", folder) != Role::second) return 10;
    return second.handOver(text) ? 0 : 11;
}

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.made()); }
    testsupport::TempDir dir{"qv-instance"};  // made 0700: a private folder
};

TEST_F(SingleInstanceTest, TheFirstHoldsTheLockAndListensPrivatelyUntilReleased) {
    SingleInstance first;
    ASSERT_EQ(first.acquire("Game", dir.path()), Role::first);
    EXPECT_EQ(first.lockPath(), dir.path() + "/Game.lock");
    EXPECT_EQ(first.socketPath(), dir.path() + "/Game.sock");
    struct stat info {};
    ASSERT_EQ(lstat(first.socketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Any other open of the lock, in this process too, finds it taken.
    SingleInstance second;
    EXPECT_EQ(second.acquire("Game", dir.path()), Role::second);
    // Another game keeps its own lock.
    SingleInstance other;
    EXPECT_EQ(other.acquire("Other Game", dir.path()), Role::first);

    first.release();
    EXPECT_NE(access(first.socketPath().c_str(), F_OK), 0);
    EXPECT_EQ(second.acquire("Game", dir.path()), Role::first);
}

TEST_F(SingleInstanceTest, ASecondStartInAnotherProcessHandsItsTextOverOnce) {
    SingleInstance first;
    ASSERT_EQ(first.acquire("Game", dir.path()), Role::first);
    const std::string text = "boutique --open \"Sommerkollektion \xC3\xBC.sav\"";
    Child child([&] { return secondStart(dir.path(), text); });
    EXPECT_EQ(child.exitCode(), 0);
    // Polled on for a while: the text comes once.
    const std::vector<std::string> texts = pollFor(first, 1, 200ms);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], text);
}

TEST_F(SingleInstanceTest, TextsAreCappedAndArriveAsValidUtf8) {
    SingleInstance first;
    ASSERT_EQ(first.acquire("Game", dir.path()), Role::first);
    struct Case {
        const char* what;
        std::string sent;
        std::optional<std::string> delivered;  // none: refused
        const char* logged;
    };
    const Case cases[] = {
        {"at the cap", std::string(SingleInstance::kMaxTextBytes, 'a'), std::string(SingleInstance::kMaxTextBytes, 'a'),
         ""},
        {"one byte over", std::string(SingleInstance::kMaxTextBytes + 1, 'a'), std::nullopt,
         "refused a hand-over longer than 65536 bytes"},
        {"invalid bytes and a NUL", std::string("a\xFF" "b\0c", 5), std::string("a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c"),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedLogCapture log;
        // From another thread: a text larger than the socket's buffer waits for the reader, so
        // the reader goes on until the sender is done, and a little beyond.
        std::atomic<bool> done{false};
        bool sent = false;
        std::thread sender([&] {
            sent = sendRaw(first.socketPath(), c.sent);
            done = true;
        });
        std::vector<std::string> texts;
        while (!done) {
            first.poll(texts);
            std::this_thread::sleep_for(1ms);
        }
        sender.join();
        for (std::string& text : pollFor(first, c.delivered ? 1 : 0, 50ms)) texts.push_back(std::move(text));
        EXPECT_TRUE(sent || !c.delivered);
        if (c.delivered) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], *c.delivered);
        } else {
            EXPECT_TRUE(texts.empty());
        }
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    }
    // A second start does not even try to send an over-long text.
    SingleInstance second;
    ASSERT_EQ(second.acquire("Game", dir.path()), Role::second);
    ScopedLogCapture log;
    EXPECT_FALSE(second.handOver(std::string(SingleInstance::kMaxTextBytes + 1, 'a')));
    EXPECT_NE(log.text().find("too long to hand over"), std::string::npos) << log.text();
    EXPECT_TRUE(pollFor(first, 0, 100ms).empty());
}

TEST_F(SingleInstanceTest, PeersOfAnotherUserAreRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to start a peer as another user";
    SingleInstance first;
    ASSERT_EQ(first.acquire("Game", dir.path()), Role::first);
    ScopedLogCapture log;
    Child child([&] {
        // Another user as far as the peer credentials go; the files stay reachable through
        // the file-system id, so only the credential check can refuse it.
        const uid_t nobody = 65534;
        if (setresgid(nobody, nobody, 0) != 0 || setresuid(nobody, nobody, 0) != 0) return 20;
        setfsuid(0);
        if (static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) != 0) return 21;
        return sendRaw(dir.path() + "/Game.sock", "from someone else") ? 0 : 22;
    });
    ASSERT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(pollFor(first, 0, 200ms).empty());
    EXPECT_NE(log.text().find("refused a hand-over from user 65534"), std::string::npos) << log.text();
}

TEST_F(SingleInstanceTest, ASocketLeftByAKilledInstanceDoesNotBlockTheNextStart) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    Child crashed([&] {
        SingleInstance first;
        if (first.acquire("Game", dir.path()) != Role::first) return 30;
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1) return 31;
        for (;;) pause();
    });
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    crashed.killNow();
    // The killed instance could not clean up: its socket file is still there.
    ASSERT_EQ(access((dir.path() + "/Game.sock").c_str(), F_OK), 0);

    SingleInstance next;
    ASSERT_EQ(next.acquire("Game", dir.path()), Role::first);
    Child later([&] { return secondStart(dir.path(), "after the crash"); });
    EXPECT_EQ(later.exitCode(), 0);
    const std::vector<std::string> texts = pollFor(next, 1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "after the crash");
}

TEST(SingleInstanceNames, TheGameIdBecomesOneSafeFileName) {
    struct Case {
        std::string id;
        std::string name;
    };
    const Case cases[] = {
        {"Boutique", "Boutique"},
        {"<untitled>", "_untitled_"},
        {"", "_"},
        {".hidden", "_hidden"},
        {"..", "_."},
        {"../../etc/x", "_._.._etc_x"},
        {"Caf\xC3\xA9 2", "Caf___2"},
        {std::string(100, 'x'), std::string(64, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(SingleInstance::sanitiseId(c.id), c.name);
    }
}

TEST(SingleInstanceText, InvalidSequencesBecomeReplacementCharacters) {
    const std::string bad = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"valid text stays", "a \xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80", "a \xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"overlong encoding", "\xC0\x80", bad + bad},
        {"surrogate", "\xED\xA0\x80", bad + bad + bad},
        {"cut short at the end", "a\xE2\x82", "a" + bad + bad},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", bad + bad + bad + bad},
        {"NUL", std::string("\0", 1), bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SingleInstance::toValidUtf8(c.bytes), c.text);
    }
}

TEST(SingleInstanceFolder, OnlyAFolderOfOursAloneIsUsed) {
    testsupport::TempDir base{"qv-instance-folder"};
    ASSERT_TRUE(base.made());
    const std::string runtime = base.path() + "/runtime";
    const std::string open = base.path() + "/open";
    const std::string temp = base.path() + "/temp";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(temp.c_str(), 0700), 0);
    const std::string fallback = temp + "/qv-" + std::to_string(geteuid());

    testsupport::ScopedEnvironment env;
    env.set("TMPDIR", temp);
    struct Case {
        const char* what;
        std::optional<std::string> runtimeDir;
        std::string folder;
    };
    const Case cases[] = {
        {"the runtime folder", runtime, runtime},
        {"with a trailing slash", runtime + "/", runtime},
        {"a runtime folder others may enter", open, fallback},
        {"a relative runtime folder", std::string("runtime"), fallback},
        {"no runtime folder", std::nullopt, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.set("XDG_RUNTIME_DIR", c.runtimeDir);
        EXPECT_EQ(SingleInstance::defaultFolder(), c.folder);
    }
    struct stat info {};
    ASSERT_EQ(lstat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A fallback folder that others may enter is not used: the game then runs unchecked.
    ASSERT_EQ(chmod(fallback.c_str(), 0755), 0);
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    ScopedLogCapture log;
    EXPECT_EQ(SingleInstance::defaultFolder(), "");
    SingleInstance instance;
    EXPECT_EQ(instance.acquire("Game"), Role::unavailable);
    EXPECT_EQ(instance.acquire("Game", open), Role::unavailable);
    EXPECT_NE(log.text().find("no private folder for the instance lock"), std::string::npos) << log.text();
}

}  // namespace
}  // namespace platform::sys
