/*
 * Ties the texture table, the zoomable view and the labels to one selected texture handle. On each
 * frame signal the source is rebuilt, and only a changed table leads to new labels and a renewed
 * selection. Every selection, whether made by the user or kept across a rebuild, ends in
 * selectTexture, which sets the viewer and the size label. Events from the child widgets arrive in
 * onEvent and are told apart by type and id. The zoom slider and the double tap both change the
 * zoom through the container's zoomAt.
 */
#include "devtools/pages/textures_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/animation_manager.h"
#include "base/easing.h"
#include "base/log_scale.h"
#include "base/logger.h"
#include "base/process_services.h"
#include "devtools/pages/texture_background.h"
#include "devtools/pages/texture_view.h"
#include "platform/file_dialog_request.h"
#include "render/draw_context.h"
#include "render/renderer_access.h"
#include "render/texture_atlas.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/image/png_encode.h"
#include "ui/lists/list_view.h"
#include "ui/text/label.h"
#include "ui/widgets/slider.h"

namespace qv {

namespace {

// The constructor and onEvent find widgets by the ids in this text, so an id has to be changed in
// both places. The box background_select is empty here; the constructor puts the background button
// into it.
constexpr const char kLayout[] = R"(WindowInfo
	title Textures
	position 180, 100
	size 900, 700
QVBoxLayout
	id tabcontainer
	align left
	gravity all
	value 0
	distribution gravity
	drag-resize adaptive
	css-class container-layout
	QVBoxLayout
		axis y
		css-class container-layout
		cross-axis-size available
		gravity left top bottom
		QVListView
			id tree
			gravity left top bottom
			show-header 1
			column-spacing 16
			lp
				pref-width 340
		QVLabel
			id textfield_total
			text-align left
		QVBoxLayout
			css-class toolbar
			QVButton
				text Refresh
				id refresh_list_button
			QVButton
				text Save Atlas
				id save_atlas_button
	QVBoxLayout
		gravity all
		axis y
		distribution available
		css-class container-layout
		QVBoxLayout
			css-class container-layout
			gravity left right bottom
			distribution available
			axis y
			QVWidget
				gravity all
				css-class media-background
				TextureScrollContainer
					id scroll_container
					gravity all
					scroll-axis-x
						scrollbar auto
						align center
					scroll-axis-y
						scrollbar auto
						align center
			QVBoxLayout
				css-class status-bar
				main-axis-align start
				distribution gravity
				QVLabel
					id textfield_size
					text Size 540 x 50
					lp
						width 120
					text-align left
				QVBoxLayout
					main-axis-align end
					distribution preferred
					QVWidget
					QVBoxLayout
						id background_select
					QVSlider
						id slider_zoom
						lp
							pref-width 200
							min-width 50
)";

// An animated zoom comes back from the log scale as a rounded double, so 100 % is recognised
// within this distance and not by equality.
constexpr double kFitTolerance = 0.001;

// The ancestor itself counts as inside, and a null widget does not.
bool isInside(const QVWidget* ancestor, const QVWidget* widget) {
    return widget && (widget == ancestor || QVWidget::isAncestorOf(ancestor, widget));
}

} // namespace

const char* texturesPageLayoutText() {
    return kLayout;
}

bool saveAtlasPng(const TextureAtlas& atlas, const char* path) {
    const uint8_t* pixels = atlas.pageBuffer();
    // Without a path or a page buffer the function returns before any file is touched.
    if (!path || !*path || !pixels) return false;
    // The writer replaces the file through a fresh temporary name of its own.
    return atlas.fourBytes() ? writePngFile(path, pixels, atlas.width(), atlas.height(), 0)
                             : writeGreyPngFile(path, pixels, atlas.width(), atlas.height(), 0);
}

PageTextures::PageTextures() {
    refreshSlot_.setCallback(this, &PageTextures::refreshList);
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    loadResourceText(kLayout);
    // The widgets exist only once the resource text is loaded. A lookup that finds no widget of
    // the expected type leaves its pointer null, which is why the other methods test these
    // pointers before use.
    list = jx::typedObjectCast<QVListView>(getWidget(QVID("tree")));
    scrollContainer = jx::typedObjectCast<TextureScrollContainer>(getWidget(QVID("scroll_container")));
    sizeLabel = jx::typedObjectCast<QVLabel>(getWidget(QVID("textfield_size")));
    zoomSlider = jx::typedObjectCast<QVSlider>(getWidget(QVID("slider_zoom")));
    totalLabel = jx::typedObjectCast<QVLabel>(getWidget(QVID("textfield_total")));
    if (QVWidget* holder = getWidget(QVID("background_select"))) {
        backgroundButton = new TextureBackgroundButton();
        QVWidget::setTooltip(backgroundButton, jx::ImmutableString("Texture background"));
        backgroundButton->setCssClass(jx::ImmutableString("group-button group-single"));
        holder->insertChild(backgroundButton, 0, nullptr, 0);
    }
    if (list) {
        // The list works on a member of this page, so the destructor has to take the source away
        // again.
        list->setSource(&source);
        list->expandAll(false);
    }
    if (scrollContainer) gestures.setTarget(scrollContainer);
    // The first comparison shows its result even when the table is empty.
    {
        WidgetBatchScope hold(this);
        source.rebuild();
        showRows();
    }
    // Connected last, so that the first frame callback meets a page whose widgets and rows are
    // already set up.
    if (WidgetContext* ctx = WidgetContext::current()) ctx->frameSignalList().connect(refreshSlot_);
}

