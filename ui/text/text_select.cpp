#include "ui/text/text_select.h"

#include <algorithm>

#include "platform/clipboard_backend.h"
#include "ui/core/core.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/properties/text_part_list.h"

namespace qv {

namespace {

// Raises the area's re-entrancy depth for a scope.
class BusyScope {
public:
    explicit BusyScope(uint32_t& busy) : busy_(busy) { ++busy_; }
    ~BusyScope() { --busy_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    uint32_t& busy_;
};

int32_t clampIndex(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

jx::StringView selectedByteRange(jx::StringView text, int64_t from, int64_t to) {
    const int64_t n = int64_t(text.length());
    from = std::clamp<int64_t>(from, 0, n);
    to = std::clamp<int64_t>(to, 0, n);
    if (to <= from) return {};
    return jx::StringView(text.data() + from, size_t(to - from));
}

// ---- sources ----

TextSelectSource::~TextSelectSource() {
    leaveArea();
}

jx::ImmutableString TextSelectSource::selectableText() {
    QVWidget* w = getWidget();
    return w ? w->getText() : jx::ImmutableString();
}

void TextSelectSource::setArea(TextSelectArea* newArea) {
    if (newArea == area) return;
    if (area) area->removeSource(this);
    area = newArea;
    if (area) area->addSource(this);
}

bool TextSelectSource::attachToOpenArea() {
    setArea(innermostOpenTextSelectArea());
    return area != nullptr;
}

void TextSelectSource::leaveArea() {
    if (!area) return;
    TextSelectArea* old = area;
    area = nullptr;
    old->removeSource(this);
}

bool TextSelectSource::areaSelectAll() {
    return area && area->selectAll();
}

bool TextSelectSource::areaCopy() {
    return area && area->copy();
}

bool TextSelectSource::areaClearSelection() {
    if (!area) return false;
    area->clearSelection();
    return true;
}

bool TextSelectSource::notifySelection(int32_t start, int32_t end, bool extend) {
    return area && area->beginSelectionFromSource(this, start, end, extend);
}

// ---- the area's sources and entries ----

TextSelectArea::~TextSelectArea() {
    // A derived area shuts down in its own destructor; this only catches
    // the sources of one that did not.
    dying = 1;
    stopListening();
    clearSelection();
    drainSources();
}

void TextSelectArea::shutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    dying = 1;
    stopListening();
    onDragEnded();
    dragging = 0;
    autoScrollTarget.set(nullptr);
    clearSelection();
    drainSources();
}

void TextSelectArea::drainSources() {
    while (TextSelectSource* s = sources.at(0)) s->setArea(nullptr);
    pressTarget.set(nullptr);
    entries.clear();
}

void TextSelectArea::addSource(TextSelectSource* source) {
    sourcesChanged = 1;
    sources.addLast(source);
    onSourceAdded(source);
    source->onAreaAttached(this);
}

void TextSelectArea::removeSource(TextSelectSource* source) {
    onSourceRemoved(source);
    sourcesChanged = 1;
    if (startSource == source) startSource = nullptr;
    if (endSource == source) endSource = nullptr;
    for (SelectAreaEntry& e : entries) {
        if (e.source != source) continue;
        e.source = nullptr;
        e.widget.set(nullptr);
        break;
    }
    sources.remove(source);
    source->onAreaDetached(this);
}

bool TextSelectArea::isEligibleWidget(QVWidget* w) {
    QVWidget* own = getWidget();
    return w && own && w->isVisibleInTree() && QVWidget::isEnabledInTree(w) && QVWidget::isAncestorOf(own, w);
}

bool TextSelectArea::isEligible(const SelectAreaEntry& entry) {
    return entry.source && isEligibleWidget(entry.widget.get());
}

void TextSelectArea::collectSources() {
    entriesRebuilt = 1;
    sourcesChanged = 0;
    startIndex = endIndex = -1;
    entries.clear();
    forEachTextSelectSource(sources, [&](TextSelectSource* s) {
        QVWidget* w = s->getWidget();
        if (!isEligibleWidget(w)) return;
        SelectAreaEntry& e = entries.emplace_back();
        e.rect = w->getRectInRoot();
        e.widget.set(w);
        e.source = s;
    });
    std::stable_sort(entries.begin(), entries.end(), [](const SelectAreaEntry& a, const SelectAreaEntry& b) {
        return QVWidget::compareTreeOrder(b.widget.get(), a.widget.get());
    });
    for (int32_t i = 0; i < int32_t(entries.size()) && (startIndex < 0 || endIndex < 0); ++i) {
        if (startIndex < 0 && startSource && entries[i].source == startSource) startIndex = i;
        if (endIndex < 0 && endSource && entries[i].source == endSource) endIndex = i;
    }
}

void TextSelectArea::setSelectionStart(int32_t index, TextSelectSource* source, int32_t pos, int32_t anchor) {
    startIndex = index;
    startSource = source;
    startPos = pos;
    anchorEnd = anchor;
}

void TextSelectArea::setSelectionEnd(int32_t index, TextSelectSource* source, int32_t pos) {
    endIndex = index;
    endSource = source;
    endPos = pos;
}

bool TextSelectArea::hasSelection() const {
    if (!startSource || !endSource) return false;
    return !(startSource == endSource && endPos == startPos && startPos == anchorEnd);
}

// ---- moving the end ----

void TextSelectArea::extendTo(TextSelectSource* s, int32_t i, bool toBackward, WidgetPoint p) {
    BusyScope guard(busy);
    const int32_t n = int32_t(entries.size());
    const bool full = entriesRebuilt || (endIndex == -1 && i >= 0) || endIndex >= n ||
                      (endIndex >= 0 && entries[endIndex].source != endSource);
    entriesRebuilt = 0;
    const int32_t oldFirst = clampIndex(backward ? endIndex : startIndex, 0, n - 1);
    const int32_t oldLast = clampIndex(backward ? startIndex : endIndex, oldFirst, n - 1);
    const int32_t newFirst = clampIndex(toBackward ? i : startIndex, 0, n - 1);
    int32_t newLast = toBackward ? startIndex : i;
    if (newLast < 0) newLast = n - 1;
    newLast = std::max(newLast, newFirst);
    TextSelectSource* const oldEnd = endSource;
    backward = toBackward;
    if (full && n > 0) {
        for (int32_t k = 0; k < n; ++k) {
            TextSelectSource* e = entries[k].source;
            if (!e || e == startSource || e == s) continue;
            if (k < newFirst || k > newLast)
                e->clearSelection();
            else
                e->selectAll();
        }
    }
    QVWidget* w = s ? s->getWidget() : nullptr;
    const int32_t o = s ? s->offsetAtPoint(w ? w->convertFromRoot(p) : p) : -1;
    int32_t a = -1, b = -1, end = -1;
    if (s && s == startSource) {
        // One source, or the pointer came back into the start source.
        s->setSelectionRange(std::min(startPos, o), std::max(o, anchorEnd));
        s->getSelectionRange(a, b);
        end = a == startPos ? b : a;
    } else if (s && s == endSource) {
        if (backward) {
            s->selectToEnd(o);
            s->getSelectionRange(a, b);
            end = a;
        } else {
            s->setSelectionRange(0, o);
            s->getSelectionRange(a, b);
            end = b;
        }
    } else if (s) {
        if (backward) {
            if (startSource) {
                if (anchorEnd < 0)
                    startSource->selectAll();
                else
                    startSource->setSelectionRange(0, anchorEnd);
            }
            s->selectToEnd(o);
            s->getSelectionRange(a, b);
            end = a;
        } else {
            if (startSource) {
                if (startPos < 0)
                    startSource->selectAll();
                else
                    startSource->selectToEnd(startPos);
            }
            s->setSelectionRange(0, o);
            s->getSelectionRange(a, b);
            end = b;
        }
    }
    setSelectionEnd(i, s, end);
    if (full || s == oldEnd) return;
    auto clearAt = [&](int32_t k) {
        if (k >= 0 && k < n && entries[k].source) entries[k].source->clearSelection();
    };
    auto selectAt = [&](int32_t k) {
        if (k >= 0 && k < n && entries[k].source) entries[k].source->selectAll();
    };
    for (int32_t k = oldFirst; k < newFirst; ++k) clearAt(k);
    for (int32_t k = newLast + 1; k <= oldLast; ++k) clearAt(k);
    for (int32_t k = newFirst + 1; k <= std::min(oldFirst, newLast - 1); ++k) selectAt(k);
    for (int32_t k = std::max(newFirst + 1, oldLast); k < newLast; ++k) selectAt(k);
}

// ---- select all, clear, text, copy ----

bool TextSelectArea::selectAll() {
    if (busy) return false;
    collectSources();
    if (entries.empty()) return false;
    BusyScope guard(busy);
    forEachTextSelectSource(sources, [](TextSelectSource* s) { s->selectAll(); });
    const int32_t last = int32_t(entries.size()) - 1;
    setSelectionStart(0, entries[0].source, 0, 0);
    setSelectionEnd(last, entries[last].source, -1);
    return true;
}

void TextSelectArea::clearSelection() {
    if (busy) return;
    autoScrollTarget.set(nullptr);
    setSelectionStart(-1, nullptr, -1, -1);
    setSelectionEnd(-1, nullptr, -1);
    backward = 0;
    BusyScope guard(busy);
    forEachTextSelectSource(sources, [](TextSelectSource* s) { s->clearSelection(); });
}

jx::ImmutableString TextSelectArea::getSelectedText() {
    if (!startSource || !endSource) return {};
    if (startSource == endSource) {
        QVWidget* w = startSource->getWidget();
        if (!w || !w->isVisibleInTree()) return {};
        const jx::ImmutableString t = startSource->selectableText();
        // An end of -1 (select all) runs to the end of the text.
        if (endPos < 0) return jx::ImmutableString(selectedByteRange(t, startPos, int64_t(t.length())));
        return jx::ImmutableString(
            selectedByteRange(t, std::min(startPos, endPos), std::max(endPos, anchorEnd)));
    }
    const int32_t n = int32_t(entries.size());
    const bool startValid = startIndex >= 0 && startIndex < n;
    const bool endValid = endIndex >= 0 && endIndex < n;
    int32_t first = 0, last = n - 1, c = -1, k = -1;
    if (startValid && !backward) {
        first = startIndex;
        c = startPos;
    } else if (startValid) {
        last = startIndex;
        k = anchorEnd;
    }
    if (endValid && backward) {
        first = endIndex;
        c = endPos;
    } else if (endValid) {
        last = endIndex;
        k = endPos;
    }
    // The texts stay alive until the join.
    std::vector<jx::ImmutableString> texts;
    texts.reserve(size_t(std::max(0, last - first + 1)));
    TextPartList parts;
    for (int32_t idx = first; idx <= last; ++idx) {
        const SelectAreaEntry& e = entries[idx];
        QVWidget* w = e.widget.get();
        if (!e.source || !w || !w->isVisibleInTree()) continue;
        texts.push_back(e.source->selectableText());
        const jx::StringView t = texts.back();
        const int64_t from = idx == first && c >= 0 ? c : 0;
        const int64_t to = idx == last && k >= 0 ? k : int64_t(t.length());
        if (idx != first) parts.appendView("\n", 1);
        parts.appendView(selectedByteRange(t, from, to));
    }
    return parts.join();
}

bool TextSelectArea::copy() {
    const jx::ImmutableString text = getSelectedText();
    if (text.empty()) return false;
    copyTextToClipboard(text);
    return true;
}

bool TextSelectArea::beginSelectionFromSource(TextSelectSource* source, int32_t a, int32_t b, bool extend) {
    if (busy) return false;
    BusyScope guard(busy);
    if (extend)
        forEachTextSelectSource(sources, [source](TextSelectSource* s) {
            if (s != source) s->clearSelection();
        });
    return beginSelection(source, std::min(a, b), std::max(a, b), extend);
}

// ---- thread services ----

TextSelectArea* innermostOpenTextSelectArea() {
    WidgetContext* ctx = WidgetContext::current();
    if (!ctx || ctx->textSelectSources.empty()) return nullptr;
    return ctx->textSelectSources.back();
}

void copyTextToClipboard(jx::StringView text) {
    WidgetContext* ctx = WidgetContext::current();
    if (ctx && ctx->core && ctx->core->platform.setClipboardText) {
        ctx->core->platform.setClipboardText(text);
        return;
    }
    if (ClipboardBackendI* backend = clipboardBackendSlot()) backend->setText(text);
}

jx::ImmutableString readTextFromClipboard(size_t maxBytes) {
    jx::ImmutableString text;
    WidgetContext* ctx = WidgetContext::current();
    if (ctx && ctx->core && ctx->core->platform.getClipboardText) {
        ctx->core->platform.getClipboardText(text);
        if (text.length() > maxBytes) return {};
        return text;
    }
    ClipboardBackendI* backend = clipboardBackendSlot();
    if (!backend || !backend->getTextUpTo(text, maxBytes)) return {};
    return text;
}

double widgetFrameDeltaTime() {
    WidgetContext* ctx = WidgetContext::current();
    return ctx ? ctx->frameDelta() : 1.0 / 60.0;
}

} // namespace qv
