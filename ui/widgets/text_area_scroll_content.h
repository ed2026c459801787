#pragma once
// The text area that QVTextAreaScroll scrolls: the widgets library
// installs its maker from its start-up call.
namespace qv {

class TextAreaScrollContent;

// A new text area for a wrapper (QVTextAreaRoot).
TextAreaScrollContent* makeTextAreaScrollContent();
// Makes QVTextAreaScroll build its content with makeTextAreaScrollContent.
void installTextAreaScrollContent();

} // namespace qv
