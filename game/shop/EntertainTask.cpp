/*
 * Binds its Lua class and answers an empty Target as work place.
 */
#include "game/shop/EntertainTask.h"

EntertainTask::EntertainTask() { setLuaClass(kClassName); }

EntertainTask::~EntertainTask() = default;

Target EntertainTask::getWorkTarget() { return Target(); }
