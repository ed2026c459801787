/*
 * Shows a widget tree in a list beside the properties and styles of the selected widget, and lets
 * the user pick a widget by pressing on it. Layout or a change of visibility connects the page to
 * the context's signals and sets the inspected root. From then on the event hook drives picking,
 * and the frame signal drives the hover target, the overlay and the scroll to a picked row. Picks
 * and changes in the tree list both end in updatePanels, which passes the selected widget to the
 * label, the two style panels and the property source. Property rows reach their list through a
 * filtering proxy.
 */
#include "devtools/inspector/widget_tree_page.h"

#include "devtools/inspector/inspect_overlay.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/css/style_inspector.h"
#include "ui/lists/list_view.h"
#include "ui/menus/combo_box.h"
#include "ui/style/style_context.h"
#include "ui/text/edit_field.h"
#include "ui/text/label.h"
#include "ui/widgets/button.h"
#include "ui/widgets/tab_container.h"
#include "ui/widgets/windows/window.h"

namespace qv {

namespace {

// The ids tie this text to the code: the constructor looks widgets up by them and onEvent chooses
// its reaction by them. An id changed here must be changed there as well, since a failed lookup is
// skipped without a message. Tabs give the nesting.
constexpr const char kLayout[] = R"(QVBoxLayout
	id outer_layout
	axis y
	gravity all
	distribution gravity
	cross-axis-align start
	css-class container-layout
	lp
		pref-width 464
		pref-height 234
	QVBoxLayout
		axis x
		gravity all
		css-class container-layout
		drag-resize adaptive
		QVListView
			id tree
			gravity all
			scroll-axis-x
				scrollbar auto
				align start
				adapt-content grow
				overlay false
				auto-hide false
			lp
				min-width 1
		QVBoxLayout
			axis y
			gravity all
			css-class container-layout
			lp
				min-width 1
			QVLabel
				id css_header
				css-class css-inspect-identity
				gravity left top right
				text-align left
				squeezable true
				text (no selection)
			QVTabContainer
				id right_tabs
				gravity all
				QVBoxLayout
					axis y
					tab-title Properties
					gravity all
					css-class container-layout
					QVBoxLayout
						axis x
						padding 0
						gravity left top right
						QVEditField
							id filter
							css-class no-border-rectangular
							gravity left top right
						QVComboBox
							id grouping
							text ...
							css-class QVMenuButton
							items
								item
									text Flat
								item
									text Category
								item
									text Class Hierarchy
					QVListView
						id property_list
						gravity all
						scroll-axis-x
							scrollbar auto
							overlay false
							auto-hide false
						scroll-axis-y
							scrollbar auto
							overlay true
							auto-hide false
)";

// Index of the third entry of the grouping combo box, counted from 0. The same number goes to the
// property source as its mode, so the order of the entries and the numbering of the modes must
// stay in step.
constexpr int32_t kGroupingClassHierarchy = 2;

void setUpTreeList(QVListView& list) {
    list.setTree(true);
    list.setShowHeader(false);
    list.setTreeLines(true);
    list.setPaintColumnSpaces(true);
    list.setRowSpacing(0);
    list.setColumnSizing(ColumnSizing::FullFixed);
}

void setUpPropertyList(QVListView& list) {
    list.setTree(true);
    list.setSelectable(false);
    list.setRowSpacing(1);
    list.setColumnSpacing(10);
    list.setPaintRowSpaces(true);
    list.setPaintColumnSpaces(true);
    list.setShowHeader(false);
    list.setIndentFirstLevel(false);
    list.setColumnSizing(ColumnSizing::FullFixed);
    list.setClickExpand(true);
}

// The search starts at the parent, so a window passed in does not find itself. Gives null for null
// or when no window lies above.
QVWindow* enclosingWindow(const QVWidget* w) {
    for (QVWidget* p = w ? w->parent : nullptr; p; p = p->parent)
        if (auto* window = jx::typedObjectCast<QVWindow>(p)) return window;
    return nullptr;
}

// Null on either side gives false, so a page without a debug window treats no widget as being
// inside it.
bool insideOrSelf(const QVWidget* ancestor, const QVWidget* w) {
    return ancestor && w && (ancestor == w || QVWidget::isAncestorOf(ancestor, w));
}

} // namespace

