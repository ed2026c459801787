#pragma once
// A piano keyboard along a logarithmic frequency axis, each key covering
// exactly the frequencies of its note: the white keys tile the strip, the
// black keys sit on their notes, the octaves are labelled "C4" style and
// the key under the pointer is tinted and named. drawKeyboardStrip keeps no
// state; PianoKeyboardLayer draws it along the bottom of a spectrum plot.
#include <cstdint>
#include <functional>

#include "analyzers/plot_layer_support.h"

namespace qv {

struct KeyboardStyle {
    uint32_t stripBackground = 0xE6000000u;
    uint32_t hoverColor = 0x40FFFFFFu;
    int32_t hoveredNote = -1;
    Font* font = nullptr; // not owned; may be null
    uint32_t octaveLabelColor = 0xFF746860u;
    uint32_t hoverLabelColor = 0xFFEEEAE6u;
};

enum class StripOrientation : int32_t { Horizontal = 0, Vertical = 1 };

// Frequency in Hz to a position along the strip (x or y, in pixels).
using FrequencyToPosition = std::function<double(double hz)>;

void drawKeyboardStrip(DrawList& list, const jx::Rect& strip, StripOrientation orientation,
                       const FrequencyToPosition& mapping, double lowHz, double highHz, int32_t lineWidth,
                       uint32_t keyLineColor, const KeyboardStyle& style);

// The white keys' edges in semitones from their own note (lower, upper),
// by pitch class; black keys answer {0, 0}.
struct KeyEdges {
    double lower = 0, upper = 0;
};
KeyEdges whiteKeyEdges(int32_t pitchClass);
// The notes a strip over lowHz .. highHz draws, first and last (last < first: none).
struct NoteRange {
    int32_t first = 0, last = -1;
};
NoteRange keyboardNoteRange(double lowHz, double highHz);
// The label font's pixel size of a strip d pixels thick with lines u wide.
double keyboardLabelSize(int32_t d, int32_t u);
bool isBlackKey(int32_t note);

class QVWidget;
// The strip's colours from a widget's style, by the keyboard layer's ids
// with their defaults; the key line colour goes to keyLineColor.
KeyboardStyle keyboardStyleOf(const QVWidget& widget, uint32_t& keyLineColor);

class PianoKeyboardLayer : public PlotLayer {
    QVOBJECT(PianoKeyboardLayer, PlotLayer)

public:
    static constexpr uint32_t kKeyLineId = 0xFACF97D3u;
    static constexpr uint32_t kStripBackgroundId = 0x1309536Du;
    static constexpr uint32_t kHoverId = 0x9B1F67ACu;
    static constexpr uint32_t kOctaveLabelId = 0x7FD1BCB2u;
    static constexpr uint32_t kHoverLabelId = 0x7E75641Bu;
    // The strip's design height, which the view also keeps free under the plot.
    static constexpr int32_t kStripHeight = 34;

    PianoKeyboardLayer() = default;
    ~PianoKeyboardLayer() override = default;

    void paintOver(DrawList& list, const jx::Rect& plotRect) override;

    // The hovered note under the pointer, or -1.
    int32_t hoveredNote(const jx::Rect& plotRect) const;

    int64_t styleGeneration = -1;
    uint32_t keyLineColor = 0xFF746860u;
    uint32_t stripBackground = 0xE6000000u;
    uint32_t hoverColor = 0x40FFFFFFu;
    uint32_t octaveLabelColor = 0xFF746860u;
    uint32_t hoverLabelColor = 0xFFEEEAE6u;
    uint32_t styleReads = 0;
};

} // namespace qv
