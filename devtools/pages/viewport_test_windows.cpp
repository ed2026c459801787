/*
 * Opens windows for trying out viewports: one that lists its creation flags and lets its title,
 * opacity and background be changed, and one that paints a translucent circle. The page's actions
 * first check that viewports are platform windows, then insert the new window into the root and
 * create a viewport for it. Each window is also recorded in testWindows, which destroyAll uses to
 * close them and the circle windows use to stagger their positions.
 */
#include "devtools/pages/viewport_test_windows.h"

#include <algorithm>
#include <string>

#include "devtools/debug_window/debug_style_sheet.h"
#include "devtools/debug_window/debug_window.h"
#include "devtools/pages/viewports_page.h"
#include "render/draw_list.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/menus/combo_box.h"
#include "ui/widgets/windows/message_dialog.h"

namespace qv {

namespace {

// The ids title, alpha, flags_text, no_background and background are looked up in the code below.
// The box starts with parent-background 1, which matches the unchecked state of no_background.
constexpr const char kLayout[] = R"(WindowInfo
	title Test Window
QVBoxLayout
	id background
	axis y
	distribution available
	css-class category-toolbar
	main-axis-align start
	position center
	parent-background 1
	cross-axis-size available
	cross-axis-align start
	lp
		pref-width 333
	QVBoxLayout
		axis x
		spacing 15
		cross-axis-size gravity
		distribution gravity
		css-class padding
		QVLabel
			text Title
		QVEditField
			id title
			gravity left right top
			adapt-to-content 0
			font
				size 20
				bold 0
				italic 0
				underline 0
				strikethrough 0
				overline 0
	QVBoxLayout
		axis x
		spacing 15
		cross-axis-size gravity
		distribution gravity
		css-class padding
		QVLabel
			text Alpha
		QVNumberEditSlider
			id alpha
			gravity left right top
			empty-value -9999
			value 1
	QVBoxLayout
		axis x
		spacing 15
		cross-axis-size gravity
		distribution gravity
		css-class padding
		QVLabel
			text Flags
		QVEditField
			id flags_text
			gravity left right top
			multiline 1
			hide-scrollbar 1
			wrap 1
			readonly 1
			adapt-to-content 1
			line-spacing 0.3
			text (flags)
		QVBoxLayout
			axis y
			QVColorButton
	QVBoxLayout
		axis x
		spacing 15
		cross-axis-size gravity
		distribution gravity
		css-class padding
		QVLabel
		QVCheckBox
			id no_background
			gravity left right top
			text Don't paint background
)";

// Device pixels per design pixel: {96, 144} gives 1.5. Equal values, or a zero that cannot be
// divided by, give 1.
float ratioOf(const QVWidget& w) {
    const DpiScale dpi = w.getDpi();
    return dpi.from == dpi.to || dpi.from == 0 ? 1.0f : float(dpi.to) / float(dpi.from);
}

// "Viewports not enabled" over the page's root, when viewports are not
// platform windows; true when they are.
bool platformWindowed(QVWidget* page) {
    // A true result also means that the current context and its viewport manager exist; the create
    // methods use both without testing them again.
    WidgetContext* context = WidgetContext::current();
    ViewportManager* viewports = context ? context->viewports : nullptr;
    if (viewports && viewports->isPlatformWindowed()) return true;
    MessageDialog dialog(MessageDialog::kOk, QVID());
    dialog.title = jx::ImmutableString("Viewports not enabled");
    dialog.showForWidget(page->getRoot());
    return false;
}

} // namespace

const char* viewportTestWindowLayoutText() {
    return kLayout;
}

// ---- QVViewportTestWindow ----

QVViewportTestWindow::QVViewportTestWindow(const jx::ImmutableString& title, uint32_t creationFlags)
    : flags(creationFlags) {
    flags2 |= kOwnStyleContext;
    // The sheet is added before the layout is loaded, so the widgets are created under a window
    // that already has its style.
    styleHolder_.addSheet(*this, debugStyleSheet(), QVDebugWindow::kThemeOrigin, false);
    loadResourceText(kLayout);
    std::string list;
    // A row may stand for several bits and is listed only when all of them are set: with flags
    // 0x2, a row of value 0x6 gives 0x2 and is left out. The name flags is this class's own member
    // with the creation word and hides the widget field that onEvent changes on the background
    // box.
    for (const ViewportFlagRow& row : kViewportFlags)
        if (!row.hidden && (flags & row.value) == row.value) list += std::string(row.name) + "\n";
    if (QVWidget* text = getWidget(QVID("flags_text"))) text->setText(jx::ImmutableString(list));
    // The field's own change notice must not rename the window yet.
    settingUp_ = true;
    if (QVWidget* field = getWidget(QVID("title"))) field->setText(title);
    settingUp_ = false;
}

QVViewportTestWindow::~QVViewportTestWindow() = default;

