#pragma once
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform::sys {

// The button sets a modal message box can offer.
enum class MessageBoxButtons { ok, okCancel, yesNo, yesNoCancel, abortRetryIgnore };

// What the user chose; none when no box could be shown or it was closed without a choice.
enum class MessageBoxAnswer { ok, cancel, yes, no, abort, retry, ignore, none };

struct MessageBoxRequest {
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    MessageBoxButtons buttons = MessageBoxButtons::ok;
};

// Shows the box and blocks until it is answered. Runs on the thread that asks.
using MessageBoxHandler = std::function<MessageBoxAnswer(const MessageBoxRequest& request)>;

// Installs the handler that shows boxes (empty: the default) and returns the one it replaces.
// Without a handler there is no screen to show a box on: the request is logged as
// "caption: text" and answered none.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// The handler used while none is installed (empty: log and answer none). The program's real
// boxes go here, so that a handler installed by a test always takes precedence.
void setFallbackMessageBoxHandler(MessageBoxHandler handler);
// Asks the installed handler; any thread, but handlers that open windows want the main thread.
MessageBoxAnswer showMessageBox(const MessageBoxRequest& request);

// What every handler does when it has no screen to show a box on: logs "caption: text" as one
// line and answers none.
MessageBoxAnswer logMessageBox(const MessageBoxRequest& request);

// Test handler: installs itself while it lives, records every request and answers with the
// scripted answers in order, then none once they run out. Restores the previous handler when
// destroyed; must outlive every call made while it is installed.
class RecordingMessageBoxSink {
public:
    explicit RecordingMessageBoxSink(std::vector<MessageBoxAnswer> answers = {});
    ~RecordingMessageBoxSink();
    RecordingMessageBoxSink(const RecordingMessageBoxSink&) = delete;
    RecordingMessageBoxSink& operator=(const RecordingMessageBoxSink&) = delete;

    // Queues one more answer behind those already scripted.
    void script(MessageBoxAnswer answer);
    // The requests received so far, oldest first.
    std::vector<MessageBoxRequest> calls() const;

private:
    MessageBoxAnswer answer(const MessageBoxRequest& request);

    mutable std::mutex guard;
    std::deque<MessageBoxAnswer> scripted;
    std::vector<MessageBoxRequest> received;
    MessageBoxHandler previous;
};

}  // namespace platform::sys
