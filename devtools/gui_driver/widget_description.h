#pragma once
// The GUI driver's descriptions of widgets in its replies.
#include "base/byte_buffer.h"
#include "base/rect.h"

namespace qv {

class QVWidget;
class ViewportManager;
namespace css {
struct MatchedRuleRow;
}
struct Viewport;

// "type=... id=... id_hash=... text=\"...\" value=... rect=x,y,w,h
// visible=... enabled=... css_classes=\"...\"": the text JSON-escaped
// (without its quotes) so that the reply stays one line; "none" for null.
void appendWidgetLine(jx::ByteBuffer& out, const QVWidget* widget);
// "#%08x" for the first CSS class id, ".#%08x" for each further one.
void appendClassList(jx::ByteBuffer& out, const QVWidget& widget);
// The widget's rectangle in its viewport's coordinates.
jx::Rect widgetRectInViewport(const QVWidget& widget);
// The JSON object of INSPECT and PICK; "null" for null.
void appendWidgetJson(jx::ByteBuffer& out, const QVWidget* widget);
// One indented line per widget of the subtree (QUERY_TREE).
void dumpWidgetTree(const QVWidget& widget, jx::ByteBuffer& out, int32_t depth);
// The widget when it is a QVWindow, else the first QVWindow of its subtree
// in pre-order, else null.
QVWidget* findFirstWindow(QVWidget* widget);
// The JSON object of a viewport (LIST_VIEWPORTS, SELECT_VIEWPORT); "null"
// for null. `isTarget`: the driver's input and queries go to it.
void describeViewportJson(jx::ByteBuffer& out, Viewport* viewport, ViewportManager& viewports, bool isTarget);
// STYLES: the widget's class words, state pseudo-classes, own and
// inherited matched rules and computed values; "null" for null.
void appendWidgetStyles(jx::ByteBuffer& out, QVWidget* widget);
// One matched rule with its declarations.
void appendRuleJson(jx::ByteBuffer& out, const css::MatchedRuleRow& rule);
// The name of a widget event type ("Other" past the table).
const char* widgetEventTypeName(uint32_t type);

} // namespace qv
