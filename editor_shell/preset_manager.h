#pragma once
// PresetManager: the drawer that rises over the instrument editor from the
// status strip. A tree of scopes and banks, the rows of the current scope
// and a details pane for the first selected preset; above them the search
// field, the favourites toggle, one filter chip per tag, + (make a tag)
// and x; below them the bank and preset buttons, the status line and the
// PREVIEW toggle. The editor root builds and wires it (buildManager).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor_shell/preset_item_sources.h"
#include "platform/file_dialog_request.h"
#include "presets/pm_field.h"
#include "presets/strip_caps.h"
#include "ui/core/box_layout.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/widget_listener.h"
#include "ui/lists/trees/tree_view.h"
#include "ui/text/label.h"
#include "ui/widgets/button.h"
#include "ui/widgets/scroll_container.h"

namespace qva {
class PresetLibrary;
struct LibraryData;
} // namespace qva

namespace qv {

struct PresetQuery {
    std::string text;
    std::vector<int32_t> tags;
    int32_t bank = -1;
    std::string requiredField;
};

// Every bank whose parent is below 0, in index order.
void topLevelBanks(const qva::LibraryData& data, std::vector<int32_t>& out);
// The bank and the banks below it (every bank for -1), depth first.
void banksInSearchOrder(const qva::LibraryData& data, int32_t bank, std::vector<int32_t>& out);
// The presets of the query's scope that carry its tags and field and hold
// every word of its text (ASCII letters folded).
void searchPresets(const qva::LibraryData& data, const PresetQuery& query, std::vector<int32_t>& out);
// The rows of a bank: its slots (empty ones included) and the overflow, or
// its presets in order.
void bankRows(const qva::LibraryData& data, int32_t bank, std::vector<PresetRow>& out);
// The details pane's text of a Rating value: up to five stars, "-" for none.
std::string ratingStars(const std::string& value);
// The next Rating value after a stored one: 1..5, then none (empty).
std::string nextRating(const std::string& value);
// The show easing of the drawer and its mirror.
double managerShowEasing(double t);
double managerHideEasing(double t);

// The details pane's scroll: its content is as tall as the last layout of
// the details left it, and as wide as the pane.
class DetailsScroll : public QVScrollContainer {
    QVOBJECT(DetailsScroll, QVScrollContainer)

public:
    DetailsScroll();
    bool calculateScrolledContentSize(PreferredSize& out, AvailableSize available, WidgetSize& cap) override;

    int32_t contentHeight = 0;
};

// One copied preset: a factory program (program >= 0) or a user preset's
// file. The content is read when the entry is pasted.
struct ClipboardEntry {
    int32_t program = -1;
    std::string path;
    // The library's index of the preset when it was copied: where the
    // paste looks first (a clipboard of thousands is resolved without a
    // look-up each while the library holds them where they were).
    int32_t preset = -1;
};

class PresetManager : public QVWidget {
    QVOBJECT(PresetManager, QVWidget)

public:
    PresetManager();
    ~PresetManager() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;
    bool onEvent(WidgetEvent& event) override;
    void onResized(WidgetSize oldSize) override;

