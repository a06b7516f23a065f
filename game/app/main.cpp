// The program entry: quits on SIGINT and SIGTERM, shows errors in message boxes and runs the
// game's application.
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "game/app/KavApp.h"
#include "platform/window/SdlMessageBox.h"

namespace {

// SIGINT (Ctrl+C) and SIGTERM end the program the way "exitApp" does, so it still shuts down
// and releases everything. The handler only sets the application's quit flag.
extern "C" void onQuitSignal(int) { QV::Application::requestQuit(); }

void installQuitSignals() {
    struct sigaction action {};
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A parent may start us with both blocked so that none arrives before the handler is in
    // place; from here on they are welcome.
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    sigaddset(&quitSignals, SIGINT);
    sigaddset(&quitSignals, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &quitSignals, nullptr);
}

}  // namespace

int main() {
    installQuitSignals();
    platform::window::installSdlMessageBoxHandler();
    const int code = runApplication();
#if defined(__SANITIZE_ADDRESS__)
    // The leak check runs among the exit handlers.
    return code;
#else
    // Everything is saved and released by now. The exit handlers left are the libraries' own
    // (the GL driver's compiler frees its tables entry by entry), and the system takes all of
    // that back at once: the window closes without waiting for them.
    std::fflush(nullptr);
    std::_Exit(code);
#endif
}