PageTextures::~PageTextures() {
    gestures.onZoom = nullptr;
    gestures.onGestureStart = nullptr;
    gestures.onGestureEnd = nullptr;
    // The source is a member and is destroyed before the base class takes down the child widgets,
    // so the list must let go of it first. The frame slot is cut off for the same reason:
    // refreshList may not run on a page that is being destroyed.
    if (list) list->setSource(nullptr);
    refreshSlot_.disconnect();
    refreshSlot_.clearCallback();
    // A running zoom animation holds a plain pointer to the container and must not outlive it.
    if (scrollContainer) WidgetAnimations::abortAnimationsOf(scrollContainer, nullptr);
}

void PageTextures::refreshList() {
    WidgetBatchScope hold(this);
    // In a frame where no row differs, the work ends with the comparison; labels and selection
    // stay untouched.
    if (source.rebuild()) showRows();
}

void PageTextures::showRows() {
    uint16_t h = selected_;
    uint64_t total = 0;
    // The sum is 64 bits wide because row sizes are 32-bit: four textures of 1 GiB each already
    // reach 2^32.
    for (const TextureSourceItem& row : source.rows) total += row.bytes;
    if (totalLabel) {
        const std::string memory = formatKilobytes(total);
        char text[96];
        std::snprintf(text, sizeof text, "%d textures, %s", int32_t(source.rows.size()), memory.c_str());
        totalLabel->setText(jx::ImmutableString(text));
    }
    // Rows can move or vanish in a rebuild, so the selection is carried by handle. If the handle
    // has gone, the first selectable row takes over, and an empty table ends with kNoTexture.
    const ItemIndex row = source.indexOfHandle(h);
    if (list && row.isValid()) {
        list->selectItemInLevel(row, SelectReason(2), 2);
    } else {
        h = kNoTexture;
        if (list) {
            list->selectFirstSelectable(SelectReason(0));
            const ItemRef& current = list->selection.currentItem();
            if (const TextureSourceItem* r = current.isEmpty() ? nullptr : source.rowOf(current.index()))
                h = r->handle;
        }
    }
    // Called even when the handle stayed the same, since the texture behind it may have a new
    // size.
    selectTexture(h);
}

void PageTextures::selectTexture(uint16_t handle) {
    selected_ = handle;
    const TextureSize size = textureSize(handle);
    // A handle without a size of at least 1 x 1 gives an empty rectangle, which shrinks the viewer
    // to nothing, and an empty size label.
    const bool shown = size.width >= 1 && size.height >= 1;
    if (scrollContainer)
        scrollContainer->viewer.setTexture(handle,
                                           shown ? jx::Rect{0, 0, size.width, size.height} : jx::Rect{});
    if (!sizeLabel) return;
    char text[48] = "";
    if (shown) std::snprintf(text, sizeof text, "Size %d x %d", int32_t(size.width), int32_t(size.height));
    sizeLabel->setText(jx::ImmutableString(text));
}

void PageTextures::doubleTap() {
    if (!scrollContainer) return;
    TextureViewer& viewer = scrollContainer->viewer;
    const TextureSize ts = textureSize(viewer.texture);
    QVWidget* scrollRoot = scrollContainer->getScrollTarget();
    const jx::Rect area = scrollRoot ? scrollRoot->getRect() : jx::Rect{};
    const ZoomInfo zoom = scrollContainer->getZoomInfo();
    const double current = zoom.xZoom;
    double target = 1.0;
    // Only a zoom of about 1 leads to the fitted zoom; any other zoom goes back to 1 first. For a
    // visible area of 400 x 300 and a texture of 1600 x 600, fitH is 0.5 and fitW is 0.25, so the
    // target is 0.25. A texture smaller than the area is enlarged: 64 x 64 in 640 x 640 gives 10.
    if (std::fabs(current - 1.0) < kFitTolerance) {
        const float fitH = float(std::max(area.height, 1)) / float(std::max<int32_t>(ts.height, 1));
        const float fitW = float(std::max(area.width, 1)) / float(std::max<int32_t>(ts.width, 1));
        target = double(std::min(fitH, fitW));
    }
    if (target == zoom.xZoom && target == zoom.yZoom) return;
    // Kinetic scrolling still under way would move the content while the zoom changes.
    if (KineticScroller* scroller = QVWidget::findKineticScroller(scrollContainer)) scroller->stop();
    const jx::RangeD range{zoom.xMin, zoom.xMax};
    // Start and end are taken as positions on the log scale, so equal steps of progress change the
    // zoom by equal factors: halfway from 1 to 0.25 is 0.5, not 0.625.
    const double s = jx::mapLogScale(range, current), e = jx::mapLogScale(range, target);
    // An earlier double tap may still be animating; two animations would set the zoom in turn.
    WidgetAnimations::abortAnimationsOf(scrollContainer, WidgetAnimationCallback::staticTypeId());
    TextureScrollContainer* container = scrollContainer;
    auto* animation =
        new WidgetAnimationCallback(container, [container, range, s, e](WidgetAnimationCallback*, double p) {
            const double z = jx::unmapLogScale(range, s + p * (e - s));
            container->zoomAt(z, z, WidgetPoint{0, 0}, true);
        });
    if (AnimationManager* manager = animationManagerIfAny())
        manager->startAnimation(animation, int32_t(jx::Easing::EaseOutExpo), kDoubleTapSeconds,
                                AnimationManager::kStartOnFirstUpdate);
    else
        animation->onAnimationUpdate(1.0);
}

