#include "engine/core/MessageSender.h"

#include "engine/core/iMessageListener.h"

namespace QV {

MessageSender::MessageSender() = default;

MessageSender::~MessageSender() = default;

void MessageSender::send(Message* message, int mode) {
    if (!message) return;
    if (mode == 0) {
        ++directDepth;
        dispatch(message, nullptr);
        --directDepth;
        // A listener destroyed during the delivery left a null entry behind.
        if (directDepth == 0 && depth == 0) eraseNullEntries();
        return;
    }
    queue.push_back(*message);
    if (mode != 1 && depth == 0) processQueue();
}

void MessageSender::dispatch(Message* message, QVVector<iMessageListener*>* emptyEntries) {
    // By index and re-reading the size: a listener that breaks the rules inside a direct delivery
    // (registering or unregistering) may move entries, but never sends us past the end.
    for (int i = 0; i < listeners.size(); ++i) {
        iMessageListener* listener = listeners[i];
        if (!listener) {
            if (emptyEntries) emptyEntries->push_back(nullptr);
            continue;
        }
        listener->onMessage(message);
    }
}

void MessageSender::processQueue() {
    QVVector<iMessageListener*> emptyEntries;
    ++depth;
    while (!queue.empty()) {
        // Taken out of the queue before delivery: a nested processing started by a listener
        // must neither deliver this message again nor drop the one behind it.
        Message message = std::move(queue.front());
        queue.pop_front();
        dispatch(&message, &emptyEntries);
    }
    --depth;
    if (depth > 0) {
        // Still inside an outer processing: its entries must not shift yet.
        for (int i = 0; i < emptyEntries.size(); ++i) pending.push_back({kRemove, nullptr});
        return;
    }
    applyPending();
    // One empty entry per recorded one; an entry nulled after the last delivery passed it stays
    // until a delivery records it (deliveries skip it meanwhile).
    for (int i = 0; i < emptyEntries.size(); ++i) listeners.remove(nullptr);
}

void MessageSender::addListener(iMessageListener* listener) {
    // A null listener takes an empty entry, which deliveries skip and processing clears.
    if (depth >= 1) {
        pending.push_back({kAddWhenAbsent, listener});
    } else if (!listeners.contains(listener)) {
        listeners.push_back(listener);
    }
}

void MessageSender::removeListener(iMessageListener* listener) {
    if (!listener) return;
    if (depth < 1) {
        listeners.remove(listener);
        return;
    }
    bool addPending = false;
    for (const auto& change : pending) {
        if (change.second == listener && change.first != kRemove) addPending = true;
    }
    // Queued behind a pending add, the removal cancels it when the changes are applied in order.
    if (listeners.contains(listener) || addPending) pending.push_back({kRemove, listener});
}

void MessageSender::listenerDestroyed(iMessageListener* listener) {
    if (!listener) return;
    if (depth == 0 && directDepth == 0) {
        listeners.remove(listener);
        return;
    }
    // Erasing would shift the entries a running delivery is walking; a null entry is skipped.
    for (iMessageListener*& entry : listeners) {
        if (entry == listener) entry = nullptr;
    }
    // Its deferred changes would register a dead pointer, or a new object that reuses the address.
    for (int i = pending.size() - 1; i >= 0; --i) {
        if (pending[i].second == listener) pending.erase(pending.begin() + i);
    }
}

void MessageSender::applyPending() {
    QVVector<std::pair<int32_t, iMessageListener*>> changes;
    changes.swap(pending);
    for (const auto& [op, listener] : changes) {
        switch (op) {
            case kAppend:
                listeners.push_back(listener);
                break;
            case kAddWhenAbsent:
                if (!listeners.contains(listener)) listeners.push_back(listener);
                break;
            case kRemove:
                listeners.remove(listener);
                break;
            default:
                break;
        }
    }
}

void MessageSender::eraseNullEntries() {
    for (int i = listeners.size() - 1; i >= 0; --i) {
        if (!listeners[i]) listeners.erase(listeners.begin() + i);
    }
}

}  // namespace QV
