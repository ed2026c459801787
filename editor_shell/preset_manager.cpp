/*
 * Builds the manager's widgets and their wiring, places them, and words the status line. The
 * constructor makes the widgets that stay for the manager's life; chips, tag buttons and detail
 * fields live in lists that clearBuilt empties, and the layout places whatever those lists hold
 * when it runs. A resize goes through layoutPanel, which settles the chip row, the two bottom rows
 * and the three panes, then hands the details pane to layoutDetails. Sizes are unscaled numbers
 * multiplied by uiScale and rounded one by one. Renames typed into the two views are just noted
 * here, as pending ones.
 */
#include "editor_shell/preset_manager.h"

#include <algorithm>
#include <cmath>

#include "base/animation_manager.h"
#include "base/text_functions.h"
#include "base/wake_up.h"
#include "editor_shell/preset_manager_long_edit.h"
#include "presets/preset_library.h"
#include "presets/strip_caps.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

const std::string kFavouritesKey = std::string("\x01") + "favourites";

jx::ImmutableString textOf(std::string_view s) {
    return jx::ImmutableString(jx::StringView(s));
}

// Halves go away from zero: 10 at a scale of 1.25 is 12.5 and becomes 13.
int32_t roundTo(double v) {
    return int32_t(std::lround(v));
}

// An estimate from the caption's length, not a measurement: "COPY" at scale 1 is 4 * 7.5 + 16 = 46
// wide. It reads the text the button has now, so a caption must be set before its width is asked
// for.
int32_t buttonWidth(const QVWidget* b, double s) {
    return roundTo((double(b->getText().length()) * 7.5 + 16) * s);
}

// The button comes back without a parent, so the caller has to insert it. It cannot take the
// keyboard focus, so a press does not pull the focus out of a view or field. A null tooltip or
// extraClass is left out; extraClass comes on top of pm-btn, not in its place.
QVButton* makeButton(const char* text, const char* tooltip, const char* extraClass) {
    auto* b = new QVButton();
    b->flags &= ~QVWidget::kFocusable;
    b->addClass(QVID("pm-btn"));
    if (extraClass) b->addClass(QVID(extraClass));
    b->setText(jx::ImmutableString(text));
    if (tooltip) QVWidget::setTooltip(b, jx::ImmutableString(tooltip));
    return b;
}

struct ButtonSpec {
    const char* text;
    const char* tooltip;
};

// The order is the order on screen from left to right, and an entry's index is also its button's
// index in bankButtons. Table, array and the loops over them must keep the same length.
constexpr ButtonSpec kBankButtons[6] = {
    {"NEW BANK", "A new bank in the selected one (or at the top)"},
    {"DUPLICATE", "Copy the selected bank as a new user bank"},
    {"RENAME", "Rename the selected bank (F2, or right-click > Rename)"},
    {"DELETE", "Delete the selected bank and everything in it"},
    {"IMPORT", "Read a bank file into a new bank"},
    {"EXPORT", "Write the selected bank to a file"},
};

// Indexed like kBankButtons, for presetButtons.
constexpr ButtonSpec kPresetButtons[5] = {
    {"COPY", "Copy the selected presets (Cmd-C)"},
    {"CUT", "Cut the selected presets (Cmd-X)"},
    {"PASTE", "Paste into the selected bank, from the selected slot on (Cmd-V)"},
    {"DELETE", "Delete the selected user presets"},
    {"\u2605 FAV", "Mark the selected presets as favourites, or unmark them (factory programs too)"},
};

} // namespace

QV_CSS_TYPE(PresetManager, "QVWidget")

DetailsScroll::DetailsScroll() {
    ScrollAxisOptions x;
    x.scrollbar = ScrollbarMode::Off;
    x.adaptContent = AdaptContent::All;
    setScrollAxisX(x);
    // The bar lies over the content and takes no width from it, so layoutDetails can place its
    // widgets across the pane's whole inner width.
    ScrollAxisOptions y;
    y.scrollbar = ScrollbarMode::Auto;
    y.adaptContent = AdaptContent::Grow;
    y.overlay = true;
    setScrollAxisY(y);
    setOverflowFadeout(false);
}

