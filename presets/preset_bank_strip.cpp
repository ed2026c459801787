// PresetBank's strip side: the preset browser's controls, the well's text
// and modified mark, and the preset menu.
#include <algorithm>
#include <cmath>
#include <map>

#include "audio/plugin_runtime.h"
#include "audio/state_files.h"
#include "base/animation_manager.h"
#include "base/wake_up.h"
#include "presets/preset_bank.h"
#include "presets/preset_field.h"
#include "presets/preset_files.h"
#include "presets/preset_library.h"
#include "presets/strip_caps.h"
#include "presets/strip_menu.h"
#include "ui/core/item_flags.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/widget_event.h"

namespace qva {

using namespace qv;

namespace {

// Path p lies at or below the group level `level` ("A/B" is below "A", "AB" is not).
bool groupWithin(const std::string& p, const std::string& level) {
    return p.compare(0, level.size(), level) == 0 && (p.size() == level.size() || p[level.size()] == '/');
}

void setDisabled(QVWidget* w, bool disabled) {
    if (w) w->changeState(QVWidget::kStateDisabled, disabled);
}

constexpr uint32_t kRadioItem = kItemCheckBox | kItemRadio;

} // namespace

PresetBank::PresetBank(std::string browseText, std::string extension, std::string menuId, int32_t firstId)
    : presetExtension(std::move(extension)), browseItemText(std::move(browseText)),
      presetMenuId(std::move(menuId)), firstItemId(firstId) {}

PresetBank::PresetBank() = default;

PresetBank::~PresetBank() {
    freeMenus();
}

std::string PresetBank::presetName(int32_t row) const {
    const auto programs = static_cast<int32_t>(factoryCount());
    if (row >= 0 && row < programs) {
        if (programName) return programName(uint32_t(row));
        const PluginDescriptor* d = runtime ? runtime->descriptor() : nullptr;
        if (d && row < int32_t(d->programCount) && d->programs && d->programs[row].name)
            return d->programs[row].name;
        return std::string();
    }
    if (row >= programs && size_t(row - programs) < userPresetNames.size())
        return userPresetNames[size_t(row - programs)];
    return "--";
}

bool PresetBank::userRowLoaded() const {
    return loadedRow >= 0 && currentRow >= int32_t(factoryCount()) && currentRow < presetCount();
}

void PresetBank::takeSnapshot() {
    modified = false;
    snapshot.clear();
    if (!runtime) return;
    const uint32_t n = runtime->parameters().count();
    for (uint32_t i = 0; i < n; ++i) snapshot.push_back(runtime->parameters().plain(i));
}

bool PresetBank::storedValues(int32_t row, std::vector<float>& out) const {
    out.clear();
    const auto programs = static_cast<int32_t>(factoryCount());
    const ParameterTable& table = runtime->parameters();
    if (row >= 0 && row < programs) {
        const PluginDescriptor* d = runtime->descriptor();
        if (!d || !d->programs || uint32_t(row) >= d->programCount || !d->programs[row].values) return false;
        for (uint32_t i = 0; i < table.count(); ++i)
            out.push_back((table.row(i).flags & kParamNotSaved)
                              ? table.plain(i)
                              : table.quantize(i, d->programs[row].values[i]));
        return true;
    }
    const size_t at = size_t(row - programs);
    std::vector<uint8_t> bytes;
    return row >= programs && at < userPresetPaths.size() && readPresetBytes(userPresetPaths[at], bytes) &&
           runtime->stateValues(bytes.data(), bytes.size(), out);
}

void PresetBank::takeStoredSnapshot(int32_t row) {
    takeSnapshot();
    std::vector<float> stored;
    if (!runtime || !storedValues(row, stored) || stored.size() != snapshot.size()) return;
    // What a load keeps counts as it is now.
    for (size_t i = 0; i < stored.size(); ++i)
        if (!keepParameter || !keepParameter(uint32_t(i))) snapshot[i] = stored[i];
}

void PresetBank::updateWell() {
    disarmDelete();
    if (well) {
        const bool notice = !stateNotice.empty();
        well->text = jx::ImmutableString(jx::StringView(notice ? stateNotice : presetName(currentRow)));
        well->modified = modified && !notice;
        qv::QVWidget::setTooltip(well, notice ? jx::ImmutableString(jx::StringView(stateNotice))
                                              : jx::ImmutableString());
        well->invalidate();
    }
    updateButtons();
}

void PresetBank::takeStateNotice() {
    const uint32_t count = runtime->stateNoticeCount();
    if (count == seenStateNotices) return;
    seenStateNotices = count;
    stateNotice = runtime->stateNotice();
    updateWell();
}

void PresetBank::showNoticeText() {
    if (!noticeLabel) return;
    noticeLabel->setText(jx::ImmutableString(jx::StringView(notice)));
    if (notice.empty()) noticeWhole.clear();
    // The same text again (a retry that failed as before) leaves an open
    // tooltip as it is.
    const std::string& whole = noticeWhole.empty() ? notice : noticeWhole;
    if (qv::QVWidget::getTooltip(noticeLabel).sv() != whole)
        qv::QVWidget::setTooltip(noticeLabel, jx::ImmutableString(jx::StringView(whole)));
    noticeLabel->invalidate();
}

void PresetBank::showNotice(const std::string& text, double seconds, const std::string& whole) {
    notice = text;
    noticeWhole = whole;
    noticeUntil = currentTime() + seconds;
    showNoticeText();
}

void PresetBank::updateButtons() {
    setDisabled(deleteWord, !userRowLoaded());
    setDisabled(previousCap, presetCount() <= 0);
    setDisabled(nextCap, presetCount() <= 0);
}

void PresetBank::syncWithRuntime() {
    if (!runtime) return;
    takeStateNotice();
    const int32_t index = runtime->currentProgram();
    if (index == loadedRow) return;
    loadedRow = index;
    if (index >= 0 && index < presetCount()) {
        currentRow = index;
        settleCountdown = settleFrames;
        // The values may have been edited since the entry loaded (a state
        // restored at start-up, a rescan): the mark compares with the entry
        // as stored.
        takeStoredSnapshot(index);
        updateWell();
        return;
    }
    currentRow = 0;
    modified = false;
    snapshot.clear();
    disarmDelete();
    if (well) {
        const jx::ImmutableString notice{jx::StringView(stateNotice)};
        well->text = stateNotice.empty() ? jx::ImmutableString("(no preset)") : notice;
        qv::QVWidget::setTooltip(well, notice);
        well->modified = false;
        well->invalidate();
    }
    updateButtons();
}

void PresetBank::checkModified() {
    if (!runtime) return;
    if (deleteArmedUntil > 0 && currentTime() >= deleteArmedUntil) disarmDelete();
    if (!notice.empty() && currentTime() >= noticeUntil) {
        notice.clear();
        showNoticeText();
    }
    syncWithRuntime();
    if (settleCountdown > 0) {
        --settleCountdown;
        takeSnapshot();
        updateWell();
        return;
    }
    bool changed = false;
    const ParameterTable& table = runtime->parameters();
    const uint32_t n = std::min<uint32_t>(table.count(), uint32_t(snapshot.size()));
    for (uint32_t i = 0; i < n && !changed; ++i) {
        if ((ignoreParameter && ignoreParameter(i)) || (table.row(i).flags & 0x20)) continue;
        const float before = snapshot[i], now = table.plain(i);
        if (std::fabs(before - now) > std::max(std::fabs(before), 1.0f) * 0.0001f) {
            changed = true;
            if (!modified && onFirstChange) onFirstChange(int32_t(i), before, now);
        }
    }
    if (changed != modified) {
        modified = changed;
        updateWell();
    }
}

// A path where the library's edits took it (their moves are then
// followed).
std::string PresetBank::followedFrom(std::string path) {
    if (library) {
        if (!path.empty()) path = library->followMoves(path);
        library->movedPaths.clear();
    }
    return path;
}

// The loaded preset's path, where the library's edits took it.
std::string PresetBank::followedPath() {
    std::string path;
    currentUserPath(path);
    return followedFrom(std::move(path));
}

void PresetBank::resync() {
    resyncTo(followedPath());
}

// The library's edit or scan that reported the change holds the folders
// as they are: the strip's list is taken from it.
void PresetBank::resyncTo(const std::string& path) {
    building_.reset();
    ListBuild build;
    build.lists.watched = path;
    if (beginListBuild(build))
        stepListBuild(build, SIZE_MAX);
    else
        scanInto(build.lists);
    endResync(std::move(build.lists));
}

// A preset the library's edit renamed or moved is still the one loaded.
void PresetBank::endResync(StripLists&& lists) {
    const bool followed = !lists.watched.empty();
    int64_t at = lists.watchedAt;
    if (followed && lists.findWatched) {
        const auto it = std::find(lists.paths.begin(), lists.paths.end(), lists.watched);
        at = it == lists.paths.end() ? -1 : int64_t(it - lists.paths.begin());
    }
    if (library) listedAtUpkeep_ = library->upkeepCount();
    takeLists(std::move(lists));
    if (followed && runtime) runtime->setCurrentProgram(at < 0 ? -1 : int32_t(factoryCount() + size_t(at)));
    loadedRow = -2;
    syncWithRuntime();
}

// A list begun in parts from the library; else made at once (false).
bool PresetBank::startListBuild(std::string path) {
    auto build = std::make_unique<ListBuild>();
    build->lists.watched = std::move(path);
    if (!beginListBuild(*build)) {
        resyncTo(build->lists.watched);
        return false;
    }
    building_ = std::move(build);
    return true;
}

bool PresetBank::resyncPart() {
    if (building_ && !builtFromLibraryAsIs(*building_)) {
        // The library changed meanwhile: made again from the start, the
        // preset followed on from where the last edit had taken it.
        std::string path = followedFrom(std::move(building_->lists.watched));
        building_.reset();
        if (!startListBuild(std::move(path))) return false;
    }
    // Made whole meanwhile, after the last change: nothing is left.
    if (!building_ && library && listedAtUpkeep_ == library->upkeepCount()) return false;
    if (!building_ && !startListBuild(followedPath())) return false;
    if (!stepListBuild(*building_, std::max<size_t>(listPart, 1))) return true;
    const std::unique_ptr<ListBuild> done = std::move(building_);
    endResync(std::move(done->lists));
    return false;
}

// Before the user picks by row: a change the library reported for later
// is listed now.
void PresetBank::settleList() {
    if (!building_ && !(library && library->changeReportDeferred())) return;
    while (resyncPart()) {
    }
}

bool PresetBank::handleStripClick(WidgetEvent& event) {
    if (event.type != kEventClick || event.refId != 0 || !runtime || !event.target) return false;
    settleList();
    QVWidget* t = event.target;
    if (t == static_cast<QVWidget*>(previousCap) || t == static_cast<QVWidget*>(nextCap)) {
        // A step shows where it went, not what was said before it.
        notice.clear();
        showNoticeText();
        selectPreset(currentRow + (t == static_cast<QVWidget*>(nextCap) ? 1 : -1));
    } else if (t == static_cast<QVWidget*>(saveWord)) {
        if (onSave)
            onSave();
        else
            saveNewUserPreset();
    } else if (t == static_cast<QVWidget*>(deleteWord)) {
        pressDelete();
    } else if (t == static_cast<QVWidget*>(libraryCap)) {
        if (onLibrary) onLibrary();
    } else {
        return false;
    }
    return true;
}

void PresetBank::disarmDelete() {
    if (deleteArmedUntil <= 0) return;
    deleteArmedUntil = 0;
    if (deleteWord) {
        deleteWord->setText(jx::ImmutableString("DELETE"));
        QVWidget::setTooltip(deleteWord,
                             jx::ImmutableString(jx::StringView(
                                 deleteTooltip.empty() ? "Delete the loaded user preset" : deleteTooltip)));
    }
    // What the refusal said goes with the arm it explained.
    if (!deleteForGoodPath.empty()) {
        deleteForGoodPath.clear();
        notice.clear();
        showNoticeText();
    }
}

void PresetBank::pressDelete() {
    settleList();
    if (!userRowLoaded()) return;
    const size_t at = size_t(currentRow) - factoryCount();
    if (at >= userPresetPaths.size()) return;
    // A press while the word reads "SURE?" deletes, however late: the
    // per-frame check gives a lapsed word its caption back.
    if (deleteArmedUntil > 0) {
        const bool forGood = deleteForGoodPath == userPresetPaths[at];
        disarmDelete();
        deleteLoaded(forGood);
        return;
    }
    deleteArmedUntil = currentTime() + kConfirmSeconds;
    if (!deleteWord) return;
    deleteWord->setText(jx::ImmutableString("SURE?"));
    // While armed, the tooltip says what the next press does.
    deleteTooltip = std::string(QVWidget::getTooltip(deleteWord).sv());
    const std::string file = fileNameOf(userPresetPaths[at]);
    const std::string name = file.size() > presetExtension.size() ? baseNameOf(file) : file;
    QVWidget::setTooltip(deleteWord,
                         jx::ImmutableString(jx::StringView("Click again within 5 s to delete " + name)));
}

void PresetBank::deleteLoaded(bool forGood) {
    const int32_t row = currentRow;
    const std::string path = userPresetPaths[size_t(row) - factoryCount()];
    const std::string name = presetName(row);
    const int32_t held = library ? library->findUserPreset(path) : -1;
    if (!forGood) {
        // Into the desktop's Trash through the library, which keeps the
        // preset's metadata for its return; its change report resyncs the
        // list before the steps below go on.
        // A preset the library does not hold goes to the Trash by itself.
        PresetLibrary::TrashResult r;
        std::string entry;
        if (held >= 0)
            r = library->trashPresets({held});
        else if (moveToTrash(path, entry, r.why))
            r.moved = 1;
        if (r.moved != 1) {
            // What the Trash cannot take is said, with why, and deleted
            // only by one more press.
            const std::string& why = r.why;
            const std::string text =
                "not to the trash (" + why + "): DELETE again deletes " + name + " for good";
            deleteArmedUntil = currentTime() + kConfirmSeconds;
            deleteForGoodPath = path;
            if (deleteWord) {
                deleteWord->setText(jx::ImmutableString("SURE?"));
                qv::QVWidget::setTooltip(deleteWord, jx::ImmutableString(jx::StringView(text)));
            }
            showNotice(text, kConfirmSeconds);
            return;
        }
        // The library's writer moves it after what it writes before: the
        // preset left the list already.
        if (held >= 0 && library->metadataWriter != nullptr) {
            trashingPath = path;
            showNotice("moving " + name + " to the trash", kConfirmSeconds);
        }
    } else {
        const bool gone = (held >= 0 && library->deletePresets({held}) == 1) || deleteFileAt(path);
        showNotice(gone ? name + " deleted for good" : name + " could not be deleted", kConfirmSeconds);
    }
    scanUserPresets();
    if (presetCount() == 0) {
        runtime->setCurrentProgram(-1);
        syncWithRuntime();
    } else {
        selectPreset(row - 1);
    }
}

void PresetBank::closeShownMenu() {
    if (QVMenuWindow* m = shownMenu_.get()) {
        InstantAnimationScope instant;
        m->close();
        // One that is not on its way out yet goes now, before its items do.
        if (shownMenu_ && !(shownMenu_->flags & QVWidget::kDying)) delete shownMenu_.get();
    }
}

void PresetBank::freeMenus() {
    closeShownMenu();
    // A menu still leaving keeps its items until it is gone.
    std::erase_if(retiredMenus_, [](const RetiredMenu& r) { return !r.menu; });
    if (shownMenu_) {
        retiredMenus_.push_back({WidgetSafePtrT<QVMenuWindow>(shownMenu_.get()), std::move(menuSources)});
        shownMenu_.set(nullptr);
    }
    menuSources.clear();
}

void PresetBank::openPresetMenu(PresetField* from) {
    if (!from || !runtime || !menuOptions) return;
    settleList();
    scanUserPresets();
    freeMenus();
    auto* top = menuSources.emplace_back(std::make_unique<MenuItemSource>()).get();
    std::vector<int32_t> openPath;
    fillMenu(*top, openPath);
    showMenu(from, *top, openPath);
}

void PresetBank::fillMenu(MenuItemSource& top, std::vector<int32_t>& openPath) {
    const int32_t n = presetCount();
    const bool loaded = loadedRow >= 0 && loadedRow < n;
    const std::string loadedGroup = loaded ? presetGroup(currentRow) : std::string();
    if (n == 0 && emptyMenuText)
        top.appendItem(
            new MenuItem(jx::ImmutableString(jx::StringView(*emptyMenuText)), QVID(), kItemDisabled));
    // Each group level: its source, found or made in first-seen order.
    std::map<std::string, MenuLevel> levels;
    for (int32_t r = 0; r < n; ++r) {
        std::vector<int32_t> path;
        MenuItemSource* into =
            groupSource(top, presetGroup(r), loaded ? &loadedGroup : nullptr, levels, path);
        const bool checked = loaded && r == currentRow;
        const ItemIndex at = into->appendItem(new MenuItem(jx::ImmutableString(jx::StringView(presetName(r))),
                                                           QVID(uint32_t(firstItemId + r)),
                                                           kRadioItem | (checked ? kItemChecked : 0u)));
        if (checked) {
            path.push_back(at.row);
            openPath = std::move(path);
        }
    }
    if (onLibrary) {
        top.appendItem(new MenuItem(jx::ImmutableString("-")));
        if (!browseItemText.empty())
            top.appendItem(new MenuItem(jx::ImmutableString(jx::StringView(browseItemText)),
                                        QVID(uint32_t(firstItemId - 1)), kRadioItem));
    }
}

MenuItemSource* PresetBank::groupSource(MenuItemSource& top, const std::string& group,
                                        const std::string* loadedGroup,
                                        std::map<std::string, MenuLevel>& levels,
                                        std::vector<int32_t>& path) {
    MenuItemSource* into = &top;
    for (size_t start = 0; !group.empty() && start <= group.size();) {
        size_t end = group.find('/', start);
        if (end == std::string::npos) end = group.size();
        const std::string level = group.substr(0, end);
        auto found = levels.find(level);
        if (found == levels.end()) {
            auto* sub = menuSources.emplace_back(std::make_unique<MenuItemSource>()).get();
            const bool open = loadedGroup && groupWithin(*loadedGroup, level);
            auto* item = new MenuItem(jx::ImmutableString(jx::StringView(group.substr(start, end - start))),
                                      QVID(), kRadioItem | (open ? kItemChecked : 0u));
            item->submenu = sub;
            found = levels.emplace(level, MenuLevel{sub, into->appendItem(item).row}).first;
        }
        path.push_back(found->second.row);
        into = found->second.source;
        start = end + 1;
    }
    return into;
}

void PresetBank::showMenu(PresetField* from, MenuItemSource& top, const std::vector<int32_t>& openPath) {
    auto* menu = new StripMenu(from, QVID(jx::StringView(presetMenuId)), menuOptions, 1);
    if (!openPath.empty()) menu->setOpenPath(openPath);
    MenuShowRequest request;
    request.placement = PopupPlacement::initUnplaced(placementFlag ? 1 : 3);
    request.placement.limit.set(host.get());
    request.source = &top;
    request.root = top.rootIndex();
    request.displayMode = uint32_t(menuDisplayMode);
    request.initialRow = -1;
    request.focusList = true;
    WidgetSafePtrT<QVWidget> alive(menu);
    if (!menu->showMenu(request)) {
        if (alive) delete menu;
        return;
    }
    shownMenu_.set(alive ? menu : nullptr);
}

} // namespace qva
