#pragma once
// Messages that widgets and services post to themselves, at once or after
// a delay. Every MessageHandler is bound to the MessageQueue of one UI
// context; the queue delivers due messages once per frame on the UI thread.
// Posting, finding and deleting are safe from any thread.
#include <cstdint>
#include <mutex>

#include "base/text_id.h"
#include "base/typed_object.h"

namespace qv {

// Owned payload of a message, deleted after delivery.
class MessageData : public jx::TypedObject {
    QVOBJECT(MessageData, jx::TypedObject)
public:
    MessageData() = default;
};

class MessageHandler;
class MessageQueue;

namespace message_internal {
struct Link {
    Link* prev = this;
    Link* next = this;
    bool linked() const { return next != this; }
    void unlink() {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
    void insertBefore(Link* at) {
        prev = at->prev;
        next = at;
        at->prev->next = this;
        at->prev = this;
    }
};
} // namespace message_internal

struct Message {
    message_internal::Link handlerLink;
    message_internal::Link queueLink;
    ::QVID id;
    MessageData* data = nullptr;
    double due = 0.0; // seconds of currentTime; 0 for an immediate message
    MessageHandler* handler = nullptr;
};

class MessageQueue {
public:
    MessageQueue();
    // Frees every message still queued and detaches the handlers' lists.
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // UI thread: delivers the due delayed messages, then the immediate ones.
    void processMessages();
    // 0 while an immediate message waits; else the earliest due time;
    // 2147483647.0 when nothing waits.
    double nextDueTime() const;
    size_t messageCount() const;

private:
    friend class MessageHandler;
    static Message* fromQueueLink(message_internal::Link* link);
    void freeMessage(Message* message);
    bool deliverFirst(message_internal::Link& list, double now, bool checkDue);

    mutable std::mutex mutex_;
    message_internal::Link delayed_;
    message_internal::Link immediate_;
};

// The queue that new handlers bind to on this thread: the current UI
// context's queue, set when a context is made current.
MessageQueue* currentMessageQueue();
void setCurrentMessageQueue(MessageQueue* queue);

class MessageHandler {
public:
    // Binds to the calling thread's current message queue.
    MessageHandler();
    // Binds to the given queue (members constructed inside a UI context).
    explicit MessageHandler(MessageQueue* queue);
    virtual ~MessageHandler();
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // Called on the UI thread with the message; its data is deleted after.
    virtual void onMessageReceived(Message& message) = 0;

    // Take ownership of data; false (data deleted) without a queue.
    bool postMessage(::QVID id, MessageData* data = nullptr);
    bool postMessageDelayed(::QVID id, MessageData* data, double delaySeconds);
    // The first pending message with the id, or null. The answer is only
    // meaningful on the UI thread, which alone removes delivered messages.
    Message* findMessage(::QVID id);
    void deleteMessage(::QVID id);
    void deleteAllMessages();

    MessageQueue* messageQueue() const { return queue_; }

private:
    friend class MessageQueue;
    static Message* fromHandlerLink(message_internal::Link* link);

    message_internal::Link pending_;
    MessageQueue* queue_ = nullptr;
};

} // namespace qv
