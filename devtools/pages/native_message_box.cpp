/*
 * Copies a message box request into the platform's own struct and hands it to the current widget
 * context's service, wrapping the caller's callback so that an empty one is skipped.
 */
#include "devtools/pages/native_message_box.h"

#include <string>

#include "platform/window_layer.h"
#include "ui/core/widget_context.h"

namespace qv {

void showNativeMessageBox(const MessageBoxRequest& request, QVWidget* owner,
                          const MessageBoxResultCallback& result) {
    MessageBoxResultCallback copy = result;
    WidgetContext* context = WidgetContext::current();
    if (!context) {
        // Without a context no box can open, so the callback gets 0 synchronously, before this
        // call returns.
        if (copy) copy(0);
        return;
    }
    platform::MessageBoxRequest box;
    box.kind = request.kind;
    box.icon = request.icon;
    box.title = std::string(request.title.sv());
    box.text = std::string(request.message.sv());
    box.detail = std::string(request.detail.sv());
    box.defaultButton = request.defaultButton;
    context->service().showMessageBox(owner, box, [copy](int32_t button) {
        if (copy) copy(button);
    });
}

} // namespace qv
