// Starts the built program as a user would and checks how it ends.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Guards against a hung program, not a measure of speed: sanitizer builds start slowly.
constexpr auto kPatience = std::chrono::seconds(60);

constexpr const char* kStartedLine = "Boutique: started without a window";

bool mentionsError(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find("error") != std::string::npos;
}

// The program running in a folder with its own HOME, its standard output and error read through
// one pipe. SIGINT and SIGTERM reach it blocked, so one sent before its handlers exist waits for
// them instead of killing it.
class RunningProgram {
public:
    RunningProgram(const std::string& folder, const std::string& home) {
        // Everything the child needs is prepared here: between fork and exec only
        // async-signal-safe calls are allowed.
        std::vector<std::string> variables;
        for (char** v = environ; *v; ++v) {
            std::string entry = *v;
            for (const char* dropped : {"HOME=", "XDG_DATA_HOME=", "QV_MESSAGE_BOX="}) {
                if (entry.rfind(dropped, 0) == 0) entry.clear();
            }
            if (!entry.empty()) variables.push_back(entry);
        }
        variables.push_back("HOME=" + home);
        variables.push_back("QV_MESSAGE_BOX=log");
        std::vector<char*> envp;
        for (std::string& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string program = QV_BOUTIQUE_PATH;
        char* argv[] = {program.data(), nullptr};

        sigset_t quitSignals;
        sigemptyset(&quitSignals);
        sigaddset(&quitSignals, SIGINT);
        sigaddset(&quitSignals, SIGTERM);

        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            if (chdir(folder.c_str()) != 0) _exit(126);
            sigprocmask(SIG_BLOCK, &quitSignals, nullptr);
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        close(fds[1]);
        output = fds[0];
    }
    ~RunningProgram() {
        if (pid > 0 && !status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output >= 0) close(output);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid > 0 && output >= 0; }

    // Reads the output until it holds text or the program closed it; whether text came.
    bool readUntil(const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (log.find(text) == std::string::npos) {
            if (!readSome(deadline)) return false;
        }
        return true;
    }

    // Reads the rest of the output and reaps the program; its wait status, or none when it did
    // not end in time (it is then killed by the destructor).
    std::optional<int> finish() {
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (readSome(deadline)) {
        }
        while (!status && std::chrono::steady_clock::now() < deadline) {
            int raw = 0;
            pid_t done = waitpid(pid, &raw, WNOHANG);
            if (done == pid) {
                status = raw;
            } else {
                usleep(10000);
            }
        }
        return status;
    }

    void signal(int number) { kill(pid, number); }
    const std::string& text() const { return log; }

private:
    // False at the end of the output or the deadline.
    bool readSome(std::chrono::steady_clock::time_point deadline) {
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd waiting{output, POLLIN, 0};
            int ready = poll(&waiting, 1, 100);
            if (ready <= 0) continue;
            char buffer[4096];
            ssize_t n = read(output, buffer, sizeof buffer);
            if (n <= 0) return false;
            log.append(buffer, static_cast<size_t>(n));
            return true;
        }
        return false;
    }

    pid_t pid = -1;
    int output = -1;
    std::string log;
    std::optional<int> status;
};

class SmokeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.made());
        ASSERT_TRUE(home.made());
    }
    testsupport::TempDir work{"qv-smoke"};
    testsupport::TempDir home{"qv-smoke-home"};
};

TEST_F(SmokeTest, RunsTheDemoDataUntilAskedToQuit) {
    const fs::path data = fs::path(work.path()) / "data";
    fs::copy(fs::path(QV_SOURCE_DIR) / "data", data, fs::copy_options::recursive);
    for (int quitSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(quitSignal));
        RunningProgram program(data.string(), home.path());
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.readUntil(kStartedLine)) << program.text();
        program.signal(quitSignal);
        std::optional<int> status = program.finish();
        ASSERT_TRUE(status) << "still running: " << program.text();
        ASSERT_TRUE(WIFEXITED(*status)) << program.text();
        EXPECT_EQ(WEXITSTATUS(*status), 0) << program.text();
        EXPECT_FALSE(mentionsError(program.text())) << program.text();
    }
}

TEST_F(SmokeTest, InAnEmptyFolderItSaysWhatIsMissingAndEnds) {
    RunningProgram program(work.path(), home.path());
    ASSERT_TRUE(program.started());
    std::optional<int> status = program.finish();
    ASSERT_TRUE(status) << "still running: " << program.text();
    ASSERT_TRUE(WIFEXITED(*status)) << program.text();
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_NE(program.text().find("Error: Couldn't find 'script/Application.lua' nor 'main.dat'\n"), std::string::npos)
        << program.text();
    // Start-up stopped before the main loop.
    EXPECT_EQ(program.text().find(kStartedLine), std::string::npos) << program.text();
}

}  // namespace
