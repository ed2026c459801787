/*
 * Maps button clicks to file dialogs, platform message boxes and one message dialog, and shows
 * each answer as text in a read-only field. onEvent looks the clicked id up in two tables and then
 * checks the one button outside them. Each request carries a callback that leads to a static show
 * function, which formats the answer and hands it to setResult. Message callbacks reach the page
 * through a pointer that is checked first, while file dialogs depend on dialogOwner. The turning
 * star takes no part in this and keeps itself going from its own paint method.
 */
#include "devtools/pages/dialogs_page.h"

#include <cmath>
#include <numbers>
#include <string>

#include "render/draw_list.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/core/widget_listener.h"
#include "ui/text/edit_field.h"
#include "ui/widgets/windows/message_dialog.h"

namespace qv {

namespace {

// The ids of the buttons must match those in the tables and in onEvent; anim_holder, title and
// result are looked up by name as well.
constexpr const char kLayout[] = R"(WindowInfo
	title Dialogs
	position 180, 100
	size 860, 520
QVBoxLayout
	axis x
	distribution gravity
	css-class padding large
	parent-background 1
	lp
		pref-width 860
	QVBoxLayout
		axis y
		spacing 10
		cross-axis-size available
		gravity left top bottom
		QVLabel
			text File Dialogs
			text-align left
		QVButton
			id save
			text Save ...
		QVButton
			id open_single
			text Open Single ...
		QVButton
			id open_multi
			text Open Multiple
		QVButton
			id pick_folder
			text Pick Folder ...
		QVBoxLayout
			axis x
			spacing 10
			QVLabel
				text Title
				text-align left
			QVEditField
				id title
				gravity left right top
	QVBoxLayout
		axis y
		spacing 4
		cross-axis-size available
		gravity left top bottom
		QVLabel
			text Native Message Boxes
			text-align left
		QVButton
			id msgbox_ok
			text OK
		QVButton
			id msgbox_okcancel
			text OK / Cancel
		QVButton
			id msgbox_yesno
			text Yes / No
		QVButton
			id msgbox_yesnocancel
			text Yes / No / Cancel
		QVButton
			id msgbox_savenosavecancel
			text Save / Don't Save / Cancel
		QVButton
			id msgbox_info
			text Info icon
		QVButton
			id msgbox_warning
			text Warning icon
		QVButton
			id msgbox_error
			text Error icon
		QVButton
			id msgbox_question
			text Question icon
		QVButton
			id msgbox_detail
			text With detail text
		QVButton
			id msgbox_dialog_native
			text MessageDialog (useNative)
		QVBoxLayout
			lp
				max-height 6000
	QVBoxLayout
		axis y
		spacing 8
		cross-axis-size available
		gravity left top bottom
		QVLabel
			text Live status
			text-align left
		QVBoxLayout
			id anim_holder
			gravity left
		QVLabel
			text This shape keeps rotating even while
			text-align left
		QVLabel
			text a native dialog is open, because the
			text-align left
		QVLabel
			text modal render timer keeps painting.
			text-align left
		QVLabel
			text Result
			text-align left
		QVEditField
			id result
			gravity left right top bottom
			lp
				pref-height 110
)";

constexpr const char kBoxTitle[] = "MessageBox Test";
constexpr const char kBoxMessage[] = "This is a native message box opened from PageDialogs.";
constexpr const char kBoxDetail[] = "This is the optional detail / informative text shown below the main "
                                    "message. Any unsaved changes will be lost.";

// A message box button of the page's table.
struct BoxButton {
    // Compared with the id of the clicked widget, so it must equal a button id in kLayout.
    const char* id;
    MessageBoxKind kind;
    MessageBoxIcon icon;
    // True adds kBoxDetail below the main message.
    bool detail;
};
// A further message box button needs a row here and a QVButton with the same id in kLayout;
// onEvent needs no change. The row msgbox_detail, for example, opens an OK / Cancel box with the
// information icon and the detail text.
constexpr BoxButton kBoxButtons[] = {
    {"msgbox_ok", kMessageBoxOk, kMessageBoxIconNone, false},
    {"msgbox_okcancel", kMessageBoxOkCancel, kMessageBoxIconNone, false},
    {"msgbox_yesno", kMessageBoxYesNo, kMessageBoxIconQuestion, false},
    {"msgbox_yesnocancel", kMessageBoxYesNoCancel, kMessageBoxIconQuestion, false},
    {"msgbox_savenosavecancel", kMessageBoxSaveDontSaveCancel, kMessageBoxIconWarning, true},
    {"msgbox_info", kMessageBoxOk, kMessageBoxIconInformation, false},
    {"msgbox_warning", kMessageBoxOkCancel, kMessageBoxIconWarning, false},
    {"msgbox_error", kMessageBoxOk, kMessageBoxIconError, false},
    {"msgbox_question", kMessageBoxYesNo, kMessageBoxIconQuestion, false},
    {"msgbox_detail", kMessageBoxOkCancel, kMessageBoxIconInformation, true},
};

struct FileButton {
    const char* id;
    FileDialogKind kind;
};
// Each row ties a button id to the dialog kind that openDialog receives, so all four buttons share
// one code path.
constexpr FileButton kFileButtons[] = {
    {"save", FileDialogKind::SaveFile},
    {"open_single", FileDialogKind::OpenFile},
    {"open_multi", FileDialogKind::OpenFiles},
    {"pick_folder", FileDialogKind::PickFolder},
};

// The enum value is the index, so the names must stay in the order of MessageBoxButton. The range
// check keeps other values from reading outside the array: 3 gives "Yes", 7 gives "?".
const char* buttonName(MessageBoxButton button) {
    static constexpr const char* kNames[] = {"None", "Ok", "Cancel", "Yes", "No", "Save", "Nosave"};
    return button >= 0 && button <= 6 ? kNames[button] : "?";
}

} // namespace

