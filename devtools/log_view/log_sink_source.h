#pragma once
// ItemSourceMemLogSink: the entries of a memory log sink as the rows of a
// flat list. Row r is the entry first + r of the attached sink; the source
// never copies log text, it only keeps the window [first, end) of entry
// indices it shows and follows the sink's update signal. Each row is a
// wrapping text area, coloured by level with ANSI sequences while colorize
// is on.
#include <cstdint>

#include "base/logger.h"
#include "ui/core/item_source.h"

namespace qv {

class ItemSourceMemLogSink : public ItemSource {
    QVOBJECT(ItemSourceMemLogSink, ItemSource)

public:
    ItemSourceMemLogSink();
    ~ItemSourceMemLogSink() override;

    // Attaches a sink (null detaches) in one reset batch: every entry it
    // already holds becomes a row. Nothing for the sink already attached.
    void setSink(jx::LogSinkMemory* sink);
    jx::LogSinkMemory* sink() const { return sink_; }
    // Hides every entry shown so far (they stay in the sink).
    void clear();
    int32_t rowCount() const { return sink_ ? end_ - first_ : 0; }
    int32_t firstEntry() const { return first_; }
    // The stored record of a row; null outside [0, rowCount()).
    const jx::LogRecord* recordOfRow(int32_t row) const;
    // The text a row shows and is searched and copied as: with colorize on
    // the entry text without its ANSI sequences, else the entry text.
    jx::ImmutableString shownTextOfRow(int32_t row) const;

    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    int32_t getColumnCount() override;
    void describeColumn(int32_t column, ColumnInfo& out) override;
    uint32_t getItemFlags(ItemIndex index) override;
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;
    ItemIndex childAt(int32_t row, ItemIndex parent) override;
    ItemIndex nextSibling(ItemIndex index) override;
    ItemIndex previousSibling(ItemIndex index) override;
    ItemIndex parentOf(ItemIndex index) override;
    ItemIndex firstChild(ItemIndex parent) override;
    ItemIndex lastChild(ItemIndex parent) override;
    int32_t childCount(ItemIndex parent) override;
    bool hasChildren(ItemIndex parent) override;

    // Rows are built in the "ansi" format with level colours; the owning
    // log widget writes it and rebuilds its rows.
    bool colorize = true;

private:
    void onSinkUpdate(jx::LogSinkMemory::Update kind, int32_t index);
    ItemIndex row(int32_t r) { return {0, this, r, 0}; }
    bool isRow(const ItemIndex& index) const {
        return sink_ && index.source == this && !index.isRoot() && index.row >= 0 &&
               index.row < end_ - first_;
    }

    jx::Slot<jx::LogSinkMemory::Update, int32_t> connection_;
    jx::LogSinkMemory* sink_ = nullptr;
    int32_t first_ = 0;
    int32_t end_ = 0;
};

// The level's colour sequence ("" for levels shown plain).
const char* logLevelColourSequence(jx::LogLevel level);
// The coloured text of an entry: sequence, text, reset; plain levels and
// texts that already carry the level's sequence and the reset unchanged.
jx::ImmutableString colouredLogText(const jx::ImmutableString& text, jx::LogLevel level);
// The text with its ANSI sequences removed as the "ansi" text format
// removes them; the text itself when it holds no ESC.
jx::ImmutableString stripAnsiSequences(const jx::ImmutableString& text);

} // namespace qv
