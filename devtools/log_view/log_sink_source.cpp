#include "devtools/log_view/log_sink_source.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "base/string_builder.h"
#include "ui/text/formatted_text.h"
#include "ui/text/text_area.h"

namespace qv {

const char* logLevelColourSequence(jx::LogLevel level) {
    switch (level) {
    case jx::kLogTrace:
        return "\x1b[90m";
    case jx::kLogDebug:
        return "\x1b[37m";
    case jx::kLogWarning:
        return "\x1b[33m";
    case jx::kLogError:
        return "\x1b[31;1m";
    default:
        return "";
    }
}

jx::ImmutableString colouredLogText(const jx::ImmutableString& text, jx::LogLevel level) {
    const char* sequence = logLevelColourSequence(level);
    if (!*sequence) return text;
    // A sink with its own colours on stored the entry coloured already.
    const std::string_view t = text.sv(), reset = "\x1b[0m";
    if (t.starts_with(sequence) && t.size() >= std::strlen(sequence) + reset.size() && t.ends_with(reset))
        return text;
    jx::StringBuilder out;
    out.appendCString(sequence);
    out.appendString(text);
    out.append("\x1b[0m", 4);
    return jx::ImmutableString(out.view());
}

jx::ImmutableString stripAnsiSequences(const jx::ImmutableString& text) {
    if (!std::memchr(text.data(), 0x1b, text.length())) return text;
    jx::StringBuilder display;
    std::vector<FormattedRun> runs;
    parseAnsiText(text.view(), display, runs);
    return jx::ImmutableString(display.view());
}

ItemSourceMemLogSink::ItemSourceMemLogSink() {
    connection_.setCallback(this, &ItemSourceMemLogSink::onSinkUpdate);
}

ItemSourceMemLogSink::~ItemSourceMemLogSink() {
    if (sink_) setSink(nullptr);
    connection_.disconnect();
    detachViewers();
}

void ItemSourceMemLogSink::setSink(jx::LogSinkMemory* sink) {
    if (sink == sink_) return;
    beginReset();
    connection_.disconnect();
    sink_ = sink;
    first_ = end_ = 0;
    if (sink_) {
        sink_->updateSignal.connect(connection_);
        end_ = int32_t(sink_->count());
    }
    endReset();
}

void ItemSourceMemLogSink::clear() {
    if (end_ == first_) return;
    beginReset();
    first_ = end_;
    endReset();
}

const jx::LogRecord* ItemSourceMemLogSink::recordOfRow(int32_t r) const {
    if (!sink_ || r < 0 || r >= end_ - first_) return nullptr;
    return sink_->entry(int64_t(first_) + r);
}

jx::ImmutableString ItemSourceMemLogSink::shownTextOfRow(int32_t r) const {
    const jx::LogRecord* record = recordOfRow(r);
    if (!record) return {};
    return colorize ? stripAnsiSequences(record->text) : record->text;
}

void ItemSourceMemLogSink::onSinkUpdate(jx::LogSinkMemory::Update kind, int32_t index) {
    switch (kind) {
    case jx::LogSinkMemory::kAppended: {
        const int32_t n = sink_ ? int32_t(sink_->count()) : end_;
        if (n == end_) return;
        const ItemRangeList ranges{{end_ - first_, n - end_}};
        beginInsert(rootIndex(), ranges);
        end_ = n;
        endInsert();
        return;
    }
    case jx::LogSinkMemory::kChanged:
        if (index >= first_ && index < end_) {
            const int32_t r = index - first_;
            notifyChanged(rootIndex(), ItemRangeList{{r, r}});
        }
        return;
    case jx::LogSinkMemory::kAboutToClear:
        beginReset();
        first_ = end_ = 0;
        return;
    case jx::LogSinkMemory::kCleared:
        if (sink_) end_ = int32_t(sink_->count());
        endReset();
        return;
    }
}

jx::Variant ItemSourceMemLogSink::getItemValue(ItemIndex index, int32_t column) {
    if (column != 0 || !isRow(index)) return {};
    const jx::LogRecord* record = recordOfRow(index.row);
    if (!record) return {};
    jx::Variant v;
    v.setString(record->text);
    return v;
}

int32_t ItemSourceMemLogSink::getColumnCount() {
    return 1;
}

void ItemSourceMemLogSink::describeColumn(int32_t column, ColumnInfo& out) {
    ItemSource::describeColumn(column, out);
    out.setExpand(true);
}

uint32_t ItemSourceMemLogSink::getItemFlags(ItemIndex) {
    return 0;
}

QVWidget* ItemSourceMemLogSink::createItemWidget(ItemIndex index, int32_t, QVWidget* reuse, ItemSourceViewer*,
                                                 int32_t&) {
    if (!isRow(index)) return nullptr;
    const jx::LogRecord* record = recordOfRow(index.row);
    if (!record) return nullptr;
    auto* area = reuse ? jx::typedObjectCast<QVTextArea>(reuse) : nullptr;
    if (!area) {
        area = new QVTextArea;
        area->setMultiline(true);
        area->setWrap(true);
        area->setSqueezable(true);
        area->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop |
                         QVWidget::kGravityBottom);
        area->setUseSelectArea(true);
        area->flags &= ~uint32_t(QVWidget::kFocusable);
    }
    if (colorize) {
        area->setTextFormat(kTextFormatAnsi);
        area->setText(colouredLogText(record->text, record->level));
    } else {
        area->setTextFormat(kTextFormatNone);
        area->setText(record->text);
    }
    return area;
}

ItemIndex ItemSourceMemLogSink::childAt(int32_t r, ItemIndex parent) {
    if (!sink_ || !parent.isRoot() || parent.source != this || r < 0 || r >= rowCount())
        return ItemIndex::invalid();
    return row(r);
}

ItemIndex ItemSourceMemLogSink::nextSibling(ItemIndex index) {
    if (!isRow(index) || index.row + 1 >= rowCount()) return ItemIndex::invalid();
    return row(index.row + 1);
}

ItemIndex ItemSourceMemLogSink::previousSibling(ItemIndex index) {
    if (!isRow(index) || index.row - 1 < 0) return ItemIndex::invalid();
    return row(index.row - 1);
}

ItemIndex ItemSourceMemLogSink::parentOf(ItemIndex index) {
    return isRow(index) ? rootIndex() : ItemIndex::invalid();
}

ItemIndex ItemSourceMemLogSink::firstChild(ItemIndex parent) {
    return parent.isRoot() && rowCount() > 0 ? row(0) : ItemIndex::invalid();
}

ItemIndex ItemSourceMemLogSink::lastChild(ItemIndex parent) {
    return parent.isRoot() && rowCount() > 0 ? row(rowCount() - 1) : ItemIndex::invalid();
}

int32_t ItemSourceMemLogSink::childCount(ItemIndex parent) {
    return parent.isRoot() ? rowCount() : 0;
}

bool ItemSourceMemLogSink::hasChildren(ItemIndex parent) {
    return parent.isRoot() && rowCount() > 0;
}

} // namespace qv