const char* dialogsPageLayoutText() {
    return kLayout;
}

// ---- SpinningShape ----

SpinningShape::SpinningShape() {
    shape.type = ShapeType::Star;
    shape.cornerCount = 5;
    shape.ratio = 0.5f;
    fill.type = ShapeFillType::Color;
    fill.color = jx::Color(0x50, 0xA0, 0xFF);
    stroke.type = ShapeStrokeType::None;
}

SpinningShape::~SpinningShape() = default;

// Advances the angle by the frame time and then draws the shape turned about its own centre, so
// the speed doesn't depend on the frame rate.
void SpinningShape::paintBoxAndChildren(DrawList& painter, PaintProps& props) {
    WidgetContext* context = WidgetContext::current();
    // Without a context a step of one sixtieth of a second stands in for the frame time.
    const double delta = context ? context->frameDelta() : 1.0 / 60.0;
    constexpr double kTurn = 2.0 * std::numbers::pi;
    // The remainder keeps the angle below one full turn, so the float doesn't grow and lose
    // precision. At 6.27 a step of 1/60 second adds 0.033, and 6.303 wraps to about 0.020.
    angle = float(std::fmod(double(angle) + 2.0 * delta, kTurn));
    // A 48 by 48 box at 100, 40 has its centre at 124, 64.
    const float cx = float(rect.x) + float(rect.width) * 0.5f, cy = float(rect.y) + float(rect.height) * 0.5f;
    // The saved state is restored after the shape is drawn, so the rotation doesn't reach widgets
    // painted later.
    painter.save();
    // Moving to the centre, rotating and moving back makes the centre the pivot; a rotation alone
    // would swing the star around the origin of the coordinates.
    painter.translate(cx, cy);
    painter.rotate(angle);
    painter.translate(-cx, -cy);
    QVShape::paintBoxAndChildren(painter, props);
    painter.restore();
    // Each paint asks for the next one; without this the star would move only when something else
    // caused a repaint.
    invalidate();
}

// ---- PageDialogs ----

PageDialogs::PageDialogs() {
    loadResourceText(kLayout);
    if (QVWidget* holder = getWidget(QVID("anim_holder"))) {
        auto* star = new SpinningShape();
        LayoutParams lp;
        // Equal limits keep the box square at 48 by 48, so the layout can't stretch the star.
        lp.minWidth = lp.prefWidth = lp.maxWidth = 48;
        lp.minHeight = lp.prefHeight = lp.maxHeight = 48;
        star->setLayoutParams(lp);
        holder->insertChild(star, 0, nullptr, 0);
    }
    // The cast is needed for the edit field's own setters. The field is multiline because a file
    // result puts each path on its own line.
    if (auto* result = jx::typedObjectCast<QVEditField>(getWidget(QVID("result")))) {
        result->setReadOnly(true);
        result->setMultiline(true);
        result->setText(jx::ImmutableString("No dialog result yet"));
    }
}

