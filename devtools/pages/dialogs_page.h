#pragma once
// PageDialogs: the "Dialogs" page of the debug window. It opens the
// platform's file dialogs, platform message boxes of every kind and icon,
// and a message dialog routed to a platform box, and writes each outcome
// into its result field. A star beside the buttons keeps turning, so it
// shows that the program keeps painting while a platform box is open.
#include "devtools/pages/native_message_box.h"
#include "platform/file_dialog_request.h"
#include "ui/core/base_window.h"
#include "ui/image/shape_widget.h"

namespace qv {

// A five-pointed star that turns two radians per second of frame time and
// asks for the next frame every time it is painted.
class SpinningShape : public QVShape {
    QVOBJECT(SpinningShape, QVShape)

public:
    SpinningShape();
    ~SpinningShape() override;
    void paintBoxAndChildren(DrawList& painter, PaintProps& props) override;

    float angle = 0.0f;
};

class PageDialogs : public QVWindowPanel {
    QVOBJECT(PageDialogs, QVWindowPanel)

public:
    PageDialogs();

    bool onEvent(WidgetEvent& event) override;

    void runMessageBoxTest(MessageBoxKind kind, MessageBoxIcon icon, bool withDetail);
    void openDialog(FileDialogKind kind);
    void runMessageDialogTest();

    static void showFileResult(PageDialogs* page, const FileDialogResult& result);
    static void showButtonResult(PageDialogs* page, MessageBoxButton button);
    static void showDialogResult(PageDialogs* page, QVID buttonId);

    // Ties the file dialogs to the page: answers after it went are dropped.
    FileDialogOwnerList dialogOwner;

private:
    void setResult(const char* text);
};

// The page's resource text.
const char* dialogsPageLayoutText();

} // namespace qv
