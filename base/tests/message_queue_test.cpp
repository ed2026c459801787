/*
 * Checks when messages are delivered, on which thread, and who deletes their data. A handler posts
 * to its queue, at once or with a delay, and processMessages calls back the handlers whose
 * messages are due by the back end's clock, which the tests set by hand. The queue owns the data
 * from the moment of posting, so it is deleted after delivery, on removal, with its handler, or
 * when the post is refused. Handlers may change the queue, or destroy themselves, while it is
 * delivering.
 */
#include "base/message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/test_backend.h"

namespace {

using kmo_test::BoundBackend;
using qv::Message;
using qv::MessageData;
using qv::MessageHandler;
using qv::MessageQueue;

// Reports its deletion through a counter in the test, which must outlive the message.
struct CountedData : MessageData {
    explicit CountedData(int* deleted, int value = 0) : deleted(deleted), value(value) {}
    ~CountedData() override { ++*deleted; }
    int* deleted;
    int value;
};

// Writes each delivery to a log that several handlers may share, so one list shows the order
// between them.
struct Recorder : MessageHandler {
    Recorder(MessageQueue* queue, std::string name, std::vector<std::string>* log)
        : MessageHandler(queue), name(std::move(name)), log(log) {}
    void onMessageReceived(Message& message) override {
        std::string entry = name + ":" + std::to_string(message.id.value);
        // Gives null for a message without data, and the entry then stays at "name:id". With data
        // it becomes "name:id=value".
        if (auto* data = jx::typedObjectCast<CountedData>(message.data))
            entry += "=" + std::to_string(data->value);
        log->push_back(entry);
        // Comes last because the callback may delete this handler, so no member may be used after
        // it.
        if (onReceive) onReceive(message);
    }
    std::string name;
    std::vector<std::string>* log;
    std::function<void(Message&)> onReceive;
};

// Builds the text a Recorder logs for a message without data.
std::string entry(const char* name, uint32_t id) {
    return std::string(name) + ":" + std::to_string(id);
}

TEST(MessageQueue, DelayedMessagesArriveInDueTimeOrderAndTiesInPostingOrder) {
    BoundBackend bound;
    MessageQueue queue;
    std::vector<std::string> log;
    Recorder handler(&queue, "h", &log);
    // The due time is fixed when posting, as the clock plus the delay, so the clock is set first.
    bound.backend.now = 100.0;
    handler.postMessageDelayed(QVID(1u), nullptr, 0.5);
    handler.postMessageDelayed(QVID(2u), nullptr, 0.2);
    handler.postMessageDelayed(QVID(3u), nullptr, 0.2);
    handler.postMessageDelayed(QVID(4u), nullptr, 0.2);
    handler.postMessage(QVID(5u));
    // An immediate message counts as due at 0, ahead of any delayed one.
    EXPECT_EQ(queue.nextDueTime(), 0.0);

    queue.processMessages(); // only the immediate one is due
    EXPECT_EQ(log, (std::vector<std::string>{entry("h", 5)}));
    EXPECT_DOUBLE_EQ(queue.nextDueTime(), 100.2);

    // Lies between the due times 100.2 and 100.5, so messages 2, 3 and 4 go out and 1 stays.
    bound.backend.now = 100.3;
    queue.processMessages();
    EXPECT_EQ(log, (std::vector<std::string>{entry("h", 5), entry("h", 2), entry("h", 3), entry("h", 4)}));
    EXPECT_DOUBLE_EQ(queue.nextDueTime(), 100.5);
    bound.backend.now = 101.0;
    queue.processMessages();
    EXPECT_EQ(log.back(), entry("h", 1));
    // An empty queue answers with this large number, so callers can take a minimum without a
    // special case.
    EXPECT_EQ(queue.nextDueTime(), 2147483647.0);
}

TEST(MessageQueue, DeleteMessageRemovesOnlyThatHandlersMessagesOfTheId) {
    BoundBackend bound;
    MessageQueue queue;
    std::vector<std::string> log;
    Recorder a(&queue, "a", &log), b(&queue, "b", &log);
    int deleted = 0;
    a.postMessage(QVID(7u), new CountedData(&deleted));
    // The same id once immediate and once delayed: a single delete has to find both.
    a.postMessageDelayed(QVID(7u), new CountedData(&deleted), 1.0);
    a.postMessage(QVID(8u));
    b.postMessage(QVID(7u));
    EXPECT_NE(a.findMessage(QVID(7u)), nullptr);
    a.deleteMessage(QVID(7u));
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(a.findMessage(QVID(7u)), nullptr);
    EXPECT_NE(b.findMessage(QVID(7u)), nullptr);
    // Moves past the 1.0 delay, so the removed message would be delivered now if it were still
    // queued.
    bound.backend.now = 5.0;
    queue.processMessages();
    EXPECT_EQ(log, (std::vector<std::string>{entry("a", 8), entry("b", 7)}));
}

TEST(MessageQueue, ADestroyedHandlerReceivesNothingAndItsDataIsDeleted) {
    BoundBackend bound;
    MessageQueue queue;
    std::vector<std::string> log;
    int deleted = 0;
    {
        Recorder doomed(&queue, "doomed", &log);
        doomed.postMessage(QVID(1u), new CountedData(&deleted));
        doomed.postMessageDelayed(QVID(2u), new CountedData(&deleted), 0.0);
    }
    // The handler's destructor took its messages out of the queue, along with their data, before
    // any pass ran.
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(queue.messageCount(), 0u);
    queue.processMessages();
    EXPECT_TRUE(log.empty());

    // A delivered message's data is deleted after the handler returns.
    Recorder live(&queue, "live", &log);
    live.postMessage(QVID(3u), new CountedData(&deleted, 9));
    queue.processMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"live:3=9"}));
    // Two from the destroyed handler and one from this delivery.
    EXPECT_EQ(deleted, 3);
}

