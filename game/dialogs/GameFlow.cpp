/*
 * Keeps the one installed game flow as a borrowed global pointer.
 */
#include "game/dialogs/GameFlow.h"

namespace {

iGameFlow* installedFlow = nullptr;

}  // namespace

void setGameFlow(iGameFlow* flow) { installedFlow = flow; }

iGameFlow* getGameFlow() { return installedFlow; }
