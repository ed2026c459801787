#pragma once
// QVLogWidget: the framework's log view. A virtual list whose rows are the
// entries of a memory log sink (one wrapping text area per entry, newest
// at the bottom and kept in view), with level colours, word wrap, font zoom
// with Ctrl and the wheel, a find bar, a context menu with copy and select
// all, and a text selection that runs across rows and survives their
// recycling: each end of the selection is held by an anchor that names
// the row's item and stands in for the row's text area while the row is
// not realised. Copy reads the rows' texts from the sink, so any number of
// rows, realised or not, can be copied.
#include <cstdint>

#include "devtools/log_view/log_search.h"
#include "devtools/log_view/log_sink_source.h"
#include "ui/lists/list_view_virtual.h"
#include "ui/text/text_select.h"

namespace qv {

class QVLogWidgetSearchBox;
class QVTextArea;
class MenuItemSource;

// One end of a log selection: the row's item, and the text source of the
// row's text area while it is realised (the operations go there; without
// it they answer nothing).
class TextSelectSourceItemIndex : public TextSelectSource {
public:
    ~TextSelectSourceItemIndex() override;

    QVWidget* getWidget() override { return live ? live->getWidget() : nullptr; }
    void selectAll() override {
        if (live) live->selectAll();
    }
    void clearSelection() override {
        if (live) live->clearSelection();
    }
    int32_t offsetAtPoint(WidgetPoint p) override { return live ? live->offsetAtPoint(p) : -1; }
    void selectToEnd(int32_t offset) override {
        if (live) live->selectToEnd(offset);
    }
    void setSelectionRange(int32_t a, int32_t b) override {
        if (live) live->setSelectionRange(a, b);
    }
    bool getSelectionRange(int32_t& start, int32_t& end) override;
    jx::ImmutableString selectableText() override {
        return live ? live->selectableText() : jx::ImmutableString();
    }

    // The row, -1 when the item is not valid.
    int32_t row() const { return item.index().isValid() ? item.index().row : -1; }
    bool valid() const { return item.index().isValid(); }

    ItemRef item;
    TextSelectSource* live = nullptr;
};

class QVLogWidget : public QVListViewVirtual, public TextSelectArea {
    QVOBJECT(QVLogWidget, QVListViewVirtual)

public:
    static constexpr float kMinZoom = 0.125f, kMaxZoom = 8.0f;

    QVLogWidget();
    ~QVLogWidget() override;

    // ---- operations ----
    void setLogSink(jx::LogSinkMemory* sink);
    jx::LogSinkMemory* logSink() const { return rows_.sink(); }
    // Hides every entry shown so far; a search keeps its text and finds
    // matches again in the rows that arrive later.
    void clear();
    void setColorize(bool on);
    bool getColorize() const { return colorize_; }
    void setWordWrap(bool on);
    bool getWordWrap() const { return wordWrap_; }
    void setWheelZoom(bool on) { wheelZoom_ = on; }
    bool wheelZoom() const { return wheelZoom_; }
    float zoom() const { return zoom_; }
    float effectiveFontSize() const { return effectiveFontSize_; }
    bool isSearchOpen() const;
    // Opens the find bar (the "find" shortcut's action).
    void openSearch();
    void placeSearchBox();

    ItemSourceMemLogSink& rowSource() { return rows_; }
    const ItemSourceMemLogSink& rowSource() const { return rows_; }
    LogSearch& search() { return search_; }
    QVLogWidgetSearchBox* searchBox() const { return searchBox_; }
    TextSelectSourceItemIndex& startAnchor() { return startAnchor_; }
    TextSelectSourceItemIndex& endAnchor() { return endAnchor_; }

    // ---- the search's side ----
    void scrollToMatch(LogMatch position);
    bool scrollMatchIntoView(LogMatch position);
    void refreshHighlights();
    void requestSearchLayout() { invalidateLayout(1, false); }
    void onSearchCursorPlaced();
    int32_t lastRealisedRow() const { return rowContainer.lastRealisedRow; }
    bool scrollPending() const { return scrollPending_; }