TEST(MessageQueue, HandlersMayPostDeleteAndDestroyDuringDelivery) {
    BoundBackend bound;
    MessageQueue queue;
    std::vector<std::string> log;
    Recorder a(&queue, "a", &log);
    // Made with new because its own callback deletes it during delivery.
    auto* b = new Recorder(&queue, "b", &log);
    a.onReceive = [&](Message& m) {
        if (m.id == QVID(1u)) {
            a.postMessage(QVID(2u));                      // same pass
            a.postMessageDelayed(QVID(3u), nullptr, 1.0); // next frame or later
            b->deleteMessage(QVID(9u));
        }
    };
    // The queue must not touch b once this returns. The message being delivered still has to be
    // cleaned up without it.
    b->onReceive = [&](Message&) { delete b; };
    a.postMessage(QVID(1u));
    b->postMessage(QVID(4u));
    b->postMessage(QVID(9u));
    queue.processMessages();
    // Message 2 joins the running pass but goes behind b's message 4, which was already waiting.
    // Message 9 is gone, since a deleted it before its turn.
    EXPECT_EQ(log, (std::vector<std::string>{entry("a", 1), entry("b", 4), entry("a", 2)}));
    EXPECT_DOUBLE_EQ(queue.nextDueTime(), 1.0);
}

TEST(MessageQueue, HandlerWithoutAQueueRefusesAndDeletesTheData) {
    // A handler made without a queue takes the current one, so that has to be empty for the orphan
    // to have none.
    qv::setCurrentMessageQueue(nullptr);
    std::vector<std::string> log;
    struct Plain : MessageHandler {
        void onMessageReceived(Message&) override {}
    } orphan;
    int deleted = 0;
    // Posting takes over the data even when it fails, so the caller must not delete it.
    EXPECT_FALSE(orphan.postMessage(QVID(1u), new CountedData(&deleted)));
    EXPECT_EQ(deleted, 1);

    MessageQueue queue;
    qv::setCurrentMessageQueue(&queue);
    Plain bound;
    EXPECT_EQ(bound.messageQueue(), &queue);
    // The queue is a local variable, so the shared pointer to it is cleared before later tests
    // run.
    qv::setCurrentMessageQueue(nullptr);
}

TEST(MessageQueueConcurrency, MessagesPostedFromWorkersAreDeliveredOnTheUIThread) {
    BoundBackend bound;
    MessageQueue queue;
    std::vector<std::string> log;
    Recorder handler(&queue, "h", &log);
    std::vector<std::thread::id> deliveredOn;
    // Needs no lock, as only the thread calling processMessages gets here.
    handler.onReceive = [&](Message&) { deliveredOn.push_back(std::this_thread::get_id()); };
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t]() {
            for (int i = 0; i < kEach; ++i) {
                // Alternates between the immediate and the delayed way of posting, so the threads
                // use both at once. A delay of 0 is due straight away.
                if (i % 2)
                    handler.postMessage(QVID(static_cast<uint32_t>(t)));
                else
                    handler.postMessageDelayed(QVID(static_cast<uint32_t>(t)), nullptr, 0.0);
            }
        });
    }
    size_t delivered = 0;
    // Passes run while the workers are still posting, until all 2000 messages have come through.
    while (delivered < static_cast<size_t>(kThreads * kEach)) {
        queue.processMessages();
        delivered = log.size();
        std::this_thread::yield();
    }
    for (std::thread& t : threads) t.join();
    queue.processMessages();
    EXPECT_EQ(log.size(), static_cast<size_t>(kThreads * kEach));
    for (std::thread::id id : deliveredOn) ASSERT_EQ(id, std::this_thread::get_id());
}

} // namespace
