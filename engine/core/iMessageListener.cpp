#include "engine/core/iMessageListener.h"

#include <utility>

#include "engine/core/MessageSender.h"

namespace QV {
namespace {
SenderAccessor& applicationSender() {
    // Never destroyed: listeners with static storage may die after any other static.
    static auto* accessor = new SenderAccessor;
    return *accessor;
}
}  // namespace

SenderAccessor setApplicationSenderAccessor(SenderAccessor accessor) {
    return std::exchange(applicationSender(), std::move(accessor));
}

iMessageListener::~iMessageListener() {
    const SenderAccessor& accessor = applicationSender();
    if (!accessor) return;
    if (MessageSender* sender = accessor()) sender->listenerDestroyed(this);
}

}  // namespace QV
