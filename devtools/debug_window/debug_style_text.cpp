// The developer tools' own dark theme: the only sheet of the Debug Info
// window's style context (origin "theme"), so it styles nothing else and
// no application rule reaches the window. Rules of a page's own classes
// sit in the page's section below the general ones.
#include "devtools/debug_window/debug_style_sheet.h"

namespace qv {

const char kDebugStyleSheetText[] = R"css(
:root {
  --app-bg: #292a2d;
  --panel-bg: #202124;
  --field-bg: #17181a;
  --edge: #3c4043;
  --text: #e8eaed;
  --secondary: #9aa0a6;
  --link: #8ab4f8;
  --accent: #8ab4f8;
  --hover-bg: #35363a;
  --press-bg: #45464a;
  --selected-bg: #394457;
  --syntax-type: #5db0d7;
  --syntax-id: #f7d774;
  --inspect-margin: rgba(246, 178, 107, 0.18);
  --inspect-border: rgba(253, 216, 168, 0.2);
  --inspect-padding: rgba(183, 214, 160, 0.2);
  --inspect-content: rgba(111, 168, 220, 0.18);
}

/* ---- the window ---- */
QVWindow {
  background-color: var(--app-bg);
  color: var(--text);
  font-size: 11px;
  border: 1px solid var(--edge);
  border-radius: 4px;
  box-shadow: rgba(0, 0, 0, 0.55) 0 4px 16px;
}

QVWindow .mover {
  background-color: var(--panel-bg);
  border-bottom: 1px solid var(--edge);
  padding: 4px 8px;
}

QVWindow .title {
  color: var(--text);
  font-size: 11px;
}

QVLabel {
  color: var(--text);
  font-size: 11px;
}

.close-btn, .maximize-btn, .restore-btn {
  pref-width: 14px;
  pref-height: 14px;
  min-width: 14px;
  min-height: 14px;
  border-radius: 2px;
  color: var(--secondary);
}

.close-btn:hover, .maximize-btn:hover, .restore-btn:hover {
  background-color: var(--hover-bg);
  color: var(--text);
}

.close-btn::after {
  content: "\E000";
  font-family: DebugIcons;
  font-size: 10px;
  text-align: center;
}

/* ---- buttons and toggles ---- */
QVButton {
  background-color: var(--panel-bg);
  border: 1px solid var(--edge);
  border-radius: 3px;
  padding: 2px 8px;
  color: var(--text);
}

QVButton:hover {
  background-color: var(--hover-bg);
}

QVButton:active {
  background-color: var(--press-bg);
}

QVButton:checked {
  background-color: var(--selected-bg);
  border-color: var(--accent);
}

QVButton:disabled {
  color: var(--secondary);
  opacity: 0.6;
}

.flat {
  background-color: transparent;
  border: none;
}

.flat:hover {
  background-color: var(--hover-bg);
}

.flat.narrow {
  padding: 1px 3px;
}

.inspect-btn, .pin-btn {
  background-color: transparent;
  border: none;
  pref-width: 22px;
  pref-height: 20px;
  padding: 0;
  color: var(--secondary);
}

.inspect-btn:hover, .pin-btn:hover {
  background-color: var(--hover-bg);
  color: var(--text);
}

.inspect-btn:checked, .pin-btn:checked {
  background-color: var(--selected-bg);
  color: var(--accent);
}

.inspect-btn::after {
  content: "\E004";
  font-family: DebugIcons;
  font-size: 13px;
  text-align: center;
}

.pin-btn::after {
  content: "\E003";
  font-family: DebugIcons;
  font-size: 13px;
  text-align: center;
}

/* The icon classes: a glyph of the icon font over a flat button. */
.icon-close::after, .icon-chevron-right::after, .icon-chevron-left::after, .icon-magnifier::after,
.icon-case-sensitive::after, .icon-arrow-up::after, .icon-arrow-down::after, .icon-remove::after,
.icon-pin::after, .icon-inspect::after {
  font-family: DebugIcons;
  font-size: 12px;
  text-align: center;
}

.icon-close::after { content: "\E000"; }
.icon-chevron-right::after { content: "\E001"; }
.icon-chevron-left::after { content: "\E002"; }
.icon-pin::after { content: "\E003"; }
.icon-inspect::after { content: "\E004"; }
.icon-magnifier::after { content: "\E005"; }
.icon-case-sensitive::after { content: "\E006"; }
.icon-arrow-up::after { content: "\E007"; }
.icon-arrow-down::after { content: "\E008"; }
.icon-remove::after { content: "\E009"; }

.group-button {
  background-color: var(--panel-bg);
  border: 1px solid var(--edge);
  border-radius: 0;
  padding: 2px 6px;
}

.group-button:checked {
  background-color: var(--selected-bg);
  color: var(--text);
}

.badge {
  background-color: var(--press-bg);
  color: var(--text);
  border-radius: 6px;
  padding: 0 5px;
  font-size: 10px;
}

.toolbar {
  background-color: var(--panel-bg);
  border-bottom: 1px solid var(--edge);
  padding: 2px 4px;
  column-gap: 4px;
}

.search-window {
  background-color: var(--panel-bg);
  border: 1px solid var(--edge);
  border-radius: 3px;
  padding: 2px;
  box-shadow: rgba(0, 0, 0, 0.5) 0 2px 8px;
}

/* ---- tabs ---- */
QVTabContainer {
  background-color: var(--app-bg);
}

QVTabButtonLayout {
  background-color: var(--panel-bg);
  border-bottom: 1px solid var(--edge);
  column-gap: 1px;
}

QVTabButtonLayout QVButton {
  background-color: transparent;
  border: none;
  border-radius: 3px 3px 0 0;
  padding: 4px 10px;
  color: var(--secondary);
}

QVTabButtonLayout QVButton:hover {
  background-color: var(--hover-bg);
  color: var(--text);
}

QVTabButtonLayout QVButton:checked {
  background-color: var(--app-bg);
  color: var(--text);
  border-bottom: 2px solid var(--accent);
}

/* Eleven tabs and the two toggles fit the window's 800 px. */
.large QVTabButtonLayout QVButton {
  padding: 5px 5px;
}

/* The header toggles are buttons of the strip too, without its padding. */
.large QVTabButtonLayout .inspect-btn, .large QVTabButtonLayout .pin-btn {
  padding: 0;
  min-width: 22px;
  min-height: 20px;
}

/* ---- sliders ---- */
/* A slider (the Alpha of a viewport test window): a slim track, the filled
   part in the accent, a thumb the height of the row. */
QVSlider {
  pref-width: 120px;
  pref-height: 14px;
  min-height: 14px;
}

QVSliderRange {
  background-color: var(--accent);
  border-radius: 2px;
}

QVSliderThumb {
  pref-width: 10px;
  pref-height: 14px;
  min-width: 10px;
  min-height: 14px;
  background-color: var(--text);
  border-radius: 3px;
}

/* ---- check boxes and switches ---- */
/* The box of a check box (the config settings, the Bool rows of the
   property list): an outlined square, filled with the accent and marked
   when checked. */
QVCheckmark, QVCheckmark:hover, QVCheckmark:active {
  box-sizing: border-box;
  pref-width: 13px;
  pref-height: 13px;
  /* border-box lengths count the margins, not the border: 11 px inside */
  min-width: 17px;
  min-height: 11px;
  padding: 0;
  margin-right: 6px;
  background-color: var(--field-bg);
  border: 1px solid var(--secondary);
  border-radius: 2px;
}

QVCheckmark:hover {
  border-color: var(--text);
}

QVCheckmark:checked {
  background-color: var(--accent);
  border-color: var(--accent);
}

QVCheckmark:checked::after {
  content: "\2713";
  color: var(--panel-bg);
  font-size: 10px;
  font-weight: bold;
  text-align: center;
}

QVSwitch {
  pref-width: 26px;
  pref-height: 14px;
  background-color: var(--field-bg);
  border: 1px solid var(--secondary);
  border-radius: 7px;
}

QVSwitch .fill {
  background-color: var(--accent);
  border-radius: 7px;
}

QVSwitch .thumb {
  pref-width: 10px;
  pref-height: 10px;
  margin: 1px;
  background-color: var(--text);
  border-radius: 5px;
}

/* ---- edit fields and combo boxes ---- */
QVEditField {
  background-color: var(--field-bg);
  border: 1px solid var(--edge);
  border-radius: 2px;
  padding: 2px 4px;
  color: var(--text);
}

QVEditField:focus {
  border-color: var(--accent);
}

.no-border-rectangular {
  border: none;
  border-radius: 0;
  border-bottom: 1px solid var(--edge);
}

QVComboBox, .QVMenuButton {
  background-color: var(--panel-bg);
  border: 1px solid var(--edge);
  border-radius: 2px;
  padding: 2px 6px;
  color: var(--text);
}

QVComboBox:hover, .QVMenuButton:hover {
  background-color: var(--hover-bg);
}

/* ---- lists and trees ---- */
QVListView, QVListBox {
  background-color: var(--app-bg);
  color: var(--text);
}

QVListRow:hover {
  background-color: var(--hover-bg);
}

QVListRow:selected {
  background-color: var(--selected-bg);
}

/* A tree row with children shows its expander: a chevron pointing right,
   down while the row is open. */
QVToggleButton.expand-btn, QVToggleButton.expand-btn:hover, QVToggleButton.expand-btn:active,
QVToggleButton.expand-btn:checked {
  box-sizing: border-box;
  pref-width: 14px;
  pref-height: 14px;
  min-width: 14px;
  min-height: 14px;
  padding: 0;
  background-color: transparent;
  border: none;
  color: var(--secondary);
}

QVToggleButton.expand-btn:hover {
  color: var(--text);
}

QVToggleButton.expand-btn::after {
  content: "\E001";
  font-family: DebugIcons;
  font-size: 10px;
  text-align: center;
}

QVToggleButton.expand-btn:checked::after {
  content: "\E008";
}

QVColumnButton {
  background-color: var(--panel-bg);
  border: none;
  border-right: 1px solid var(--edge);
  padding: 2px 6px;
  color: var(--secondary);
}

/* ---- menus and tooltips ---- */
QVMenuWindow {
  background-color: var(--panel-bg);
  border: 1px solid var(--edge);
  border-radius: 3px;
  padding: 2px 0;
  color: var(--text);
}

QVMenuWindow QVButton {
  background-color: transparent;
  border: none;
  border-radius: 0;
  padding: 3px 12px;
}

QVMenuWindow QVButton:hover {
  background-color: var(--selected-bg);
}

QVTooltip, .tooltip {
  background-color: #3c4043;
  color: var(--text);
  border-radius: 3px;
  padding: 3px 6px;
  font-size: 11px;
}

/* ---- scroll bars ---- */
QVScrollBar {
  background-color: transparent;
  box-sizing: border-box;
  padding: 1px;
  pref-width: 8px;
  pref-height: 8px;
  min-width: 8px;
  min-height: 8px;
}

QVScrollBarThumb, QVScrollBar QVButton {
  background-color: #5f6368;
  border: none;
  border-radius: 4px;
  padding: 0;
}

QVScrollBarThumb:hover {
  background-color: var(--secondary);
}

.container-layout {
  background-color: transparent;
}

/* ---- the widget tree ---- */
/* Within its page: the Textures table's list has the id "tree" too. */
#outer_layout #tree, #outer_layout #tree QVLabel {
  font-family: monospace;
  font-size: 11px;
}

