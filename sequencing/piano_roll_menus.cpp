// The piano roll's context menus: their kinds and lists, the items of
// commands and of value groups, the lifetime of the item sources, and the
// handling of a chosen item.
#include <cstdio>

#include "sequencing/piano_roll.h"
#include "ui/core/item_source_array_list.h"
#include "ui/menus/menu_window.h"

namespace qv {

namespace {
// Builds the context menus from command ids and from grouped values, shows them, and acts on the
// item chosen. openContextMenu makes room for a new menu, fills a root source by kind and opens a
// window on it; submenu sources are stored beside the root so that they last as long as the menu
// is kept. Each item's id packs a group and a value, which handleMenuItem unpacks to run a command
// or change a setting. Both directions read the same tables and the same numbering, so a change to
// a group or a table index affects both.
constexpr uint32_t kChecked = 4, kCheckCell = 8, kRadio = 16, kDisabled = 32;

jx::ImmutableString text(const std::string& s) {
    return jx::ImmutableString(jx::StringView(s.data(), s.size()));
}

// Lists of command ids; 0 is a separator.
constexpr int16_t kFile[] = {1, 2, 0, 3, 4, 5, 6, 0, 7};
constexpr int16_t kEdit[] = {8, 9,  0,  11, 12, 13, 14, 15, 0, 16, 17, 18, 19, 20, 21, 22, 23,
                             0, 24, 25, 26, 0,  27, 28, 29, 0, 30, 31, 32, 33, 0,  34, 35};
// The closing 0 separates this list from the Script submenu that fillTools adds after it.
constexpr int16_t kTools[] = {36, 37, 0,  38, 39, 0,  40, 41, 42, 0,  43, 44, 45,
                              0,  46, 47, 48, 49, 50, 51, 52, 0,  53, 54, 0};
constexpr int16_t kSelect[] = {96, 97, 0, 98, 99, 100, 101, 102, 103, 104, 105, 0, 106, 107, 108, 0, 109};
constexpr int16_t kGroup[] = {110, 111, 0, 112};
constexpr int16_t kZoom[] = {113, 114, 0, 115, 116, 117, 118, 119};
constexpr int16_t kKeyboardStyles[] = {81, 0, 82, 83, 84, 85, 86};
constexpr int16_t kKeyLabels[] = {154, 155, 87, 0, 88, 89, 90, 91, 0, 92};
constexpr int16_t kToolList[] = {158, 159, 160, 161, 162, 163, 164, 165, 166, 167};
constexpr int16_t kOptions[] = {140, 141, 142, 146, 147, 149};

// The position in this table is the snap value itself, sent as the item's value.
const char* const kSnapNames[17] = {"Main",     "Line",     "Cell", "(none)",   "1/6 step", "1/4 step",
                                    "1/3 step", "1/2 step", "Step", "1/6 beat", "1/4 beat", "1/3 beat",
                                    "1/2 beat", "Beat",     "Bar",  "Events",   "Markers"};
// A length as a fraction of a quarter note. If a quarter had 960 ticks, the entry 1/4 would be 1 *
// 960 / 4 = 240 ticks.
struct Length {
    const char* name;
    int64_t num, den;
};
constexpr Length kLengths[9] = {{"1/4 step", 1, 16}, {"1/3 step", 1, 12}, {"1/2 step", 1, 8},
                                {"Step", 1, 4},      {"1/3 beat", 1, 3},  {"1/2 beat", 1, 2},
                                {"Beat", 1, 1},      {"2 beats", 2, 1},   {"Bar", 4, 1}};
// Bars per segment, with 0 for none. Menu items carry the index into this table, not the bar
// count.
constexpr uint8_t kSegmentBars[6] = {0, 1, 2, 4, 8, 16};
} // namespace

size_t QVPianoRoll::keptMenuSources() const {
    size_t n = 0;
    for (const pianoroll::KeptMenu& m : menus) n += m.sources.size();
    return n;
}

// Check and enable states are read while the menu is built, so they show the state at opening. A
// null itemText falls back to the command's own name.
void QVPianoRoll::addCommandItem(MenuItemSource& source, int32_t id, const char* itemText) {
    if (id == 0) {
        source.appendItem(MenuItem::createSeparator());
        return;
    }
    // Separators have returned by now, so the list holds real commands only; rotateMenus empties
    // it for the next menu.
    menuCommandIds.push_back(uint16_t(id));
    uint32_t f = 0;
    if (isCommandChecked(id)) f |= kChecked | kCheckCell;
    if (!isCommandEnabled(id)) f |= kDisabled;
    auto* item = new MenuItem();
    // Adding a command id to the base leaves the group bits at 0, which handleMenuItem passes on
    // to runCommand.
    item->initWithShortcut(jx::ImmutableString(itemText ? itemText : pianoroll::commandName(id)),
                           QVID(pianoroll::kMenuIdBase + uint32_t(id)), text(pianoroll::shortcutLabel(id)),
                           f);
    source.appendItem(item);
}

void QVPianoRoll::addValueItem(MenuItemSource& source, int32_t group, uint32_t value, const std::string& t,
                               bool checked, bool radio, bool disabled) {
    uint32_t f = 0;
    // The check cell and the radio mark are requested only for a checked item, so radio has no
    // effect on the others.
    if (checked) f |= kChecked | (radio ? kCheckCell | kRadio : kCheckCell);
    if (disabled) f |= kDisabled;
    // The base fills the top byte, the group bits 16 to 23 and the value the low 16 bits: group 8
    // with value 101 adds 0x080065. Larger values are cut to 16 bits.
    const uint32_t id = pianoroll::kMenuIdBase | (uint32_t(group) << 16) | (value & 0xFFFFu);
    source.appendItem(new MenuItem(text(t), QVID(id), f));
}

// Needs an entry in menus, which rotateMenus provides. The returned reference stays valid while
// further submenus are added, because the vector holds pointers and moving those does not move the
// sources.
MenuItemSource& QVPianoRoll::addSubmenu(MenuItemSource& source, const char* title) {
    auto sub = std::make_unique<MenuItemSource>();
    MenuItemSource& s = *sub;
    menus.back().sources.push_back(std::move(sub));
    auto* item = new MenuItem();
    item->initSubmenu(jx::ImmutableString(title), &s);
    source.appendItem(item);
    return s;
}

void QVPianoRoll::fillList(MenuItemSource& s, const int16_t* ids, size_t count) {
    for (size_t i = 0; i < count; ++i) addCommandItem(s, ids[i]);
}

void QVPianoRoll::fillTools(MenuItemSource& s) {
    fillList(s, kTools, std::size(kTools));
    MenuItemSource& script = addSubmenu(s, "Script");
    addCommandItem(script, 55);
    // Without scripts the submenu ends after its command, with no dangling separator.
    if (scripts.empty()) return;
    script.appendItem(MenuItem::createSeparator());
    for (size_t i = 0; i < scripts.size(); ++i)
        addValueItem(script, 10, uint32_t(i), scripts[i].name, false, false, false);
}

void QVPianoRoll::fillStamp(MenuItemSource& s) {
    addCommandItem(s, 57);
    addCommandItem(s, 0);
    addCommandItem(s, 58);
    addCommandItem(s, 59);
    addCommandItem(s, 60);
    addCommandItem(s, 0);
    MenuItemSource& chords = addSubmenu(s, "Melodic chords");
    MenuItemSource& scales = addSubmenu(s, "Melodic scales");
    MenuItemSource& drums = addSubmenu(s, "Percussions");
    MenuItemSource& special = addSubmenu(s, "Special");
    // Created at the first row of category 1, so it appears below the chords listed before that
    // row, and not at all if there is no such row.
    MenuItemSource* advanced = nullptr;
    for (int32_t i = 0; i < seq::kStampCount; ++i) {
        const seq::StampRow& row = seq::stampRow(i);
        // Category 0, and any value not tested below, ends up among the chords.
        MenuItemSource* target = &chords;
        if (row.category == 2) target = &scales;
        if (row.category == 3) target = &drums;
        if (row.category == 4) target = &special;
        if (row.category == 1) {
            if (!advanced) {
                chords.appendItem(MenuItem::createSeparator());
                advanced = &addSubmenu(chords, "Advanced");
            }
            target = advanced;
        }
        addValueItem(*target, 5, uint32_t(i), row.name, stamp == i, true, false);
    }
}

void QVPianoRoll::fillScaleList(MenuItemSource& s) {
    addCommandItem(s, 74);
    addCommandItem(s, 75);
    addCommandItem(s, 76);
    addCommandItem(s, 0);
    // Roots are disabled while no scale is set; handleMenuItem ignores a root choice in that state
    // too.
    MenuItemSource& roots = addSubmenu(s, "Root note");
    for (uint32_t r = 0; r < 12; ++r)
        addValueItem(roots, 3, r, seq::noteName(int32_t(r)), scale >= 0 && int32_t(r) == scaleRoot, true,
                     scale == -1);
    MenuItemSource& scales = addSubmenu(s, "Scale");
    // The value field has 16 unsigned bits, so "no scale" travels as 0xFFFF and is turned back
    // into -1 when chosen.
    addValueItem(scales, 4, 0xFFFF, "(none)", scale == -1, true, false);
    for (int32_t i = 0; i < seq::kScaleCount; ++i)
        addValueItem(scales, 4, uint32_t(i), seq::scaleInfo(i).name, scale == i, true, false);
    addCommandItem(s, 0);
    addCommandItem(s, 145, "Snap notes to scale");
    addCommandItem(s, 150);
}

void QVPianoRoll::fillView(MenuItemSource& s) {
    MenuItemSource& grid = addSubmenu(s, "Grid");
    addCommandItem(grid, 61);
    MenuItemSource& contrast = addSubmenu(grid, "Grid contrast");
    for (int32_t id : {62, 63, 64}) addCommandItem(contrast, id);
    addCommandItem(grid, 65);
    MenuItemSource& segments = addSubmenu(grid, "Time segments");
    // The index is the item's value and the table gives the bars: v = 3 reads \"4 bars\" and is
    // checked when timeSegments is 4.
    for (uint32_t v = 0; v < 6; ++v) {
        char t[16];
        if (v < 2)
            std::snprintf(t, sizeof t, "%s", v == 0 ? "None" : "Bar");
        else
            std::snprintf(t, sizeof t, "%d bars", kSegmentBars[v]);
        addValueItem(segments, 9, v, t, kSegmentBars[v] == timeSegments, true, false);
    }
    MenuItemSource& content = addSubmenu(s, "Content");
    for (int32_t id : {66, 67, 68}) addCommandItem(content, id);
    MenuItemSource& colors = addSubmenu(content, "Note colors");
    // A 0 in these inline lists gives a separator, as it does in the tables.
    for (int32_t id : {151, 152, 153, 0, 69}) addCommandItem(colors, id);
    MenuItemSource& time = addSubmenu(s, "Time");
    for (int32_t id : {70, 71, 72, 148}) addCommandItem(time, id);
    MenuItemSource& helpers = addSubmenu(s, "Helpers");
    addCommandItem(helpers, 73);
    // The same builder serves menu kind 4, so the submenu and the separate menu stay alike.
    fillScaleList(addSubmenu(helpers, "Scale highlighting"));
    for (int32_t id : {77, 78, 79, 80}) addCommandItem(helpers, id);
    MenuItemSource& roll = addSubmenu(s, "Piano roll");
    fillList(addSubmenu(roll, "Keyboard style"), kKeyboardStyles, std::size(kKeyboardStyles));
    fillList(addSubmenu(roll, "Keyboard labels"), kKeyLabels, std::size(kKeyLabels));
    addCommandItem(roll, 93);
    addCommandItem(roll, 94);
}

// Used as menu kind 0 and again below the tool list in kind 14. The numbers given to
// fillSimpleLists are menu kinds, not item groups.
void QVPianoRoll::fillMainMenu(MenuItemSource& s) {
    fillList(addSubmenu(s, "File"), kFile, std::size(kFile));
    fillList(addSubmenu(s, "Edit"), kEdit, std::size(kEdit));
    fillTools(addSubmenu(s, "Tools"));
    fillStamp(addSubmenu(s, "Stamp"));
    fillView(addSubmenu(s, "View"));
    fillSimpleLists(addSubmenu(s, "Snap"), 2);
    fillList(addSubmenu(s, "Select"), kSelect, std::size(kSelect));
    fillList(addSubmenu(s, "Group"), kGroup, std::size(kGroup));
    fillList(addSubmenu(s, "Zoom"), kZoom, std::size(kZoom));
    MenuItemSource& markers = addSubmenu(s, "Time markers");
    for (int32_t id : {120, 121, 122}) addCommandItem(markers, id);
    MenuItemSource& every = addSubmenu(markers, "Add one every");
    for (int32_t id : {123, 124, 125, 126}) addCommandItem(every, id);
    for (int32_t id : {0, 127, 128, 0, 129}) addCommandItem(markers, id);
    fillSimpleLists(addSubmenu(s, "Target channel"), 8);
    fillSimpleLists(addSubmenu(s, "Target control"), 9);
    addCommandItem(s, 0);
    fillList(s, kOptions, std::size(kOptions));
    for (int32_t id : {143, 157, 144}) addCommandItem(s, id);
}

// The lists of kinds 2, 3, 7, 8, 9 and 13.
void QVPianoRoll::fillSimpleLists(MenuItemSource& s, int32_t kind) {
    const seq::PianoRollDocument& d = *document;
    switch (kind) {
    case 2:
        for (uint32_t m = 0; m <= 16; ++m) {
            // Separators go before these entries and do not shift the values, which remain the
            // table index.
            if (m == 4 || m == 9 || m == 14 || m == 15) s.appendItem(MenuItem::createSeparator());
            addValueItem(s, 1, m, kSnapNames[m], snap == m, true, false);
        }
        break;
    case 3:
        // An entry is checked only when its ticks equal the template length exactly; any other
        // length leaves the whole list unchecked.
        for (uint32_t i = 0; i < 9; ++i)
            addValueItem(s, 2, i, kLengths[i].name,
                         kLengths[i].num * seq::kPrQuarter / kLengths[i].den == d.templateNote.length, true,
                         false);
        break;
    case 7:
        for (uint32_t i = 0; i < 16; ++i) {
            char t[40];
            // Shown counting from 1 while the value counts from 0: value 0 reads as color 1. Only
            // the low four bits of the color decide which item is checked.
            std::snprintf(t, sizeof t, "Color %u  (MIDI channel %u)", i + 1, i + 1);
            addValueItem(s, 6, i, t, (d.templateNote.color & 15) == i, true, false);
        }
        break;
    case 8:
        // The placeholder keeps the menu from being empty, which openContextMenu would not show.
        // Its value 0xFFFF is ignored when chosen.
        if (channels.empty()) addValueItem(s, 7, 0xFFFF, "(no channels)", false, true, false);
        for (size_t i = 0; i < channels.size(); ++i) {
            std::string t = channels[i].name;
            if (channels[i].hasNotes) t += "  *";
            addValueItem(s, 7, uint32_t(i), t, int32_t(i) == currentChannel, true, false);
        }
        break;
    case 9:
        // Item values use the numbering of targetControl, 0 to 6 for properties and 100 plus the
        // index for lanes, so a choice is passed to setTargetControl unchanged.
        for (int32_t p = 0; p < 7; ++p)
            addValueItem(s, 8, uint32_t(p), seq::PianoRollDocument::notePropertyInfo(p).name,
                         targetControl == p, true, false);
        if (!d.lanes.empty()) s.appendItem(MenuItem::createSeparator());
        for (size_t i = 0; i < d.lanes.size(); ++i)
            addValueItem(s, 8, uint32_t(100 + i), d.lanes[i].name, targetControl == int32_t(100 + i), true,
                         false);
        break;
    case 13:
        addCommandItem(s, 78, "Show ghost channels");
        addCommandItem(s, 79);
        addCommandItem(s, 179);
        if (!d.ghostChannels.empty()) s.appendItem(MenuItem::createSeparator());
        // Limited to 64 because hiddenGhostChannels has one bit per channel. A set bit hides: with
        // the mask 4, the item at index 2 is unchecked and the others are checked.
        for (size_t i = 0; i < d.ghostChannels.size() && i < 64; ++i)
            addValueItem(s, 11, uint32_t(i), d.ghostChannels[i].text, ((hiddenGhostChannels >> i) & 1u) == 0,
                         false, false);
        break;
    default:
        break;
    }
}

void QVPianoRoll::fillMarkerMenu(MenuItemSource& s) {
    const seq::PianoRollDocument& d = *document;
    // An index that is out of range gives a null marker; the menu is still built, without marks
    // and without command 139.
    const seq::PianoRollMarker* m = contextMarker >= 0 && contextMarker < int32_t(d.markers.size())
                                        ? &d.markers[size_t(contextMarker)]
                                        : nullptr;
    // Only a marker of kind 5 has a root and scale to show, so for other kinds no entry is
    // checked.
    const bool key = m && m->kind == 5;
    addCommandItem(s, 120, "Add marker...");
    addCommandItem(s, 127, "Add time signature...");
    addCommandItem(s, 0);
    addCommandItem(s, 131);
    addCommandItem(s, 130);
    if (m && m->kind == 2) addCommandItem(s, 139);
    addCommandItem(s, 132);
    addCommandItem(s, 133);
    addCommandItem(s, 0);
    MenuItemSource& action = addSubmenu(s, "Action");
    for (int32_t id = 134; id <= 138; ++id) addCommandItem(action, id);
    MenuItemSource& keyScale = addSubmenu(s, "Key/scale");
    MenuItemSource& roots = addSubmenu(keyScale, "Root note");
    for (uint32_t r = 0; r < 12; ++r)
        addValueItem(roots, 12, r, seq::noteName(int32_t(r)), key && m->keyRoot == r, true, false);
    MenuItemSource& scales = addSubmenu(keyScale, "Scale");
    for (int32_t i = 0; i < seq::kScaleCount; ++i)
        addValueItem(scales, 13, uint32_t(i), seq::scaleInfo(i).name, key && m->keyScale == i, true, false);
}

void QVPianoRoll::fillMenu(MenuItemSource& s, int32_t kind) {
    switch (kind) {
    case 0:
        fillMainMenu(s);
        break;
    case 1:
        fillTools(s);
        break;
    case 2:
        fillSimpleLists(s, 2);
        break;
    case 3:
        fillSimpleLists(s, 3);
        break;
    case 4:
        fillScaleList(s);
        break;
    case 5:
        fillStamp(s);
        break;
    case 6:
        fillList(s, kZoom, std::size(kZoom));
        break;
    case 7:
        fillSimpleLists(s, 7);
        break;
    case 8:
        fillSimpleLists(s, 8);
        break;
    case 9:
        fillSimpleLists(s, 9);
        break;
    case 10:
        fillMarkerMenu(s);
        break;
    case 11:
        // The same commands as in the main menu, under a text that suits this place.
        addCommandItem(s, 120, "Add marker...");
        addCommandItem(s, 127, "Add time signature...");
        addCommandItem(s, 128);
        break;
    case 12: {
        char t[48];
        // contextKey must already be set; the keyboard branch of onContextMenuEvent does so before
        // opening.
        std::snprintf(t, sizeof t, "Rename %s...", pianoroll::noteName(contextKey).c_str());
        addCommandItem(s, 81, t);
        for (int32_t id : {0, 82, 83, 84, 85, 86, 0}) addCommandItem(s, id);
        fillList(addSubmenu(s, "Key labels"), kKeyLabels, std::size(kKeyLabels));
        break;
    }
    case 13:
        fillSimpleLists(s, 13);
        break;
    case 14:
        // The tools come first, followed by the complete main menu.
        fillList(s, kToolList, std::size(kToolList));
        addCommandItem(s, 0);
        fillMainMenu(s);
        break;
    default:
        break;
    }
}

// Adds the entry that the new menu's sources and window go into, then drops old entries. Sources
// must outlast the window that shows them, so an old entry with an open window is kept.
void QVPianoRoll::rotateMenus() {
    menus.emplace_back();
    // Menus older than the two newest go once their window has closed.
    for (size_t i = 0; i + 2 < menus.size();) {
        // Entries that got no window, because the callback took over or the menu was empty, also
        // go here once two newer ones exist.
        if (!menus[i].window) {
            // The next entry moves into position i, so i is not advanced.
            menus.erase(menus.begin() + ptrdiff_t(i));
            continue;
        }
        ++i;
    }
    menuCommandIds.clear();
}

// The order matters: the entry is added first because filling writes to menus.back(), and the
// window is stored in that entry before it is shown.
void QVPianoRoll::openContextMenu(int32_t kind, WidgetPoint position) {
    rotateMenus();
    ++menuCount;
    openMenuKind = uint8_t(kind);
    // A callback that returns true takes over the menu. The count and the kind have already been
    // updated by then.
    if (onContextMenu && onContextMenu(uint8_t(kind), position)) return;
    auto root = std::make_unique<MenuItemSource>();
    MenuItemSource& source = *root;
    // Ownership moves to the kept entry before filling; source still refers to the same object,
    // since only the pointer moved.
    menus.back().sources.push_back(std::move(root));
    fillMenu(source, kind);
    // A kind that fillMenu does not know leaves the source empty, and no window is created.
    if (!source.hasChildren(source.rootIndex())) return;
    auto* menu = new QVMenuWindow(this, QVID("pianorollmenu"), 0);
    menus.back().window.set(menu);
    MenuShowRequest request;
    request.placement = PopupPlacement::initAt({position.x, position.y}, 3);
    request.source = &source;
    request.root = source.rootIndex();
    request.initialRow = -1;
    // showMenu may fail with the window already destroyed. The guarded pointer tells the two cases
    // apart, so the window is deleted only if it still exists.
    WidgetSafePtrT<QVWidget> alive(menu);
    if (!menu->showMenu(request) && alive) delete menu;
}

void QVPianoRoll::markerKeyItem(int32_t group, uint32_t value) {
    seq::PianoRollDocument& d = *document;
    // Checked again at the time of choice, since the markers may have changed while the menu was
    // open.
    if (contextMarker < 0 || contextMarker >= int32_t(d.markers.size())) return;
    if ((group == 12 && value > 11) || (group == 13 && value >= uint32_t(seq::kScaleCount))) return;
    seq::PianoRollMarker m = d.markers[size_t(contextMarker)];
    // A marker of another kind becomes a key marker and first takes the roll's own root and scale,
    // so the half not chosen has a value too. With no scale set and root 2, choosing root 7 gives
    // root 7 and scale 0.
    if (m.kind != 5) {
        m.kind = 5;
        m.keyRoot = uint8_t(scaleRoot);
        m.keyScale = int16_t(scale < 0 ? 0 : scale);
    }
    if (group == 12)
        m.keyRoot = uint8_t(value & 0xFF);
    else
        m.keyScale = int16_t(value);
    // The changes were made on a copy and reach the document only through this call.
    d.editMarker(contextMarker, m);
}

bool QVPianoRoll::handleMenuItem(uint32_t id) {
    // Ids with another top byte belong to other widgets' clicks; returning false leaves the event
    // unhandled.
    if ((id & 0xFF000000u) != pianoroll::kMenuIdBase) return false;
    // Reverses the packing in addValueItem: 0x080065 below the base gives group 8 and value 101.
    const uint32_t group = (id >> 16) & 0xFF, value = id & 0xFFFF;
    if (group > 13) return false;
    seq::PianoRollDocument& d = *document;
    switch (group) {
    case 0:
        // Returns the command's own result and skips the notifyIfChanged call that the value
        // groups share below.
        return runCommand(int32_t(value));
    case 1:
        // A value beyond the table leaves snap as it was; the roll is repainted in either case.
        if (value <= 16) snap = uint8_t(value);
        invalidate();
        break;
    case 2:
        if (value < 9) d.templateNote.length = kLengths[value].num * seq::kPrQuarter / kLengths[value].den;
        break;
    case 3:
        if (scale >= 0) setScale(int32_t(value), scale);
        break;
    case 4:
        setScale(scaleRoot, value == 0xFFFF ? -1 : int32_t(value));
        break;
    case 5:
        stamp = int32_t(value);
        // Tools 0 and 1 are kept when a stamp is chosen, and every other tool gives way to tool 0.
        if (tool != 0 && tool != 1) tool = 0;
        invalidate();
        break;
    case 6:
        d.templateNote.color = uint8_t(value & 15);
        break;
    case 7:
        if (value != 0xFFFF) setCurrentChannel(int32_t(value), true);
        break;
    case 8:
        setTargetControl(int32_t(value));
        break;
    case 9:
        if (value < 6) timeSegments = kSegmentBars[value];
        break;
    case 10:
        runScript(int32_t(value));
        break;
    case 11:
        // Flips the channel's bit, so choosing the item again restores it. The mask keeps the
        // shift below 64, beyond which it would be undefined.
        hiddenGhostChannels ^= uint64_t(1) << (value & 63);
        break;
    default:
        // Only groups 12 and 13 get here, as larger ones were refused above.
        closeToolPanelForEdit(false);
        markerKeyItem(int32_t(group), value);
        break;
    }
    notifyIfChanged();
    return true;
}

} // namespace qv
