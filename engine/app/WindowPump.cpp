// The engine's window-message pump, as the main loop and the component walk call it.
#include "engine/app/GameWindowWin32.h"
#include "engine/core/Platform.h"

namespace QV {

bool pumpWindowMessage() { return GameWindowWin32::pumpEvent(); }

}  // namespace QV
