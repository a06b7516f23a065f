#pragma once

namespace platform::window {

// SDL's video and event subsystems, started once for the whole run. The application starts them
// before its component list, because the window component asks for the screen and the work area
// before any window exists. Main thread only.

// Starts video and events on the first call (and again after a failure); later calls only report.
// Also tells SDL not to minimise a fullscreen window on focus loss (the game window applies its
// own rule for that) and not to turn the window's close into a quit as well (the close alone is
// the request). Both are settings of this process only. False, with one log line, when SDL
// cannot start video.
bool initVideo();

// True once initVideo has succeeded.
bool isVideoReady();

// Starts loading the system's GL (the library SDL will load) on a thread of its own, over a
// display connection of its own, so that the first GL window, whose making loads and sets up the
// driver, finds most of that done while the program did other start-up work. Only where SDL's
// video will be X's (its driver named x11, or none named, a display and no Wayland display);
// once per process, later calls do nothing. endGlWarmUp waits for the thread and closes its
// connection: the window layer does so once it has made a GL window (GL then stays loaded for
// it), and a start-up that ends before must do so itself. glWarmUpPending tells whether one was
// started and not ended yet. Main thread only.
void warmUpGl();
void endGlWarmUp();
bool glWarmUpPending();

}  // namespace platform::window
