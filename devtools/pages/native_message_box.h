#pragma once
// The developer tools' front of the platform message box: a request with
// the box's kind, icon and texts, and a call that opens it over the
// platform window of an owner widget. The result callback runs exactly
// once, with the pressed button or 0 when no button closed the box (the
// platform has no boxes, refused, another box of the context was still
// open, or the context stopped first).
#include <cstdint>

#include "base/function.h"
#include "base/immutable_string.h"

namespace qv {

class QVWidget;

// The button rows of a box.
enum MessageBoxKind : int32_t {
    kMessageBoxOk = 0,
    kMessageBoxOkCancel = 1,
    kMessageBoxYesNo = 2,
    kMessageBoxYesNoCancel = 3,
    kMessageBoxSaveDontSaveCancel = 4,
};
enum MessageBoxIcon : int32_t {
    kMessageBoxIconNone = 0,
    kMessageBoxIconInformation = 1,
    kMessageBoxIconWarning = 2,
    kMessageBoxIconError = 3,
    kMessageBoxIconQuestion = 4,
};
// 0 none, 1 Ok, 2 Cancel, 3 Yes, 4 No, 5 Save, 6 Don't Save.
using MessageBoxButton = int32_t;

struct MessageBoxRequest {
    MessageBoxRequest(MessageBoxKind boxKind, MessageBoxIcon boxIcon) : kind(boxKind), icon(boxIcon) {}

    MessageBoxKind kind;
    MessageBoxIcon icon;
    jx::ImmutableString title;
    jx::ImmutableString message;
    // Informative text shown below the message.
    jx::ImmutableString detail;
    MessageBoxButton defaultButton = 0;
};

using MessageBoxResultCallback = jx::Function<void(MessageBoxButton)>;

// Opens the box over the viewport that shows owner (the active viewport
// when owner is null or shown nowhere); the callback is copied.
void showNativeMessageBox(const MessageBoxRequest& request, QVWidget* owner,
                          const MessageBoxResultCallback& result);

} // namespace qv
