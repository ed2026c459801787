#pragma once
// The find bar's layout as resource text, shared by the text editor's and
// the log view's search boxes (inflated into the box with
// WidgetsReader::inflateChildren). Its widgets by id: the drawer "toggle",
// the inner layout "layout", the find field "find" with the counter label
// "count", and the buttons "match_case", "prev", "next" and "close".
namespace qv {

const char* searchBarLayoutText();

} // namespace qv
