#include "game/level/TaskSystem.h"

#include "game/level/Task.h"

TaskSystem::TaskSystem() : QV::GameNode("TASKSYSTEM") { setLuaClass(kClassName); }

TaskSystem::~TaskSystem() = default;

void TaskSystem::tick(int32_t /*elapsedMs*/) {}