    void layoutPanel();
    void layoutDetails(double s, int32_t r);
    // The details' field rows from y on, W wide; bottom: where they end.
    void layoutDetailFields(double s, int32_t r, int32_t W, int32_t y, int32_t& bottom);
    // Places the chips that fit between start and limit, and the "+N" chip
    // when a tag is left without one; answers the x after them.
    int32_t placeChips(int32_t start, int32_t limit, int32_t y, int32_t row);
    void rebuildList(bool keepScroll);
    void rebuildChips();
    // Which chips show: those whose tag a preset of the list's scope
    // carries (the bank with its sub-banks, or every bank; favourites only
    // where the list takes only those), and those that are on.
    std::vector<bool> chipsShown() const;
    // The list's scope: its bank, and favourites only where it takes those.
    PresetQuery scopeQuery() const;
    void refreshDetails();
    void refreshFromLibrary(bool keepScroll = false);
    // The selected presets as (program, path), which find them again after
    // the library was scanned again.
    using PresetKeys = std::vector<std::pair<int32_t, std::string>>;
    void selectedPresetKeys(PresetKeys& out);
    // After the library was scanned again: the list keeps its scroll and
    // selects the presets of keys.
    void refreshSelecting(const PresetKeys& keys);
    void reselectPresets();
    void makeTag();
    void markFavourites();
    void toggleTagOnSelection(int32_t tag);
    // Every filter tag that is on, chips first.
    std::vector<int32_t> checkedTags() const;
    void toggleTagFilter(int32_t tag);
    void clearTagFilter();
    // The "+N" chip's menu: the tags without a chip in the row.
    void showTagFilterMenu();
    // Up to kMaxTagMenuRows rows of tags into items: `first`, then the
    // other tags `include` takes (holding the search text when the
    // vocabulary is long), and a last row that says how many were left out.
    void fillTagMenu(MenuItemSource& items, const std::vector<int32_t>& first,
                     const std::function<bool(int32_t)>& include, const std::function<bool(int32_t)>& checked,
                     bool enabled, bool filters);
    void applyFieldToSelection(int32_t field);
    void renameFromNameField();
    // Added to the status while a metadata change waits to be written.
    static constexpr const char* kMetadataPendingNote = "tags and fields not saved yet";
    // Added to an edit's status while the writer's thread saves it.
    static constexpr const char* kSavingNote = "saving";
    void setStatus(const std::string& text);
    // Writes the library's metadata file after an edit of tags or fields,
    // then shows the text, with " - not saved: " and why when the write
    // failed (the edit stays in memory and goes with the next write).
    void saveMetadataAndReport(const std::string& text);
    // True when the library leaves its metadata file as it is (one that
    // did not read): the edit is refused before anything changes, and the
    // status says so after `lead` ("not tagged: the metadata file ...").
    bool refuseMetadataEdit(const std::string& lead);
    // The text of the last edit saveMetadataAndReport reported.
    std::string lastMetadataEdit;
    // The text of the last edit whose copies the writer's thread writes
    // (refreshAndSelect adds kSavingNote to it while they are under way).
    std::string lastFileEdit;
    // The status of an edit of files: with " - saving" while the writer
    // still copies or moves them.
    void setEditStatus(const std::string& text);
    std::string statusText() const { return std::string(statusLabel.getText().sv()); }
    void selectedPresets(std::vector<int32_t>& out);
    std::string bankKeyOf(int32_t scope) const;
    // The two-press confirmation of a DELETE button.
    void confirmThenRun(QVButton* button, const std::function<void()>& action);
    // Shows "SURE?" on the button until `until` (the caption it had comes
    // back when another is armed, when it is pressed, or when the time is
    // up: lapseConfirmation, run by the upkeep).
    void armButton(QVButton* button, double until);
    // What a second press on that armed DELETE does, for the status line.
    std::string whatDeleteDoes(const QVButton* button);
    // The armed button and a pending delete for good whose time is up give
    // up: the button reads its caption again and the status says so.
    void lapseConfirmation(double now);
    // The library preset could not be loaded: the status says so.
    // why: what the loader said (empty: the file could not be read).
    void reportNotLoaded(int32_t preset, const std::string& why = std::string());

    // ---- commands that move presets and banks (preset_manager_commands.cpp) ----
    void copySelection(bool cut);
    void pasteClipboard();
    // The library presets of the clipboard entries that still exist, in order.
    void resolveClipboard(std::vector<int32_t>& out) const;
    // The current bank when it takes presets, else the user bank (-1: none).
    int32_t pasteTargetBank() const;
    void deleteSelectedPresets();
    // Why deleting the selection would delete nothing ("nothing selected",
    // or only factory programs); empty when it can delete a preset.
    std::string whyNothingToDelete();
    // The same for the selection as selectedPresets gives it.
    std::string whyNothingToDelete(const std::vector<int32_t>& sel) const;
    // The preset DELETE button: armed only when its press can delete.
    void pressPresetDelete();
    void deleteCurrentBank();
    void duplicateCurrentBank();
    void handleDrop(TreeDragData& data, const ItemIndex& target, int32_t position, int32_t modifiers,
                    bool ontoTree);
    void refreshAndSelect(const std::string& status, int32_t preset);
    // The scope of a bank tree item: -2 Favourites, -1 All Presets or none.
    int32_t scopeOfItem(const ItemIndex& item) const;

    // ---- long pastes and imports (preset_manager_long_edits.cpp) ----
    // A paste or a bank import runs in steps of at most kLongEditStep
    // presets, the first at once and one a frame after it (a small one
    // ends in the first; an import syncs its files on a thread of its own
    // between steps). Meanwhile the status says how far it is, the
    // lists show the library as before it, other edits wait, and Escape
    // ends it early: what was done stays, and the status says how much.
    static constexpr size_t kLongEditStep = 16;
    struct LongEdit;
    bool longEditRunning() const { return longEdit != nullptr; }
    // Presets done and presets in all; 0 and 0 when none runs.
    std::pair<size_t, size_t> longEditProgress() const;
    // The next step; the end once nothing is left. A step of a frame's
    // upkeep (inFrame) that ends the edit leaves the library's save and
    // change report to the frames after it (settlingLongEdit meanwhile).
    void stepLongEdit(bool inFrame = false);
    bool settlingLongEdit() const;
    // A paste or delete whose files are all done, its records being taken
    // in a part a frame (Escape no longer ends it).
    bool longEditTakingIn() const;
    // Ends the running paste or import after the steps done.
    void cancelLongEdit();
    // True, with the status saying to wait, while one runs.
    bool refuseWhileBusy();