// The details are placed by hand with fixed rectangles, so the height comes from contentHeight,
// which layoutDetails sets, and not from measuring the children. Minimum, preferred and maximum
// are equal to keep the scroll from stretching or squeezing it. The answer is false while there is
// no content widget.
bool DetailsScroll::calculateScrolledContentSize(PreferredSize& out, AvailableSize, WidgetSize&) {
    out = PreferredSize();
    out.minHeight = out.prefHeight = contentHeight;
    out.maxHeight = contentHeight;
    return contentWidget() != nullptr;
}

// ---- construction ----

PresetManager::PresetManager() {
    ensureIcons();
    flags |= kFocusable;
    addClass(QVID("pm-root"));
    setOpacityAsLayer(true);
    searchField.setPlaceholder(jx::ImmutableString("search names, banks, tags ..."));
    searchField.addClass(QVID("pm-search"));
    searchField.setClearButton(true);
    // This child is a member of the manager, as are the views, panes and labels inserted below, so
    // a parent must never delete it; the destructor takes such widgets out of their parents first.
    insertChild(&searchField, 0, nullptr, 0);
    closeButton = makeButton("x", "Close the preset manager (Esc)", nullptr);
    makeTagButton = makeButton("+", "Make a tag: type its name in the search field, then press +", nullptr);
    favouritesOnlyButton =
        makeButton("\u2605", "Only the favourites (with the search and the tags)", nullptr);
    favouritesOnlyButton->setToggleMode(true);
    // The "+0" is a placeholder: placeChips sets the text and the place, or an empty rectangle
    // when no tag is left over. Swapping pm-btn for the chip classes keeps the button style off
    // it.
    moreTagsChip = makeButton("+0", "The other tags: pick one to filter by it", "pm-chip");
    moreTagsChip->removeClass(QVID("pm-btn"));
    moreTagsChip->addClass(QVID("pm-more"));
    for (QVWidget* w : {closeButton, makeTagButton, favouritesOnlyButton, moreTagsChip})
        insertChild(w, 0, nullptr, 0);

    bankTree.setTree(true);
    bankTree.setSelectMode(ItemSelectMode::Single);
    bankTree.setSingleClickExpand(true);
    bankTree.setExpandAnim(true);
    bankTree.addClass(QVID("pm-banks"));
    bankTree.setSource(&bankSource);
    bankTree.setEditing(true);
    // The rename is noted, not carried out. It is keyed by the bank's id because an index may mean
    // another bank once the banks are read again. The index belongs to the source's own copy of
    // the banks, so it is checked against that copy. A second rename before the first is taken
    // replaces it.
    bankSource.onRenameBank = [this](int32_t bank, const std::string& name) {
        if (bank < 0 || size_t(bank) >= bankSource.banks.size()) return;
        pendingBankRename = {true, bankSource.banks[size_t(bank)].id, name};
    };
    presetList.setTree(false);
    presetList.addClass(QVID("pm-list"));
    presetList.setSource(&presetSource);
    presetList.setEditing(true);
    // One column each, as wide as its pane: a name is cut only where the
    // pane itself is too narrow for it, never by a width measured before
    // the rows had their style.
    for (QVTreeView* view : {&bankTree, &presetList})
        view->setColumnDistribution(LayoutDistribution::Available);
    // As for banks, but the index is one of the library's presets and the lasting key is the
    // preset's path.
    presetSource.onRenamePreset = [this](int32_t preset, const std::string& name) {
        if (!library || preset < 0 || size_t(preset) >= library->data.presets.size()) return;
        pendingPresetRename = {true, library->data.presets[size_t(preset)].path, name};
    };
    detailsPane.addClass(QVID("pm-details"));
    detailsScroll.root.insertChild(&detailsContent, 0, nullptr, 0);
    detailsPane.insertChild(&detailsScroll, 0, nullptr, 0);

    paneLayout.setAxis(QVBoxLayout::kAxisX);
    paneLayout.setDistribution(QVBoxLayout::kDistributeAvailable);
    paneLayout.setCrossAxisSize(QVBoxLayout::kCrossAvailable);
    paneLayout.setDragResize(QVBoxLayout::kGapDragAdaptive);
    paneLayout.setSpacing(8);
    insertChild(&paneLayout, 0, nullptr, 0);
    // Preferred widths of tree, list and details; the shared minimum of 160 below keeps a pane
    // from being dragged shut.
    const std::pair<QVWidget*, int32_t> panes[] = {{&bankTree, 300}, {&presetList, 620}, {&detailsPane, 260}};
    for (const auto& [pane, preferred] : panes) {
        LayoutParams params;
        params.minWidth = 160;
        params.prefWidth = preferred;
        pane->setLayoutParams(params);
        paneLayout.insertChild(pane, 0, nullptr, 0);
    }

    nameField.addClass(QVID("pm-field"));
    nameField.onCommit = [this] { renameFromNameField(); };
    captionLabel.addClass(QVID("pm-caption"));
    captionLabel.flags |= kIgnoreInput;
    detailsContent.insertChild(&nameField, 0, nullptr, 0);
    detailsContent.insertChild(&captionLabel, 0, nullptr, 0);

    // The table's index carries over to bankButtons, by which layoutPanel finds the buttons again.
    for (size_t i = 0; i < 6; ++i) {
        bankButtons[i] = makeButton(kBankButtons[i].text, kBankButtons[i].tooltip, "pm-bankbtn");
        insertChild(bankButtons[i], 0, nullptr, 0);
    }
    for (size_t i = 0; i < 5; ++i) {
        presetButtons[i] = makeButton(kPresetButtons[i].text, kPresetButtons[i].tooltip, "pm-presetbtn");
        insertChild(presetButtons[i], 0, nullptr, 0);
    }
    previewButton = makeButton("PREVIEW",
                               "On: a preset loads as it is selected - click it, or step with the arrow "
                               "keys. Off: Enter or a double click loads it",
                               "pm-preview");
    // The toggle starts on, so selecting a preset loads it until the user switches this off.
    previewButton->setToggleMode(true);
    previewButton->setValue(1);
    insertChild(previewButton, 0, nullptr, 0);
    statusLabel.addClass(QVID("pm-status"));
    statusLabel.flags |= kIgnoreInput;
    statusLabel.setSqueezable(true);
    insertChild(&statusLabel, 0, nullptr, 0);

    // Drags show a copy of the dragged row; the list takes drops between rows.
    bankDnd.manager = this;
    // Both views are served by the same Dnd class; this flag is how it tells them apart, and
    // listDnd keeps the default false.
    bankDnd.forBankTree = true;
    listDnd.manager = this;
    // A press selects its row at once, as in a file manager, so a drag can
    // start from any row (a press on a selected row keeps the selection).
    for (QVTreeView* view : {&bankTree, &presetList}) {
        // Dnd::createDragImage answers null, so the picture of a drag has to come from the row
        // itself.
        view->useRowDragImage = true;
        view->dragImageClass = QVID("pm-drag");
        view->setClickMode(TreeClickMode::Down);
    }
    presetList.dropMode = 2;
    bankTree.setDragAndDrop(&bankDnd);
    presetList.setDragAndDrop(&listDnd);
}

