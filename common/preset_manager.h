#pragma once
// PresetManager: the drawer that rises over the instrument editor from the
// status strip. A tree of scopes and banks, the rows of the current scope
// and a details pane for the first selected preset; above them the search
// field, the favourites toggle, one filter chip per tag, + (make a tag)
// and x; below them the bank and preset buttons, the status line and the
// PREVIEW toggle. The editor root builds and wires it (buildManager).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/preset_item_sources.h"
#include "qva/presets/pm_field.h"
#include "text/label.h"
#include "ui/core/box_layout.h"
#include "ui/trees/tree_view.h"
#include "ui/widgets/button.h"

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
    void rebuildList(bool keepScroll);
    void rebuildChips();
    void refreshDetails();
    void refreshFromLibrary();
    void reselectPresets();
    void makeTag();
    void markFavourites();
    void toggleTagOnSelection(int32_t tag);
    void applyFieldToSelection(int32_t field);
    void renameFromNameField();
    void setStatus(const std::string& text);
    std::string statusText() const { return std::string(statusLabel.getText().sv()); }
    void selectedPresets(std::vector<int32_t>& out);
    std::string bankKeyOf(int32_t scope) const;
    // The two-press confirmation of a DELETE button.
    void confirmThenRun(QVButton* button, const std::function<void()>& action);
    // The library preset could not be loaded: the status says so.
    void reportNotLoaded(int32_t preset);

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
    int32_t detailsLaidOutWidth = -1;
    qva::PmField nameField;
    QVLabel captionLabel;
    QVLabel statusLabel;
    QVButton* closeButton = nullptr;
    QVButton* makeTagButton = nullptr;
    QVButton* favouritesOnlyButton = nullptr;
    QVButton* bankButtons[6] = {};
    QVButton* presetButtons[5] = {};
    std::vector<QVButton*> chipButtons;
    std::vector<QVButton*> tagButtons;
    std::vector<QVWidget*> fieldWidgets;
    std::vector<QVLabel*> fieldCaptions;
    BankTreeSource bankSource;
    PresetListSource presetSource;
    std::vector<PresetRow> rows;
    std::vector<int32_t> matchedPresets;
    int32_t currentBank = -1;
    std::string currentBankKey;
    QVButton* previewButton = nullptr;
    struct PendingRename {
        bool present = false;
        std::string key; // a preset's path or a bank's id
        std::string name;
    };
    PendingRename pendingPresetRename, pendingBankRename;
    bool closing = false;
    double hideDeadline = 0;
    bool scrollToBankPending = false;
    int32_t scrollToRow = -1;
    QVButton* armedButton = nullptr;
    jx::ImmutableString armedCaption;
    double armedUntil = 0;
    static constexpr double kConfirmSeconds = 5.0;
    static constexpr double kAnimSeconds = 0.24;
    // Above 0 while the manager sets its own toggles' values.
    int32_t quietDepth = 0;

private:
    bool onButtonClick(QVWidget* target);
    bool isOwnToggle(const QVWidget* target) const;
    void stepFromSearch(bool down);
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
