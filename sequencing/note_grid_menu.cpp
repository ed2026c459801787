// The note grid's context menu: one list shared by every note grid of the
// process, and the commands of its items.
#include "sequencing/note_grid.h"
#include "ui/core/item_source_array_list.h"
#include "ui/menus/menu_window.h"

namespace qv {

namespace {
// The id string ties a row to its handler: fillNoteMenu turns it into the item's QVID, and
// menuCommand compares that QVID with its own strings. A new row therefore needs a branch or a
// kPlain entry there with the same spelling.
struct NoteMenuRow {
    const char* text;
    const char* id;
};

// In order; a null text is a separator.
const NoteMenuRow kNoteMenu[] = {
    {"Cut", "cut"},
    {"Copy", "copy"},
    {"Paste", "paste"},
    {"Delete", "delete"},
    {nullptr, nullptr},
    {"Deactivate Note(s)", "deactivate"},
    {"Group Notes (Play One)", "group"},
    {"Ungroup Notes", "ungroup"},
    {"Split Note(s)", "split"},
    {"Chop Note(s) on Grid", "chop"},
    {"Join Notes", "join"},
    {"Duplicate to Next Slot", "dupslot"},
    {"Quantize", "quantize"},
    {"Reverse", "reverse"},
    {"Legato", "legato"},
    {"Arpeggiate Up", "arpup"},
    {"Arpeggiate Down", "arpdown"},
    {"Glide (Portamento)", "glide"},
    {"Strum Up", "strumup"},
    {"Strum Down", "strumdn"},
    {nullptr, nullptr},
    {"Insert Time", "instime"},
    {"Delete Time", "deltime"},
    {"Duplicate Time", "duptime"},
    {nullptr, nullptr},
    {"Randomize Velocities", "rndvel"},
    {"Humanize Timing", "humanize"},
    {nullptr, nullptr},
    {"Select All", "selectall"},
    {"Invert Selection", "invertsel"},
    {"Select Same Pitch", "selpitch"},
    {"Select Muted Notes", "selmuted"},
};

// Appends in table order and clears nothing first, so calling it on a filled list would double
// every item. filledMenuSource guards against that.
void fillNoteMenu(MenuItemSource& source, bool withNextSlot) {
    for (const NoteMenuRow& row : kNoteMenu) {
        // Separators carry a null id as well, so this test has to come before row.id is made into
        // a QVID.
        if (!row.text) {
            source.appendItem(MenuItem::createSeparator());
            continue;
        }
        if (!withNextSlot && QVID(row.id) == QVID("dupslot")) continue;
        source.appendItem(new MenuItem(jx::ImmutableString(row.text), QVID(row.id), 0));
    }
}
} // namespace

// The list is created on the first call and kept through a plain pointer that nothing here
// deletes, so no static destructor frees it while a menu might still read it.
MenuItemSource& QVNoteGrid::menuSource() {
    static MenuItemSource* list = new MenuItemSource();
    return *list;
}

MenuItemSource& QVNoteGrid::filledMenuSource() const {
    // The first grid to open its menu fills the list, and decides whether
    // it carries "Duplicate to Next Slot"; the list then stays as it is.
    MenuItemSource& source = menuSource();
    // A root without children marks a list that has not been filled yet.
    if (!source.hasChildren(source.rootIndex())) fillNoteMenu(source, hasDuplicateToNextSlot());
    return source;
}

// Opens the shared list at the pointer's position. The result is true whether or not the menu came
// up.
bool QVNoteGrid::openMenu(const WidgetEvent& e) {
    MenuItemSource& source = filledMenuSource();
    auto* menu = new QVMenuWindow(this, QVID("midimenu"), 0);
    MenuShowRequest request;
    request.placement = PopupPlacement::initAt({e.x, e.y}, 3);
    request.source = &source;
    request.root = source.rootIndex();
    request.initialRow = -1;
    // A failed showMenu may already have destroyed the window. The guarded pointer is then null,
    // which keeps the delete below from freeing it twice.
    WidgetSafePtrT<QVWidget> alive(menu);
    if (!menu->showMenu(request) && alive) delete menu;
    return true;
}

// Runs one of the model's time commands over the selection's range. The model takes a start and a
// length, not an end: a selection from 100 to 400 calls op(100, 300).
bool QVNoteGrid::timeOperation(void (seq::NoteGridModel::*op)(int64_t, int64_t)) {
    int64_t first = 0, end = 0;
    // Nothing selected, no range or a range without length leaves the model untouched and sends no
    // change notice.
    if (model_->selectedCount() == 0 || !model_->selectionRange(first, end) || first >= end) return false;
    (model_->*op)(first, end - first);
    notifyChanged();
    return true;
}

// Returns whether the id is known, not whether anything changed. model_ is dereferenced at once,
// so a model must be set before any command arrives, even for "dupslot".
bool QVNoteGrid::menuCommand(QVID id) {
    seq::NoteGridModel& m = *model_;
    const int64_t step = view.gridStep;
    // The third argument of run is the grid step. The lambdas capture nothing, which lets them
    // convert to plain function pointers, so grid and model come in as arguments.
    struct Plain {
        const char* id;
        void (*run)(QVNoteGrid&, seq::NoteGridModel&, int64_t);
    };
    // Strum uses an eighth of the grid step plus 1, so its offset stays above zero for steps under
    // 8; a step of 800 gives 101. The two random commands advance randomSeed, so a repeated
    // command runs with a new seed.
    static const Plain kPlain[] = {
        {"cut", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t) { n.cutSelection(); }},
        {"copy", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t) { n.copySelection(); }},
        {"paste", [](QVNoteGrid& g, seq::NoteGridModel& n, int64_t) { n.paste(g.caretTime); }},
        {"delete", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t) { n.deleteSelected(); }},
        {"deactivate", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t) { n.toggleMute(); }},
        {"group", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t) { n.assignGroup(); }},
        {"ungroup", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t) { n.ungroup(); }},
        {"split", [](QVNoteGrid& g, seq::NoteGridModel& n, int64_t) { n.split(g.caretTime); }},
        {"chop", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t s) { n.chop(s); }},
        {"join", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t) { n.join(); }},
        {"quantize", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t s) { n.quantize(s, 1.0f); }},
        {"reverse", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t) { n.reverse(); }},
        {"legato", [](QVNoteGrid& g, seq::NoteGridModel& n, int64_t) { n.legato(g.view.sequenceLength); }},
        {"arpup", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t s) { n.arpeggiate(s, false); }},
        {"arpdown", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t s) { n.arpeggiate(s, true); }},
        {"glide", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t s) { n.glide(s); }},
        {"strumup", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t s) { n.strum(s / 8 + 1, false); }},
        {"strumdn", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t s) { n.strum(s / 8 + 1, true); }},
        {"rndvel",
         [](QVNoteGrid& g, seq::NoteGridModel& n, int64_t) { n.randomizeVelocities(20, g.randomSeed++); }},
        {"humanize",
         [](QVNoteGrid& g, seq::NoteGridModel& n, int64_t s) { n.humanize(s / 4, g.randomSeed++); }},
        {"selectall", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t) { n.selectAll(); }},
        {"invertsel", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t) { n.invertSelection(); }},
        {"selpitch", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t) { n.selectSamePitch(); }},
        {"selmuted", [](QVNoteGrid&, seq::NoteGridModel& n, int64_t) { n.selectMuted(); }},
    };
    bool known = false;
    // The list is shared, so this item can show up in a grid without the callback. The command
    // then does nothing but still counts as known.
    if (id == QVID("dupslot")) {
        if (onDuplicateToNextSlot_) onDuplicateToNextSlot_();
        known = true;
    } else if (id == QVID("instime")) {
        // The result is dropped on purpose: without a usable selection the command is still
        // handled.
        timeOperation(&seq::NoteGridModel::insertTime);
        known = true;
    } else if (id == QVID("deltime")) {
        timeOperation(&seq::NoteGridModel::deleteTime);
        known = true;
    } else if (id == QVID("duptime")) {
        timeOperation(&seq::NoteGridModel::duplicateTime);
        known = true;
    } else {
        for (const Plain& p : kPlain)
            if (id == QVID(p.id)) {
                p.run(*this, m, step);
                known = true;
                break;
            }
    }
    if (known) invalidate();
    return known;
}

} // namespace qv
