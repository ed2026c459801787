#include "devtools/gui_driver/widget_description.h"

#include <cstdio>

#include "base/c_numbers.h"
#include "devtools/gui_driver/command_language.h"
#include "ui/core/widget.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

struct StateName {
    uint32_t bits;
    const char* name;
};

constexpr StateName kStateNames[] = {
    {0x1, "disabled"},          {0x2, "visible-focus"},     {0x4, "focus"},
    {0x8, "parent-focused"},    {0x10, "child-focused"},    {0x20, "pressed"},
    {0x40, "parent-pressed"},   {0x80, "child-pressed"},    {0x100, "pressed-right"},
    {0x200, "pressed-other"},   {0x400, "selected"},        {0x800, "parent-selected"},
    {0x1000, "active"},         {0x2000, "parent-active"},  {0x4000, "hovered"},
    {0x8000, "parent-hovered"}, {0x10000, "child-hovered"}, {0x20000, "drop-target"},
    {0x40000, "key-editing"},   {0x80000, "indeterminate"}, {0x100000, "link"},
    {0x200000, "visited"},
};

const char* idText(const QVWidget& widget) {
    return widget.id.value ? "(unavailable)" : "";
}

bool isOwnVisible(const QVWidget& widget) {
    return widget.getVisibility() == QVWidget::kVisible;
}
bool isOwnEnabled(const QVWidget& widget) {
    return (widget.widgetState & QVWidget::kStateDisabled) == 0;
}

template <class F> void forEachClass(const QVWidget& widget, F&& visit) {
    for (const QVID& id : widget.styleNode.codeClassIds)
        if (id.value) visit(id.value);
    for (const QVID& id : widget.styleNode.textClassIds)
        if (id.value) visit(id.value);
}

void appendFormat(jx::ByteBuffer& out, const char* format, auto... values) {
    char field[192];
    const int n = jx::snprintfC(field, sizeof field, format, values...);
    if (n > 0) out.append(field, n < int(sizeof field) ? n : int(sizeof field) - 1);
}

// The first `limit` bytes of `text`, cut back to a UTF-8 character boundary.
size_t utf8Prefix(jx::StringView text, size_t limit) {
    if (text.length() <= limit) return text.length();
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

} // namespace

const char* widgetEventTypeName(uint32_t type) {
    const char* name = eventTypeName(type);
    return name ? name : "Other";
}

void appendClassList(jx::ByteBuffer& out, const QVWidget& widget) {
    bool first = true;
    forEachClass(widget, [&](uint32_t id) {
        appendFormat(out, "%s#%08x", first ? "" : ".", id);
        first = false;
    });
}

jx::Rect widgetRectInViewport(const QVWidget& widget) {
    if (!widget.parent) return widget.getRect();
    jx::Rect r = widget.getRectInRoot();
    if (const QVWidget* root = const_cast<QVWidget&>(widget).getRoot(); root && root != &widget) {
        r.x += root->getRect().x;
        r.y += root->getRect().y;
    }
    return r;
}

void appendWidgetLine(jx::ByteBuffer& out, const QVWidget* widget) {
    if (!widget) {
        appendText(out, "none");
        return;
    }
    appendText(out, "type=");
    appendText(out, widget->getClassName());
    appendFormat(out, " id=%s id_hash=%u text=\"", idText(*widget), widget->id.value);
    const jx::ImmutableString text = widget->getText();
    appendJsonString(out, jx::StringView(text.data(), text.length()), false);
    const jx::Rect r = widgetRectInViewport(*widget);
    appendFormat(out, "\" value=%d rect=%d,%d,%d,%d visible=%d enabled=%d css_classes=\"", widget->getValue(),
                 r.x, r.y, r.width, r.height, isOwnVisible(*widget) ? 1 : 0, isOwnEnabled(*widget) ? 1 : 0);
    appendClassList(out, *widget);
    appendText(out, "\"");
}

void appendWidgetJson(jx::ByteBuffer& out, const QVWidget* widget) {
    if (!widget) {
        appendText(out, "null");
        return;
    }
    appendText(out, "{\"type\":");
    appendJsonString(out, widget->getClassName());
    appendText(out, ",\"id\":");
    appendJsonString(out, idText(*widget));
    appendFormat(out, ",\"id_hash\":%u,\"value\":%d,\"text\":", widget->id.value, widget->getValue());
    const jx::ImmutableString text = widget->getText();
    appendJsonString(out, jx::StringView(text.data(), text.length()));
    const jx::Rect r = widgetRectInViewport(*widget);
    const uint32_t state = widget->computeStyleState();
    appendFormat(out, ",\"rect\":{\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d},\"visible\":%s,\"enabled\":%s", r.x,
                 r.y, r.width, r.height, isOwnVisible(*widget) ? "true" : "false",
                 isOwnEnabled(*widget) ? "true" : "false");
    appendFormat(out, ",\"state_bits\":%u,\"state\":[", state);
    bool first = true;
    for (const StateName& s : kStateNames) {
        if ((state & s.bits) != s.bits) continue;
        if (!first) appendText(out, ",");
        appendJsonString(out, s.name);
        first = false;
    }
    appendText(out, "],\"css_classes\":[");
    first = true;
    forEachClass(*widget, [&](uint32_t id) {
        appendFormat(out, "%s%u", first ? "" : ",", id);
        first = false;
    });
    appendText(out, "]}");
}

void dumpWidgetTree(const QVWidget& widget, jx::ByteBuffer& out, int32_t depth) {
    for (int32_t i = 0; i < depth; ++i) appendText(out, "  ");
    appendText(out, widget.getClassName());
    const jx::Rect& r = widget.getRect();
    appendFormat(out, " id=%s id_hash=%u rect=%d,%d,%d,%d css=\"", idText(widget), widget.id.value, r.x, r.y,
                 r.width, r.height);
    appendClassList(out, widget);
    appendText(out, "\"");
    const uint32_t state = widget.computeStyleState();
    const char* separator = " state=";
    for (const StateName& s : kStateNames) {
        if ((state & s.bits) != s.bits) continue;
        appendText(out, separator);
        appendText(out, s.name);
        separator = "|";
    }
    const jx::ImmutableString text = widget.getText();
    const jx::StringView view(text.data(), text.length());
    if (!view.empty()) {
        const size_t shown = utf8Prefix(view, 40);
        appendText(out, " text=\"");
        appendJsonString(out, jx::StringView(view.data(), shown), false);
        appendText(out, view.length() > 40 ? "...\"" : "\"");
    }
    appendText(out, "\n");
    for (const QVWidget* child = widget.firstChild(); child; child = child->nextSibling())
        dumpWidgetTree(*child, out, depth + 1);
}

} // namespace qv