PresetManager::~PresetManager() {
    // First of all, so that no file dialog's answer can reach a manager that is partly taken down.
    dialogOwner.release();
    // The drag handlers and the item sources are declared after the two views, so they are
    // destroyed before them. Without these calls the views would for a while hold pointers to
    // objects that are gone.
    bankTree.setDragAndDrop(nullptr);
    presetList.setDragAndDrop(nullptr);
    // The built widgets are deleted while they still have their parents; the loops below then just
    // detach what is left, which are members and must not be deleted.
    clearBuilt();
    bankTree.setSource(nullptr);
    presetList.setSource(nullptr);
    while (QVWidget* w = detailsContent.firstChild()) detailsContent.removeChild(w, 0);
    if (detailsContent.parent) detailsContent.parent->removeChild(&detailsContent, 0);
    while (QVWidget* w = detailsPane.firstChild()) detailsPane.removeChild(w, 0);
    while (QVWidget* w = paneLayout.firstChild()) paneLayout.removeChild(w, 0);
    for (QVWidget* w : {static_cast<QVWidget*>(&searchField), static_cast<QVWidget*>(&paneLayout),
                        static_cast<QVWidget*>(&statusLabel)})
        if (w->parent == this) removeChild(w, 0);
}

// Deletes the widgets made for the current tags and fields. Whether a chip is on is stored in the
// chip's own value, so it is lost here unless the caller has noted it; hiddenTagFilter is not
// touched.
void PresetManager::clearBuilt() {
    // Last first: each goes from the end of its parent's children, so
    // nothing after it is renumbered.
    for (auto it = fieldWidgets.rbegin(); it != fieldWidgets.rend(); ++it) (*it)->removeAndDelete();
    for (auto it = fieldCaptions.rbegin(); it != fieldCaptions.rend(); ++it) (*it)->removeAndDelete();
    for (auto it = tagButtons.rbegin(); it != tagButtons.rend(); ++it) (*it)->removeAndDelete();
    for (auto it = chipButtons.rbegin(); it != chipButtons.rend(); ++it) (*it)->removeAndDelete();
    // The widgets are deleted by now, and the layout follows these pointers, so the lists must be
    // emptied before it can run again.
    chipButtons.clear();
    tagButtons.clear();
    fieldWidgets.clear();
    fieldCaptions.clear();
}

