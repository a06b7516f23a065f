/*
 * Defines the message and payload constructors and destructors out of line. A raw payload pointer
 * is adopted by the shared pointer, so copies of a message share it.
 */
#include "engine/core/Message.h"

namespace QV {

Message::Message(int32_t kind, Interface* data) : type(kind), payload(data) {}

Message::Message(int32_t kind, boost::shared_ptr<Interface> data) : type(kind), payload(std::move(data)) {}

Message::~Message() = default;

StringPairMessage::StringPairMessage(utf8string firstText, utf8string secondText)
    : first(std::move(firstText)), second(std::move(secondText)) {}

StringPairMessage::~StringPairMessage() = default;

CancelMessage::~CancelMessage() = default;

}  // namespace QV