void PageTextures::onZoomSlider(double v) {
    if (!scrollContainer) return;
    const ZoomInfo zoom = scrollContainer->getZoomInfo();
    // The slider's value is a position on the same log scale that doubleTap uses, which spreads
    // the wide range from 0.1 to 100 evenly over its length.
    const double zx = jx::unmapLogScale({zoom.xMin, zoom.xMax}, v);
    const double zy = jx::unmapLogScale({zoom.yMin, zoom.yMax}, v);
    QVWidget* scrollRoot = scrollContainer->getScrollTarget();
    const jx::Rect c = scrollRoot ? scrollRoot->getContentRect() : jx::Rect{};
    // Anchoring at the middle of the visible content keeps the point there in place while the
    // slider moves.
    scrollContainer->zoomAt(zx, zy, WidgetPoint{c.x + c.width / 2, c.y + c.height / 2}, true);
}

void PageTextures::reselectAfterSort() {
    WidgetBatchScope hold(this);
    // An index names a position, and sorting moves the rows, so the selected texture is looked up
    // again by its handle. The viewer needs no update because the texture is the same.
    const ItemIndex row = source.indexOfHandle(selected_);
    if (list && row.isValid()) list->selectItemInLevel(row, SelectReason(2), 2);
}

void PageTextures::saveAtlas() {
    FileDialogRequest request(FileDialogKind::SaveFile);
    const jx::StringView patterns[] = {jx::StringView("png")};
    request.addFilter(jx::StringView("Png files"), patterns);
    request.setTitle(jx::StringView("Save Atlas Texture"));
    // The callback can run after the page is gone, so it holds a guarded pointer and does nothing
    // when that has become null.
    WidgetSafePtrT<PageTextures> self(this);
    request.showWithPathCallback(&dialogOwner_, [self](const jx::ImmutableString& path) {
        if (!self.get()) return;
        // The context is fetched when the path arrives, so the file gets the atlas as it is then
        // and not as it was when the dialog opened.
        DrawContext* context = DrawContext::current();
        const std::string target(path.sv());
        if (!context || !saveAtlasPng(context->atlas(), target.c_str()))
            threadLogger().log(jx::kLogError, "Save Atlas: could not write %s", target.c_str());
    });
}

bool PageTextures::onEvent(WidgetEvent& event) {
    // The gesture decoder sees every event first. When it consumes one, the pending click is
    // cancelled so that a gesture does not also press what lies under it.
    if (gestures.onEvent(event)) {
        QVWidget::setCancelClick(true);
        return true;
    }
    QVWidget* target = event.target;
    const QVID id = target ? target->id : QVID();
    // Even click counts trigger the double tap: counts 2 and 4 do, 1 and 3 do not, so four quick
    // clicks switch the zoom twice.
    if (event.type == kEventMouseDown && scrollContainer &&
        isInside(scrollContainer->getScrollTarget(), target) && (event.count - 1) % 2 == 1) {
        doubleTap();
        return true;
    }
    if (event.type == kEventChanged && id == QVID("slider_zoom")) {
        onZoomSlider(target->getValueDouble());
        return true;
    }
    if (event.type == kEventChanged && list && target == list) {
        const ItemRef& current = list->selection.currentItem();
        // An empty selection or an index without a row clears the view by way of kNoTexture.
        const TextureSourceItem* row = current.isEmpty() ? nullptr : source.rowOf(current.index());
        selectTexture(row ? row->handle : kNoTexture);
        return true;
    }
    if (event.type == kEventCustom && event.refId == QVID("background_changed").value && scrollContainer) {
        if (auto* button = jx::typedObjectCast<TextureBackgroundButton>(target)) {
            scrollContainer->viewer.setBackground(button->kind(), button->customColour());
            return true;
        }
    }
    // The id alone does not tell which list a header belongs to, hence the test that the button
    // lies inside this one.
    if (event.type == kEventClick && id == QVID("HeaderButton") && list && isInside(list, target)) {
        reselectAfterSort();
        return true;
    }
    if (event.type == kEventClick && id == QVID("refresh_list_button")) {
        refreshList();
        return true;
    }
    if (event.type == kEventClick && id == QVID("save_atlas_button")) {
        saveAtlas();
        return true;
    }
    return QVWindowPanel::onEvent(event);
}

} // namespace qv