// A scale of zero or below counts as 1, so the layout never collapses to nothing.
double PresetManager::uiScale() const {
    const float s = getScale();
    return s > 0 ? double(s) : 1.0;
}

// ---- layout ----

void PresetManager::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    layoutPanel();
}

// The top row is placed from the top and the two bottom rows from the bottom; the panes get what
// remains. With a height of 400 at scale 1 the status row is at 366, the buttons at 336 and the
// panes start at 40 with a height of 336 - 6 - 40 = 290.
void PresetManager::layoutPanel() {
    const double s = uiScale();
    const auto R = [s](double v) { return roundTo(v * s); };
    const jx::Rect c = getContentRect();
    const int32_t x0 = c.x, y0 = c.y, w = c.width, h = c.height;
    const int32_t pad = R(10), row = R(24), gap = R(6), search = R(260), fav = R(44);
    searchField.setRect({x0 + pad, y0 + pad, search, row});
    favouritesOnlyButton->setRect({x0 + pad + gap + search, y0 + pad, fav, row});
    const int32_t chipStart = x0 + pad + search + fav + 2 * gap;
    // Where the last chip must end so that the + button and the close button still fit behind it.
    // With a width of 1200 at scale 1 that is 1132: the + button then starts at 1136 at the latest
    // and ends at 1164, short of the close button at 1166.
    const int32_t chipLimit = x0 + w - gap - row - pad - R(28);
    // A chip of a tag no preset in the scope carries would find nothing:
    // it stays away.
    shownChips = chipsShown();
    // shownChips must be fresh at this point, since placeChips reads it; the x it returns is where
    // the + button goes.
    int32_t x = placeChips(chipStart, chipLimit, y0 + pad, row);
    makeTagButton->setRect({x, y0 + pad, R(28), row});
    closeButton->setRect({x0 + w - row - pad, y0 + pad, row, row});
    const int32_t yb = y0 + h - row - pad, yc = yb - gap - row;
    x = x0 + pad;
    for (size_t i = 0; i < 6; ++i) {
        const int32_t bw = buttonWidth(bankButtons[i], s);
        bankButtons[i]->setRect({x, yc, bw, row});
        x += bw + R(4);
    }
    // The loop already added a gap of 4 after its last button; taking it off makes the space
    // between the two groups 18.
    x += R(18) - R(4);
    for (size_t i = 0; i < 5; ++i) {
        const int32_t bw = buttonWidth(presetButtons[i], s);
        presetButtons[i]->setRect({x, yc, bw, row});
        x += bw + R(4);
    }
    const int32_t pw = buttonWidth(previewButton, s);
    previewButton->setRect({x0 + w - pw - pad, yb, pw, row});
    statusLabel.setRect({x0 + pad, yb, std::max(0, w - pw - 2 * pad - gap), row});
    const int32_t top = y0 + pad + row + gap;
    paneLayout.setRect({x0 + pad, top, std::max(0, w - 2 * pad), std::max(0, yc - gap - top)});
    // Last, because the details are fitted to the pane's rectangle, which paneLayout hands out.
    layoutDetails(s, row);
}

