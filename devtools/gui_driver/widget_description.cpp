#include "devtools/gui_driver/widget_description.h"

#include <cstdio>

#include "devtools/gui_driver/command_language.h"
#include "ui/core/widget.h"

namespace qv {

void appendClassList(jx::ByteBuffer& out, const QVWidget& widget) {
    bool first = true;
    char id[16];
    auto add = [&](QVID classId) {
        if (!classId.value) return;
        snprintf(id, sizeof id, "%s#%08x", first ? "" : ".", classId.value);
        appendText(out, id);
        first = false;
    };
    for (const QVID& classId : widget.styleNode.codeClassIds) add(classId);
    for (const QVID& classId : widget.styleNode.textClassIds) add(classId);
}

void appendWidgetLine(jx::ByteBuffer& out, const QVWidget* widget) {
    if (!widget) {
        appendText(out, "none");
        return;
    }
    char field[160];
    appendText(out, "type=");
    appendText(out, widget->getClassName());
    snprintf(field, sizeof field, " id=%s id_hash=%u text=\"", widget->id.value ? "(unavailable)" : "",
             widget->id.value);
    appendText(out, field);
    const jx::ImmutableString text = widget->getText();
    appendJsonString(out, jx::StringView(text.data(), text.length()), false);
    const jx::Rect r = widget->getRectInRoot();
    snprintf(field, sizeof field, "\" value=%d rect=%d,%d,%d,%d visible=%d enabled=%d css_classes=\"",
             widget->getValue(), r.x, r.y, r.width, r.height, widget->isVisibleInTree() ? 1 : 0,
             QVWidget::isEnabledInTree(widget) ? 1 : 0);
    appendText(out, field);
    appendClassList(out, *widget);
    appendText(out, "\"");
}

} // namespace qv
