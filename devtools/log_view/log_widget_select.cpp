// The log widget's side of the text selection: anchors that hold the ends
// of a selection by row item while their rows are not realised, their
// re-attachment when the rows come back, select all over the whole log and
// the selected text read from the sink's entries.
#include <algorithm>

#include "base/link_list.h"
#include "base/string_builder.h"
#include "devtools/log_view/log_widget.h"

namespace qv {

QVWidget* QVLogWidget::getWidget() {
    return &root;
}

int32_t QVLogWidget::rowOfSource(TextSelectSource* source) {
    QVWidget* w = source ? source->getWidget() : nullptr;
    QVVirtualListRow* row = w ? rowOfWidget(w) : nullptr;
    if (!row || row->item.source != &rows_ || !row->item.isValid()) return -1;
    return row->item.row;
}

void QVLogWidget::bindAnchor(TextSelectSourceItemIndex& anchor, TextSelectSourceItemIndex& other,
                             TextSelectSource* source) {
    if (source == anchor.live) return;
    anchor.live = source;
    if (source == other.live) {
        anchor.item = other.item;
        return;
    }
    const int32_t r = rowOfSource(source);
    if (r >= 0)
        anchor.item = rows_.childAt(r, rows_.rootIndex());
    else
        anchor.item.release();
}

void QVLogWidget::placeSelectionEnd(TextSelectSourceItemIndex& anchor, TextSelectSourceItemIndex& other,
                                    TextSelectSource*& end, TextSelectSource* source) {
    if (source == &anchor) {
        end = &anchor;
        return;
    }
    end = source;
    if (source) {
        bindAnchor(anchor, other, source);
        return;
    }
    anchor.live = nullptr;
    anchor.item.release();
}

void QVLogWidget::setSelectionStart(int32_t index, TextSelectSource* source, int32_t pos, int32_t anchor) {
    startPos = pos;
    anchorEnd = anchor;
    startIndex = index;
    placeSelectionEnd(startAnchor_, endAnchor_, startSource, source);
}

void QVLogWidget::setSelectionEnd(int32_t index, TextSelectSource* source, int32_t pos) {
    endPos = pos;
    endIndex = index;
    placeSelectionEnd(endAnchor_, startAnchor_, endSource, source);
}

void QVLogWidget::onSourceRemoved(TextSelectSource* source) {
    if (!source) return;
    if (source == startAnchor_.live) {
        startAnchor_.live = nullptr;
        startIndex = -1;
        if (startAnchor_.valid()) startSource = &startAnchor_;
    }
    if (source == endAnchor_.live) {
        endAnchor_.live = nullptr;
        endIndex = -1;
        if (endAnchor_.valid()) endSource = &endAnchor_;
    }
}

void QVLogWidget::onSourceAdded(TextSelectSource* source) {
    reattach(source, rowOfSource(source));
}

void QVLogWidget::reattach(TextSelectSource* source, int32_t r) {
    if (r < 0 || !hasSelection() || !startAnchor_.valid() || !endAnchor_.valid()) return;
    if (startAnchor_.live && endAnchor_.live) return;
    const int32_t sr = startAnchor_.row(), er = endAnchor_.row();
    if (r == sr && r == er) {
        startSource = endSource = source;
        startAnchor_.live = endAnchor_.live = source;
        if (endPos < 0)
            source->selectToEnd(startPos);
        else
            source->setSelectionRange(std::min(startPos, endPos), std::max(endPos, anchorEnd));
    } else if (r == sr) {
        startSource = source;
        startAnchor_.live = source;
        if (startPos < 0)
            source->selectAll();
        else if (backward)
            source->setSelectionRange(0, anchorEnd);
        else
            source->selectToEnd(startPos);
    } else if (r == er) {
        endSource = source;
        endAnchor_.live = source;
        if (endPos < 0)
            source->selectAll();
        else if (backward)
            source->selectToEnd(endPos);
        else
            source->setSelectionRange(0, endPos);
    } else if (r > std::min(sr, er) && r < std::max(sr, er)) {
        source->selectAll();
    }
}

void QVLogWidget::onSelectionStarted(TextSelectSource*, int32_t from, int32_t to, bool) {
    if (startAnchor_.valid() && from >= 0 && to >= 0)
        search_.setCursor({startAnchor_.row(), std::min(from, to)});
}

void QVLogWidget::onDragEnded() {
    if (!startAnchor_.valid() || !endAnchor_.valid() || startPos < 0 || endPos < 0) return;
    const LogMatch a{startAnchor_.row(), startPos}, b{endAnchor_.row(), endPos};
    search_.setCursor(std::min(a, b));
}

void QVLogWidget::syncAnchors() {
    for (TextSelectSourceItemIndex* anchor : {&startAnchor_, &endAnchor_})
        if (anchor->live && rowOfSource(anchor->live) != anchor->row()) onSourceRemoved(anchor->live);
}

void QVLogWidget::collectSources() {
    syncAnchors();
    TextSelectArea::collectSources();
    if (startSource == &startAnchor_) insertAnchorEntry(startAnchor_, true);
    if (endSource == &endAnchor_ && endSource != startSource) insertAnchorEntry(endAnchor_, false);
}

void QVLogWidget::insertAnchorEntry(TextSelectSourceItemIndex& anchor, bool isStart) {
    if (!anchor.valid() || anchor.live) return;
    for (const SelectAreaEntry& e : entries)
        if (e.source == &anchor) return;
    const int32_t r = anchor.row();
    size_t at = entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        QVVirtualListRow* row = entries[i].widget.get() ? rowOfWidget(entries[i].widget.get()) : nullptr;
        if (row && row->item.row > r) {
            at = i;
            break;
        }
    }
    SelectAreaEntry entry;
    entry.source = &anchor;
    entries.insert(entries.begin() + ptrdiff_t(at), entry);
    int32_t& own = isStart ? startIndex : endIndex;
    int32_t& other = isStart ? endIndex : startIndex;
    own = int32_t(at);
    if (other >= int32_t(at)) ++other;
}

