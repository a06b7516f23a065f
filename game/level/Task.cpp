#include "game/level/Task.h"

Task::Task() { setLuaClass(kClassName); }

Task::~Task() = default;

bool Task::click(float /*x*/, float /*y*/) { return false; }

QV::SmartPtr<Object> Task::getMouseOverObject() { return {}; }
