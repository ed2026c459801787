#pragma once
// The GUI driver's descriptions of widgets in its replies.
#include "base/byte_buffer.h"

namespace qv {

class QVWidget;

// "type=... id=... id_hash=... text=\"...\" value=... rect=x,y,w,h
// visible=... enabled=... css_classes=\"...\"": the text JSON-escaped
// (without its quotes) so that the reply stays one line; "none" for null.
void appendWidgetLine(jx::ByteBuffer& out, const QVWidget* widget);
// "#%08x" for the first CSS class id, ".#%08x" for each further one.
void appendClassList(jx::ByteBuffer& out, const QVWidget& widget);

} // namespace qv
