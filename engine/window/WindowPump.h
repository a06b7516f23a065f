#pragma once

namespace QV {

// Handles one pending window message through the newest game window's procedure; false: none
// was pending.
bool pumpWindowMessage();

}  // namespace QV
