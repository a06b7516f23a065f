/*
 * Exercises MessageSender's delivery modes and its listener bookkeeping. Mode 1 queues a copy of
 * the message for processQueue, mode 0 calls every listener at once, and mode 2 delivers at once
 * on an idle sender but joins the running processing otherwise. Adds and removes made while a
 * processing runs (depth above 0) wait in pending and are applied in call order when it ends. A
 * listener destroyed meanwhile leaves an empty entry that delivery skips and a processing clears.
 * The fixture installs its sender through setApplicationSenderAccessor, the path a dying listener
 * takes to leave.
 */
#include "engine/core/MessageSender.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Message.h"
#include "engine/core/iMessageListener.h"

namespace QV {
namespace {

// Records "name:type " for every message it receives into a log shared with the test, then runs
// its hook (if any) for that message.
class Probe : public iMessageListener {
public:
    Probe(std::string probeName, std::string& sharedLog) : name(std::move(probeName)), log(sharedLog) {}
    void onMessage(Message* message) override {
        log += name + ":" + std::to_string(message->type) + " ";
        if (hook) hook(message);
    }

    std::string name;
    // A reference, so every probe in a test writes into the one shared string and the log shows
    // the order across listeners.
    std::string& log;
    // Runs after the log entry, so anything it triggers appears after this delivery in the log.
    std::function<void(Message*)> hook;
};

// Tells the test when it is destroyed.
class Tracked : public Interface {
public:
    explicit Tracked(bool& destroyedFlag) : destroyed(destroyedFlag) {}
    ~Tracked() override { destroyed = true; }
    // Refers to a flag the test owns, which outlives this object.
    bool& destroyed;
};

// Whether the sender would still deliver to, or register, the listener that lived at address.
// Asked right after a listener is destroyed, before the sender's next call could reach it: a
// sender that kept the entry names the fault here instead of crashing on it later. Addresses are
// compared as numbers, since the listener is gone.
bool stillListed(const MessageSender& sender, std::uintptr_t address) {
    for (iMessageListener* entry : sender.listeners) {
        if (reinterpret_cast<std::uintptr_t>(entry) == address) return true;
    }
    // A pending remove does not keep the listener reachable, so only pending adds count.
    for (const auto& change : sender.pending) {
        bool adds = change.first != MessageSender::kRemove;
        if (adds && reinterpret_cast<std::uintptr_t>(change.second) == address) return true;
    }
    return false;
}
std::uintptr_t addressOf(const iMessageListener* listener) { return reinterpret_cast<std::uintptr_t>(listener); }

// The sender plays the application's: dying listeners leave it through the accessor.
class MessageSenderTest : public testing::Test {
protected:
    // The accessor returns this fixture's sender, so a destroyed listener leaves it; previous
    // holds the old accessor for TearDown to restore.
    void SetUp() override { previous = setApplicationSenderAccessor([this] { return &sender; }); }
    void TearDown() override { setApplicationSenderAccessor(previous); }

    // The Message lives on the stack only for this call, so mode 1 must keep its own copy.
    void send(int type, int mode) {
        Message message(type);
        sender.send(&message, mode);
    }
    std::vector<iMessageListener*> registered() const {
        return std::vector<iMessageListener*>(sender.listeners.begin(), sender.listeners.end());
    }

