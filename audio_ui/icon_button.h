#pragma once
// QVIconButton: a QVButton that draws one of 17 built-in vector icons in
// its text colour (1 graph, 2 level grid, 3 sine, 4 pause, 5 sliders,
// 6 dot, 7 stop, 8 play, 9 back, 10 forward, 11 skip back, 12 skip ahead,
// 13 underline, 14 cross, 15 bin, 16 pen, 17 copy).
#include <cstdint>

#include "ui/widgets/button.h"

namespace qv {

class QVIconButton : public QVButton {
    QVOBJECT(QVIconButton, QVButton)

public:
    static constexpr uint8_t kIconCount = 17;

    QVIconButton();

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    void setIcon(uint8_t id);
    uint8_t getIcon() const { return icon_; }
    // Draws an icon into the square of side s at (x, y); false for ids
    // outside 1..17 and squares of side 1 or less.
    static bool drawIcon(DrawList& painter, uint8_t id, float x, float y, float s, uint32_t colour);

private:
    uint8_t icon_ = 0;
};

} // namespace qv
