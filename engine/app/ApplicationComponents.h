#pragma once
#include <boost/shared_ptr.hpp>

namespace QV {
class AnalyticsTracker;
class GameWindowWin32;
class InputHandler;
class MessageSender;
class TaskManager;

// Adds the input handler to the task manager and to the sender's listeners; either may be null.
void startInputHandler(const boost::shared_ptr<InputHandler>& handler, TaskManager* tasks, MessageSender* sender);
// Reports every Alt+Enter switch of the window to the tracker (while it lives) before the switch.
void reportFullscreenKeys(GameWindowWin32& window, const boost::shared_ptr<AnalyticsTracker>& tracker);

}  // namespace QV
