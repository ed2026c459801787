#pragma once
// The find bar's layout, shared by the log view's and the text editor's
// find bars: node-tree resource text that the widgets reader inflates into
// the bar (WidgetsReader::inflateChildren). Ids: "toggle" (the sliding
// drawer), "layout" (the bar's box, which sizes it), "find" (the field),
// "count" (the match counter inside the field), "match_case", "prev",
// "next" and "close".
namespace qv {

const char* searchBarLayoutText();

} // namespace qv
