#pragma once
// QVPianoRollPanel: the floating panel in which one piano-roll tool's
// parameters are set. Every change re-runs the tool on the notes as they
// were when the panel opened (the document's continuous edit, which the
// panel owns); Accept keeps the result as one undo entry, cancelling
// restores the document.
#include <cstdint>
#include <string>
#include <vector>

#include "sequencing/model/piano_roll_types.h"
#include "ui/core/widget.h"

namespace qv {

class QVPianoRoll;
struct TextDrawParams;

namespace pianoroll {

enum PanelRowKind : uint8_t {
    kRowHeading = 0,
    kRowSlider = 1,
    kRowSwitch = 2,
    kRowChoice = 3,
    kRowInteger = 4
};

struct PanelRow {
    const char* label = "";
    uint8_t kind = kRowHeading;
    float minimum = 0, maximum = 0, defaultValue = 0;
    const char* const* choices = nullptr;
    int32_t choiceCount = 0;
    const char* unit = "";
};

struct PanelKindInfo {
    const char* title;
    const PanelRow* rows;
    int32_t rowCount;
};

inline constexpr int32_t kPanelKinds = 16;
inline constexpr int32_t kPanelMaxRows = 48;
// Kind 0..15; other values give kind 0.
const PanelKindInfo& panelKind(int32_t kind);
// "(none)" followed by the scale names; built once per process.
const std::vector<const char*>& scaleNoneList();

enum PanelButton : int32_t { kButtonReset = 0, kButtonAccept = 1, kButtonClose = 2, kButtonSeed = 3 };

} // namespace pianoroll

class QVPianoRollPanel : public QVWidget {
    QVOBJECT(QVPianoRollPanel, QVWidget)

public:
    QVPianoRollPanel(QVPianoRoll* owner, int32_t panelKind);
    ~QVPianoRollPanel() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;

    void initPanel();
    void apply();
    // A row's value; the widget's own value keeps its overload.
    using QVWidget::setValue;
    void setValue(int32_t row, float value);
    // Applies (or cancels) the continuous edit and marks the panel finished.
    void finish(bool applyResult);

    jx::Rect rowRect(int32_t row) const;
    int32_t rowAt(int32_t x, int32_t y) const;
    jx::Rect buttonRect(int32_t which) const;
    float valueAtX(int32_t row, int32_t x) const;
    std::string formatValue(int32_t row) const;
    WidgetSize preferredSize() const;
    float rowMaximum(int32_t row) const;
    // Rows drawn and hit: Note properties shows its time rows for one note only.
    int32_t visibleRows() const;
    int32_t seedRow() const;
    void resetValues();
    // Whether the document's open continuous edit is still this panel's.
    bool ownsEdit() const;

    QVPianoRoll* roll = nullptr;
    int32_t kind = 0;
    const pianoroll::PanelRow* rows = nullptr;
    const char* title = "";
    int32_t rowCount = 0;
    float values[pianoroll::kPanelMaxRows] = {};
    int32_t dragRow = -1;
    uint8_t moving = 0;
    WidgetPoint moveAnchor;
    uint8_t finished = 0;
    uint32_t noteId = 0;
    uint8_t singleNote = 0;
    int64_t rangeStart = 0, rangeEnd = 0;
    std::vector<seq::LanePoint> savedLanePoints;
    // The target the panel opened with (a note property 0..6 or a lane 100+).
    int32_t target = -1;
    // The document's edit token of the edit this panel opened.
    uint32_t editToken = 0;
    uint8_t ownEdit = 0;
    // Rows the user changed since the values were loaded (Note properties).
    uint64_t changedRows = 0;

private:
    int32_t dp(int32_t n) const;
    void loadNoteValues();
    void applyNoteProperties();
    void applyLanes();
    void applyTool();
    bool onMouseDown(const WidgetEvent& e);
    void pressRow(int32_t row, const WidgetEvent& e);
    void paintRow(DrawList& d, TextDrawParams& text, int32_t row);
};

} // namespace qv
