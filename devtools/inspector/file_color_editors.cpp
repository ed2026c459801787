/*
 * Implements two property editors, one for a file path and one for a colour, each joining a text
 * field and a button to one property value. refresh carries the value into the controls, and
 * onEvent carries changes of the controls back through setValue. The controls are members of the
 * editor, so constructors link them into the widget tree and destructors take them out again. The
 * colour editor also delays rewriting its field while the user is typing there.
 */
#include "devtools/inspector/file_color_editors.h"

#include "base/file_path.h"
#include "base/string_builder.h"
#include "ui/core/drag_drop.h"
#include "ui/core/widget_event.h"
#include "ui/properties/enum_types.h"

namespace qv {

namespace {

constexpr uint32_t kLeftRightTop = QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop;
constexpr uint32_t kEditorGravity = QVWidget::kGravityLeft | QVWidget::kGravityTop | QVWidget::kGravityBottom;
constexpr uint32_t kAllGravity = kLeftRightTop | QVWidget::kGravityBottom;
constexpr uint32_t kRightTopBottom =
    QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;
constexpr uint32_t kDropTargetState = static_cast<uint32_t>(WidgetState::DropTarget);
constexpr uint32_t kOpaqueBlack = 0xff000000u;

// Sets only the widths; the heights keep the defaults of LayoutParams.
LayoutParams widths(int32_t min, int32_t pref, int32_t max) {
    LayoutParams p;
    p.minWidth = min;
    p.prefWidth = pref;
    p.maxWidth = max;
    return p;
}

jx::ImmutableString hexText(jx::Color c) {
    jx::StringBuilder out;
    c.formatHex(out);
    return out.take();
}

// Compares addresses, which is enough because the controls are members and keep theirs for the
// editor's life.
bool isFrom(const WidgetEvent& e, uint32_t type, const QVWidget& w) {
    return e.type == type && e.target == &w;
}

} // namespace

// ---- file ----

PropertyEditorFile::PropertyEditorFile() {
    box.setGravity(kEditorGravity);
    box.setLayoutParams(standardEditorSize());
    field.setGravity(kAllGravity);
    field.setFocusSelectAll(false);
    field.addClass(QVID("property"));
    field.setLayoutParams(standardEditorSize());
    box.insertChild(&field, 0, nullptr, 0);
    browse.setText(jx::ImmutableString("..."));
    browse.setGravity(kRightTopBottom);
    browse.addClass(QVID("flat"));
    // The button is a child of the field, not of the box, so it sits inside the field at its right
    // edge.
    field.addChild(&browse, 0, nullptr, 0);
    adoptChild(&box);
}

// The child widgets are members, so they are unlinked from the inside out before their own
// destructors run. The parent checks skip a widget that is no longer where the constructor put it.
PropertyEditorFile::~PropertyEditorFile() {
    dialogOwner.release();
    if (browse.parent) browse.parent->removeChild(&browse, 0);
    if (field.parent == &box) box.removeChild(&field, 0);
    releaseChild(&box);
}

void PropertyEditorFile::refresh() {
    WidgetBatchScope hold(this);
    if (const std::optional<jx::ImmutableString> v = getValue(false)) {
        field.setText(*v);
        return;
    }
    // Without a value the field stays empty; under this hint the result of getValue(true) appears
    // as its placeholder instead.
    if (propertyHints() & kHintDisplayForm)
        if (const std::optional<jx::ImmutableString> e = getValue(true)) field.setPlaceholder(*e);
    field.setText(jx::ImmutableString());
}

void PropertyEditorFile::openDialog() {
    FileDialogRequest request(FileDialogKind::OpenFile);
    // The callback may run after the editor is gone, so it captures a guarded pointer and does
    // nothing when that yields null.
    WidgetSafePtrT<PropertyEditorFile> self(this);
    request.showWithPathCallback(&dialogOwner, [self](const jx::ImmutableString& path) {
        if (PropertyEditorFile* editor = self.get()) editor->takeChosenPath(path);
    });
}

// The refresh shows what the property now returns, which need not be the chosen text.
void PropertyEditorFile::takeChosenPath(const jx::ImmutableString& path) {
    setValue(jx::FilePath::fromString(path).nativeText(), 0);
    refresh();
}

// Returns true for the four drag events, even without files, and false for all others, so onEvent
// can call it first.
bool PropertyEditorFile::onDragEvent(WidgetEvent& event) {
    DragSession* drag = getDragFiles(event);
    switch (event.type) {
    case kEventDragEnter:
    case kEventDragOver:
        field.setStateBits(kDropTargetState, true);
        if (drag) drag->setDropEffect(kDropCopy | kDropMove | kDropLink);
        return true;
    case kEventDragLeave:
        field.setStateBits(kDropTargetState, false);
        return true;
    case kEventDragDrop: {
        const std::vector<jx::ImmutableString>* files = drag ? drag->getDraggedFiles() : nullptr;
        // Only the first of several files is used. The value is not set here: onEvent stores it
        // when the field reports its change.
        if (files && !files->empty()) field.setText(jx::FilePath::fromString(files->front()).nativeText());
        field.setStateBits(kDropTargetState, false);
        return true;
    }
    default:
        return false;
    }
}

bool PropertyEditorFile::onEvent(WidgetEvent& event) {
    if (onDragEvent(event)) return true;
    if (isFrom(event, kEventChanged, field)) {
        // Stored at each change as typed, without checking that the path exists.
        setValue(field.getText(), 0);
        return true;
    }
    if (isFrom(event, kEventClick, browse)) {
        openDialog();
        return true;
    }
    return QVBoxLayout::onEvent(event);
}

// ---- colour ----

PropertyEditorColor::PropertyEditorColor() {
    box.setGravity(kEditorGravity);
    box.setLayoutParams(standardEditorSize());
    field.setFocusSelectAll(false);
    field.setGravity(kAllGravity);
    field.addClass(QVID("property"));
    field.setLayoutParams(widths(20, 70, 150));
    box.insertChild(&field, 0, nullptr, 0);
    button.setGravity(kRightTopBottom);
    button.setLayoutParams(widths(20, 50, 150));
    const DpiScale dpi = getDpi();
    // Scales 2 design pixels to the view's DPI, adding half of 96 to round to the nearest: at 120
    // this is (240 + 48) / 96 = 3.
    const auto pad = static_cast<int16_t>(dpi.from == dpi.to ? 2 : (2 * dpi.to + 48) / 96);
    button.setPadding(pad, pad, pad, pad);
    box.insertChild(&button, 0, nullptr, 0);
    adoptChild(&box);
    field.addListener(&focusListener_);
}

PropertyEditorColor::~PropertyEditorColor() {
    // Unlinked before the children are removed, so that no focus change reaches an editor being
    // torn down.
    focusListener_.unlink();
    if (button.parent == &box) box.removeChild(&button, 0);
    if (field.parent == &box) box.removeChild(&field, 0);
    releaseChild(&box);
}

// Writes the canonical hex text, so nothing is pending afterwards. Without a value the field is
// empty and the button opaque black.
void PropertyEditorColor::refresh() {
    WidgetBatchScope hold(this);
    canonicalPending_ = false;
    if (const std::optional<jx::Color> v = getValue(false)) {
        field.setText(hexText(*v));
        button.setColor(*v);
        return;
    }
    field.setText(jx::ImmutableString());
    button.setColor(jx::Color::fromPacked(kOpaqueBlack));
}

// Walks up from the focused widget, so focus in a child of the field counts too.
bool PropertyEditorColor::isFieldFocused() const {
    for (const QVWidget* w = QVWidget::getFocusedWidget(); w; w = w->parent)
        if (w == &field) return true;
    return false;
}

// Does nothing unless an edit is pending, so merely passing the focus through the field rewrites
// nothing.
void PropertyEditorColor::showCanonicalText() {
    if (canonicalPending_) refresh();
}

void PropertyEditorColor::FieldFocusListener::onWidgetFocusChanged(QVWidget*, bool focused, int32_t) {
    if (!focused) editor_->showCanonicalText();
}

// A typed colour passes through here twice: the field's change stores it and sets the button,
// whose own change stores it again. As the field still has the focus, that second pass only marks
// the text as pending instead of replacing it under the cursor.
bool PropertyEditorColor::onEvent(WidgetEvent& event) {
    if (isFrom(event, kEventChanged, button)) {
        setValue(button.getColor(), event.repeat);
        // While the user types, the typed text stays; its canonical form
        // appears when focus leaves the field or Enter is pressed.
        if (isFieldFocused())
            canonicalPending_ = true;
        else
            refresh();
        return true;
    }
    if (isFrom(event, kEventChanged, field)) {
        jx::Color c;
        // Text that is not yet a colour, as while typing, leaves the value and the button as they
        // were.
        if (!jx::Color::tryParseHex(field.getText().view(), c)) return true;
        setValue(c, 0);
        if (isFieldFocused()) canonicalPending_ = true;
        button.setColor(c); // outside any hold: its Changed comes back here
        return true;
    }
    // Enter is not consumed here; the base class still receives it.
    if (event.type == kEventKeyDown && event.key == key::kEnter && isFieldFocused()) showCanonicalText();
    return QVBoxLayout::onEvent(event);
}

} // namespace qv