#outer_layout #tree QVLabel {
  color: var(--syntax-type);
}

#outer_layout #tree QVLabel.widget-tree-id, .widget-tree-id {
  color: var(--syntax-id);
  padding-left: 4px;
}

.css-inspect-identity {
  font-family: monospace;
  font-weight: bold;
  background-color: var(--app-bg);
  border-bottom: 1px solid var(--edge);
  padding: 3px 6px;
}

/* ---- the CSS panes ---- */
.css-inspect-section {
  font-family: monospace;
  font-style: italic;
  color: var(--secondary);
}

.css-inspect-selector {
  font-family: monospace;
  color: var(--text);
}

.css-inspect-origin {
  font-family: monospace;
  color: var(--link);
  text-decoration-line: underline;
}

.css-inspect-prop {
  font-family: monospace;
  color: var(--syntax-type);
}

.css-inspect-value {
  font-family: monospace;
  color: var(--text);
}

.css-inspect-overridden {
  text-decoration-line: line-through;
  opacity: 0.62;
}

CSSBoxModelView {
  padding: 8px 4px;
}

/* ---- the Textures page ---- */
.media-background {
  background-color: var(--panel-bg);
  border: 1px solid var(--edge);
}

.status-bar {
  background-color: var(--panel-bg);
  border-top: 1px solid var(--edge);
  padding: 2px 4px;
  column-gap: 6px;
}

.group-single {
  border-radius: 3px;
  padding: 2px 4px;
}

/* ---- the Config, Events and Keyboard pages ---- */
.sections-layout {
  background-color: var(--app-bg);
}

.widget-inspector.item-layout {
  padding: 2px 0 4px 12px;
}

.widget-inspector.item-row {
  padding: 1px 6px;
  column-gap: 8px;
}

.widget-inspector.item-row:hover {
  background-color: var(--hover-bg);
}

.category-toolbar {
  background-color: var(--panel-bg);
  border-top: 1px solid var(--edge);
  padding: 4px 10px;
}
)css";

const size_t kDebugStyleSheetSize = sizeof kDebugStyleSheetText - 1;

} // namespace qv
