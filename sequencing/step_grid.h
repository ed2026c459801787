#pragma once
// QVStepGrid: a StepEditModel shown and edited as a grid of columns (steps
// in time) and rows (row 0 at the top). Presses paint runs of steps, with
// spacing or ratchets chosen by dragging vertically, erase by dragging over
// steps, rubber-band select, and move or copy the selection; arrow keys
// nudge it; a context menu offers clipboard, selection and pattern commands.
// The model belongs to the owner, which attaches it with setModel.
#include <cstdint>

#include "base/function.h"
#include "base/rect.h"
#include "sequencing/model/step_edit_model.h"
#include "ui/core/widget.h"

namespace qv {

class MenuItemSource;

// The colour and size settings of a step grid (colours alpha in the top
// byte; lengths marked design pixels are scaled by the DPI).
struct StepGridLook {
    uint32_t backgroundColor = 0xff333333u;
    uint32_t rowColor = 0xff3d3d3du;
    uint32_t rowAltColor = 0xff373737u;
    uint32_t currentRowColor = 0xff404646u;
    uint32_t stepLineColor = 0xff2b2b2bu;
    uint32_t beatLineColor = 0xff555555u;
    uint32_t barLineColor = 0xff777777u;
    bool drawEdgeLines = true;
    uint32_t highVelocityColor = 0xffb4b4b4u;
    uint32_t lowVelocityColor = 0xff5e5e5eu;
    uint32_t selectionColor = 0xfff0c84au;
    uint32_t borderColor = 0x00000000u;
    float borderWidth = 1.0f; // design pixels
    uint32_t ratchetLineColor = 0xff222222u;
    uint32_t playColumnColor = 0x1cffffffu;
    uint32_t rubberBandColor = 0x28f2f2f2u;
    float stepCornerRadius = 1.0f; // design pixels
    int32_t dotShape = 0;          // 1: squares with fully rounded corners
    float selectionWidth = 1.5f;   // design pixels
    bool outlineOutside = true;
    float cellHeight = 0; // design pixels; 0 or unset fills the row
    bool highlightCurrentRow = true;
    int32_t pianoRows = 0; // 1: rows coloured as piano keys
    int32_t baseNote = 0;  // pitch of the bottom row for piano colouring
};

class QVStepGrid : public QVWidget {
    QVOBJECT(QVStepGrid, QVWidget)

public:
    using StepPaintFn = jx::Function<void(DrawList&, const seq::EditStep&, const jx::RectF&)>;
    using PreviewFn = jx::Function<void(int32_t, int32_t)>;
    using NotifyFn = jx::Function<void()>;

    enum class Gesture : uint8_t { None, Paint, Erase, RubberBand, Move };

    QVStepGrid();
    ~QVStepGrid() override;

    // ---- overrides ----
    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onCaptureChanged(bool captured) override;
    void onResized(WidgetSize oldSize) override;
    void onInflate(const ResourceNode* node) override;
    CursorInfo getCursor() override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;
    // Paints extra content over a drawn step (calls onPaintStep).
    virtual void paintStepHook(DrawList& painter, const seq::EditStep& step, const jx::RectF& fill);

    // ---- owner interface ----
    // Not owned; attaching pushes octave wrap and rows per octave into it.
    void setModel(seq::StepEditModel* model);
    seq::StepEditModel* model() const { return model_; }
    void setOnPaintStep(StepPaintFn f) { onPaintStep_ = std::move(f); }
    void setOnPreviewRow(PreviewFn f) { onPreviewRow_ = std::move(f); }
    void setOnChanged(NotifyFn f) { onChanged_ = std::move(f); }
    void setOnSelectionChanged(NotifyFn f) { onSelectionChanged_ = std::move(f); }

