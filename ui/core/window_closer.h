#pragma once
// WindowCloser: closes the windows of a viewport one after another when the
// platform asks a viewport (or, for the main viewport, the whole program) to
// close. Each window may refuse, which stops the sequence; windows that fade
// out are waited for. One per UI context, joined to its widget context.
#include <cstdint>

#include "base/message_queue.h"
#include "ui/core/widget_listener.h"

namespace qv {

class QVBaseWindow;
class QVWidget;
class ViewportManager;
class WidgetContext;
struct Viewport;

class WindowCloser : public WidgetListener, public MessageHandler {
public:
    explicit WindowCloser(MessageQueue* queue = currentMessageQueue()) : MessageHandler(queue) {}
    ~WindowCloser() override;

    // Binds the closer to the context whose viewports it closes.
    void attach(WidgetContext* context) { context_ = context; }
    // Starts closing the windows of a viewport (of every viewport, the main
    // one last, when it is the main viewport); a pending sequence is cancelled.
    void closeViewport(Viewport* viewport);
    // A window refused (or the sequence is dropped): stops and forgets
    // everything, clearing every viewport's closing mark.
    void cancel(QVWidget* widget);
    // The viewport record is released.
    void forgetViewport(Viewport* viewport);
    // Drops the pending close messages.
    void deletePendingMessages() { deleteAllMessages(); }

    bool isIdle() const { return !waitedFor_ && !viewport_ && !closingAll_; }
    QVBaseWindow* waitedFor() const { return waitedFor_; }
    Viewport* closingViewport() const { return viewport_; }

    void onWidgetDelete(QVWidget* widget) override;
    bool onWidgetDying(QVWidget* widget) override;
    void onMessageReceived(Message& message) override;

private:
    ViewportManager* viewports() const;
    Viewport* pickNextViewport();
    void closeNextWindow(Viewport* viewport);
    void forgetWaited();

    WidgetContext* context_ = nullptr;
    QVBaseWindow* waitedFor_ = nullptr;
    Viewport* viewport_ = nullptr;
    uint8_t closingAll_ = 0;
};

} // namespace qv
