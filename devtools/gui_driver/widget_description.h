#pragma once
// The GUI driver's descriptions of widgets in its replies.
#include "base/byte_buffer.h"
#include "base/rect.h"

namespace qv {

class QVWidget;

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
// The name of a widget event type ("Other" past the table).
const char* widgetEventTypeName(uint32_t type);

} // namespace qv
