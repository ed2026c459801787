#pragma once
// The black strip below the panel: its own design units (64 high), a left
// and a right list of segments placed in those units, the word buttons that
// open a strip menu of choices, the typing-keyboard switch and the DSP-load
// readout.
#include <cstdint>
#include <vector>

#include "presets/strip_caps.h"
#include "ui/core/widget.h"
#include "ui/menus/menu_button.h"

namespace qva {
class PluginRuntime;
}

namespace qv {

// A widget whose scale is its base scale times the zoom panel's fit.
class ZoomStrip : public QVWidget {
    QVOBJECT(ZoomStrip, QVWidget)

public:
    float getScale() const override { return float(baseScale * double(zoomFactor)); }

    float zoomFactor = 1.0f;
    double baseScale = 1.0;
};

class StatusStrip : public ZoomStrip {
    QVOBJECT(StatusStrip, ZoomStrip)

public:
    static constexpr double kEditorBaseScale = 2618.0 / 3018.0;
    struct Segment {
        QVWidget* widget = nullptr;
        double width = 0, gap = 0;
    };
    enum : int32_t { kLeft = 0, kRight = 1 };

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onResized(WidgetSize oldSize) override;

    void addSegment(int32_t list, QVWidget* widget, double width, double gap);
    void layoutSegments();

    std::vector<Segment> left, right;
};

// A strip word that opens a menu of choices below itself.
class StripMenuWord : public QVMenuButton {
    QVOBJECT(StripMenuWord, QVMenuButton)

public:
    ~StripMenuWord() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;

    virtual int32_t choiceCount() const = 0;
    virtual jx::ImmutableString choiceLabel(int32_t i) const = 0;
    virtual int32_t currentChoice() const = 0;
    virtual void choose(int32_t i) = 0;

    // Fills the menu rows: one radio row per choice, the current one checked.
    void fillChoices();
    // Opens the word's menu; the open menu, or null.
    QVMenuWindow* openChoices();

    const StripMenuOptions* options = &stripMenuOptions();
    int32_t firstItemId = 1445;
    MenuItemSource choiceItems;
    WidgetSafePtrT<QVWidget> popupHost;
};

class StripChoiceButton : public StripMenuWord {
    QVOBJECT(StripChoiceButton, StripMenuWord)

public:
    int32_t choiceCount() const override { return labelCount; }
    jx::ImmutableString choiceLabel(int32_t i) const override;
    int32_t currentChoice() const override { return shownChoice; }
    void choose(int32_t i) override;
    void updateText();

    qva::PluginRuntime* runtime = nullptr;
    uint32_t parameter = 0;
    jx::ImmutableString prefix;
    const char* const* labels = nullptr;
    int32_t labelCount = 0;
    int32_t shownChoice = -1;
};

class StripKeysToggle : public IconCap {
    QVOBJECT(StripKeysToggle, IconCap)

public:
    StripKeysToggle() : IconCap(QVID("qva-keys")) {}
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
};

class CpuMeter : public QVWidget {
    QVOBJECT(CpuMeter, QVWidget)

public:
    ~CpuMeter() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onPaint(DrawList& painter, PaintProps& props) override;

    // Binds the runtime and switches its load measurement on.
    void setRuntime(qva::PluginRuntime* rt);
    // The once-a-second readout update at the clock time `now` (seconds).
    void update(double now);
    // The runtime's smoothed share of the block deadline spent processing.
    virtual double currentLoad() const;
    const char* text() const { return text_; }
    uint32_t textColour() const { return warning ? warningColour : normalColour; }

    qva::PluginRuntime* runtime = nullptr;
    uint32_t normalColour = 0xff7e878a;
    uint32_t warningColour = 0xff2a4ae0;
    float fontSizeFactor = 0.52f;
    float fixedFontSize = 0;
    int32_t shownPercent = -1;
    double lastUpdate = 0;
    bool warning = false;

private:
    char text_[16] = {};
};

} // namespace qv