// Chips are tried in tag order, but one too wide for the remaining room is passed over and a
// narrower one after it may still be placed. So the chips left out need not be the last ones.
int32_t PresetManager::placeChips(int32_t start, int32_t limit, int32_t y, int32_t row) {
    const double s = uiScale();
    const int32_t step = roundTo(4 * s);
    size_t tags = 0; // the tags a chip would stand for
    for (bool shown : shownChips) tags += shown ? 1 : 0;
    // Filters that are on, with or without a chip.
    size_t checked = hiddenTagFilter.size();
    for (QVButton* chip : chipButtons) checked += chip->getValue() != 0 ? 1 : 0;
    // The "+N" chip's text with every count at its largest: the room it
    // may need whatever the chips leave.
    const auto moreText = [](size_t hidden, size_t on) {
        std::string text = "+" + std::to_string(hidden);
        if (on > 0) text += " (" + std::to_string(on) + " on)";
        return text;
    };
    // With 12 tags and 3 of them on the longest text is "+12 (3 on)", 10 characters: 91 wide at
    // scale 1, and 99 with a step on both sides. Using the largest counts avoids a circle, as the
    // real text depends on how many chips fit.
    const int32_t roomForMore = roundTo((double(moreText(tags, checked).size()) * 7.5 + 16) * s) + 2 * step;
    // The chips that fit up to the limit; when some tag is left without
    // one, again with room for the "+N" chip that reaches the rest.
    int32_t x = start;
    size_t placed = 0;
    // The second pass runs only if the first left a tag without a chip, and places all chips anew
    // against the nearer end.
    for (int pass = 0; pass < 2 && (pass == 0 || placed < tags); ++pass) {
        x = start;
        placed = 0;
        const int32_t end = pass == 0 ? limit : limit - roomForMore;
        for (size_t i = 0; i < chipButtons.size(); ++i) {
            QVButton* chip = chipButtons[i];
            const bool shown = i < shownChips.size() && shownChips[i];
            // A chip that is not to show is gone altogether, while one that merely lacks room
            // stays visible with an empty rectangle.
            chip->setVisibility(shown ? kVisible : kGone);
            const int32_t cw = shown ? buttonWidth(chip, s) : 0;
            if (shown && x + cw <= end) {
                chip->setRect({x, y, cw, row});
                x += cw + step;
                ++placed;
            } else {
                // The zero width is also the mark by which the count below finds the chips that
                // were left out.
                chip->setRect({0, 0, 0, 0});
            }
        }
    }
    if (placed == tags) {
        moreTagsChip->setRect({0, 0, 0, 0});
        return x;
    }
    // The "on" number covers active filters the row does not show: tags that have no chip, and
    // chips without room.
    size_t hiddenOn = hiddenTagFilter.size();
    for (QVButton* chip : chipButtons)
        if (chip->getRect().width == 0 && chip->getValue() != 0) ++hiddenOn;
    moreTagsChip->setText(jx::ImmutableString(jx::StringView(moreText(tags - placed, hiddenOn))));
    // After setText, since the width follows the new caption.
    const int32_t mw = buttonWidth(moreTagsChip, s);
    moreTagsChip->setRect({x, y, mw, row});
    return x + mw + step;
}

