#pragma once
// QVFileDragHandle: a button from which the user drags a file out of the
// program (a rendered recording into a file manager, say). A click is a
// button's click; pressing and moving past a small threshold asks the owner
// for the file's path once and starts an outgoing drag of that file.
#include <cstdint>

#include "base/immutable_string.h"
#include "ui/widgets/button.h"

namespace qv {

// Fills path and answers true to drag that file.
using FileDragProvider = bool (*)(void* context, jx::ImmutableString& path);

class QVFileDragHandle : public QVButton {
    QVOBJECT(QVFileDragHandle, QVButton)

public:
    QVFileDragHandle();

    bool onEvent(WidgetEvent& event) override;
    // A gesture whose pointer went elsewhere (a drag the platform took, a
    // modal window) is over: the next moves are hover moves again.
    void onCaptureChanged(bool captured) override;

    void setProvider(FileDragProvider provider, void* context) {
        provider_ = provider;
        context_ = context;
    }
    bool isArmed() const { return armed_ != 0; }
    bool dragStarted() const { return dragStarted_ != 0; }

private:
    // Asks the provider for the path and hands it on as an absolute path.
    void startDrag();

    FileDragProvider provider_ = nullptr;
    void* context_ = nullptr;
    WidgetPoint pressAt_{};
    uint8_t armed_ = 0;
    uint8_t dragStarted_ = 0;
};

} // namespace qv
