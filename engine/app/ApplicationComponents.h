#pragma once
#include <boost/shared_ptr.hpp>

namespace QV {
class InputHandler;
class MessageSender;
class TaskManager;

// Adds the input handler to the task manager and to the sender's listeners; either may be null.
void startInputHandler(const boost::shared_ptr<InputHandler>& handler, TaskManager* tasks, MessageSender* sender);

}  // namespace QV
