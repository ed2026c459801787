#include "devtools/pages/viewports_page.h"

#include <algorithm>

#include "base/font_registry.h"
#include "devtools/pages/binding_list.h"
#include "devtools/pages/text_line_painter.h"
#include "platform/backend_detached.h"
#include "render/draw_list.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/text/text_draw.h"
#include "ui/widgets/check_box.h"

namespace qv {

namespace {

ViewportPaintFeed gFeed;

constexpr const char kLayout[] = R"(WindowInfo
	title Viewports
	position 180, 100
	size 550, 430
QVBoxLayout
	axis x
	distribution gravity
	css-class padding
	main-axis-align start
	position center
	parent-background 1
	lp
		pref-width 333
	QVBoxLayout
		axis y
		spacing 15
		cross-axis-size gravity
		css-class QVBox
		cross-axis-align start
		gravity top bottom left
		QVBoxLayout
			id checkbox_layout
			axis y
			cross-axis-size available
			spacing 10
			QVCheckBox
				text Option 1
			QVCheckBox
				text Option 2
		QVWidget
		QVSeparator
		QVBoxLayout
			QVLabel
				text Owner
			QVComboBox
				id owner-select
				lp
					pref-width 132
				items
					item: text: "No Owner", id: "none"
					item: text: "Main", id: "main"
					item: text: "This", id: "this"
		QVButton
			id create
			text Create Window
			lp
				pref-height 37
		QVButton
			id create_circle
			text Circle (alpha)
			lp
				pref-height 37
		QVButton
			id destroy_all
			text Destroy All
			lp
				pref-height 37
	QVStack
		gravity all
		QVBoxLayout
			id monitors
			gravity all
		QVBoxLayout
			axis y
			main-axis-align end
			cross-axis-align start
			gravity all
			QVWidget
			QVCheckBox
				id show_order
				text Show viewport order
)";

float ratioOf(const QVWidget& w) {
    const DpiScale dpi = w.getDpi();
    return dpi.from == dpi.to || dpi.from == 0 ? 1.0f : float(dpi.to) / float(dpi.from);
}

ViewportManager* contextViewports() {
    WidgetContext* context = WidgetContext::current();
    return context ? context->viewports : nullptr;
}

void repaintViewports() {
    if (ViewportManager* viewports = contextViewports()) viewports->invalidateAll();
}

uint32_t packedRgb(uint8_t r, uint8_t g, uint8_t b, float alpha = 1.0f) {
    return jx::Color(r, g, b).multiplyAlpha(alpha).packed();
}

} // namespace

void installViewportPaintFeed(const ViewportPaintFeed& feed) {
    gFeed = feed;
}

const char* viewportsPageLayoutText() {
    return kLayout;
}

// ---- QVViewportOptions ----

QVViewportOptions::QVViewportOptions() {
    setAxis(1);
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    setCrossAxisSize(2);
    setSpacing(getDpi().scaleLength(10));
    for (int32_t row = 0; row < int32_t(std::size(kViewportFlags)); ++row) {
        if (kViewportFlags[row].hidden) continue;
        auto* box = new QVCheckBox();
        insertChild(box, 0, nullptr, 0);
        box->setText(jx::ImmutableString(kViewportFlags[row].name));
        box->setValue((flags & kViewportFlags[row].value) == kViewportFlags[row].value ? 1 : 0);
        box->data.setInt(row);
        box->setId(QVID("ViewportFlag"));
    }
}

QVViewportOptions::~QVViewportOptions() = default;

bool QVViewportOptions::onEvent(WidgetEvent& event) {
    if (event.type != kEventChanged || !event.target || event.target->id != QVID("ViewportFlag"))
        return QVBoxLayout::onEvent(event);
    const int32_t row = event.target->data.getInt();
    if (row < 0 || row >= int32_t(std::size(kViewportFlags))) return true;
    const uint32_t bits = kViewportFlags[row].value;
    flags = event.target->getValue() != 0 ? flags | bits : flags & ~bits;
    return true;
}

// ---- QVMonitorView ----

QVMonitorView::~QVMonitorView() = default;