    MessageSender sender;
    SenderAccessor previous;
    std::string log;
};

TEST_F(MessageSenderTest, ModesDeliverAtOnceOrAtTheNextProcessing) {
    Probe a("a", log);
    sender.addListener(&a);

    send(1, 1);
    send(2, 1);
    EXPECT_EQ(log, "") << "mode 1 waits for processQueue";
    EXPECT_EQ(sender.queue.size(), 2u);
    sender.processQueue();
    EXPECT_EQ(log, "a:1 a:2 ");

    log.clear();
    send(3, 2);
    EXPECT_EQ(log, "a:3 ") << "mode 2 on an idle sender delivers before send returns";
    send(4, 0);
    // Mode 0 delivers immediately too, and neither mode leaves a queued message or a raised depth
    // behind.
    EXPECT_EQ(log, "a:3 a:4 ");
    EXPECT_TRUE(sender.queue.empty());
    EXPECT_EQ(sender.depth, 0);
}

TEST_F(MessageSenderTest, DirectDeliveryInsideAProcessingBypassesTheQueue) {
    Probe a("a", log);
    Probe b("b", log);
    sender.addListener(&a);
    sender.addListener(&b);
    a.hook = [&](Message* m) {
        if (m->type == 1) {
            send(2, 0);
            send(3, 2);  // queued behind the message being delivered
        }
    };
    send(1, 2);
    // During a:1 the mode 0 send delivers 2 to both listeners at once and the mode 2 send queues
    // 3; b then gets 1, and the processing goes on to 3.
    EXPECT_EQ(log, "a:1 a:2 b:2 b:1 a:3 b:3 ");
}

TEST_F(MessageSenderTest, SelfRemovalTakesEffectAfterTheCurrentProcessing) {
    Probe a("a", log);
    Probe b("b", log);
    sender.addListener(&a);
    sender.addListener(&b);
    a.hook = [&](Message* m) {
        if (m->type != 1) return;
        sender.removeListener(&a);
        EXPECT_EQ(sender.depth, 1);
        // The removal is pending, not applied, because depth is 1 during the delivery.
        EXPECT_EQ(sender.pending.size(), 1);
        send(2, 2);
    };
    send(1, 2);
    EXPECT_EQ(log, "a:1 b:1 a:2 b:2 ") << "a still gets every message of the processing";

    log.clear();
    send(3, 2);
    // Once the processing has ended, the pending removal has been applied, so only b remains.
    EXPECT_EQ(log, "b:3 ");
    EXPECT_EQ(registered(), std::vector<iMessageListener*>{&b});
    EXPECT_TRUE(sender.pending.empty());
}

TEST_F(MessageSenderTest, ListenerAddedDuringAProcessingWaitsForTheNextOne) {
    Probe a("a", log);
    Probe c("c", log);
    sender.addListener(&a);
    a.hook = [&](Message* m) {
        if (m->type == 1) {
            sender.addListener(&c);
            send(2, 2);
        }
    };
    send(1, 2);
    // c was added during the processing, so it misses message 2 even though 2 was delivered within
    // that processing.
    EXPECT_EQ(log, "a:1 a:2 ");

    log.clear();
    send(3, 2);
    EXPECT_EQ(log, "a:3 c:3 ");
}

TEST_F(MessageSenderTest, MessagesSentDuringADeliveryFollowItInOrder) {
    Probe a("a", log);
    Probe b("b", log);
    sender.addListener(&a);
    sender.addListener(&b);
    a.hook = [&](Message* m) {
        if (m->type == 1) {
            send(2, 2);
            send(3, 1);  // mode 1 joins the running processing as well
        }
    };
    send(1, 2);
    // Message 1 finishes with b before 2 and 3 start.
    EXPECT_EQ(log, "a:1 b:1 a:2 b:2 a:3 b:3 ");
}

TEST_F(MessageSenderTest, ChangesDeferredDuringAProcessingApplyInCallOrder) {
    struct Case {
        const char* name;
        bool registeredBefore;
        std::vector<char> calls;  // 'a' add, 'r' remove, made from inside a delivery
        size_t entriesAfter;
    };
    // Each case's calls are made from the driver's hook, inside a processing, so they stay pending
    // until it ends; entriesAfter is how many times subject is listed afterwards.
    const Case cases[] = {
        {"remove a registered listener", true, {'r'}, 0},
        {"add a new listener", false, {'a'}, 1},
        {"add then remove: the add is cancelled", false, {'a', 'r'}, 0},
        {"remove then add again: registered", true, {'r', 'a'}, 1},
        {"add twice: one entry", false, {'a', 'a'}, 1},
        {"remove an unknown listener: nothing", false, {'r'}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageSender local;
        Probe driver("d", log);
        Probe subject("s", log);
        local.addListener(&driver);
        if (c.registeredBefore) local.addListener(&subject);
        driver.hook = [&](Message*) {
            for (char call : c.calls) {
                if (call == 'a') local.addListener(&subject);
                else local.removeListener(&subject);
            }
        };
        Message message(7);
        local.send(&message, 2);
        int count = 0;
        // Counting entries, rather than testing membership, catches a duplicate from "add twice".
        for (iMessageListener* l : local.listeners) count += (l == &subject) ? 1 : 0;
        EXPECT_EQ(static_cast<size_t>(count), c.entriesAfter);
        // Applying the pending changes leaves the driver first.
        EXPECT_EQ(local.listeners[0], &driver);
        EXPECT_TRUE(local.pending.empty());
    }
}

TEST_F(MessageSenderTest, ListenerDestroyedDuringAProcessingGetsNothingMore) {
    Probe before("x", log);
    Probe deleter("d", log);
    auto* victimAfter = new Probe("v", log);
    auto* victimBefore = new Probe("w", log);
    Probe last("y", log);
    sender.addListener(victimBefore);
    sender.addListener(&before);
    sender.addListener(&deleter);
    sender.addListener(victimAfter);
    sender.addListener(&last);
    deleter.hook = [&](Message* m) {
        if (m->type != 1) return;
        // The addresses are saved as numbers before delete, so stillListed can look for them
        // without touching the freed objects.
        const std::uintptr_t after = addressOf(victimAfter), before = addressOf(victimBefore);
        delete victimAfter;   // later in the list: must not be called, freed
        delete victimBefore;  // earlier: erasing it now would shift "y" past the running loop
        EXPECT_FALSE(stillListed(sender, after)) << "a listener destroyed during the processing is still listed";
        EXPECT_FALSE(stillListed(sender, before)) << "a listener destroyed during the processing is still listed";
        send(2, 2);
    };
    send(1, 2);
    // w got 1 before it was deleted, v's entry was emptied before the loop reached it, and y still
    // got 1, so no entry shifted; message 2 reaches only the three that remain.
    EXPECT_EQ(log, "w:1 x:1 d:1 y:1 x:2 d:2 y:2 ");
    EXPECT_EQ(registered(), (std::vector<iMessageListener*>{&before, &deleter, &last}))
        << "null entries are cleared after the processing";
}

TEST_F(MessageSenderTest, ListenerAddedAndDestroyedInOneProcessingIsNotRegistered) {
    Probe a("a", log);
    sender.addListener(&a);
    a.hook = [&](Message* m) {
        if (m->type != 1) return;
        auto* brief = new Probe("b", log);
        sender.addListener(brief);
        const std::uintptr_t address = addressOf(brief);
        delete brief;
        EXPECT_FALSE(stillListed(sender, address)) << "a destroyed listener's deferred add is still pending";
    };
    send(1, 2);
    EXPECT_EQ(registered(), std::vector<iMessageListener*>{&a});
    EXPECT_TRUE(sender.pending.empty());
    send(2, 2);  // a dangling entry would be called here
    EXPECT_EQ(log, "a:1 a:2 ");
}

TEST_F(MessageSenderTest, ListenerDestroyedDuringADirectDeliveryIsSkipped) {
    Probe a("a", log);
    auto* b = new Probe("b", log);
    Probe c("c", log);
    sender.addListener(&a);
    sender.addListener(b);
    sender.addListener(&c);
    a.hook = [&](Message*) {
        const std::uintptr_t address = addressOf(b);
        delete b;
        EXPECT_FALSE(stillListed(sender, address)) << "a listener destroyed during a direct delivery is still listed";
    };
    send(1, 0);
    // b was deleted during a's delivery in a mode 0 send, and c still receives after the emptied
    // entry.
    EXPECT_EQ(log, "a:1 c:1 ");
    // The emptied entry has been cleared by the time send returns.
    EXPECT_EQ(registered(), (std::vector<iMessageListener*>{&a, &c}));
}

TEST_F(MessageSenderTest, NestedProcessingDeliversEachMessageOnce) {
    Probe a("a", log);
    Probe b("b", log);
    sender.addListener(&a);
    sender.addListener(&b);
    a.hook = [&](Message* m) {
        // Processing the queue from inside a delivery: the nested call takes message 2, and the
        // outer loop must not deliver it again.
        if (m->type == 1) sender.processQueue();
    };
    send(1, 1);
    send(2, 1);
    sender.processQueue();
    // a:1 starts the nested processing, which delivers 2 to a and b before the outer loop gives 1
    // to b.
    EXPECT_EQ(log, "a:1 a:2 b:2 b:1 ");
    EXPECT_EQ(sender.depth, 0);
}

TEST_F(MessageSenderTest, DispatchOverrideSeesQueuedMessagesAndEmptyEntries) {
    struct Counting : MessageSender {
        // emptyEntries may be null, so its size is read only when it is given.
        void dispatch(Message* message, QVVector<iMessageListener*>* emptyEntries) override {
            MessageSender::dispatch(message, emptyEntries);
            seen.push_back(message->type);
            if (emptyEntries) emptiesSeen = emptyEntries->size();
        }
        std::vector<int> seen;
        int emptiesSeen = -1;
    } counting;
    // The application sender becomes counting, so deleting gone empties counting's entry; fixtures
    // holds the fixture's accessor to restore at the end.
    SenderAccessor fixtures = setApplicationSenderAccessor([&] { return static_cast<MessageSender*>(&counting); });
    Probe a("a", log);
    auto* gone = new Probe("g", log);
    counting.addListener(gone);
    counting.addListener(&a);
    a.hook = [&](Message* m) {
        if (m->type != 1) return;
        const std::uintptr_t address = addressOf(gone);
        delete gone;
        EXPECT_FALSE(stillListed(counting, address)) << "a listener destroyed during the processing is still listed";
    };
    Message m1(1), m2(2);
    counting.send(&m1, 1);
    counting.send(&m2, 1);
    counting.processQueue();
    EXPECT_EQ(counting.seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(counting.emptiesSeen, 1) << "message 2 met the empty entry left by the deleted listener";
    EXPECT_EQ(counting.listeners.size(), 1);
    counting.removeListener(&a);
    setApplicationSenderAccessor(fixtures);
}

TEST_F(MessageSenderTest, RegistrationIgnoresDuplicatesAndUnknownsAndANullIsAnEmptyEntry) {
    Probe a("a", log);
    Probe b("b", log);
    sender.addListener(&a);
    sender.addListener(&a);
    sender.removeListener(&b);
    sender.removeListener(nullptr);
    // The second add of a is ignored, and removing b or null, neither of them registered, changes
    // nothing.
    EXPECT_EQ(registered(), std::vector<iMessageListener*>{&a});
    // A null takes one empty entry, skipped by the delivery and cleared by the processing.
    sender.addListener(nullptr);
    sender.addListener(nullptr);
    EXPECT_EQ(registered(), (std::vector<iMessageListener*>{&a, nullptr}));
    send(1, 2);
    EXPECT_EQ(log, "a:1 ");
    EXPECT_EQ(registered(), std::vector<iMessageListener*>{&a});
}

TEST_F(MessageSenderTest, AnEntryEmptiedAfterTheLastDeliveryPassedItWaitsForTheNextProcessing) {
    Probe a("a", log);
    auto* b = new Probe("b", log);
    Probe c("c", log);
    sender.addListener(&a);
    sender.addListener(b);
    sender.addListener(&c);
    c.hook = [&](Message*) {
        delete b;  // empties b's entry after the delivery passed it; nothing the second time
        b = nullptr;
    };
    send(1, 2);
    EXPECT_EQ(registered(), (std::vector<iMessageListener*>{&a, nullptr, &c}));
    send(2, 2);
    // b was deleted before message 2, so it appears in the log only once.
    EXPECT_EQ(log, "a:1 b:1 c:1 a:2 c:2 ");
    EXPECT_EQ(registered(), (std::vector<iMessageListener*>{&a, &c}));
}

TEST_F(MessageSenderTest, DestroyedListenerLeavesTheApplicationSenderOnlyWhenOneIsInstalled) {
    auto* a = new Probe("a", log);
    sender.addListener(a);
    delete a;
    // With the fixture's accessor installed, deleting a takes it out of the sender.
    EXPECT_TRUE(sender.listeners.empty());

    setApplicationSenderAccessor(nullptr);
    { Probe unregistered("u", log); }  // nothing to leave, nothing to crash on
    setApplicationSenderAccessor([] { return static_cast<MessageSender*>(nullptr); });
    { Probe noApplication("n", log); }
}

TEST(Message, CopiesShareThePayloadUntilTheLastOneGoes) {
    bool destroyed = false;
    MessageSender sender;
    {
        // The message owns the payload and the queued copy shares it, so destroyed stays false
        // until processQueue drops that copy.
        Message original(5, new Tracked(destroyed));
        sender.send(&original, 1);
    }
    EXPECT_FALSE(destroyed) << "the queued copy still holds it";
    ASSERT_EQ(sender.queue.size(), 1u);
    // getPayloadAs gives null when the payload is not of the type asked for.
    EXPECT_NE(sender.queue.front().getPayloadAs<Tracked>(), nullptr);
    EXPECT_EQ(sender.queue.front().getPayloadAs<StringPairMessage>(), nullptr);
    sender.processQueue();
    EXPECT_TRUE(destroyed);

    bool queuedDestroyed = false;
    {
        MessageSender doomed;
        Message m(6, new Tracked(queuedDestroyed));
        doomed.send(&m, 1);
    }
    EXPECT_TRUE(queuedDestroyed) << "a sender releases what is still queued";
}

TEST(Message, ReceiversCanCancelARequestAndReadValuePayloads) {
    struct Canceller : iMessageListener {
        void onMessage(Message* message) override {
            // getPayloadAs selects by payload type, so one listener can handle both cancel
            // requests and text.
            if (auto* request = message->getPayloadAs<CancelMessage>()) request->cancel();
            if (auto* text = message->getPayloadAs<TemplateMessageData<utf8string>>()) seen = text->value;
        }
        utf8string seen;
    } canceller;
    MessageSender sender;
    sender.addListener(&canceller);

    auto* request = new CancelMessage;
    Message close(1026, request);
    EXPECT_FALSE(request->cancelled);
    sender.send(&close, 2);
    // Mode 2 delivers with the original's payload, so the cancel made in the listener is visible
    // through request.
    EXPECT_TRUE(request->isCancelled()) << "the sender's payload is the one receivers saw";

    Message path(1028, new TemplateMessageData<utf8string>("-level 3"));
    sender.send(&path, 2);
    EXPECT_EQ(canceller.seen, "-level 3");

    StringPairMessage pair("key", "value");
    EXPECT_EQ(pair.first, "key");
    EXPECT_EQ(pair.second, "value");
    sender.removeListener(&canceller);
}

}  // namespace
}  // namespace QV