bool PageDialogs::onEvent(WidgetEvent& event) {
    // Returning false leaves the event unhandled, as do clicks on ids that match nothing below.
    if (event.type != kEventClick || !event.target) return false;
    const QVID id = event.target->id;
    for (const FileButton& b : kFileButtons)
        if (id == QVID(b.id)) {
            openDialog(b.kind);
            return true;
        }
    for (const BoxButton& b : kBoxButtons)
        if (id == QVID(b.id)) {
            runMessageBoxTest(b.kind, b.icon, b.detail);
            return true;
        }
    if (id == QVID("msgbox_dialog_native")) {
        runMessageDialogTest();
        return true;
    }
    return false;
}

void PageDialogs::runMessageBoxTest(MessageBoxKind kind, MessageBoxIcon icon, bool withDetail) {
    MessageBoxRequest request(kind, icon);
    request.title = jx::ImmutableString(kBoxTitle);
    request.message = jx::ImmutableString(kBoxMessage);
    if (withDetail) request.detail = jx::ImmutableString(kBoxDetail);
    // The answer may come after the page is gone.
    WidgetSafePtrT<PageDialogs> page(this);
    showNativeMessageBox(request, this, [page](MessageBoxButton button) {
        // The pointer yields null once the page is gone, and the answer is then dropped.
        if (PageDialogs* p = page.get()) showButtonResult(p, button);
    });
}

void PageDialogs::runMessageDialogTest() {
    MessageDialog dialog(MessageDialog::kSaveDontSaveCancel, QVID());
    dialog.title = jx::ImmutableString("MessageDialog (native)");
    dialog.message = jx::ImmutableString("Routed through MessageDialog with m_useNative=true.");
    // This flag and the icon must be set before showForWidget, which reads the finished dialog.
    dialog.native = 1;
    dialog.nativeIcon = kMessageBoxIconWarning;
    WidgetSafePtrT<PageDialogs> page(this);
    // This callback reports a button id and not a MessageBoxButton, hence the separate
    // showDialogResult.
    dialog.callback = [page](QVID button, QVMessageDialog*) {
        if (PageDialogs* p = page.get()) showDialogResult(p, button);
    };
    dialog.showForWidget(getRoot());
}

void PageDialogs::openDialog(FileDialogKind kind) {
    FileDialogRequest request(kind);
    QVWidget* title = getWidget(QVID("title"));
    // The local string keeps the text alive while setTitle reads the view; a missing title field
    // gives an empty title.
    const jx::ImmutableString text = title ? title->getText() : jx::ImmutableString();
    request.setTitle(text.sv());
    PageDialogs* page = this;
    request.showWithResultCallback(&dialogOwner,
                                   [page](const FileDialogResult& r) { showFileResult(page, r); });
}

// Replaces the whole text, so the field shows only the latest outcome.
void PageDialogs::setResult(const char* text) {
    if (QVWidget* result = getWidget(QVID("result"))) result->setText(jx::ImmutableString(text));
}

void PageDialogs::showFileResult(PageDialogs* page, const FileDialogResult& result) {
    // Cancelling is tested first, so an empty path list below means an accepted dialog that
    // returned nothing.
    if (!result.accepted) return page->setResult("File dialog cancelled");
    if (result.paths.empty()) return page->setResult("No files returned");
    std::string text = "Selected:\n";
    for (const jx::ImmutableString& path : result.paths) {
        text.append(path.sv().data(), path.sv().size());
        text += '\n';
    }
    page->setResult(text.c_str());
}

void PageDialogs::showButtonResult(PageDialogs* page, MessageBoxButton button) {
    page->setResult((std::string("Last button: ") + buttonName(button)).c_str());
}

void PageDialogs::showDialogResult(PageDialogs* page, QVID buttonId) {
    // A default id names no button, so the field keeps its earlier text.
    if (buttonId == QVID()) return;
    // The names match those of buttonName, so both kinds of message box report an answer in the
    // same words.
    static constexpr struct {
        const char* id;
        const char* name;
    } kNames[] = {{MessageDialog::kOkId, "Ok"},     {MessageDialog::kCancelId, "Cancel"},
                  {MessageDialog::kYesId, "Yes"},   {MessageDialog::kNoId, "No"},
                  {MessageDialog::kSaveId, "Save"}, {MessageDialog::kDontSaveId, "Nosave"}};
    // Stays in place when the id matches no entry of the table.
    const char* name = "(unavailable)";
    for (const auto& n : kNames)
        if (buttonId == QVID(n.id)) name = n.name;
    page->setResult((std::string("Last button: ") + name).c_str());
}

} // namespace qv
