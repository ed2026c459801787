#pragma once
// PageCursors: the "Mouse Cursors" page of the debug window. One button per
// cursor kind of the framework shows that cursor while the pointer is over
// it; cursor files chosen in a file dialog or dropped on the page get a
// button of their own in the second column.
#include <cstdint>
#include <span>

#include "base/immutable_string.h"
#include "platform/file_dialog_request.h"
#include "ui/core/base_window.h"
#include "ui/widgets/button.h"

namespace qv {

// The cursor a test button shows: a kind, and for a loaded file the
// platform's handle (null for the built-in kinds).
struct CursorDesc {
    int32_t kind = 0;
    int32_t reserved = 0;
    const void* handle = nullptr;
};

// A button whose cursor is its own over every point. A button of a loaded
// cursor owns the handle and gives it back to the platform when deleted.
class QVCursorTestWidget : public QVButton {
    QVOBJECT(QVCursorTestWidget, QVButton)

public:
    explicit QVCursorTestWidget(const CursorDesc& desc);
    ~QVCursorTestWidget() override;
    CursorInfo getCursor() override;

    CursorDesc cursor;
};

class PageCursors : public QVWindowPanel {
    QVOBJECT(PageCursors, QVWindowPanel)

public:
    static constexpr int32_t kCursorKinds = 36;
    static constexpr uint32_t kDropTargetState = 0x20000;

    PageCursors();
    ~PageCursors() override;

    bool onEvent(WidgetEvent& event) override;

    void openDialog(QVID clicked);
    static void loadCustomCursors(PageCursors* page, std::span<const jx::ImmutableString> paths);

    // The box that shows the drop highlight (null when the layout lacks it).
    QVWidget* outerLayout = nullptr;
    FileDialogOwnerList dialogOwner;
};

// The page's resource text.
const char* cursorsPageLayoutText();

} // namespace qv