    // ---- new bank, import and export (preset_manager_banks.cpp) ----
    void makeNewBank();
    void importBank();
    void exportBank();
    void finishImport(const std::string& path);
    // Each file of a drop into a bank of its own, in order: a bank file
    // as a long import (preset_manager_long_edits.cpp), the status line
    // naming at the end every file, what it was imported into or why not.
    void importDroppedFiles(const std::vector<jx::ImmutableString>& paths);
    bool takeFileDrop(WidgetEvent& event);
    // Writes the bank with this id (the one current when the dialog opened).
    void writeExportedBank(const std::string& path, const std::string& bankId);

    // The bank tree's and the preset list's context menus; a chosen entry
    // comes back as a Click carrying its id (0x6D00 + command number).
    void showBankMenu(WidgetEvent& event);
    void showPresetMenu(WidgetEvent& event);
    void runMenuCommand(int32_t n);
    static MenuItem* addCommandItem(MenuItemSource& items, const char* text, int32_t n, bool enabled);
    // A strip menu of the entries at a point in the view's coordinates.
    void openContextMenu(QVWidget* view, WidgetPoint point, MenuItemSource& items);

    void closeManager();
    void animateVisibility(bool show);
    void revealCurrentPreset();
    void updateFrame();
    bool isClosing() const { return closing; }

    std::function<void(int32_t preset)> onLoadPreset;
    std::function<int32_t()> currentPresetOf;
    std::function<void()> onClosed;
    float heightFraction = 0.66f;
    qva::PresetLibrary* library = nullptr;
    QVBoxLayout paneLayout;
    qva::PmField searchField;
    QVTreeView bankTree;
    QVTreeView presetList;
    QVWidget detailsPane;
    // Inside the pane: the scroll that reaches the fields a short pane has
    // no room for, and its content, which holds the details' widgets.
    DetailsScroll detailsScroll;
    QVWidget detailsContent;
    int32_t detailsLaidOutWidth = -1;
    // The pane's height at that layout.
    int32_t detailsLaidOutHeight = -1;
    qva::PmField nameField;
    QVLabel captionLabel;
    QVLabel statusLabel;
    // The library's scan count when `rows` was built.
    uint64_t rowsScan = 0;
    QVButton* closeButton = nullptr;
    QVButton* makeTagButton = nullptr;
    QVButton* favouritesOnlyButton = nullptr;
    QVButton* bankButtons[6] = {};
    QVButton* presetButtons[5] = {};
    // Chip i and tag button i stand for tag i, for the first
    // kMaxTagWidgets tags; the row shows the chips that fit, and the
    // "+N" chip opens a menu of the tags it does not show (the context
    // menu's Tags marks the selection the same way).
    static constexpr size_t kMaxTagWidgets = 64;
    static constexpr size_t kMaxTagMenuRows = 256;
    std::vector<QVButton*> chipButtons;
    std::vector<bool> shownChips; // as the last layout placed them
    std::vector<QVButton*> tagButtons;
    QVButton* moreTagsChip = nullptr;
    // Filter tags that are on without a chip: indices from kMaxTagWidgets.
    std::vector<int32_t> hiddenTagFilter;
    // The tags of the last tag menu's rows, in order.
    std::vector<int32_t> tagMenuTags;
    std::vector<QVWidget*> fieldWidgets;
    std::vector<QVLabel*> fieldCaptions;
    BankTreeSource bankSource;
    PresetListSource presetSource;
    std::vector<PresetRow> rows;
    std::vector<int32_t> matchedPresets;

    // The drag and drop of one of the two views.
    class Dnd : public TreeDragAndDrop {
    public:
        bool canDrag(QVTreeView* view, const ItemIndex& pressed) override;
        void collectDragItems(QVTreeView* view, const ItemIndex& pressed,
                              std::vector<ItemIndex>& out) override;
        void dragText(std::string& out, const std::vector<ItemIndex>&) override { out.clear(); }
        QVWidget* createDragImage(QVTreeView*, const std::vector<ItemIndex>&, TreeDragInfo&) override {
            return nullptr;
        }
        void onDragStart(TreeDragData&) override {}
        void evaluateDrop(DropVerdict& out, TreeDragData& data, const ItemIndex& target, int32_t position,
                          int32_t modifiers) override;
        void performDrop(TreeDragData& data, const ItemIndex& target, int32_t position,
                         int32_t modifiers) override;
        void dropFeedbackEnded() override {}