    // ---- widget overrides ----
    PropertyTable* getProperties() override;
    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void layoutChildren(LayoutPassContext& context, bool force, bool underTransform) override;
    void onLayoutUpdated() override;
    void onFontChanged() override;
    void onResized(WidgetSize oldSize) override;
    void onInflate(const ResourceNode* info) override;
    CursorInfo getCursor() override;
    uint32_t getValueType(QVID) const override { return 0; }
    void resolveFontDescription(jx::FontDescription& out, const jx::FontDescription& inherited,
                                const jx::FontDescription& own) override;
    void onRowPrepared(QVVirtualListRow* row) override;
    void itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) override;

    // ---- the selection area ----
    jx::ImmutableString getSelectedText() override;
    bool selectAll() override;
    QVWidget* getWidget() override;
    void setSelectionStart(int32_t index, TextSelectSource* source, int32_t pos, int32_t anchor) override;
    void setSelectionEnd(int32_t index, TextSelectSource* source, int32_t pos) override;
    void onSourceAdded(TextSelectSource* source) override;
    void onSourceRemoved(TextSelectSource* source) override;
    void onSelectionStarted(TextSelectSource* source, int32_t from, int32_t to, bool extend) override;
    void onDragEnded() override;
    void collectSources() override;
    void insertAnchorEntry(TextSelectSourceItemIndex& anchor, bool isStart);
    // A recycled row keeps its text area registered with the area: an end
    // whose live source now shows another row (or none) detaches to its
    // anchor, as when the source leaves.
    void syncAnchors();
    // A source of row r (realised again) takes back the selection's part.
    void reattach(TextSelectSource* source, int32_t r);

private:
    bool zoomBy(float wheelDelta);
    void openContextMenu(WidgetEvent& event);
    void runPendingScroll();
    void pinToNewest();
    QVTextArea* textAreaOfRow(int32_t row) const;
    // The row of this log that holds a source's widget; -1 for none.
    int32_t rowOfSource(TextSelectSource* source);
    void bindAnchor(TextSelectSourceItemIndex& anchor, TextSelectSourceItemIndex& other,
                    TextSelectSource* source);
    // One end of the selection: its anchor itself, a live source (the
    // anchor follows it) or none (the anchor lets go).
    void placeSelectionEnd(TextSelectSourceItemIndex& anchor, TextSelectSourceItemIndex& other,
                           TextSelectSource*& end, TextSelectSource* source);

    LogSearch search_{this};
    ItemSourceMemLogSink rows_;
    TextSelectSourceItemIndex startAnchor_;
    TextSelectSourceItemIndex endAnchor_;
    QVLogWidgetSearchBox* searchBox_ = nullptr;
    float zoom_ = 1.0f;
    float effectiveFontSize_ = 0;
    float unzoomedFontSize_ = 0;
    int32_t highlightGeneration_ = 0;
    int32_t highlightFirst_ = 0, highlightLast_ = 0;
    LogMatch pendingTarget_;
    uint8_t scrollAttempts_ = 0;
    bool scrollPending_ = false;
    // Frames left to bring a newly attached log to its newest row.
    uint8_t pinFrames_ = 0;
    bool textSelectActive_ = true;
    bool wheelZoom_ = true;
    bool colorize_ = true;
    bool wordWrap_ = true;
};

// The log view's class table: the virtual list view's, then "word-wrap",
// "colorize" and "wheel-zoom".
PropertyTable* logWidgetPropertyTable();

// The UI context's menu items of every log view's context menu (empty
// until the first log view fills them); null without a context.
MenuItemSource* logContextMenuState();

class WidgetFactoryRegistry;
// Registers "QVLogWidget" (value type 0).
void registerLogWidgetClass(WidgetFactoryRegistry& registry);

} // namespace qv
