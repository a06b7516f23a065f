#pragma once
// The built program started as a user starts it, in a folder of the test's choosing, with its
// output read through a pipe: what the tests that run the program from outside share.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace smoke {

// Guards against a hung program, not a measure of speed: sanitizer builds start slowly.
inline constexpr auto kPatience = std::chrono::seconds(60);

inline constexpr const char* kStartedLine = "Boutique: started";

// Environment variables changed for the program: a value, or none to remove the variable.
using Overrides = std::vector<std::pair<std::string, std::optional<std::string>>>;

inline bool mentionsError(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find("error") != std::string::npos;
}

// The program running in a folder with its own HOME and its own folder for the instance lock,
// its standard output and error read through one pipe. SIGINT and SIGTERM reach it blocked, so
// one sent before its handlers exist waits for them instead of killing it.
class RunningProgram {
public:
    RunningProgram(const std::string& folder, const std::string& home, const std::string& runtime,
                   std::vector<std::string> arguments = {}, Overrides overrides = {}) {
        // Everything the child needs is prepared here: between fork and exec only
        // async-signal-safe calls are allowed.
        overrides.insert(overrides.begin(), {{"HOME", home},
                                             {"XDG_DATA_HOME", std::nullopt},
                                             {"XDG_RUNTIME_DIR", runtime},
                                             {"QV_MESSAGE_BOX", "log"}});
        // Without a display the window opens on SDL's offscreen driver.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
            overrides.insert(overrides.begin(), {"SDL_VIDEODRIVER", "offscreen"});
        }
        std::vector<std::string> variables;
        for (char** v = environ; *v; ++v) {
            std::string entry = *v;
            for (const auto& [name, value] : overrides) {
                if (entry.rfind(name + "=", 0) == 0) entry.clear();
            }
            if (!entry.empty()) variables.push_back(entry);
        }
        // A name given twice takes its last value.
        for (size_t i = 0; i < overrides.size(); ++i) {
            const auto& [name, value] = overrides[i];
            bool later = false;
            for (size_t k = i + 1; k < overrides.size(); ++k) later = later || overrides[k].first == name;
            if (value && !later) variables.push_back(name + "=" + *value);
        }
        std::vector<char*> envp;
        for (std::string& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string program = QV_BOUTIQUE_PATH;
        std::vector<char*> argv{program.data()};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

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
            execve(argv[0], argv.data(), envp.data());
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
    pid_t processId() const { return pid; }
    // Whether it still runs (not reaped, not a zombie).
    bool running() {
        if (status) return false;
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) status = raw;
        return !status;
    }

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

// A normal end: exit code 0 and no error in the output.
inline void expectCleanExit(RunningProgram& program) {
    std::optional<int> status = program.finish();
    ASSERT_TRUE(status) << "still running: " << program.text();
    ASSERT_TRUE(WIFEXITED(*status)) << program.text();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << program.text();
    EXPECT_FALSE(mentionsError(program.text())) << program.text();
}

}  // namespace smoke
