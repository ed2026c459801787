#include "base/message_queue.h"

#include <cstddef>

#include "base/wake_up.h"

namespace qv {

using message_internal::Link;

namespace {
thread_local MessageQueue* tCurrentQueue = nullptr;
} // namespace

MessageQueue* currentMessageQueue() {
    return tCurrentQueue;
}
void setCurrentMessageQueue(MessageQueue* queue) {
    tCurrentQueue = queue;
}

Message* MessageQueue::fromQueueLink(Link* link) {
    return reinterpret_cast<Message*>(reinterpret_cast<char*>(link) - offsetof(Message, queueLink));
}

Message* MessageHandler::fromHandlerLink(Link* link) {
    return reinterpret_cast<Message*>(reinterpret_cast<char*>(link) - offsetof(Message, handlerLink));
}

MessageQueue::MessageQueue() = default;

void MessageQueue::freeMessage(Message* message) {
    delete message->data;
    delete message;
}

MessageQueue::~MessageQueue() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Link* list : {&delayed_, &immediate_}) {
        while (list->linked()) {
            Message* message = fromQueueLink(list->next);
            message->queueLink.unlink();
            message->handlerLink.unlink();
            freeMessage(message);
        }
    }
}

bool MessageQueue::deliverFirst(Link& list, double now, bool checkDue) {
    Message* message = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!list.linked()) return false;
        Message* first = fromQueueLink(list.next);
        if (checkDue && now < first->due) return false;
        first->queueLink.unlink();
        first->handlerLink.unlink();
        message = first;
    }
    // The mutex is released so the handler may post and delete messages,
    // or destroy itself.
    message->handler->onMessageReceived(*message);
    freeMessage(message);
    return true;
}

void MessageQueue::processMessages() {
    const double now = currentTime();
    while (deliverFirst(delayed_, now, true)) {
    }
    while (deliverFirst(immediate_, now, false)) {
    }
}

double MessageQueue::nextDueTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (immediate_.linked()) return 0.0;
    if (delayed_.linked()) return fromQueueLink(delayed_.next)->due;
    return 2147483647.0;
}

size_t MessageQueue::messageCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const Link* list : {&delayed_, &immediate_}) {
        for (const Link* l = list->next; l != list; l = l->next) ++n;
    }
    return n;
}

MessageHandler::MessageHandler() : queue_(currentMessageQueue()) {}

MessageHandler::MessageHandler(MessageQueue* queue) : queue_(queue) {}

MessageHandler::~MessageHandler() {
    deleteAllMessages();
}

bool MessageHandler::postMessage(::QVID id, MessageData* data) {
    if (!queue_) {
        delete data;
        return false;
    }
    Message* message = new Message();
    message->id = id;
    message->data = data;
    message->handler = this;
    std::lock_guard<std::mutex> lock(queue_->mutex_);
    message->queueLink.insertBefore(&queue_->immediate_);
    message->handlerLink.insertBefore(&pending_);
    return true;
}

bool MessageHandler::postMessageDelayed(::QVID id, MessageData* data, double delaySeconds) {
    if (!queue_) {
        delete data;
        return false;
    }
    Message* message = new Message();
    message->id = id;
    message->data = data;
    message->due = currentTime() + delaySeconds;
    message->handler = this;
    std::lock_guard<std::mutex> lock(queue_->mutex_);
    Link* at = queue_->delayed_.next;
    while (at != &queue_->delayed_ && message->due >= MessageQueue::fromQueueLink(at)->due) at = at->next;
    message->queueLink.insertBefore(at);
    message->handlerLink.insertBefore(&pending_);
    return true;
}

Message* MessageHandler::findMessage(::QVID id) {
    if (!queue_) return nullptr;
    std::lock_guard<std::mutex> lock(queue_->mutex_);
    for (Link* l = pending_.next; l != &pending_; l = l->next) {
        Message* message = fromHandlerLink(l);
        if (message->id == id) return message;
    }
    return nullptr;
}

void MessageHandler::deleteMessage(::QVID id) {
    if (!queue_) return;
    std::lock_guard<std::mutex> lock(queue_->mutex_);
    for (Link* l = pending_.next; l != &pending_;) {
        Link* next = l->next;
        Message* message = fromHandlerLink(l);
        if (message->id == id) {
            message->queueLink.unlink();
            message->handlerLink.unlink();
            queue_->freeMessage(message);
        }
        l = next;
    }
}

void MessageHandler::deleteAllMessages() {
    if (!queue_) return;
    std::lock_guard<std::mutex> lock(queue_->mutex_);
    while (pending_.linked()) {
        Message* message = fromHandlerLink(pending_.next);
        message->queueLink.unlink();
        message->handlerLink.unlink();
        queue_->freeMessage(message);
    }
}

} // namespace qv
