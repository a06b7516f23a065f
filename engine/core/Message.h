#pragma once
#include <cstdint>
#include <utility>

#include <boost/shared_ptr.hpp>

#include "engine/core/Interface.h"
#include "engine/core/utf8string.h"

namespace QV {

// A numbered engine event with an optional payload. Copies share the payload; whoever made the
// message chose the kind, and receivers find the payload they expect by dynamic cast.
// Values, passed around on the main thread.
class Message {
public:
    // Takes ownership of the payload (null for none).
    explicit Message(int32_t type = 0, Interface* payload = nullptr);
    Message(int32_t type, boost::shared_ptr<Interface> payload);
    Message(const Message&) = default;
    Message(Message&&) noexcept = default;
    Message& operator=(const Message&) = default;
    Message& operator=(Message&&) noexcept = default;
    virtual ~Message();

    const boost::shared_ptr<Interface>& getPayload() const { return payload; }
    // The payload as T, or null when there is none or it is of another class.
    template <typename T>
    T* getPayloadAs() const {
        return dynamic_cast<T*>(payload.get());
    }

    int32_t type;
    boost::shared_ptr<Interface> payload;
};

// A payload holding one value (a path, a flag, a pointer, a list of dropped files, ...).
template <typename T>
class TemplateMessageData : public Interface {
public:
    TemplateMessageData() = default;
    explicit TemplateMessageData(T v) : value(std::move(v)) {}

    T value{};
};

// A payload of two texts; what they mean is up to the message kind.
class StringPairMessage : public Interface {
public:
    StringPairMessage() = default;
    StringPairMessage(utf8string firstText, utf8string secondText);
    ~StringPairMessage() override;

    utf8string first;
    utf8string second;
};

// A request that any receiver may turn down (the window's close request): the sender looks at
// cancelled once the message has been delivered.
class CancelMessage : public Interface {
public:
    ~CancelMessage() override;

    void cancel() { cancelled = true; }
    bool isCancelled() const { return cancelled; }

    bool cancelled = false;
};

}  // namespace QV
