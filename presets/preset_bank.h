#pragma once
// The preset menu's flat list: the factory programs, then every user preset
// file under the preset folder with a display name and a group label; it
// loads an entry by row and saves new numbered presets.
//
// Its strip side is the status strip's preset browser: previous and next,
// the well with its modified mark, the preset menu with its folder
// submenus, SAVE, DELETE (two presses) and the library button.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/core/widget_listener.h"

namespace qv {
class GlyphCap;
class MenuItemSource;
class QVButton;
class QVMenuWindow;
class QVWidget;
struct StripMenuOptions;
struct WidgetEvent;
} // namespace qv

namespace qva {

class PluginRuntime;
class PresetField;
class PresetLibrary;
struct PresetRec;

class PresetBank {
public:
    PresetBank();
    PresetBank(std::string browseText, std::string extension, std::string menuId, int32_t firstId);
    ~PresetBank();
    PresetBank(const PresetBank&) = delete;
    PresetBank& operator=(const PresetBank&) = delete;

    std::function<bool(uint32_t)> keepParameter;
    std::function<uint32_t()> programCount;
    std::function<std::string(uint32_t)> programGroup;
    // From a file base name and the folder's label: the label and the name.
    std::function<void(const std::string& baseName, const std::string& folderLabel, std::string& label,
                       std::string& name)>
        splitPresetName;
    std::function<void(int32_t)> onPresetChosen;
    std::function<void()> beforePresetLoad;
    std::function<void()> afterPresetLoad;
    std::function<int32_t(const std::string&)> presetSortKey;
    // The same key from the library's record, when the list comes from
    // the library (it saves looking each path up).
    std::function<int32_t(const PresetRec&)> recordSortKey;
    // Brings the preset menu's display up to date with the loaded row.
    std::function<void(int32_t)> onDisplayChanged;
    std::string presetExtension = ".preset";
    int32_t maxFolderDepth = 0;
    PluginRuntime* runtime = nullptr;
    std::vector<std::string> userPresetPaths;
    std::vector<std::string> userPresetNames;
    std::vector<std::string> userPresetGroups;

    // ---- strip side ----
    std::function<bool(uint32_t)> ignoreParameter;
    std::function<std::string(uint32_t)> programName;
    std::function<void(int32_t row, float before, float now)> onFirstChange;
    std::function<void(qv::WidgetEvent&)> onWellPress;
    std::function<void()> onSave;
    std::function<void()> onLibrary;
    std::string browseItemText = "Browse...";
    std::string presetMenuId = "preset-menu";
    int32_t firstItemId = 32256;
    int32_t menuDisplayMode = 24;
    const qv::StripMenuOptions* menuOptions = nullptr;
    int32_t settleFrames = 0;
    std::optional<std::string> emptyMenuText;
    bool placementFlag = true;
    qv::WidgetSafePtrT<qv::QVWidget> host;
    // The library that holds the user presets: DELETE goes through it, so
    // the preset's metadata goes with its file.
    PresetLibrary* library = nullptr;
    PresetField* well = nullptr;
    qv::GlyphCap* previousCap = nullptr;
    qv::GlyphCap* nextCap = nullptr;
    qv::QVButton* saveWord = nullptr;
    qv::QVButton* deleteWord = nullptr;
    // The label after DELETE that shows the notice; none: nothing shown.
    qv::QVWidget* noticeLabel = nullptr;
    qv::GlyphCap* libraryCap = nullptr;
    int32_t currentRow = 0;
    int32_t loadedRow = -2;
    int32_t settleCountdown = 0;
    bool modified = false;
    std::vector<float> snapshot;
    std::vector<std::unique_ptr<qv::MenuItemSource>> menuSources;
    // DELETE reads "SURE?" until this time (seconds; 0 unarmed), and a
    // press while it does deletes.
    double deleteArmedUntil = 0;
    // DELETE's tooltip before it was armed.
    std::string deleteTooltip;
    static constexpr double kConfirmSeconds = 5.0;
    // The loaded preset the Trash could not take: armed, the next press
    // deletes it for good (empty: a press moves it to the Trash).
    std::string deleteForGoodPath;
    // The preset DELETE handed to the library's writer for the Trash, until
    // the writer says how it went.
    std::string trashingPath;
    // What the strip says beside DELETE (the Trash refused the preset, it
    // was deleted for good) until this time; DELETE's tooltip holds a
    // refusal too.
    std::string notice;
    double noticeUntil = 0;