bool QVLogWidget::selectAll() {
    if (busy) return false;
    const ItemIndex first = rows_.firstChild(rows_.rootIndex());
    const ItemIndex last = rows_.lastChild(rows_.rootIndex());
    if (!first.isValid()) {
        clearSelection();
        return false;
    }
    startPos = 0;
    anchorEnd = 0;
    endPos = -1;
    backward = 0;
    startAnchor_.item = first;
    endAnchor_.item = last;
    startAnchor_.live = endAnchor_.live = nullptr;
    startSource = &startAnchor_;
    endSource = &endAnchor_;
    collectSources();
    forEachTextSelectSource(sources, [](TextSelectSource* s) { s->selectAll(); });
    for (int32_t i = 0; i < int32_t(entries.size()); ++i) {
        TextSelectSource* s = entries[size_t(i)].source;
        if (!s || s == &startAnchor_ || s == &endAnchor_) continue;
        const int32_t r = rowOfSource(s);
        if (r == first.row) {
            startAnchor_.live = s;
            startSource = s;
            startIndex = i;
        }
        if (r == last.row) {
            endAnchor_.live = s;
            endSource = s;
            endIndex = i;
        }
    }
    collectSources();
    return true;
}

jx::ImmutableString QVLogWidget::getSelectedText() {
    if (!hasSelection() || !startAnchor_.valid() || !endAnchor_.valid()) return {};
    const int32_t sr = startAnchor_.row(), er = endAnchor_.row();
    if (sr == er) {
        const jx::ImmutableString text = rows_.shownTextOfRow(sr);
        const int32_t a = std::min(startPos, endPos), b = std::max(endPos, anchorEnd);
        const int64_t n = int64_t(text.length());
        if (a < 0 && b < 0) return text;
        if (a < 0 || b < 0) return jx::ImmutableString(selectedByteRange(text, std::max(a, b), n));
        return jx::ImmutableString(selectedByteRange(text, a, b));
    }
    int32_t firstRow = sr, firstOffset = startPos, lastRow = er, lastOffset = endPos;
    if (backward) {
        firstRow = er;
        firstOffset = endPos;
        lastRow = sr;
        lastOffset = anchorEnd;
    }
    if (firstRow > lastRow) return {};
    jx::StringBuilder out;
    {
        const jx::ImmutableString t = rows_.shownTextOfRow(firstRow);
        out.appendView(selectedByteRange(t, std::max(firstOffset, 0), int64_t(t.length())));
    }
    for (int32_t r = firstRow + 1; r < lastRow; ++r) {
        out.appendChar('\n');
        out.appendString(rows_.shownTextOfRow(r));
    }
    const jx::ImmutableString t = rows_.shownTextOfRow(lastRow);
    out.appendChar('\n');
    out.appendView(selectedByteRange(t, 0, lastOffset < 0 ? int64_t(t.length()) : int64_t(lastOffset)));
    return jx::ImmutableString(out.view());
}

} // namespace qv