void PresetManager::layoutDetails(double s, int32_t r) {
    const auto R = [s](double v) { return roundTo(v * s); };
    const jx::Rect pane = detailsPane.getRect();
    // The widgets lie in the scroll's content, inside the pane's border.
    const jx::Rect inner = detailsPane.getContentRect();
    detailsScroll.setRect(inner);
    const int32_t W = inner.width, g = R(8), v = R(5), small = R(4);
    // Kept so that a later comparison with the pane's rectangle tells whether the details still
    // fit it.
    detailsLaidOutWidth = pane.width;
    detailsLaidOutHeight = pane.height;
    nameField.setRect({g, g, std::max(0, W - 2 * g), r});
    captionLabel.setRect({g, g + v + r, std::max(0, W - 2 * g), r});
    // Below the name and the caption, with a double gap. At scale 1 and a row of 24 the name is at
    // 8, the caption at 37 and the tags start at 71.
    int32_t x = g, y = g + 3 * v + 2 * r;
    for (QVButton* b : tagButtons) {
        const int32_t bw = buttonWidth(b, s);
        // A button wider than the pane stays where it is when it is first on its line; wrapping it
        // would only leave an empty line above.
        if (x + bw > W - g && x != g) {
            x = g;
            y += r + small;
        }
        b->setRect({x, y, bw, r});
        x += bw + small;
    }
    // The tag line keeps its height even when there are no tags. layoutDetailFields moves bottom
    // on as it places fields.
    int32_t bottom = y + r;
    if (!fieldWidgets.empty()) {
        y += r + v;
        layoutDetailFields(s, r, W, y, bottom);
    }
    const int32_t height = bottom + v;
    // The scroll reads the height in calculateScrolledContentSize, so a change needs a new layout
    // of it; an unchanged height asks for none.
    if (detailsScroll.contentHeight != height) {
        detailsScroll.contentHeight = height;
        detailsScroll.invalidateLayout(2, true);
    }
}

// The buttons (favourite, rating) first, side by side on one line where the
// pane is wide enough for them all, then the text fields one a line (in a
// narrower pane every field one a line in the library's order); each line starts
// with a caption column as wide as the longest caption. The fields a short
// pane has no room for are reached by scrolling it.
void PresetManager::layoutDetailFields(double s, int32_t r, int32_t W, int32_t y, int32_t& bottom) {
    const auto R = [s](double v) { return roundTo(v * s); };
    const auto captionWidth = [&](const QVWidget* c) { return R(double(c->getText().length()) * 7.5 + 12); };
    const int32_t g = R(8), v = R(5), button = R(56), small = R(8);
    // Field i goes with caption i; should the lists differ in length, the surplus is not placed.
    const size_t n = std::min(fieldWidgets.size(), fieldCaptions.size());
    // The caption column is at least 64 wide. A caption of 6 letters needs 57 and fits, one of 8
    // needs 72 and widens the column for all lines.
    int32_t cap = R(64);
    for (size_t i = 0; i < n; ++i) cap = std::max(cap, captionWidth(fieldCaptions[i]));
    // The buttons share a line only when they all fit on it; else every
    // field takes a line of its own in the library's order.
    int32_t x = g;
    // A dry run of the loop that places the buttons, so both must add up the same widths. For
    // captions of 9 and 6 letters at scale 1, with a column of 80, x goes from 8 to 152 to 273;
    // without the last gap the line ends at 265, so the pane must be at least 273 wide.
    for (size_t i = 0; i < n; ++i)
        if (!jx::typedObjectCast<qva::PmField>(fieldWidgets[i]))
            x += (x == g ? cap : captionWidth(fieldCaptions[i])) + button + small;
    const bool shareLine = x - small <= W - g;
    x = g;
    for (size_t i = 0; i < n; ++i) {
        // A field that is not a PmField is one of the buttons.
        if (jx::typedObjectCast<qva::PmField>(fieldWidgets[i]) || !shareLine) continue;
        const int32_t captionW = x == g ? cap : captionWidth(fieldCaptions[i]);
        fieldCaptions[i]->setRect({x, y, captionW, r});
        fieldWidgets[i]->setRect({x + captionW, y, button, r});
        x += captionW + button + small;
        bottom = y + r;
    }
    // Moves down only if a button was placed; otherwise the text fields start on this line.
    if (x != g) y += r + v;
    for (size_t i = 0; i < n; ++i) {
        auto* pm = jx::typedObjectCast<qva::PmField>(fieldWidgets[i]);
        if (!pm && shareLine) continue;
        if (!pm) {
            fieldCaptions[i]->setRect({g, y, cap, r});
            fieldWidgets[i]->setRect({g + cap, y, button, r});
            bottom = y + r;
            y += r + v;
            continue;
        }
        // A multiline field is two rows high, and the next line starts below its full height.
        const int32_t h = pm->getMultiline() ? 2 * r : r;
        fieldCaptions[i]->setRect({g, y, cap, r});
        fieldWidgets[i]->setRect({g + cap, y, std::max(0, W - 2 * g - cap), h});
        bottom = y + h;
        y += h + v;
    }
}

