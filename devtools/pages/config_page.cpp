/*
 * Builds a settings page whose rows edit the context's UIConfig, and two Core settings, in place.
 * The constructor loads a resource text, empties its list box of the samples and calls build,
 * where section opens a group and the row helpers append to the group opened last. Each helper
 * creates an editor, sets it up and binds it to the variable by reference, so an edit takes effect
 * without an apply step. The bindings hold the variables' addresses, so config and core have to
 * stay alive until the destructor has cleared them.
 */
#include "devtools/pages/config_page.h"

#include "base/ui_config.h"
#include "ui/core/box_layout.h"
#include "ui/core/core.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_context.h"
#include "ui/editors/easing_select.h"
#include "ui/editors/number_edit.h"
#include "ui/editors/number_slider.h"
#include "ui/lists/list_box.h"
#include "ui/text/label.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/expander.h"

namespace qv {

namespace {

// The list box and two sample sections; the page replaces the samples with
// its own sections when it is built.
constexpr const char kLayout[] = "WindowInfo\n"
                                 "\ttitle Config\n"
                                 "\tposition 200, 120\n"
                                 "\tsize 583, 293\n"
                                 "QVListBox\n"
                                 "\tid main_layout\n"
                                 "\taxis x\n"
                                 "\tgravity all\n"
                                 "\tdistribution gravity\n"
                                 "\tparent-background 1\n"
                                 "\tcolumn-sizing full-adaptive\n"
                                 "\tcolumn-spacing 30\n"
                                 "\tlp\n"
                                 "\t\tpref-width 583\n"
                                 "\t\tpref-height 293\n"
                                 "\tscroll-axis-x\n"
                                 "\t\tscrollbar auto\n"
                                 "\t\talign start\n"
                                 "\t\tadapt-content all\n"
                                 "\t\tadapt-to-content pref min\n"
                                 "\tscroll-axis-y\n"
                                 "\t\tscrollbar on\n"
                                 "\t\talign start\n"
                                 "\t\tadapt-content none\n"
                                 "\t\tadapt-to-content pref min\n"
                                 "\tfont\n"
                                 "\t\tsize 12\n"
                                 "\tlist-layout\n"
                                 "\t\tcss-class QVBoxLayout sections-layout\n"
                                 "\t\tspacing 1\n"
                                 "\theader\n"
                                 "\t\tpadding 0\n"
                                 "\tQVExpander\n"
                                 "\t\ttext Whatever\n"
                                 "\t\tQVListBoxLayout\n"
                                 "\t\t\taxis y\n"
                                 "\t\t\tQVListRow\n"
                                 "\t\t\t\tQVLabel\n"
                                 "\t\t\t\t\ttext Example\n"
                                 "\t\t\t\tQVCheckBox\n"
                                 "\tQVExpander\n"
                                 "\t\ttext Whatever\n"
                                 "\t\tQVListBoxLayout\n"
                                 "\t\t\taxis y\n"
                                 "\t\t\tQVListRow\n"
                                 "\t\t\t\tQVLabel\n"
                                 "\t\t\t\t\ttext Example\n"
                                 "\t\t\t\tQVNumberEditInt\n";

constexpr uint32_t kLeftRightTop = QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop;
constexpr int32_t kTextAlignLeft = 1;
// Number editors may be narrower than this, while the easing select gets exactly its width, as
// minimum, preferred and maximum alike.
constexpr int32_t kEditorMaxWidth = 150;
constexpr int32_t kEasingWidth = 200;

// The edited widget repaints; an overlay setting repaints every viewport
// too, so the frame counter shows its change with the next frame even in
// viewports that have nothing else to paint.
BindingList::Callback afterEdit(bool overlay) {
    if (!overlay) return [](QVWidget* w) { w->invalidate(); };
    // The context is looked up at the time of the edit and not captured, so the callback holds no
    // pointer that could go stale. Without a context or viewports only the edited widget repaints.
    return [](QVWidget* w) {
        w->invalidate();
        if (WidgetContext* context = WidgetContext::current())
            if (context->viewports) context->viewports->invalidateAll();
    };
}

// The remaining fields keep the defaults of LayoutParams, so the label is limited in one direction
// only.
LayoutParams onlyMinWidth(int32_t width) {
    LayoutParams p;
    p.minWidth = width;
    return p;
}

LayoutParams onlyMaxWidth(int32_t width) {
    LayoutParams p;
    p.maxWidth = width;
    return p;
}

} // namespace

// The text is a constant of the program, so the caller may keep the pointer and must not free it.
const char* configPageLayoutText() {
    return kLayout;
}

PageConfig::PageConfig() {
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    loadResourceText(kLayout);
    // The result is null when the text yields no list box with this id. The page then stays
    // without sections, and because build is not reached, section and row can rely on list_ being
    // set.
    list_ = jx::typedObjectCast<QVListBox>(getWidget(QVID("main_layout")));
    if (!list_) return;
    // The samples hang below the content root, not directly below the list box, so that is where
    // they are deleted. The columns are cleared as well, so the real rows start with none left
    // over from the samples.
    list_->getContentRoot()->deleteAllChildren();
    list_->clearColumns();
    // Without a current context there is no config to edit and the page keeps an empty list. The
    // core may still be null at this point; build checks it.
    if (WidgetContext* context = WidgetContext::current()) build(context->config, context->core);
}

PageConfig::~PageConfig() {
    // Takes the change handlers off while the editors still exist, since the base class part of
    // the page is destroyed only after this body has run.
    bindings.clear();
}

bool PageConfig::onEvent(WidgetEvent&) {
    // The page handles no event itself. Edits reach the variables through the handlers that
    // bindWidget puts on the editors.
    return false;
}

// Starts a new group and makes it the target of every row that follows, so it has to be called
// before the first row. The title doubles as the expander's id.
void PageConfig::section(const char* title) {
    auto* expander = new QVExpander();
    expander->setId(QVID(title));
    expander->setText(jx::ImmutableString(title));
    auto* rows = new QVListBoxLayout();
    rows->setAxis(QVBoxLayout::kAxisY);
    rows->setDistribution(QVBoxLayout::kDistributePreferred);
    rows->setCrossAxisSize(QVBoxLayout::kCrossAvailable);
    rows->setCssClass(jx::ImmutableString("widget-inspector item-layout"));
    expander->addChild(rows, 0, nullptr, 0);
    list_->addChild(expander, 0, nullptr, 0);
    // Rows go into the layout's content root. Later calls of row() use this pointer until the next
    // section replaces it.
    sectionRows_ = rows->getContentRoot();
}

// Adds a row with its label to the current section and returns it so that the caller can append
// the editor. The label goes in first, which puts it in front of the editor in each row.
QVListRow* PageConfig::row(const char* label) {
    auto* r = new QVListRow();
    r->setCssClass(jx::ImmutableString("widget-inspector item-row"));
    auto* text = new QVLabel();
    text->setText(jx::ImmutableString(label));
    text->setTextAlign(kTextAlignLeft);
    // A narrow page may squeeze the label, but the minimum of 40 set below keeps part of it
    // readable.
    text->setSqueezable(true);
    text->setGravity(kGravityLeft | kGravityTop);
    text->setLayoutParams(onlyMinWidth(40));
    r->addChild(text, 0, nullptr, 0);
    sectionRows_->addChild(r, 0, nullptr, 0);
    return r;
}

// Puts a horizontal box between the row and an editor, so that the editor's own width limit
// applies inside the box. Check boxes and sliders have no such limit and go straight into the row.
QVBoxLayout* PageConfig::holder(QVListRow* r) {
    auto* box = new QVBoxLayout();
    box->setAxis(QVBoxLayout::kAxisX);
    box->setDistribution(QVBoxLayout::kDistributeAvailable);
    r->addChild(box, 0, nullptr, 0);
    return box;
}

// Works for each variable type that has a ValueRules specialisation, so a flag may be a bool or an
// int32_t. With overlay set, an edit repaints all viewports and not just the check box.
template <class T> void PageConfig::check(const char* label, T& variable, bool overlay) {
    QVListRow* r = row(label);
    auto* box = new QVCheckBox();
    // The label serves as the id. A few labels occur in two sections, so an id alone need not
    // identify one row.
    box->setId(QVID(label));
    box->setGravity(kLeftRightTop);
    r->addChild(box, 0, nullptr, 0);
    bindWidget(box, variable, afterEdit(overlay), &bindings);
}

template <class T>
void PageConfig::integer(const char* label, T& variable, int32_t min, int32_t max, bool overlay) {
    QVBoxLayout* box = holder(row(label));
    auto* edit = new QVNumberEditInt();
    edit->setId(QVID(label));
    // The limits are in place before bindWidget pushes the variable's current value. For an
    // unsigned short the upper limit must not exceed 65535, because the write-back keeps only the
    // low 16 bits: 65536 would be stored as 0. The largest limit used on this page is 10000.
    edit->setClamp({min, max});
    // Dragging covers the same range as typing, so neither way reaches a value that the other
    // cannot.
    edit->setDragRange(QVNumberEditInt::Range{min, max});
    edit->setLayoutParams(onlyMaxWidth(kEditorMaxWidth));
    edit->setGravity(kLeftRightTop);
    box->addChild(edit, 0, nullptr, 0);
    bindWidget(edit, variable, afterEdit(overlay), &bindings);
}

void PageConfig::real(const char* label, double& variable, double min, double max) {
    QVBoxLayout* box = holder(row(label));
    auto* edit = new QVNumberEditFloat();
    edit->setId(QVID(label));
    edit->setClamp({min, max});
    edit->setDragRange(QVNumberEditFloat::Range{min, max});
    // Three digits are just enough for the smallest lower limit passed in, 0.001 for the page size
    // scroll scale.
    edit->setDigits(3);
    edit->setLayoutParams(onlyMaxWidth(kEditorMaxWidth));
    edit->setGravity(kLeftRightTop);
    box->addChild(edit, 0, nullptr, 0);
    // This overload supplies a callback that repaints only the edited widget, which is enough for
    // settings that do not draw an overlay.
    bindWidget(edit, variable, &bindings);
}

// For values that are set by feel. The clamp is the only range given to the editor, so min and max
// should be chosen with the slider's travel in mind.
void PageConfig::slider(const char* label, double& variable, double min, double max) {
    QVListRow* r = row(label);
    auto* edit = new QVNumberEditSlider();
    edit->setId(QVID(label));
    edit->setClamp({min, max});
    edit->setGravity(kLeftRightTop);
    r->addChild(edit, 0, nullptr, 0);
    bindWidget(edit, variable, &bindings);
}

void PageConfig::easing(const char* label, uint32_t& variable) {
    QVBoxLayout* box = holder(row(label));
    box->setGravity(kLeftRightTop);
    auto* select = new QVEasingSelect();
    select->setId(QVID(label));
    select->setDistribution(QVBoxLayout::kDistributeEqual);
    LayoutParams width;
    // Equal minimum, preferred and maximum widths fix the select at 200, so the easing rows line
    // up whatever is chosen in them.
    width.minWidth = width.prefWidth = width.maxWidth = kEasingWidth;
    select->setLayoutParams(width);
    box->addChild(select, 0, nullptr, 0);
    bindWidget(select, variable, &bindings);
}

// The rows, section by section: a table in the form of calls.
void PageConfig::build(UIConfig& c, Core* core) {
    section("System and Rendering");
    // These two settings belong to the core, not to the config. Without a core their rows are left
    // out and the section starts with the config's own.
    if (core) {
        check("Continuous repaint", core->continuousRepaint);
        check("Vertical sync", core->verticalSync);
    }
    check("Cache drawlists", c.cacheDrawLists);
    // The same variable has a second check box in the Viewports section. Both are in one binding
    // list, so ticking this one refreshes the other, and the other way round.
    check("Enable viewports", c.enableViewports);
    integer("Max atlas item size X", c.maxAtlasItemWidth, 0, 2048);
    integer("Max atlas item size Y", c.maxAtlasItemHeight, 0, 2048);
    integer("Min atlas size", c.minAtlasSize, 32, 2048);
    // The trailing true marks the settings of the frame rate overlay: their edits invalidate every
    // viewport, so an idle one shows the change as well.
    check("Show frame rate", c.showFrameRate, true);
    integer("Frame rate position", c.frameRatePosition, 0, 3, true);
    integer("Frame rate inset X", c.frameRateInsetX, 0, 100, true);
    integer("Frame rate inset Y", c.frameRateInsetY, 0, 100, true);
    check("Show render stats", c.showRenderStats);

    section("Navigation and Focus");
    check("Arrow keys change focus", c.arrowKeysChangeFocus);
    check("Gamepad changes Tab focus", c.gamepadChangesTabFocus);
    check("Always show focus visible", c.alwaysShowFocusVisible);
    check("Ignore platform focus change", c.ignorePlatformFocusChange);

    section("Viewports");
    check("Enable viewports", c.enableViewports);
    // Both thresholds start at 1, so the page cannot set them to zero. The same lower limit is
    // used for the other drag thresholds below.
    integer("Mouse viewport drag threshold ", c.mouseViewportDragThreshold, 1, 50);
    integer("Touch viewport drag threshold ", c.touchViewportDragThreshold, 1, 50);
    integer("Dock side dock preferred size", c.dockSideDockPreferredSize, 0, 1000);

    section("Animation");
    // Scale and speed stop at 0.01 and so cannot become zero or negative here, unlike most of the
    // durations further down, which may be 0.
    slider("Animation duration scale", c.animationDurationScale, 0.01, 10);
    slider("Progress spinner speed", c.progressSpinnerSpeed, 0.01, 10);

    // The order of these calls is the order of the sections on the page.
    buildWindowSection(c);
    buildInputSections(c);
}

void PageConfig::buildWindowSection(UIConfig& c) {
    section("Window");
    // In these pairs values[0] holds the mouse size and values[1] the touch size. The two rows
    // have to keep that order to match their labels.
    integer("Border mouse hit size", c.borderHitSize.values[0], 1, 50);
    integer("Border touch hit size", c.borderHitSize.values[1], 1, 50);
    integer("Undock mouse threshold", c.undockThreshold.values[0], 1, 50);
    integer("Undock touch threshold", c.undockThreshold.values[1], 1, 50);
    integer("Drag mouse threshold", c.dragThreshold.values[0], 1, 50);
    integer("Drag touch threshold", c.dragThreshold.values[1], 1, 50);
    // Each animation gets a duration and an easing of its own, mostly as neighbouring rows. A
    // duration of 0 is allowed.
    slider("Anim duration Maximize", c.animDurationMaximize, 0, 10);
    easing("Anim easing Maximize", c.animEasingMaximize);
    slider("Anim duration Restore", c.animDurationRestore, 0, 10);
    easing("Anim easing Restore", c.animEasingRestore);
    slider("windowAnimDurationUndock", c.windowAnimDurationUndock, 0, 1);
    slider("windowAnimDurationDock", c.windowAnimDurationDock, 0, 1);
    easing("windowAnimEasingUndock", c.windowAnimEasingUndock);
    easing("windowAnimEasingDock", c.windowAnimEasingDock);
    slider("windowDockDragSwitchDelayTime", c.windowDockDragSwitchDelayTime, 0, 1);
    slider("windowAnimDurationDockButtons", c.windowAnimDurationDockButtons, 0, 1);
    easing("windowAnimEasingDockButtons", c.windowAnimEasingDockButtons);
    slider("windowAnimDurationDockRectFadeIn", c.windowAnimDurationDockRectFadeIn, 0, 10);
    slider("windowAnimDurationDockRectFadeOut", c.windowAnimDurationDockRectFadeOut, 0, 10);
    slider("listViewExpandAnimDuration", c.listViewExpandAnimDuration, 0, 10);
    easing("listViewExpandAnimEasing", c.listViewExpandAnimEasing);
    slider("treeViewExpandAnimDuration", c.treeViewExpandAnimDuration, 0, 10);
    easing("treeViewExpandAnimEasing", c.treeViewExpandAnimEasing);
    slider("toggleContainerDefaultAnimationDuration", c.toggleContainerDefaultAnimationDuration, 0, 10);
    easing("toggleContainerDefaultEasing", c.toggleContainerDefaultEasing);

    // From here on rows belong to this section, so a further window setting has to be added above
    // this line.
    section("Layout");
    integer("Layout gap hit width ", c.layoutGapHitWidth.values[0], 1, 50);
    integer("Layout gap touch hit width ", c.layoutGapHitWidth.values[1], 1, 50);
}

// Adds the remaining sections, from pointer input to tooltips. It takes only the config, since
// none of them needs the core.
void PageConfig::buildInputSections(UIConfig& c) {
    section("Mouse, Touch and Gamepad Input");
    // The same kind of variable, a double, is bound through real or slider; the choice affects
    // only the editor shown, not how the value is stored.
    real("DoubleClick time", c.doubleClickTime, 0, 3);
    integer("DoubleClick max distance", c.doubleClickMaxDistance, 0, 50);
    integer("Mouse drag threshold ", c.mouseDragThreshold, 1, 50);
    integer("Touch drag threshold", c.touchDragThreshold, 1, 50);
    slider("Gamepad repeat interval", c.gamepadRepeatInterval, 0, 1);
    slider("Gamepad repeat start delay", c.gamepadRepeatStartDelay, 0, 4);
    slider("Touch multi click time", c.touchMultiClickTime, 0, 3);
    integer("Touch DoubleClick max distance", c.touchDoubleClickMaxDistance, 0, 100);
    integer("Touch Click max distance", c.touchClickMaxDistance, 0, 100);

    section("Scrolling");
    real("Pagesize scroll scale", c.pageSizeScrollScale, 0.001, 100);
    integer("Fixed scroll line size", c.fixedScrollLineSize, 1, 500);
    integer("Pan mouse threshold distance", c.panMouseThreshold, 1, 50);
    integer("Pan touch threshold distance", c.panTouchThreshold, 1, 50);
    real("Wheel sensitivity", c.wheelSensitivity, 0.01, 10);
    // The two overlay scrollbar rows use different units: the fade-out is a double in seconds, the
    // delay an integer in milliseconds, so its limit of 10000 means 10 seconds.
    real("Overlay scrollbar fade-out (s)", c.overlayScrollbarFadeOut, 0, 5);
    integer("Overlay scrollbar fade delay (ms)", c.overlayScrollbarFadeDelayMs, 0, 10000);

    section("Menu");
    // The lower limit of 0.01 keeps both menu delays above zero.
    real("Menu open delay (s)", c.menuOpenDelay, 0.01, 10);
    real("Menu close delay (s)", c.menuCloseDelay, 0.01, 10);
    integer("Popup bottom edge padding ??", c.popupBottomEdgePadding, 0, 50);
    integer("Popup root bottom edge padding", c.popupRootBottomEdgePadding, 0, 50);

    section("Button");
    real("Autoclick delay (s)", c.autoclickDelay, 0.01, 10);
    real("AutoClick interval (s)", c.autoclickInterval, 0.01, 10);

    section("Select dropdown");
    // Has the same label as a row under Scrolling but is bound to another variable, so the two do
    // not refresh each other.
    real("Wheel sensitivity", c.selectDropdownWheelSensitivity, 0.01, 10);
    real("Search max wait (s)", c.selectDropdownSearchMaxWait, 0.01, 10);

    section("Tooltip");
    check("Follow mouse", c.tooltipFollowMouse);
    real("Show duration", c.tooltipShowDuration, 0.01, 120);
    real("Show delay", c.tooltipShowDelay, 0.01, 10);
    // The hide delay and the gap grace time may be 0, while the show and switch delays start at
    // 0.01.
    real("Hide delay", c.tooltipHideDelay, 0, 10);
    real("Switch delay", c.tooltipSwitchDelay, 0.01, 10);
    real("Gap grace time", c.tooltipGapGraceTime, 0, 10);
    integer("Hide distance", c.tooltipHideDistance, 1, 1000);
    // At least 10 characters stay on a line, so a tooltip cannot be narrowed to nothing from here.
    integer("Wrap chars", c.tooltipWrapChars, 10, 200);
    real("Die anim duration", c.tooltipAnimDuration, 0, 5);
    real("Show anim duration", c.tooltipAnimDuration, 0, 5);
}

} // namespace qv
