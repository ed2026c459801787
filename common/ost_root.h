#pragma once
// OstRoot: the instrument editor's root widget. It paints the black ground,
// owns the per-frame poll list and the typing keyboard, takes the keyboard
// focus at its first layout and hands its key events to the typing
// keyboard. While the typing keyboard is on the viewport treats the editor
// as a widget that wants the keyboard, so typed keys reach it.
#include <memory>

#include "common/computer_keyboard.h"
#include "common/frame_poll.h"
#include "ui/core/widget.h"

namespace qva {
class PluginRuntime;
}

namespace qv {

class CpuMeter;

class OstRoot : public QVWidget {
    QVOBJECT(OstRoot, QVWidget)

public:
    OstRoot();
    ~OstRoot() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    bool onEvent(WidgetEvent& event) override;
    bool wantsKeyboardInput() const override;

    // The meter of the status strip, set when the strip is built.
    CpuMeter* cpuMeter = nullptr;
    std::shared_ptr<FramePoll> framePoll;
    qva::ComputerKeyboard keyboard;
    qva::PluginRuntime* runtime = nullptr;
    bool firstLayoutDone = false;
};

} // namespace qv