        PresetManager* manager = nullptr;
        bool forBankTree = false;
    };
    Dnd bankDnd, listDnd;
    std::vector<ClipboardEntry> clipboard;
    bool clipboardIsCut = false;
    int32_t currentBank = -1;
    std::string currentBankKey;
    // The ids of the banks the tree showed expanded before the last rebuild
    // (the tree source's copy of the banks pairs its nodes with those ids);
    // kept through a rebuild that finds the tree without banks.
    std::vector<std::string> expandedBankIds;
    QVButton* previewButton = nullptr;
    struct PendingRename {
        bool present = false;
        std::string key; // a preset's path or a bank's id
        std::string name;
    };
    PendingRename pendingPresetRename, pendingBankRename;
    bool closing = false;
    bool editNewBankPending = false;
    // The id of the bank NEW BANK made, until its name is typed.
    std::string newBankKey;
    double hideDeadline = 0;
    bool scrollToBankPending = false;
    int32_t scrollToRow = -1;
    QVButton* armedButton = nullptr;
    jx::ImmutableString armedCaption;
    double armedUntil = 0;
    // A delete the Trash could not take: the same presets (their paths) or
    // the same bank (its id) deleted again while it stands go for good (the
    // upkeep clears it at `until`).
    struct DeleteForGood {
        std::vector<std::string> paths;
        std::string bankId;
        double until = 0;
    };
    DeleteForGood deleteForGood;
    // The strip menus' shared options (none: no context menu opens) and
    // the widget whose rectangle bounds the menus.
    const StripMenuOptions* menuStyle = nullptr;
    WidgetSafePtrT<QVWidget> menuHost;
    MenuItemSource contextItems, tagItems;
    static constexpr uint32_t kMenuIdBase = 0x6D00;
    static constexpr uint32_t kTagIdBase = 0x6E00;
    // The "+N" chip's menu filters by tag i with the id kFilterTagIdBase +
    // i; the Tags submenu marks a tag from 768 on with kMarkTagIdBase + i
    // (below it, with kTagIdBase + i).
    static constexpr uint32_t kFilterTagIdBase = 0x10000;
    static constexpr uint32_t kMarkTagIdBase = 0x20000;
    static constexpr double kConfirmSeconds = 5.0;
    static constexpr double kAnimSeconds = 0.24;
    // Above 0 while the manager sets its own toggles' values.
    int32_t quietDepth = 0;

    // The owner of the manager's file dialogs: their answers are dropped
    // once the manager is gone. UI thread only, as the answers are.
    FileDialogOwnerList dialogOwner;

private:
    std::unique_ptr<LongEdit> longEdit;
    struct DroppedFiles;
    std::unique_ptr<DroppedFiles> droppedFiles; // a drop's files still to import
    void importNextDroppedFile();
    void noteDroppedImport(const std::string& path, int32_t bank, const std::string& error);
    // How the status names a transfer: "paste", "pasting", " pasted" and
    // " into Keys" (its bank, and why there).
    struct TransferWords {
        std::string noun, verbing, done, where;
    };
    // A paste or a drop of the library presets list into the bank b (its
    // id) from the slot on (-1: the first free one), moved or copied.
    void startTransfer(const std::vector<int32_t>& list, int32_t b, int32_t slot, bool move,
                       const std::string& id, TransferWords words);
    // False when the path names no bank file of the library's own format.
    // A long import of the bank file; false for a file of another format.
    // One of a drop's files (dropped) ends by going on with the next.
    bool startImport(const std::string& path, bool dropped = false);
    // The library presets list into the Trash.
    void startTrash(const std::vector<int32_t>& list);
    // What a move to the Trash did (moved presets, the paths it refused
    // and why), after lead; what the Trash refused asks for a second
    // delete.
    void reportTrashed(int32_t moved, const std::vector<std::string>& refused, const std::string& why,
                       const std::string& lead);
    void endLongEdit(bool cancelled);
    void showLongEditProgress();
    bool onButtonClick(QVWidget* target);
    // The list's edit commands "copy", "cut", "paste" and "delete".
    bool runShortcut(uint32_t id);
    bool isOwnToggle(const QVWidget* target) const;
    void stepFromSearch(bool down);
    // Clears the search, the chips and the favourites toggle and shows the
    // preset selected in its own bank.
    void showInItsBank(int32_t preset);
    bool routeContextMenu(WidgetEvent& event);
    void previewSelection(SelectReason reason);
    void writeSummary(bool searchView, int32_t bank);
    void enableBankButtons();
    void clearBuilt();
    bool commitPresetRename();
    bool renameAndReport(int32_t preset, const std::string& name);
    void commitBankRename();
    double uiScale() const;
};

} // namespace qv
