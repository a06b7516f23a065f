/*
 * Routes message-box requests to a handler chosen at call time: the installed one, else the
 * fallback, else a log line answered none. Both slots hold shared copies under one mutex;
 * showMessageBox copies the chosen pointer and calls it unlocked, so replacing a handler mid-call
 * does not destroy the one still running. RecordingMessageBoxSink swaps itself into the installed
 * slot for its lifetime.
 */
#include "platform/system/MessageBox.h"

#include <memory>
#include <utility>

#include "platform/system/Log.h"

namespace platform::sys {
namespace {
std::mutex handlerGuard;
// Null means no handler; an empty std::function is never stored, so a non-null pointer always
// holds a callable.
std::shared_ptr<const MessageBoxHandler> currentHandler;
std::shared_ptr<const MessageBoxHandler> fallbackHandler;
}  // namespace

MessageBoxAnswer logMessageBox(const MessageBoxRequest& request) {
    writeLog(request.caption + ": " + request.text + "\n");
    return MessageBoxAnswer::none;
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    auto fresh = handler ? std::make_shared<const MessageBoxHandler>(std::move(handler)) : nullptr;
    std::shared_ptr<const MessageBoxHandler> old;
    {
        std::lock_guard<std::mutex> hold(handlerGuard);
        old = std::exchange(currentHandler, std::move(fresh));
    }
    // An empty handler comes back when none was installed, so passing the result back restores the
    // default.
    return old ? *old : MessageBoxHandler();
}

void setFallbackMessageBoxHandler(MessageBoxHandler handler) {
    auto fresh = handler ? std::make_shared<const MessageBoxHandler>(std::move(handler)) : nullptr;
    std::lock_guard<std::mutex> hold(handlerGuard);
    fallbackHandler = std::move(fresh);
}

MessageBoxAnswer showMessageBox(const MessageBoxRequest& request) {
    std::shared_ptr<const MessageBoxHandler> handler;
    {
        std::lock_guard<std::mutex> hold(handlerGuard);
        // The installed handler wins even when a fallback is set.
        handler = currentHandler ? currentHandler : fallbackHandler;
    }
    // Called outside the lock: a modal box blocks for as long as the user takes.
    return handler ? (*handler)(request) : logMessageBox(request);
}

RecordingMessageBoxSink::RecordingMessageBoxSink(std::vector<MessageBoxAnswer> answers)
    : scripted(answers.begin(), answers.end()) {
    // The lambda captures this, so the sink must stay alive while installed; answers come from
    // answer() under the sink's own mutex.
    previous = setMessageBoxHandler([this](const MessageBoxRequest& request) { return answer(request); });
}

RecordingMessageBoxSink::~RecordingMessageBoxSink() { setMessageBoxHandler(std::move(previous)); }

void RecordingMessageBoxSink::script(MessageBoxAnswer next) {
    std::lock_guard<std::mutex> hold(guard);
    scripted.push_back(next);
}

std::vector<MessageBoxRequest> RecordingMessageBoxSink::calls() const {
    std::lock_guard<std::mutex> hold(guard);
    return received;
}

MessageBoxAnswer RecordingMessageBoxSink::answer(const MessageBoxRequest& request) {
    std::lock_guard<std::mutex> hold(guard);
    received.push_back(request);
    // After the script runs out, requests are still recorded and answered none.
    if (scripted.empty()) return MessageBoxAnswer::none;
    MessageBoxAnswer next = scripted.front();
    scripted.pop_front();
    return next;
}

}  // namespace platform::sys
