#include "game/level/WorkTask.h"

#include "game/level/Object.h"

WorkTask::WorkTask() { setLuaClass(kClassName); }

WorkTask::WorkTask(Object* object) : WorkTask() { workObject = object; }

WorkTask::~WorkTask() = default;

Object* WorkTask::getWorkObject() const { return workObject.lock().get(); }

void WorkTask::setWorkObject(Object* object) { workObject = object; }