void QVMonitorView::onPaint(DrawList& painter, PaintProps&) {
    ViewportManager* viewports = contextViewports();
    BackendViewportI* backend = viewports ? viewports->backend() : nullptr;
    const std::vector<platform::MonitorRecord>* monitors = backend ? backend->monitorList() : nullptr;
    if (!monitors || monitors->empty()) return;
    int32_t minX = monitors->front().x, minY = monitors->front().y;
    int32_t maxRight = minX + monitors->front().width;
    for (const platform::MonitorRecord& m : *monitors) {
        minX = std::min(minX, m.x), minY = std::min(minY, m.y);
        maxRight = std::max(maxRight, m.x + m.width);
    }
    if (maxRight <= minX) return;
    const jx::Rect content = getContentRect();
    const float s = float(content.width) / float(maxRight - minX);
    const auto map = [&](int32_t x, int32_t y, int32_t w, int32_t h, float out[4]) {
        out[0] = float(content.x) + s * float(x - minX), out[1] = float(content.y) + s * float(y - minY);
        out[2] = s * float(w), out[3] = s * float(h);
    };
    const float k = ratioOf(*this);
    const uint32_t red = packedRgb(255, 0, 0), shade = packedRgb(255, 0, 0, 0.15f);
    for (const platform::MonitorRecord& m : *monitors) {
        const int32_t workBottom = m.workY + m.workHeight, bottom = m.y + m.height;
        const int32_t bands[4][4] = {
            {m.x, m.y, m.width, m.workY - m.y},
            {m.x, workBottom, m.width, bottom - workBottom},
            {m.x, m.workY, m.workX - m.x, m.workHeight},
            {m.workX + m.workWidth, m.workY, m.x + m.width - m.workX - m.workWidth, m.workHeight}};
        for (const auto& b : bands) {
            if (b[2] <= 0 || b[3] <= 0) continue;
            float r[4];
            map(b[0], b[1], b[2], b[3], r);
            painter.beginPath();
            painter.rect(r[0], r[1], r[2], r[3]);
            painter.fillColor(shade, 4);
        }
        float r[4];
        map(m.workX, m.workY, m.workWidth, m.workHeight, r);
        painter.beginPath();
        painter.rect(r[0], r[1], r[2], r[3]);
        painter.strokeColor(red, 1.0f * k, 0);
        map(m.x, m.y, m.width, m.height, r);
        painter.beginPath();
        painter.rect(r[0], r[1], r[2], r[3]);
        painter.strokeColor(red, 3.0f * k, 0);
    }
    if (!zOrder) return;
    for (uint16_t id : *zOrder) {
        Viewport* v = viewports->getViewportById(id);
        if (!v || !viewports->isLive(v)) continue;
        float r[4];
        map(v->x, v->y, v->width, v->height, r);
        painter.beginPath();
        painter.rect(r[0], r[1], r[2], r[3]);
        painter.fillColor(packedRgb(0, 0, 255, 0.15f), 4);
        painter.strokeColor(packedRgb(0, 0, 255), 2.0f * k, 0);
    }
}

// ---- PageViewports ----

PageViewports::PageViewports() {
    frameSlot.setCallback(this, &PageViewports::onFrame);
    paintSlot.setCallback(this, &PageViewports::onLayerPainted);
    monitorView.zOrder = &zOrderList;
    loadResourceText(kLayout);
    if (QVWidget* boxes = getWidget(QVID("checkbox_layout"))) {
        boxes->deleteAllChildren();
        boxes->insertChild(&options, 0, nullptr, 0);
    }
    WidgetContext* context = WidgetContext::current();
    FontRegistry* registry = QVWidget::fontRegistrySource ? QVWidget::fontRegistrySource()
                             : context                    ? context->fontRegistry
                                                          : nullptr;
    if (registry) {
        jx::FontDescription d = fontDescription;
        d.fillDefaults();
        d.setSize(std::min(16.0 * double(ratioOf(*this)), jx::FontDescription::kMaxSize));
        Font* font = registry->getFont(d, 7);
        if (monitorView.badgeFont) monitorView.badgeFont->release();
        monitorView.badgeFont = font;
    }
    if (QVWidget* showOrder = getWidget(QVID("show_order")))
        bindWidget(
            showOrder, monitorView.showOrder, [](QVWidget*) { repaintViewports(); }, nullptr);
    orderNumbers.assign(ViewportManager::kCapacity, 0);
    monitorView.setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    if (QVWidget* monitors = getWidget(QVID("monitors"))) monitors->addChild(&monitorView, 0, nullptr, 0);
    refreshOrder();
}

PageViewports::~PageViewports() {
    // The binding's handler reads the flag, a member that goes with the page.
    if (QVWidget* showOrder = getWidget(QVID("show_order")))
        showOrder->removeEventHandlers(&monitorView.showOrder);
    if (monitorView.parent) monitorView.parent->removeChild(&monitorView, 0);
    if (options.parent) options.parent->removeChild(&options, 0);
    repaintViewports();
    if (monitorView.badgeFont) monitorView.badgeFont->release();
    monitorView.badgeFont = nullptr;
    frameSlot.disconnect();
    paintSlot.disconnect();
}

