#pragma once
// PageViewports: the "Viewports" page of the debug window. It draws the
// system's monitors (with their work areas) and the context's platform
// viewports to scale, numbers the viewports by their stacking order with
// badges painted over each of them, and opens test windows in viewports of
// their own with the chosen creation flags and owner.
#include <cstdint>
#include <vector>

#include "base/slot.h"
#include "platform/backend_framework.h"
#include "ui/core/base_window.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget_listener.h"

namespace qv {

class DrawList;
class Font;
class TextLinePainter;
struct Viewport;

// The three info lines printed under a viewport's order badge: its handle,
// screen position and size, each format ending in a newline.
void printViewportInfo(TextLinePainter& lines, const Viewport& viewport);

// The viewport creation flags as the tools name them.
struct ViewportFlagRow {
    bool hidden;
    uint32_t value;
    const char* name;
};
inline constexpr ViewportFlagRow kViewportFlags[] = {
    {true, 0, "None"},
    {false, kViewportNoDecoration, "No Decoration"},
    {false, kViewportNoActivate, "No Activate"},
    {false, kViewportNoInputs, "No Inputs"},
    {false, kViewportNoTaskBarIcon, "No Taskbar Icon"},
    {false, kViewportTopMost, "Top-Most"},
    {false, kViewportPopupWindow, "Popup Window"},
    {false, kViewportTransparency, "Transparency"},
    {false, kViewportModal, "Modal"},
    {true, 0, "Default"},
};

// What the page needs of the UI context for its badges: the signal fired
// after each viewport's widgets were painted (with the viewport's layer)
// and the draw list of a layer. The composition root installs it; without
// it no badges are drawn.
struct ViewportPaintFeed {
    jx::SlotList<uint16_t, Viewport*>* (*paintSignal)() = nullptr;
    DrawList* (*layerDrawList)(uint16_t layer) = nullptr;
};
void installViewportPaintFeed(const ViewportPaintFeed& feed);

// A check box per shown flag row; the flag word follows them.
class QVViewportOptions : public QVBoxLayout {
    QVOBJECT(QVViewportOptions, QVBoxLayout)

public:
    QVViewportOptions();
    ~QVViewportOptions() override;
    bool onEvent(WidgetEvent& event) override;

    uint32_t flags = 0;
};

class QVMonitorView : public QVWidget {
    QVOBJECT(QVMonitorView, QVWidget)

public:
    ~QVMonitorView() override;
    void onPaint(DrawList& painter, PaintProps& props) override;

    const std::vector<uint16_t>* zOrder = nullptr;
    Font* badgeFont = nullptr;
    bool showOrder = false;
};

class PageViewports : public QVWindowPanel {
    QVOBJECT(PageViewports, QVWindowPanel)

public:
    PageViewports();
    ~PageViewports() override;

    bool onEvent(WidgetEvent& event) override;
    void onVisibilityChanged() override;

    void onFrame();
    void onViewportPainted(DrawList* list, Viewport* viewport);
    bool refreshOrder();

    void createTestWindow();
    void createCircleWindow();
    void destroyAll();

    jx::Slot<> frameSlot;
    jx::Slot<uint16_t, Viewport*> paintSlot;
    std::vector<uint16_t> zOrderList;
    std::vector<int16_t> orderNumbers;
    std::vector<WidgetSafePtrT<QVWidget>> testWindows;
    QVViewportOptions options;
    QVMonitorView monitorView;

private:
    void onLayerPainted(uint16_t layer, Viewport* viewport);
};

// The page's resource text.
const char* viewportsPageLayoutText();

} // namespace qv