// ---- status ----

// While a metadata change waits to be written every status says so.
void PresetManager::setStatus(const std::string& text) {
    // The pending note itself contains "not saved", so this test keeps it from being added twice,
    // and also keeps it off a status that already reports a failed write.
    const bool pending = library && library->metadataUnsaved() && text.find("not saved") == std::string::npos;
    statusLabel.setText(textOf(pending ? text + " - " + kMetadataPendingNote : text));
}

// Call it after the edit has been made in memory. Without a library the text is shown as it is.
void PresetManager::saveMetadataAndReport(const std::string& text) {
    lastMetadataEdit = text;
    std::string error;
    // A true answer may mean that the write has merely been handed on; metadataWriteUnderWay tells
    // that case apart and the status then ends in " - saving".
    if (library && !library->saveMetadata(&error))
        setStatus(text + " - not saved: " + error + "; kept, and written as soon as it can be");
    else if (library && library->metadataWriteUnderWay())
        setStatus(text + " - " + kSavingNote);
    else
        setStatus(text);
}

// Callers ask before they change anything and stop on true. Without a library the answer is false,
// so it does not stand in for a check of library.
bool PresetManager::refuseMetadataEdit(const std::string& lead) {
    if (!library || !library->metadataBlocked()) return false;
    refreshDetails(); // the fields show again what the presets hold
    setStatus(lead + ": " + library->metadataBlockedReason());
    return true;
}

void PresetManager::writeSummary(bool searchView, int32_t bank) {
    // A metadata file left as it is takes no edits: the summary says so.
    const std::string blocked = library && library->metadataBlocked()
                                    ? " - tags and fields read-only (" + library->metadataFileName + " " +
                                          library->metadataBlockedCause() + ")"
                                    : std::string();
    // A search and the scopes that are no bank count the matched rows; a bank is described by its
    // own contents.
    if (searchView || bank < 0) {
        const size_t n = matchedPresets.size();
        setStatus(std::to_string(n) + (n == 1 ? " preset" : " presets") + blocked);
        return;
    }
    // From here on bank has to be a valid index into the library's banks.
    const qva::BankRec& b = library->data.banks[size_t(bank)];
    const size_t n = b.presets.size();
    // For example "Keys: 12 of 128 slots, read-only" for a bank with slots, or "Keys: 1 preset"
    // for one without.
    std::string text = b.id + ": " + std::to_string(n);
    if (b.layout && b.layout->slotCount >= 1)
        text += " of " + std::to_string(b.layout->slotCount) + " slots";
    else
        text += n == 1 ? " preset" : " presets";
    if (b.readOnly) text += ", read-only";
    setStatus(text + blocked);
}

// The reason follows the preset's name directly, so it has to read on from it, as in "not loaded:
// Name could not be read". An index the library does not hold leaves the status unchanged.
void PresetManager::reportNotLoaded(int32_t preset, const std::string& why) {
    if (!library || preset < 0 || size_t(preset) >= library->data.presets.size()) return;
    setStatus("not loaded: " + library->data.displayName(preset) + " " +
              (why.empty() ? "could not be read" : why));
}

} // namespace qv
