#pragma once
// The look-and-motion pieces the status strip and the preset pieces share:
// the strip menus' options, the strip ease-out curve, the icon caps (a
// button showing one icon as a centred square sized from its height) and
// the installation of the shared icons.
#include <cstdint>

#include "ui/widgets/button.h"

namespace qv {

class StyleContext;

struct StripMenuOptions {
    int32_t anchorGap = 14;
    int32_t submenuGap = 5;
    uint8_t useLayer = 1;
    float rise = 12.0f;
    float startScale = 0.97f;
    uint8_t animateClose = 0;
};

// The strip's one options record for all its menus.
const StripMenuOptions& stripMenuOptions();

// CSS cubic-bezier(0.22, 1, 0.36, 1) at time t: 0 at or before 0, 1 at or after 1.
double stripEaseOut(double t);

// The side of a cap's icon square for a button height and fraction.
int32_t capIconSide(int32_t height, float fraction);

// Places a cap's icon: a square of side capIconSide centred in the button.
void placeCapIcon(QVButton& button, QVIcon& icon, float fraction);

// A button that shows one icon (ignoring input) as a square share of its height.
class IconCap : public QVButton {
    QVOBJECT(IconCap, QVButton)

public:
    explicit IconCap(QVID iconClass = QVID());
    void onResized(WidgetSize oldSize) override;

    QVIcon icon;
    float iconFraction = 0.64f;
};

// The browser's chevrons and library button: kind 0 previous, 1 next, 2 library.
class GlyphCap : public QVButton {
    QVOBJECT(GlyphCap, QVButton)

public:
    GlyphCap();
    void onResized(WidgetSize oldSize) override;
    float iconShare() const { return glyphKind == 2 ? 0.84f : 0.76f; }

    QVIcon icon;
    int32_t glyphKind = 1;
};

// Puts the shared icon files into the in-memory file system (once per
// process) and loads the icon sheet into the current UI context's style
// store with origin 100, unless a sheet of that origin is there already.
void ensureIcons();
// The same with the style store given (null: only the files).
void ensureIconsIn(StyleContext* store);

} // namespace qv
