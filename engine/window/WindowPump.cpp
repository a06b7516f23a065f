// The engine's window-message pump, as the main loop and the component walk call it.
#include "engine/window/WindowPump.h"

#include "engine/window/GameWindowWin32.h"

namespace QV {

bool pumpWindowMessage() { return GameWindowWin32::pumpEvent(); }

}  // namespace QV
