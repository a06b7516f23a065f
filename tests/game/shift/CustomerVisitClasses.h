#pragma once
// The classes of a customer's visit and of the hero's work at a customer, as the program registers
// them, for tests that run the demo's customers: the walks (with the program's walk maker), the
// hero's work, the visit tasks, the ways out and the orders. The test's TearDown takes the walk
// maker back with TaskSystem::setWalkMaker({}).
#include <boost/make_shared.hpp>

#include "engine/app/Application.h"
#include "engine/app/EngineClasses.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"
#include "game/shop/CustomerTasks.h"
#include "game/shop/ExitTask.h"
#include "game/shop/LeaveQueueTask.h"
#include "game/shop/Order.h"
#include "game/shop/WalkToTask.h"

namespace shifttest {

template <typename T>
void registerSharedClass(QV::ObjectFactory& registry) {
    registry.registerSharedFactory(T::kClassName, boost::make_shared<QV::ScriptableFactory<T>>());
}

inline void registerCustomerVisitClasses(QV::Application& app) {
    QV::ObjectFactory& registry = *app.getObjectFactory();
    registerSharedClass<WalkToTask>(registry);
    registerSharedClass<WorkTask>(registry);
    registerSharedClass<OrderTask>(registry);
    registerSharedClass<PayTask>(registry);
    registerSharedClass<RequestAttentionTask>(registry);
    registerSharedClass<LeaveQueueTask>(registry);
    registerSharedClass<ExitTask>(registry);
    registerSharedClass<Order>(registry);
    QV::LuaState* state = app.getLuaState();
    Order::registerLuaClass(state);
    WorkTask::registerLuaClass(state);
    OrderTask::registerLuaClass(state);
    PayTask::registerLuaClass(state);
    RequestAttentionTask::registerLuaClass(state);
    LeaveQueueTask::registerLuaClass(state);
    ExitTask::registerLuaClass(state);
    WalkToTask::installWalkMaker();
}

}  // namespace shifttest
