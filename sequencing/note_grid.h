#pragma once
// QVNoteGrid: the notes of a NoteGridModel as bars on pitch rows (pitch 127
// at the top) against time, edited with the pointer (draw, erase, select,
// move, resize, stretch the selection's range), keys, the standard
// shortcuts and a context menu of note operations. It draws a caret (where
// Paste and Split act), an optional playhead, shading outside a region,
// translucent reference notes of further layers and the selection's time
// range with its two stretch handles. The model belongs to the owner.
#include <cstdint>
#include <string>
#include <vector>

#include "base/function.h"
#include "sequencing/model/note_grid_model.h"
#include "ui/core/widget.h"

namespace qv {

class MenuItemSource;

// Scale, scroll, time grid and row map. Tick t lies at x = t x
// pixelsPerTick - scrollX, row r at y = r x rowHeight - scrollY.
struct NoteGridView {
    double pixelsPerTick = 0;
    int32_t rowHeight = 12;
    double scrollX = 0;
    double scrollY = 0;
    int64_t sequenceLength = 3221225472;
    int64_t gridStep = 201326592;
    int64_t barLength = 3221225472;
    int64_t beatLength = 805306368;
    bool snap = true;
    int32_t rowCount = 128;
    int16_t rowPitch[128] = {};
    int16_t pitchRow[128] = {};

    NoteGridView() { resetRows(); }
    void resetRows();
    // The row under y, clamped to the rows (0 without a row height).
    int32_t rowAt(double y) const;
    // The nearest grid line when snapping applies (Ctrl inverts snap off).
    int64_t snapTime(int64_t t, bool ctrl) const;
    double xOf(int64_t t) const { return double(t) * pixelsPerTick - scrollX; }
    // The top of a pitch's row; one row above the top for a pitch without a row.
    double yOfPitch(int32_t pitch) const;
};

struct NoteGridLayerNote {
    int64_t start = 0;
    int64_t length = 0;
    int16_t pitch = 0;
};

struct NoteGridLayer {
    uint32_t color = 0;
    std::vector<NoteGridLayerNote> notes;
};

class QVNoteGrid : public QVWidget {
    QVOBJECT(QVNoteGrid, QVWidget)

public:
    QVNoteGrid();
    ~QVNoteGrid() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onPaint(DrawList& painter, PaintProps& props) override;
    void onResized(WidgetSize oldSize) override;
    void onCaptureChanged(bool captured) override;
    CursorInfo getCursor() override;

    // ---- owner interface ----
    void setModel(seq::NoteGridModel* model);
    seq::NoteGridModel* model() const { return model_; }
    void setOnPreviewNote(jx::Function<void(int32_t, int32_t)> f) { onPreviewNote_ = std::move(f); }
    void setOnChanged(jx::Function<void()> f) { onChanged_ = std::move(f); }
    void setOnDuplicateToNextSlot(jx::Function<void()> f) { onDuplicateToNextSlot_ = std::move(f); }
    bool hasDuplicateToNextSlot() const { return bool(onDuplicateToNextSlot_); }

    // ---- geometry ----
    int64_t timeAt(int32_t x) const;
    int32_t pitchAt(int32_t y) const;
    int32_t stretchHandleAt(int32_t x, int32_t y) const;
    int32_t px(int32_t n) const;
    // Repaints and calls onChanged.
    void notifyChanged();
    // The note's fill colour.
    uint32_t noteFillColor(const seq::NoteGridNote& note) const;

    // The menu list every note grid shows; empty until a grid first opens
    // its menu. "Duplicate to Next Slot" is in it when that grid had its
    // callback set.
    static MenuItemSource& menuSource();
    MenuItemSource& filledMenuSource() const;

    int32_t dragMode() const { return dragMode_; }

    uint32_t whiteRowColor = 0xFFADADADu;
    uint32_t blackRowColor = 0xFFA2A2A2u;
    uint32_t scaleTintColor = 0xFFD8A8B6u;
    uint32_t gridLineColor = 0xFFB6B6B6u;
    uint32_t beatLineColor = 0xFF8E8E8Eu;
    uint32_t barLineColor = 0xFF6E6E6Eu;
    uint32_t noteColor = 0xFF9A9A9Au;
    uint32_t noteEdgeColor = 0xFF6E6E6Eu;
    uint32_t selectionColor = 0xFFFFFFFFu;
    uint32_t mutedNoteColor = 0xFF8C8C8Cu;
    uint32_t labelColor = 0xFF282828u;
    uint32_t playheadColor = 0xFF4040E0u;
    NoteGridView view;
    uint16_t scaleMask = 0;
    std::vector<NoteGridLayer> layers;
    int64_t regionStart = 0;
    int64_t caretTime = 0;
    int64_t playhead = -1;
    bool drawMode = true;
    bool paintPitchLock = false;
    bool previewOnClick = true;
    int64_t visibleSpan = 0;
    int32_t visibleRows = 24;
    int32_t randomSeed = 1;

private:
    int64_t creationSnap(int64_t t, bool ctrl) const;
    bool pointerPress(const WidgetEvent& e);
    bool pointerMove(const WidgetEvent& e);
    bool pointerRelease(const WidgetEvent& e);
    bool keyDown(const WidgetEvent& e);
    bool shortcut(QVID id);
    bool openMenu(const WidgetEvent& e);
    bool menuCommand(QVID id);
    bool timeOperation(void (seq::NoteGridModel::*op)(int64_t, int64_t));
    void paintRows(DrawList& d, const jx::Rect& r);
    void paintTimeLines(DrawList& d, const jx::Rect& r);
    void paintNotes(DrawList& d, const jx::Rect& r);
    void paintMarks(DrawList& d, const jx::Rect& r);

    jx::Function<void(int32_t, int32_t)> onPreviewNote_;
    jx::Function<void()> onChanged_;
    jx::Function<void()> onDuplicateToNextSlot_;
    seq::NoteGridModel* model_ = nullptr;
    int32_t dragMode_ = 0;
    int32_t dragStartPitch_ = 0, dragPitch_ = 0;
    int64_t dragStartTime_ = 0, dragTime_ = 0;
    int32_t lastPaintedPitch_ = -1;
    int32_t pointerX_ = 0, pointerY_ = 0;
    bool copyMade_ = false;
    bool dragPending_ = false;
    int64_t stretchPivot_ = 0, stretchEdge_ = 0;
};

// The note label: "C6" for 60, "C1" for 0, "G11" for 127.
std::string formatNoteName(int32_t pitch);

} // namespace qv
