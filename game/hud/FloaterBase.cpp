/*
 * Out-of-line default construction and destruction for the floater base.
 */
#include "game/hud/FloaterBase.h"

FloaterBase::FloaterBase() = default;

FloaterBase::~FloaterBase() = default;
