/*
 * Builds the session telemetry's start and update requests as one URL string: the base address, an
 * action and further URL-encoded query values, with script tables turned into JSON text by a
 * script function. composeStart and composeUpdate store that text in request and then start the
 * worker thread, whose work returns 0 at once. Both do nothing while the worker is running.
 * composeUpdate also needs a session id of at least 1, and this code leaves it at -1.
 */
#include "engine/net/UploaderTask.h"

#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/net/URL.h"

namespace QV {

utf8string toJsonText(const LuaVar& value) {
    LuaState* state = value.getState();
    // Without an open script state there is nothing to call, so the field is sent as an empty
    // value.
    if (!state || !state->isOpen()) return {};
    LuaVar serialize = state->getGlobals().getField("serializeToJSON");
    if (!serialize.isFunction()) return {};
    LuaVar text = serialize.call(value, false);
    // A failure answers nil and a reason, which arrive packed in a table: not a text.
    return text.isString() ? text.toString() : utf8string();
}

UploaderTask::UploaderTask(const utf8string& baseUrl) : baseUrl(baseUrl) {}

UploaderTask::~UploaderTask() = default;

QVThread::Work UploaderTask::work() {
    return [] { return 0; };
}

void UploaderTask::composeStart(const LuaVar& root, const utf8string& computerName, const utf8string& deviceId) {
    // Checked before composing, so the request text of a running worker is never replaced mid-run.
    if (isRunning()) return;
    std::string text = baseUrl.str() + "?action=start";
    text += "&source=cpp&computer_name=" + urlEncode(computerName).str() + ":" + urlEncode(deviceId).str();
    text += "&game_data=" + urlEncode(toJsonText(root.getField("game_data"))).str();
    text += "&platform_data=" + urlEncode(toJsonText(root.getField("platform_data"))).str();
    request = utf8string(std::move(text));
    start();
}

void UploaderTask::composeUpdate(const LuaVar& root) {
    // The session-id test keeps an update from being composed before a start has produced a
    // session.
    if (isRunning() || sessionId < 1) return;
    std::string text = baseUrl.str() + "?action=update&source=cpp&session_id=" + std::to_string(sessionId);
    text += "&session_data=" + urlEncode(toJsonText(root.getField("session_data"))).str();
    request = utf8string(std::move(text));
    start();
}

}  // namespace QV