    bool handleStripClick(qv::WidgetEvent& event);
    void syncWithRuntime();
    void checkModified();
    void takeSnapshot();
    // The snapshot of the entry at the row as it is stored (the factory
    // program's values, the user preset file's), where it can be read;
    // the values now where it cannot.
    void takeStoredSnapshot(int32_t row);
    // The plain values the entry at the row would load; false when they
    // cannot be read.
    bool storedValues(int32_t row, std::vector<float>& out) const;
    void updateWell();
    void updateButtons();
    // The runtime's word on a state the host gave (refused, or taken with
    // a change) shows in the well in place of the name, with the whole
    // text as its tooltip, until a preset is chosen or a state comes
    // without one.
    void takeStateNotice();
    std::string stateNotice;
    uint32_t seenStateNotices = 0;
    std::string presetName(int32_t row) const;
    // The lists made again after the library's change, the loaded preset
    // followed to where it went.
    void resync();
    // The same in parts, for the frames after a long edit: true while the
    // list being made has more to take (the lists shown stay as they were
    // until it is done). A list that cannot come from the library is made
    // at once.
    bool resyncPart();
    // The list being made in parts is done now (the user chose from it).
    void settleList();
    // The records a part of resyncPart takes.
    size_t listPart = 8192;
    void openPresetMenu(PresetField* from);
    void freeMenus();
    // DELETE: the first press arms, a second while armed deletes.
    void pressDelete();
    // A user row is loaded, so DELETE has something to delete.
    bool userRowLoaded() const;
    // Gives DELETE its caption back and disarms it.
    void disarmDelete();
    // Shows the notice for the time given (seconds); its tooltip holds the
    // whole text when one is given (the notice in short), else the notice.
    void showNotice(const std::string& text, double seconds, const std::string& whole = std::string());
    std::string noticeWhole;
    // The notice label's text: the notice while there is one.
    void showNoticeText();

    void scanUserPresets();
    int32_t presetCount() const;
    std::string presetGroup(int32_t row) const;
    // Loads the row (wrapped into the list): true when it loaded. A user
    // preset that did not load leaves why in loadError (empty otherwise).
    bool selectPreset(int32_t row);
    std::string loadError;
    // Loads the user preset with that path (rescanning once when it is not
    // listed): true when it was found and loaded.
    bool selectPresetPath(const std::string& path);
    int32_t currentUserPath(std::string& out) const;
    void saveNewUserPreset();
    std::string presetFolder() const;

private:
    struct MenuLevel {
        qv::MenuItemSource* source;
        int32_t row; // of its submenu item in the parent
    };
    // forGood: the Trash refused it and the user pressed once more.
    void deleteLoaded(bool forGood);
    void fillMenu(qv::MenuItemSource& top, std::vector<int32_t>& openPath);
    // The submenu of a group path, found or made level by level; path gets
    // each level's row in its parent.
    qv::MenuItemSource* groupSource(qv::MenuItemSource& top, const std::string& group,
                                    const std::string* loadedGroup, std::map<std::string, MenuLevel>& levels,
                                    std::vector<int32_t>& path);
    void showMenu(PresetField* from, qv::MenuItemSource& top, const std::vector<int32_t>& openPath);
    bool loadUserRow(int32_t row);
    std::string readPresetState(const std::string& path);
    void closeShownMenu();

    qv::WidgetSafePtrT<qv::QVMenuWindow> shownMenu_;
    struct RetiredMenu {
        qv::WidgetSafePtrT<qv::QVMenuWindow> menu;
        std::vector<std::unique_ptr<qv::MenuItemSource>> sources;
    };
    std::vector<RetiredMenu> retiredMenus_;

    uint32_t factoryCount() const;
    // The three lists of the user presets, and the first row of one path
    // (the loaded preset's) as they are made.
    struct StripLists {
        std::vector<std::string> paths, names, groups;
        std::string watched;
        int64_t watchedAt = -1;
        bool findWatched = false; // watched changed after the lists began
    };
    struct ListedPreset {
        int32_t key;
        std::string base; // the name the menu shows
        std::string path;
    };
    // A list from the library's records made a part at a time: the banks
    // in the order the folders are walked, where it is, and the library's
    // counts it was begun at.
    struct ListBuild {
        StripLists lists;
        std::vector<std::pair<int32_t, std::string>> banks;
        size_t bank = 0, record = 0;
        std::vector<ListedPreset> found; // of the bank it is in
        uint64_t scan = 0, upkeeps = 0;
        size_t records = 0;
    };
    void scanInto(StripLists& out);
    void walkFolder(const std::string& folder, const std::string& label, int32_t depth, StripLists& out);
    void addFolderPresets(const std::string& folder, const std::string& label, StripLists& out,
                          bool root = false);
    void addListed(std::vector<std::string>& found, const std::string& label, StripLists& out) const;
    void addListed(std::vector<ListedPreset>& keyed, const std::string& label, StripLists& out) const;
    // The lists scanUserPresets makes, from the library's records instead
    // of the disk: false when the library is not of this strip's folder.
    bool beginListBuild(ListBuild& build) const;
    bool builtFromLibraryAsIs(const ListBuild& build) const;
    // Takes at most `most` records; true once the list is whole.
    bool stepListBuild(ListBuild& build, size_t most) const;
    void takeLists(StripLists&& lists);
    std::string followedFrom(std::string path);
    std::string followedPath();
    void resyncTo(const std::string& path);
    bool startListBuild(std::string path);
    void endResync(StripLists&& lists);
    std::unique_ptr<ListBuild> building_;
    // The library's upkeep count the lists were last made at.
    uint64_t listedAtUpkeep_ = UINT64_MAX;
};

// The library preset the preset menu has loaded, -1 for none.
int32_t loadedLibraryPreset(const PresetBank& bank, const PresetLibrary& library);

} // namespace qva