    // The four properties.
    void setOctaveWrap(bool on);
    bool octaveWrap() const { return octaveWrap_; }
    void setRowsPerOctave(int16_t rows);
    int16_t rowsPerOctave() const { return rowsPerOctave_; }
    void setDrawRatchet(bool on) { drawRatchet_ = on; }
    bool drawRatchet() const { return drawRatchet_; }
    void setDrawSpread(bool on) { drawSpread_ = on; }
    bool drawSpread() const { return drawSpread_; }

    // ---- geometry, in the widget's own pixels ----
    int32_t columnX(int32_t i) const;
    int32_t columnAt(int32_t x) const;
    int32_t rowY(int32_t i) const;
    int32_t rowAt(int32_t y) const;
    bool rowVisible(int32_t row) const;
    int32_t contentWidth() const;
    int32_t totalRowHeight() const;
    jx::RectF stepRect(int32_t column, int32_t row, int32_t span) const;
    // The fill colour of a step of this velocity.
    uint32_t velocityColor(int32_t velocity) const;

    Gesture gesture() const { return gesture_; }

    // ---- settings without a property ----
    StepGridLook look;
    uint64_t rowMask = 0; // bit i: row i visible; 0 all; rows from 64 always visible
    int32_t stepWidth = 24;
    int32_t rowHeight = 16;
    int32_t currentRow = 0;
    int32_t playColumn = -1;
    int32_t paintVelocity = 127;
    bool paintMode = true;
    bool previewOnPaint = true;
    bool fitToSize = false;
    bool drawSteps = true;
    bool showRubberBand = true;
    int32_t contextColumn = 0, contextRow = 0;

    // The shared menu list, filled on first use.
    static MenuItemSource& menuSource();

private:
    float devicePerDesign() const;
    int32_t columnCount() const;
    int32_t visibleRowCount(int32_t& rowsCounted) const;
    int32_t gridWidth() const;
    int32_t gridHeight() const;
    void pushPropertiesToModel();
    void paintStep(DrawList& painter, const seq::EditStep& step);
    void paintGrid(DrawList& painter, int32_t w, int32_t h);

    bool pointerPress(const WidgetEvent& e);
    bool pointerMove(const WidgetEvent& e);
    bool pointerRelease();
    void endGesture(bool select);
    void strokeUpdate(int32_t column, int32_t rows, bool keep);
    bool shiftRule(const WidgetEvent& e);
    bool keyRules(const WidgetEvent& e);
    bool arrowMove(int32_t columns, int32_t rows);
    bool runShortcut(QVID id);
    bool openMenu(const WidgetEvent& e);
    void prepareMenu();
    bool menuCommand(QVID id);
    void copyOut();
    void pasteIn(int32_t column, int32_t row);
    void afterEvent();
    void notifyChanged();
    bool anyModifierKeyDown() const;

    StepPaintFn onPaintStep_;
    PreviewFn onPreviewRow_;
    NotifyFn onChanged_;
    NotifyFn onSelectionChanged_;
    seq::StepEditModel* model_ = nullptr;
    int16_t rowsPerOctave_ = 0;
    bool octaveWrap_ = false;
    bool drawRatchet_ = true;
    bool drawSpread_ = true;

    Gesture gesture_ = Gesture::None;
    int32_t anchorColumn_ = 0, anchorRow_ = 0;  // paint
    int32_t strokeColumn_ = 0, strokeRows_ = 0; // paint, for the Shift rule
    int32_t lastColumn_ = 0, lastRow_ = 0;      // erase
    int32_t bandStartColumn_ = 0, bandStartRow_ = 0, bandEndColumn_ = 0, bandEndRow_ = 0;
    int32_t bandMode_ = 0; // 0 replace, 1 add, 2 toggle
    WidgetPoint pressPoint_{}, currentPoint_{};
    int32_t moveColumn_ = 0, moveRow_ = 0;
    bool copiesMade_ = false;
    int32_t seenSelectionRevision_ = 0;
};

// Builds the grid's class table once: QVWidget's rows, then the four properties.
PropertyTable* registerStepGridProperties();

} // namespace qv
