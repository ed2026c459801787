// The GUI driver's widget queries and its event log.
#include <cstdio>

#include "devtools/gui_driver/command_language.h"
#include "devtools/gui_driver/gui_driver.h"
#include "devtools/gui_driver/widget_description.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/windows/window.h"

namespace qv {

namespace {

// Tries each offset at which `part` still fits, so a text of 5 characters and a part of 3 are
// compared at offsets 0, 1 and 2. An empty part matches nothing, which keeps a text search without
// a value from matching every widget.
bool containsIgnoreCase(jx::StringView text, jx::StringView part) {
    if (part.empty() || part.length() > text.length()) return false;
    for (size_t i = 0; i + part.length() <= text.length(); ++i)
        if (equalsIgnoreCase(jx::StringView(text.data() + i, part.length()), part)) return true;
    return false;
}

// `kind` is an index into the kKinds table of pickWidget, so the cases here and that table must
// keep the same order. Kinds 0 and 1 compare `val`, kinds 2 and 3 compare the `id` built from it,
// and the window kind reads neither.
bool matches(const QVWidget& widget, int kind, jx::StringView val, QVID id) {
    switch (kind) {
    case 0: {
        const char* names[33] = {};
        const int32_t depth = widget.getTypeDepth();
        // The loop below reads names[0] to names[depth], so the largest accepted depth, 31, stays
        // inside the 33 entries. Any other depth counts as no match.
        if (depth < 0 || depth > 31) return false;
        widget.getTypeNameChain(names);
        for (int32_t i = 0; i <= depth; ++i)
            if (names[i] && equalsIgnoreCase(names[i], val)) return true;
        return false;
    }
    case 1: {
        // The view passed on points into this string, so the local has to live until the
        // comparison is done.
        const jx::ImmutableString text = widget.getText();
        return containsIgnoreCase(jx::StringView(text.data(), text.length()), val);
    }
    case 2:
        // A class entry with value 0 is skipped, so it can't match even when the wanted id is 0 as
        // well.
        for (const QVID& c : widget.styleNode.codeClassIds)
            if (c.value && c == id) return true;
        for (const QVID& c : widget.styleNode.textClassIds)
            if (c.value && c == id) return true;
        return false;
    case 3:
        return widget.id == id;
    default:
        return widget.isOfType<QVWindow>();
    }
}

// Walks the tree depth first, a widget before its children and siblings in order. `n` is shared by
// reference across the whole recursion and only a match lowers it: with n = 2 the first match
// leaves 1, the second leaves 0, and the third is returned.
QVWidget* pickIn(QVWidget* widget, int kind, jx::StringView val, QVID id, int32_t& n) {
    if (matches(*widget, kind, val, id) && n-- == 0) return widget;
    for (QVWidget* child = widget->firstChild(); child; child = child->nextSibling())
        if (QVWidget* found = pickIn(child, kind, val, id, n)) return found;
    return nullptr;
}

// Writes one event as a JSON object. Kind 0 carries the event type's name, the focus kinds carry a
// numeric reason instead. The id hash is written in both cases, as 0 when the event had no widget.
void appendEventJson(jx::ByteBuffer& out, uint32_t sequence, uint8_t kind, uint16_t value, uint32_t widgetId,
                     const char* className, const char* idText) {
    static constexpr const char* kKinds[] = {"event", "focus_gained", "focus_lost"};
    char head[160];
    if (kind == 0)
        snprintf(head, sizeof head, "{\"seq\":%u,\"kind\":\"event\",\"type\":\"%s\"", sequence,
                 widgetEventTypeName(value));
    else
        snprintf(head, sizeof head, "{\"seq\":%u,\"kind\":\"%s\",\"reason\":%u", sequence,
                 kKinds[kind < 3 ? kind : 2], unsigned(value));
    appendText(out, head);
    snprintf(head, sizeof head, ",\"widget_id_hash\":%u", widgetId);
    appendText(out, head);
    // A null class name means that the event was recorded without a widget, and the member is then
    // left out. The id text below is left out when null and also when empty.
    if (className) {
        appendText(out, ",\"widget_class\":");
        appendJsonString(out, className);
    }
    if (idText && *idText) {
        appendText(out, ",\"widget_id\":");
        appendJsonString(out, idText);
    }
    appendText(out, "}");
}

} // namespace

// Looks the chosen viewport up again on each call, since only its id is stored. If that viewport
// no longer exists or isn't live, the active one is used, while the stored choice stays as it is.
Viewport* GUIDriver::targetViewport() {
    WidgetContext* context = host_->widgetContext();
    ViewportManager* viewports = context ? context->viewports : nullptr;
    if (!viewports) return nullptr;
    // Both 0 and 0xFFFF stand for "nothing chosen" here; commandSelectViewport refuses the same
    // two values as numeric handles.
    if (targetViewport_ != 0 && targetViewport_ != 0xFFFF) {
        Viewport* chosen = viewports->getViewportById(targetViewport_);
        if (chosen && viewports->isLive(chosen)) return chosen;
    }
    return viewports->getActiveViewport();
}

// Null when there is no viewport manager, no viewport, or a viewport without a root, so callers
// check it before searching.
QVWidget* GUIDriver::searchRoot() {
    Viewport* viewport = targetViewport();
    return viewport ? viewport->root : nullptr;
}

// Translates the predicate's name into the kind number that matches() switches on, then returns
// the n-th match under `root`, counted from 0 and with the root itself included. An unknown name
// or a null root gives null, and a negative n is taken as 0.
QVWidget* GUIDriver::pickWidget(QVWidget* root, jx::StringView by, jx::StringView val, int32_t n) {
    static constexpr const char* kKinds[] = {"type", "text", "class", "id", "window"};
    int kind = -1;
    for (int i = 0; i < 5; ++i)
        if (equalsIgnoreCase(by, kKinds[i])) kind = i;
    if (kind < 0 || !root) return nullptr;
    // The id is built once before the walk, and only for the two kinds that compare ids.
    const QVID id = (kind == 2 || kind == 3) ? QVID(val) : QVID();
    if (n < 0) n = 0;
    return pickIn(root, kind, val, id, n);
}

// Finds the widget that a command's options name; id_hash= wins over id=, and id= over by=. Every
// path that returns null has already sent an error line, so a caller must simply return on null
// and not reply a second time.
QVWidget* GUIDriver::resolveWidget(jx::StringView args, const char* command) {
    bool hasId = false, hasHash = false, hasBy = false;
    const jx::StringView id = findOption(args, "id", &hasId);
    const jx::StringView hash = findOption(args, "id_hash", &hasHash);
    const jx::StringView by = findOption(args, "by", &hasBy);
    QVWidget* root = searchRoot();
    if (!root) {
        replyLine("ERROR no root widget");
        return nullptr;
    }
    QVWidget* found = nullptr;
    if (hasHash) {
        // A hash of 0 is never looked up; it ends in the "not found" reply below.
        const uint32_t value = uint32_t(parseDriverInteger(hash));
        found = value ? root->getWidget(QVID(value)) : nullptr;
    } else if (hasId) {
        found = root->getWidget(QVID(id));
    } else if (hasBy) {
        found = pickWidget(root, by, findOption(args, "val"),
                           int32_t(parseDriverInteger(findOption(args, "nth"))));
    } else {
        char text[160];
        // The command name is cut at 100 characters. With the 42 characters of fixed text the line
        // then has at most 142, which fits the buffer with its terminator.
        snprintf(text, sizeof text, "ERROR %.100s requires id=, id_hash=, or by=/nth=", command);
        replyLine(text);
        return nullptr;
    }
    if (!found) replyLine("ERROR widget not found");
    return found;
}

// Like resolveWidget, this sends the error itself before returning null, which is why the query
// commands below have no else branch.
QVWidget* GUIDriver::widgetOfIdWord(jx::StringView args) {
    // The id_hash that the descriptions print names the widget as well:
    // the widget keeps only that hash, not its id's text.
    bool hasHash = false;
    // The option has to be read before nextWord moves `args` past the first word. When id_hash= is
    // itself that first word, it also satisfies the check for an empty id.
    const jx::StringView hash = findOption(args, "id_hash", &hasHash);
    const jx::StringView id = nextWord(args);
    if (id.empty()) {
        replyLine("ERROR missing widget id");
        return nullptr;
    }
    // A missing root isn't reported separately here: `widget` stays null and the reply is "widget
    // not found".
    QVWidget* root = searchRoot();
    QVWidget* widget = nullptr;
    if (root && hasHash) {
        const uint32_t value = uint32_t(parseDriverInteger(hash));
        widget = value ? root->getWidget(QVID(value)) : nullptr;
    } else if (root) {
        widget = root->getWidget(QVID(id));
    }
    if (!widget) replyLine("ERROR widget not found");
    return widget;
}

void GUIDriver::commandQueryWidget(jx::StringView args) {
    if (QVWidget* widget = widgetOfIdWord(args)) {
        jx::ByteBuffer text;
        appendText(text, "OK ");
        appendWidgetLine(text, widget);
        reply(text);
    }
}

// The point is given in the coordinates of the root's rectangle and made relative to its corner:
// with the root at 10,20 the point 15,50 is looked up as 5,30. When nothing is hit, the reply
// still starts with OK and the null widget goes to appendWidgetLine.
void GUIDriver::commandQueryWidgetAt(jx::StringView args) {
    const int32_t x = int32_t(parseDriverInteger(nextWord(args)));
    const int32_t y = int32_t(parseDriverInteger(nextWord(args)));
    QVWidget* root = searchRoot();
    QVWidget* widget = nullptr;
    if (root) widget = root->getWidgetAtPoint({x - root->getRect().x, y - root->getRect().y}, nullptr);
    jx::ByteBuffer text;
    appendText(text, "OK ");
    appendWidgetLine(text, widget);
    reply(text);
}

// Focus is read from the widget context, not from the target viewport, so selecting a viewport
// doesn't change this answer.
void GUIDriver::commandQueryFocused(jx::StringView /*args*/) {
    WidgetContext* context = host_->widgetContext();
    jx::ByteBuffer text;
    appendText(text, "OK ");
    appendWidgetLine(text, context ? context->focused : nullptr);
    reply(text);
}

// Dumps the whole tree when no word is given, else the part below the named widget.
void GUIDriver::commandQueryTree(jx::StringView args) {
    bool hasHash = false;
    const jx::StringView hash = findOption(args, "id_hash", &hasHash);
    const jx::StringView id = nextWord(args);
    QVWidget* root = searchRoot();
    if (!root) {
        replyLine("ERROR no root widget");
        return;
    }
    QVWidget* start = id.empty() ? root : root->getWidget(QVID(id));
    // The hash replaces whatever the line above found. For "id_hash=7" that first lookup took the
    // option's text as an id, and its result is dropped here.
    if (hasHash) {
        const uint32_t value = uint32_t(parseDriverInteger(hash));
        start = value ? root->getWidget(QVID(value)) : nullptr;
    }
    if (!start) {
        replyLine("ERROR widget not found");
        return;
    }
    jx::ByteBuffer out;
    appendText(out, "OK\n");
    dumpWidgetTree(*start, out, 0);
    writeResponseBytes(out.data(), out.length(), request_);
}

// The quotes around the value are written here by hand, while the text between them goes through
// appendJsonString.
void GUIDriver::commandQueryText(jx::StringView args) {
    if (QVWidget* widget = widgetOfIdWord(args)) {
        jx::ByteBuffer text;
        appendText(text, "OK text=\"");
        const jx::ImmutableString value = widget->getText();
        appendJsonString(text, jx::StringView(value.data(), value.length()), false);
        appendText(text, "\"");
        reply(text);
    }
}

void GUIDriver::commandQueryValue(jx::StringView args) {
    if (QVWidget* widget = widgetOfIdWord(args)) {
        char text[32];
        snprintf(text, sizeof text, "OK value=%d", widget->getValue());
        replyLine(text);
    }
}

void GUIDriver::commandQueryRect(jx::StringView args) {
    if (QVWidget* widget = widgetOfIdWord(args)) {
        const jx::Rect r = widgetRectInViewport(*widget);
        // Four numbers of up to 11 characters, three commas and the 8 characters of the prefix
        // make 55, so the line isn't cut.
        char text[80];
        snprintf(text, sizeof text, "OK rect=%d,%d,%d,%d", r.x, r.y, r.width, r.height);
        replyLine(text);
    }
}

// `widget` may be null: a failed search in INSPECT or PICK ends here too and is answered with OK
// and whatever appendWidgetJson writes for null.
void GUIDriver::replyWithJson(const QVWidget* widget) {
    jx::ByteBuffer out;
    appendText(out, "OK ");
    appendWidgetJson(out, widget);
    appendText(out, "\n");
    writeResponseBytes(out.data(), out.length(), request_);
}

// Accepts id=... or a bare first word. An id= with an empty value is an error and doesn't fall
// back to the bare word.
void GUIDriver::commandInspect(jx::StringView args) {
    bool hasId = false;
    jx::StringView id = findOption(args, "id", &hasId);
    if (!hasId) {
        jx::StringView rest = args;
        id = nextWord(rest);
    }
    if (id.empty()) {
        replyLine("ERROR INSPECT requires id=...");
        return;
    }
    QVWidget* root = searchRoot();
    replyWithJson(root ? root->getWidget(QVID(id)) : nullptr);
}

void GUIDriver::commandPick(jx::StringView args) {
    bool hasBy = false;
    const jx::StringView by = findOption(args, "by", &hasBy);
    const jx::StringView val = findOption(args, "val");
    if (!hasBy) {
        replyLine("ERROR PICK requires by=... [val=...]");
        return;
    }
    // Only the window predicate works without a value. A misspelt predicate that has a value
    // passes this check, and pickWidget then returns null for it.
    if (val.empty() && !equalsIgnoreCase(by, "window")) {
        replyLine("ERROR PICK requires val=... for this predicate");
        return;
    }
    QVWidget* root = searchRoot();
    if (!root) {
        replyLine("ERROR no root widget");
        return;
    }
    replyWithJson(pickWidget(root, by, val, int32_t(parseDriverInteger(findOption(args, "nth")))));
}

// The widget is named by id=, by by=, or by a bare first word that is treated as an id; with both
// options present id= wins. Neither a missing root nor a failed search is an error here, as the
// null widget goes to appendWidgetStyles.
void GUIDriver::commandStyles(jx::StringView args) {
    bool hasId = false, hasBy = false;
    jx::StringView id = findOption(args, "id", &hasId);
    const jx::StringView by = findOption(args, "by", &hasBy);
    if (!hasId && !hasBy) {
        jx::StringView rest = args;
        id = nextWord(rest);
        hasId = !id.empty();
    }
    if (!hasId && !hasBy) {
        replyLine("ERROR STYLES requires id=... or by=...[ val=...]");
        return;
    }
    QVWidget* root = searchRoot();
    QVWidget* widget = nullptr;
    if (root && hasId)
        widget = root->getWidget(QVID(id));
    else if (root)
        widget = pickWidget(root, by, findOption(args, "val"),
                            int32_t(parseDriverInteger(findOption(args, "nth"))));
    jx::ByteBuffer out;
    appendText(out, "OK ");
    appendWidgetStyles(out, widget);
    appendText(out, "\n");
    writeResponseBytes(out.data(), out.length(), request_);
}

// Sequence numbers start at 1 and event s lives in slot (s - 1) % kEventRingSize, so a new event
// overwrites the one a full ring earlier. The entry holds values taken from the widget and not the
// widget pointer, so commandEvents never has to reach a widget.
void GUIDriver::recordEvent(uint8_t kind, uint16_t value, const QVWidget* widget) {
    const uint64_t sequence = ++eventCount_;
    Event& e = events_[(sequence - 1) % kEventRingSize];
    e.sequence = sequence;
    e.written = true;
    e.kind = kind;
    e.value = value;
    e.widgetId = widget ? widget->id.value : 0;
    e.className = widget ? widget->getClassName() : nullptr;
    // Null means no widget and an empty string a widget with id 0; appendEventJson leaves both
    // out. For any other id only the hash is known, so a fixed text stands in for the name.
    e.idText = widget ? (widget->id.value ? "(unavailable)" : "") : nullptr;
}

// `handled` is left alone, so recording an event doesn't consume it. Nothing is recorded while the
// driver is inactive.
void GUIDriver::onWidgetEvent(QVWidget* widget, const WidgetEvent& event, bool& /*handled*/) {
    if (active_) recordEvent(0, uint16_t(event.type), widget);
}

// The kinds 1 and 2 are indexes into the name table of appendEventJson. The reason keeps only its
// low 16 bits, so -1 would be listed as 65535.
void GUIDriver::onFocusChanged(QVWidget* widget, bool gained, int32_t reason) {
    if (active_) recordEvent(gained ? 1 : 2, uint16_t(reason), widget);
}

// Lists the events after since=, oldest first, limited by max= and by what the ring still holds.
void GUIDriver::commandEvents(jx::StringView args) {
    const uint32_t since32 = uint32_t(parseDriverInteger(findOption(args, "since")));
    int64_t max = parseDriverInteger(findOption(args, "max"));
    if (max < 1 || max > kEventRingSize) max = kEventRingSize;
    const uint64_t count = eventCount_;
    // since= names the latest count with those low 32 bits not above the
    // current one; before any wrap that is the number itself.
    const uint64_t back = uint32_t(uint32_t(count) - since32);
    // `back` is how far since= lies behind the count, modulo 2^32. With a count of 2^32 + 5 and
    // since=4294967290 it is 11, which leads back to 4294967290. A since= ahead of the count, say
    // 12 when the count is 10, gives a huge `back`; it is then used as it stands and the list
    // comes out empty.
    const uint64_t since = back <= count ? count - back : since32;
    uint64_t first = since + 1;
    // Moves the start up to the oldest event the ring can still hold: with 4 slots and a count of
    // 10 that is event 7. Testing the count first keeps the unsigned subtraction from wrapping.
    if (count >= uint64_t(kEventRingSize) && first < count - (kEventRingSize - 1))
        first = count - (kEventRingSize - 1);
    uint64_t last = first + uint64_t(max) - 1;
    if (last > count) last = count;
    jx::ByteBuffer out;
    char head[96];
    snprintf(head, sizeof head, "OK {\"next_seq\":%u,\"first_seq\":%u,\"events\":[", uint32_t(count),
             uint32_t(first));
    appendText(out, head);
    bool firstEvent = true;
    for (uint64_t s = first; s <= last; ++s) {
        const Event& e = events_[(s - 1) % kEventRingSize];
        // A slot counts only if it holds exactly event s; a slot that was never written or holds
        // another sequence number is passed over.
        if (!e.written || e.sequence != s) continue;
        if (!firstEvent) appendText(out, ",");
        appendEventJson(out, uint32_t(s), e.kind, e.value, e.widgetId, e.className, e.idText);
        firstEvent = false;
    }
    appendText(out, "]}\n");
    writeResponseBytes(out.data(), out.length(), request_);
}

} // namespace qv