bool PageViewports::onEvent(WidgetEvent& event) {
    if (event.type != kEventClick || !event.target) return false;
    const QVID id = event.target->id;
    if (id == QVID("create"))
        createTestWindow();
    else if (id == QVID("create_circle"))
        createCircleWindow();
    else if (id == QVID("destroy_all"))
        destroyAll();
    else
        return false;
    return true;
}

void PageViewports::onVisibilityChanged() {
    QVWindowPanel::onVisibilityChanged();
    const bool visible = getVisibility() == 0 && opacity > 0.0f;
    WidgetContext* context = WidgetContext::current();
    if (visible && context) {
        jx::SlotList<>& frames = context->frameSignalList();
        if (frameSlot.list() != &frames) frames.connect(frameSlot);
        jx::SlotList<uint16_t, Viewport*>* painted = gFeed.paintSignal ? gFeed.paintSignal() : nullptr;
        if (painted && paintSlot.list() != painted) painted->connect(paintSlot);
    } else {
        frameSlot.disconnect();
        paintSlot.disconnect();
    }
    repaintViewports();
}

void PageViewports::onFrame() {
    monitorView.invalidate();
    refreshOrder();
    if (monitorView.showOrder) repaintViewports();
}

bool PageViewports::refreshOrder() {
    ViewportManager* viewports = contextViewports();
    const int32_t n = viewports && viewports->usedCount() > 0 ? int32_t(viewports->usedCount()) - 1 : 0;
    if (n <= 0) return false;
    bool changed = false;
    if (zOrderList.size() != size_t(n)) {
        zOrderList.resize(size_t(n));
        changed = true;
    }
    uint16_t ids[ViewportManager::kCapacity];
    const int32_t listed = std::min(viewports->listInZOrder(ids, false), n);
    for (int32_t i = 0; i < n; ++i) zOrderList[size_t(i)] = i < listed ? ids[i] : 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t id = zOrderList[size_t(i)];
        if (id >= orderNumbers.size()) continue;
        const int16_t number = int16_t(n - i);
        changed = changed || orderNumbers[id] != number;
        orderNumbers[id] = number;
    }
    return changed;
}

void PageViewports::onLayerPainted(uint16_t layer, Viewport* viewport) {
    DrawList* list = gFeed.layerDrawList ? gFeed.layerDrawList(layer) : nullptr;
    if (list) onViewportPainted(list, viewport);
}

void PageViewports::onViewportPainted(DrawList* list, Viewport* viewport) {
    if (!monitorView.showOrder || !list || !viewport || !monitorView.badgeFont) return;
    QVWidget* root = viewport->root;
    const DpiScale dpi = root ? root->getDpi() : getDpi();
    const int32_t number = viewport->id < orderNumbers.size() ? orderNumbers[viewport->id] : 0;
    char text[16];
    snprintf(text, sizeof text, "%d", number);
    const int32_t padX = dpi.scaleLength(6), padY = dpi.scaleLength(2);
    float ox = float(dpi.scaleLength(10 + padX)), oy = float(dpi.scaleLength(10 + padY));
    jx::Rect rootContent{0, 0, 0, 0};
    if (root) {
        QVWidget* content = root->getContentRoot();
        rootContent = content ? content->getContentRect() : root->getContentRect();
        ox += float(rootContent.x), oy += float(rootContent.y);
    }
    // The record gives its reference back when it goes: it gets one of its
    // own, the page keeps the font for the next paint.
    monitorView.badgeFont->addRef();
    TextDrawParams params;
    params.initWithFontColorFlags(monitorView.badgeFont, 0xFFFFFFFFu, 17);
    jx::RectT<int32_t> box;
    TextDrawParams::measureRect(params, ox, oy, text, box);
    box = {box.x - padX, box.y - padY, box.width + 2 * padX, box.height + 2 * padY};
    const float k = dpi.from ? float(dpi.to) / float(dpi.from) : 1.0f;
    list->beginPath();
    list->roundedRectInt(box, 4.0f * k);
    list->fillColor(jx::Color(0, 0, 0).multiplyAlpha(0.8f).packed(), 4);
    list->strokeColor(0xFFFFFFFFu, 1.5f * k, 16);
    drawText(*list, params, ox, oy, text);
    if (!root) return;
    TextLinePainter lines(*list, root);
    lines.backgroundColour = 0xFF000000u;
    lines.setPosition(dpi.scaleLength(10), dpi.scaleLength(6) + box.y + box.height - rootContent.y);
    printViewportInfo(lines, *viewport);
}

void printViewportInfo(TextLinePainter& lines, const Viewport& viewport) {
    lines.print("Viewport handle: %u\n", unsigned(viewport.id));
    lines.print("Position: (%d , %d)\n", viewport.x, viewport.y);
    lines.print("Size:     (%d x %d)\n", viewport.width, viewport.height);
}

} // namespace qv
