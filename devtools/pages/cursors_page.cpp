/*
 * Fills one box with a fixed-size button for each built-in cursor kind, then waits for cursor
 * files to add to a second box. Files arrive by two paths, the dialog opened from load_custom and
 * a drop on the page, and both end in loadCustomCursors. There the platform service turns each
 * path into a handle, which passes to a new button that keeps it until its destructor. Paths that
 * give no handle are gathered and reported together in one error dialog.
 */
#include "devtools/pages/cursors_page.h"

#include <string>

#include "base/block_alloc_vector.h"
#include "base/file_path.h"
#include "ui/core/drag_drop.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/windows/message_dialog.h"

namespace qv {

namespace {

// The code finds outer_layout, main_layout, load_custom and custom_layout by these ids, so an id
// renamed here must be renamed there too.
constexpr const char kLayout[] = R"(WindowInfo
	title Mouse Cursors
QVBoxLayout
	id outer_layout
	axis x
	distribution gravity
	css-class padding large
	parent-background 1
	cross-axis-align start
	lp
		pref-width 300
		pref-height 200
	QVScrollContainer
		id cursor_scroll
		gravity all
		lp
			pref-width 660
			pref-height 430
		scroll-axis-x
			scrollbar off
			adapt-content all
		scroll-axis-y
			scrollbar auto
		QVFlexBox
			id main_layout
			direction row
			wrap wrap
			main-gap 10
			cross-gap 10
			gravity left right top
			lp
				min-width 5
				min-height 5
	QVBoxLayout
		axis y
		cross-axis-size available
		gravity left top bottom
		spacing 10
		QVButton
			id load_custom
			text Load Custom ...
			lp
				width 120
		QVBoxLayout
			id custom_layout
			axis y
			distribution gravity
			cross-axis-size available
)";

// Equal minimum, preferred and maximum values pin the button to 120 by 40, whatever the length of
// its label.
void fixSize(QVWidget* w) {
    LayoutParams lp;
    lp.minWidth = lp.prefWidth = lp.maxWidth = 120;
    lp.minHeight = lp.prefHeight = lp.maxHeight = 40;
    w->setLayoutParams(lp);
}

} // namespace

const char* cursorsPageLayoutText() {
    return kLayout;
}

// ---- QVCursorTestWidget ----

QVCursorTestWidget::QVCursorTestWidget(const CursorDesc& desc) : cursor(desc) {}

QVCursorTestWidget::~QVCursorTestWidget() {
    // A loaded cursor's handle goes back to the platform with its button.
    if (!cursor.handle) return;
    if (WidgetContext* c = WidgetContext::current()) c->service().freeCursor(cursor.handle);
}

// A loaded cursor also has kind 0, like the first built-in one; only the non-null handle tells
// them apart.
CursorInfo QVCursorTestWidget::getCursor() {
    return {cursor.kind, cursor.handle};
}

// ---- PageCursors ----

PageCursors::PageCursors() {
    // The layout must be loaded first, since the lookups below search the widgets it creates.
    loadResourceText(kLayout);
    outerLayout = getWidget(QVID("outer_layout"));
    QVWidget* flex = outerLayout ? outerLayout->getWidget(QVID("main_layout")) : nullptr;
    if (!flex) return;
    for (int32_t kind = 0; kind < kCursorKinds; ++kind) {
        auto* button = new QVCursorTestWidget({kind, 0, nullptr});
        button->setText(jx::ImmutableString(cursorKindName(kind)));
        fixSize(button);
        flex->insertChild(button, 0, nullptr, 0);
    }
}

PageCursors::~PageCursors() = default;

bool PageCursors::onEvent(WidgetEvent& event) {
    switch (event.type) {
    case kEventClick:
        if (!event.target || event.target->id != QVID("load_custom")) return false;
        openDialog(event.target->id);
        return true;
    case kEventDragEnter:
    case kEventDragOver:
    case kEventDragLeave: {
        DragSession* drag = getDragFiles(event);
        // A null list means that the drag carries no files; the highlight and the copy effect then
        // stay off.
        const bool files = drag && drag->getDraggedFiles();
        if (files) drag->setDropEffect(kDropCopy);
        if (outerLayout) outerLayout->setStateBits(kDropTargetState, files && event.type != kEventDragLeave);
        return true;
    }
    case kEventDragDrop: {
        // A drop clears the highlight itself, before loading, which may bring up an error dialog.
        if (outerLayout) outerLayout->setStateBits(kDropTargetState, false);
        DragSession* drag = getDragFiles(event);
        const std::vector<jx::ImmutableString>* files = drag ? drag->getDraggedFiles() : nullptr;
        if (files && !files->empty()) loadCustomCursors(this, *files);
        return true;
    }
    default:
        return false;
    }
}

void PageCursors::openDialog(QVID) {
    FileDialogRequest request(FileDialogKind::OpenFiles);
    request.setTitle("Load Cursor");
    const jx::StringView patterns[] = {"cur"};
    request.addFilter("Cursors", patterns);
    PageCursors* page = this;
    // The callback holds a plain page pointer, so the request is tied to dialogOwner, a member
    // that lives as long as the page.
    request.showWithPathsCallback(
        &dialogOwner, [page](std::span<const jx::ImmutableString> paths) { loadCustomCursors(page, paths); });
}

void PageCursors::loadCustomCursors(PageCursors* page, std::span<const jx::ImmutableString> paths) {
    QVWidget* column = page->getWidget(QVID("custom_layout"));
    WidgetContext* context = WidgetContext::current();
    jx::BlockAllocVector<jx::ImmutableString> failed;
    for (const jx::ImmutableString& path : paths) {
        const std::string text(path.sv());
        // Without a context or a column the handle stays null, so every path is reported as
        // failed.
        const void* handle = context && column ? context->service().loadCursorFile(text.c_str()) : nullptr;
        if (!handle) {
            failed.push_back(path);
            continue;
        }
        // From here the button owns the handle and frees it when deleted.
        auto* button = new QVCursorTestWidget({0, 0, handle});
        button->setText(jx::ImmutableString(jx::FilePath::fromString(path).fileName()));
        fixSize(button);
        column->insertChild(button, 0, nullptr, 0);
    }
    // Three paths with one bad give two buttons and one message naming the bad path in full.
    if (failed.empty()) return;
    std::string message = "Unable to load cursor:";
    for (const jx::ImmutableString& path : failed) {
        message += '\n';
        message.append(path.sv());
    }
    MessageDialog dialog(MessageDialog::kOk, QVID());
    dialog.title = jx::ImmutableString("Error");
    dialog.message = jx::ImmutableString(message);
    dialog.showForWidget(page);
}

} // namespace qv