// Gives the slots their callbacks but does not connect them; that waits until the page is laid out
// or shown. The layout text must be loaded before the lookups that follow it.
PageWidgetTree::PageWidgetTree() {
    focusSlot_.setCallback([](QVWidget*, bool, int32_t) {});
    pickSlot_.setCallback(this, &PageWidgetTree::onPickEvent);
    frameSlot_.setCallback(this, &PageWidgetTree::onFrame);
    loadResourceText(kLayout);
    if (QVWidget* outer = getWidget(QVID("outer_layout"))) outer->flags |= kIsGroupRoot;
    treeList = jx::typedObjectCast<QVListView>(getWidget(QVID("tree")));
    propertyList = jx::typedObjectCast<QVListView>(getWidget(QVID("property_list")));
    rightTabs = jx::typedObjectCast<QVTabContainer>(getWidget(QVID("right_tabs")));
    identityLabel = jx::typedObjectCast<QVLabel>(getWidget(QVID("css_header")));
    if (auto* filter = jx::typedObjectCast<QVEditField>(getWidget(QVID("filter"))))
        filter->setEditType(int32_t(EditType::Search));
    if (auto* grouping = jx::typedObjectCast<QVComboBox>(getWidget(QVID("grouping")))) {
        grouping->setUpdateText(false);
        // The combo box and the property source are both set to the same mode by hand, so they
        // agree before the first change event.
        grouping->setValue(kGroupingClassHierarchy);
    }
    if (treeList) setUpTreeList(*treeList);
    propertySource.setGroupingMode(kGroupingClassHierarchy);
    propertyProxy.setFilterMode(true);
    // The chain runs from source to proxy to list, so a filter changes the rows shown and leaves
    // the source as it is.
    propertyProxy.setInput(&propertySource);
    if (propertyList) {
        setUpPropertyList(*propertyList);
        propertyList->setSource(&propertyProxy);
    }
    if (rightTabs) {
        rightTabs->addPage(&stylesPanel, jx::ImmutableString("CSS Styles"));
        rightTabs->addPage(&computedPanel, jx::ImmutableString("CSS Computed"));
    }
}

PageWidgetTree::~PageWidgetTree() {
    // The overlay hangs under the inspected root and not under the page, so it would not go away
    // with the page's children.
    delete overlay_.get();
    // The panels are members: they leave the tabs before the tree goes.
    for (QVWidget* panel : {static_cast<QVWidget*>(&stylesPanel), static_cast<QVWidget*>(&computedPanel)})
        if (panel->parent) panel->parent->removeChild(panel, 0);
    disconnectSignals();
    // The sources are members and are destroyed before the base class part of the page, so the
    // lists must let go of them here.
    if (treeList) treeList->setSource(nullptr);
    if (propertyList) propertyList->setSource(nullptr);
}

// ---- signals ----

void PageWidgetTree::connectSignals() {
    WidgetContext* ctx = WidgetContext::current();
    if (!ctx) return;
    if (focusSlot_.list() != &ctx->focusSignal) ctx->focusSignal.connect(focusSlot_);
    if (pickSlot_.list() != &ctx->eventHook) ctx->eventHook.connect(pickSlot_);
    if (frameSlot_.list() != &ctx->frameSignalList()) ctx->frameSignalList().connect(frameSlot_);
}

void PageWidgetTree::disconnectSignals() {
    focusSlot_.disconnect();
    pickSlot_.disconnect();
    frameSlot_.disconnect();
}

bool PageWidgetTree::isConnected() const {
    return pickSlot_.isConnected() && frameSlot_.isConnected();
}

// ---- the root and the selection ----

QVWidget* PageWidgetTree::debugWindow() const {
    return enclosingWindow(this);
}

bool PageWidgetTree::treeShowsSource() const {
    return treeList && treeList->source() == &treeSource;
}

// Skips the work when the root is unchanged, but only if the list already shows the source; the
// first call must attach it. The exclusions come before the new root is set, so the source does
// not list the page's own insides.
void PageWidgetTree::setInspectedRoot(QVWidget* root) {
    if (root == inspectedRoot_.get() && treeShowsSource()) return;
    inspectedRoot_ = root;
    treeSource.exclude(this);
    treeSource.exclude(treeList);
    treeSource.setRoot(root);
    if (treeList) treeList->setSource(&treeSource);
}

