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
// The text cell of a plain item row: a text area aligned to the start,
// squeezable, with an ellipsis where the text does not fit and no text
// selection (a press goes to the row). A text area passed in is reused.
QVWidget* makeItemTextCell(QVWidget* reuse);

} // namespace qv
