#pragma once
// Start-up of the text library: the programs (and the tests that need it)
// call installTextLibrary once, before the font registry is initialised.
namespace qv {

// Installs the makers of the system (FreeType and fontconfig) and the
// portable TrueType back ends into the font registry's back-end slots, and
// the glyph-baking services of the font objects, and the text drawing the
// CSS painter calls, and the labels that item sources give their plain text
// rows.
void installTextLibrary();

class QVWidget;
// The label of a plain item row (squeezable, an ellipsis at the end); a
// label passed in is reused.
QVWidget* makeItemLabel(QVWidget* reuse);

} // namespace qv