QVWidget* PageWidgetTree::selectedWidget() {
    if (!treeShowsSource()) return nullptr;
    QVSubtreeLayout* row = treeList->selectedRow();
    if (!row) return nullptr;
    // The root row is translated separately, through the source's own root pointer.
    return row->item.isRoot() ? treeSource.root() : treeSource.widgetOf(row->item);
}

// Everything shown about the selection is refreshed here. Null clears the panels. The label keeps
// the selector text of this moment, so a state such as hover stays in it until the next call.
void PageWidgetTree::updatePanels() {
    QVWidget* w = selectedWidget();
    if (identityLabel)
        identityLabel->setText(w ? css::describeWidgetSelector(*w) : jx::ImmutableString("(no selection)"));
    stylesPanel.setWidget(w);
    computedPanel.setWidget(w);
    propertySource.setWidget(w);
}

// ---- arming and picking ----

void PageWidgetTree::setInspectArmed(bool on) {
    if (on == armed_) return;
    // The flag changes before the toggle does. If the toggle's change leads back into this method,
    // the comparison above ends the second call.
    armed_ = on;
    if (inspectToggle && (inspectToggle->getValue() != 0) != on) inspectToggle->setValue(on ? 1 : 0);
    // Disarming updates the overlay at once; after arming, the next frame does it.
    if (!on) updateOverlay();
}

// Sees events before their targets do. A press that picks is consumed along with the release and
// click that belong to it: down picks and sets swallowing_, up and click are handled, and the next
// down clears the flag and is judged afresh. Other event types pass through in the meantime.
void PageWidgetTree::onPickEvent(QVWidget* target, const WidgetEvent& event, bool& handled) {
    if (swallowing_) {
        if (event.type == kEventClick || event.type == kEventLongClick || event.type == kEventMouseUp) {
            handled = true;
            return;
        }
        if (event.type != kEventMouseDown) return;
        swallowing_ = false;
    }
    if (!armed_ || event.type != kEventMouseDown || !target) return;
    // Presses in the debug window and on excluded widgets go on to their targets and leave the
    // picker armed.
    if (insideOrSelf(debugWindow(), target) || treeSource.isExcluded(target, false)) return;
    pick(target);
    // Cleared before the toggle is reset, so a call back into setInspectArmed finds nothing to
    // change; that is why the overlay is updated explicitly below.
    armed_ = false;
    if (inspectToggle && inspectToggle->getValue() != 0) inspectToggle->setValue(0);
    updateOverlay();
    swallowing_ = true;
    handled = true;
}

void PageWidgetTree::pick(QVWidget* target) {
    if (!treeShowsSource()) return;
    QVWidget* top = target->getRoot();
    // The target may live under another root than the one shown. The switch must come before the
    // index is looked up, because the index belongs to the source's current tree.
    if (top != inspectedRoot_.get()) setInspectedRoot(top);
    const ItemIndex index = treeSource.indexOfWidget(target);
    QVSubtreeLayout* selected = treeList->selectedRow();
    if (!index.isValid() || (selected && selected->item == index)) return;
    if (!treeSource.isItemOrAncestor(index, treeList->rootItem())) return;
    treeList->selectItemInLevel(index, SelectReason(2), 0);
    // Walks from the target's row up through its parents and opens each one. The target's own row
    // is skipped, so its children are not unfolded.
    for (QVSubtreeLayout* row = treeList->rowOfItem(index, true); row; row = row->parentRow())
        if (row != treeList->rowOfItem(index, false)) row->setExpanded(true, false);
    // The scroll is left to the coming frames, as a row that was just created may have no size
    // yet.
    scrollCountdown_ = kScrollFrames;
    updatePanels();
}

// ---- per frame ----

void PageWidgetTree::onFrame() {
    // The hover target is renewed first, so the overlay follows the pointer in the same frame and
    // not one later.
    updateHoverTarget();
    updateOverlay();
    stepScroll();
}

void PageWidgetTree::updateHoverTarget() {
    QVWidget* w = QVWidget::getHoveredWidget();
    // Accepts widgets of the inspected root that are neither in the tree list, nor in the debug
    // window, nor excluded; anything else clears the target, so the overlay does not mark the tool
    // itself.
    if (w && w->getRoot() == inspectedRoot_.get() && !insideOrSelf(treeList, w) &&
        !insideOrSelf(debugWindow(), w) && !treeSource.isExcluded(w, false)) {
        hoverTarget_ = w;
        return;
    }
    hoverTarget_ = nullptr;
}