bool QVViewportTestWindow::onEvent(WidgetEvent& event) {
    // Only change notices with a target are handled here; everything else goes to the dock window.
    if (event.type != kEventChanged || !event.target) return QVDockWindow::onEvent(event);
    const QVID target = event.target->id;
    if (target == QVID("no_background")) {
        if (QVWidget* box = getWidget(QVID("background"))) {
            const bool off = event.target->getValue() != 0;
            // The two bits are switched as a pair: checking the box sets kNoBackground and clears
            // kParentBackground, and unchecking does the reverse. They are written directly, so
            // the repaint has to be requested by hand.
            box->flags = off ? box->flags | kNoBackground : box->flags & ~kNoBackground;
            box->flags2 = off ? box->flags2 & ~kParentBackground : box->flags2 | kParentBackground;
            box->invalidate();
        }
        return true;
    }
    if (target == QVID("alpha")) {
        WidgetContext* context = WidgetContext::current();
        // Without a viewport for this window the opacity has nowhere to go; the event still counts
        // as handled.
        Viewport* v = getViewport();
        if (context && context->viewports && v)
            context->viewports->setPlatformWindowOpacity(v, float(event.target->getValueDouble()));
        return true;
    }
    if (target == QVID("title")) {
        // While the constructor fills the field, the notice is consumed without renaming the
        // window.
        if (!settingUp_) setText(event.target->getText());
        return true;
    }
    return QVDockWindow::onEvent(event);
}

// ---- the circle window ----

QVCircleTestWidget::~QVCircleTestWidget() = default;

void QVCircleTestWidget::onPaint(DrawList& painter, PaintProps&) {
    const jx::Rect r = getContentRect();
    const float k = ratioOf(*this);
    // The margin of 6 design pixels leaves room for the outline, which is 3 wide and centred on
    // the circle's edge. For a side of 220 at ratio 1 the radius is 110 - 6 = 104; a side of 12 or
    // less leaves nothing to paint.
    const float radius = float(std::min(r.width, r.height)) * 0.5f - 6.0f * k;
    if (radius <= 0.0f) return;
    const float cx = float(r.x) + float(r.width) * 0.5f, cy = float(r.y) + float(r.height) * 0.5f;
    painter.beginPath();
    painter.circle(cx, cy, radius);
    painter.fillColor(jx::Color(0, 255, 255).multiplyAlpha(0.5f).packed(), 4);
    // The outline gets a path of its own and comes second, so it lies on top of the
    // half-transparent fill.
    painter.beginPath();
    painter.circle(cx, cy, radius);
    painter.strokeColor(jx::Color(255, 255, 255).packed(), 3.0f * k, 16);
}

QVCircleTestWindow::QVCircleTestWindow() = default;

QVCircleTestWindow::~QVCircleTestWindow() {
    // The circle is a member of the window, so it must leave its parent before the members are
    // destroyed.
    if (circle.parent) circle.parent->removeChild(&circle, 0);
}

// ---- the page's actions ----

void PageViewports::createTestWindow() {
    if (!platformWindowed(this)) return;
    WidgetContext* context = WidgetContext::current();
    ViewportManager* viewports = context->viewports;
    const uint32_t word = options.flags;
    Viewport* owner = nullptr;
    auto* select = jx::typedObjectCast<QVComboBox>(getWidget(QVID("owner-select")));
    // With no combo box, or with an id other than the two tested here, the owner stays null and
    // the viewport is created without one.
    const QVID chosen = select ? select->getSelectedId() : QVID();
    if (chosen == QVID("this")) owner = viewports->getViewportOfWidget(this);
    if (chosen == QVID("main")) owner = viewports->getActiveViewport();
    QVWidget* root = getRoot();
    root->makeCreationScope();
    auto* window = new QVViewportTestWindow(jx::ImmutableString("Viewport Window"), word);
    // The window opens exactly over the page, in root coordinates, which are the ones a child of
    // the root needs.
    window->setRect(getRectInRoot());
    root->insertChild(window, 0, nullptr, 0);
    // The same word that the window lists as its flags creates the viewport, so the text shows
    // what was asked for.
    viewports->createViewportForWindow(window, word, owner, nullptr);
    testWindows.emplace_back(window);
}

void PageViewports::createCircleWindow() {
    if (!platformWindowed(this)) return;
    WidgetContext* context = WidgetContext::current();
    const DpiScale dpi = getDpi();
    const int32_t s = dpi.scaleLength(220);
    const jx::Rect r = getRectInRoot();
    // Staggers the windows by 24 design pixels per recorded entry and starts over after eight:
    // with 3 entries the offset is 72, with 8 it is 0 again. Test windows count too, and closed
    // ones stay recorded until destroyAll.
    const int32_t c = dpi.scaleLength(24) * int32_t(testWindows.size() % 8);
    QVWidget* root = getRoot();
    root->makeCreationScope();
    auto* window = new QVCircleTestWindow();
    window->circle.setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    window->insertChild(&window->circle, 0, nullptr, 0);
    window->setSettings(0x200);
    window->addClass(QVID("qv-overlay"));
    // Places the window 20 design pixels in from the page's right edge and 40 below its top,
    // before the stagger. For a page at x = 100 with width 500 at ratio 1, the first window starts
    // at 600 - 20 - 220 = 360.
    window->setRect({r.x + r.width + c - dpi.scaleLength(20) - s, dpi.scaleLength(40) + r.y + c, s, s});
    root->insertChild(window, 0, nullptr, 0);
    context->viewports->createViewportForWindow(
        window, kViewportNoDecoration | kViewportTopMost | kViewportTransparency, nullptr, nullptr);
    testWindows.emplace_back(window);
}

void PageViewports::destroyAll() {
    // The entries are guarded pointers because a window may have been closed by other means; such
    // an entry yields no window and is passed over. Clearing the list afterwards also sets the
    // stagger back to its start.
    for (WidgetSafePtrT<QVWidget>& entry : testWindows)
        if (auto* window = jx::typedObjectCast<QVBaseWindow>(entry.get())) window->close();
    testWindows.clear();
}

} // namespace qv