// The counterpart for an unarmed picker: the row under the pointer names the widget to highlight.
// It runs from layout and not from the frame signal.
void PageWidgetTree::updateTreeHover() {
    QVWidget* hovered = QVWidget::getHoveredWidget();
    if (!isVisibleInTree() || !treeShowsSource() || !insideOrSelf(treeList, hovered)) {
        treeHover_ = nullptr;
        return;
    }
    const ItemIndex item = treeList->hoveredItem();
    treeHover_ = item.isRoot() ? treeSource.root() : treeSource.widgetOf(item);
}

void PageWidgetTree::updateOverlay() {
    // Armed, the overlay marks the widget under the pointer; unarmed, the widget whose tree row is
    // hovered. A hidden page has no target.
    QVWidget* target = isVisibleInTree() ? (armed_ ? hoverTarget_.get() : treeHover_.get()) : nullptr;
    if (!overlay_.get() && !target) return;
    if (!overlay_.get()) {
        overlay_ = new InspectOverlay();
        // Excluded before it receives its first target, so the overlay's children do not show up
        // in the tree being inspected.
        treeSource.exclude(overlay_.get());
        // The stored number starts at -1 so that it differs from the first generation and the
        // colours are read once. After that they are read again when the generation changes.
        overlayStyleGeneration_ = -1;
    }
    if (auto* context = styleNode.styleContext) {
        if (int64_t(context->generation) != overlayStyleGeneration_) {
            overlay_.get()->readColors(context->variables);
            overlayStyleGeneration_ = int64_t(context->generation);
        }
    }
    overlay_.get()->setTarget(target, debugWindow());
}

void PageWidgetTree::stepScroll() {
    if (scrollCountdown_ <= 0 || !treeShowsSource()) return;
    // Counted down even when no row is found, which limits the attempts to kScrollFrames.
    --scrollCountdown_;
    QVSubtreeLayout* selected = treeList->selectedRow();
    QVSubtreeLayout* row = selected ? treeList->rowOfItem(selected->item, true) : nullptr;
    if (!row) return;
    // The row's end horizontally, centred vertically, animated.
    treeList->scrollToRow(row, 2, 4, true);
    // A row without a size cannot be placed reliably, so the request is repeated. If the row has a
    // size on the second attempt, the count goes from kScrollFrames - 2 straight to 0.
    if (row->getRect().width > 0 && row->getRect().height > 0) scrollCountdown_ = 0;
}

// ---- widget slots ----

void PageWidgetTree::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    // Serves the first layout and also the one after the inspected root was deleted, when the
    // reference has become null.
    if (!inspectedRoot_.get() && isVisibleInTree()) {
        connectSignals();
        setInspectedRoot(getRoot());
    }
    updateTreeHover();
    QVWindowPanel::layoutChildren(context, force, underTransform);
}

void PageWidgetTree::onVisibilityChanged() {
    QVWindowPanel::onVisibilityChanged();
    if (getVisibility() != kVisible || opacity <= 0.0f) {
        // While hidden, the page neither sees presses nor does work per frame. The root is kept
        // and used again when the page is shown, if it still exists.
        disconnectSignals();
        return;
    }
    connectSignals();
    setInspectedRoot(inspectedRoot_.get() ? inspectedRoot_.get() : getRoot());
}

void PageWidgetTree::onAddedToParent(InvokeInfo info) {
    // The enclosing window can be found only now, because the search follows the parent chain.
    treeSource.exclude(enclosingWindow(this));
    updatePanels();
    QVWindowPanel::onAddedToParent(info);
}

bool PageWidgetTree::onEvent(WidgetEvent& event) {
    if (event.type != kEventChanged || !event.target) return QVWindowPanel::onEvent(event);
    const QVID id = event.target->id;
    if (id == QVID("grouping")) {
        // The value of the combo box is used as the mode directly: choosing Category gives 1.
        propertySource.setGroupingMode(event.target->getValue());
        updatePanels();
        return true;
    }
    if (id == QVID("tree")) {
        updatePanels();
        return true;
    }
    if (id == QVID("filter")) {
        // Filtering touches the proxy alone, so the panels and the selection need no update.
        propertyProxy.setFilterText(event.target->getText());
        return true;
    }
    return QVWindowPanel::onEvent(event);
}

} // namespace qv
