#pragma once
// PresetSaveDialog: laid over the whole editor, it saves the sound playing
// now as a new user preset with a name, tags and the library's fields into
// a chosen bank. A second SAVE within five seconds replaces an existing
// preset of the same name. The chosen bank, whether the bank tree was
// shown and the remembered fields (the author) persist in a small state
// file in the preset folder.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "editor_shell/preset_item_sources.h"
#include "presets/pm_field.h"
#include "ui/lists/trees/tree_view.h"
#include "ui/text/label.h"
#include "ui/widgets/button.h"

namespace qva {
class PresetLibrary;
}

namespace qv {

// The dialog's state file.
struct SaveDialogState {
    bool treeShown = false;
    bool hasBank = false; // a "bank=" line was read
    std::string bank;
    std::map<std::string, std::string> values;
};
// Reads state file text into state; lines without "=" and unknown keys are
// ignored, a later line wins. "tree" and "bank" keep their values unless a
// line names them.
void parseSaveDialogState(std::string_view text, SaveDialogState& state);
// "tree=0|1\nbank=...\n" and one "field.KEY=VALUE\n" per value, line feeds
// in values written as spaces.
std::string writeSaveDialogState(const SaveDialogState& state);

// The scroll bar of the save dialog's rows: shown while some are out of
// sight, its thumb the share and place of the rows in sight.
class PresetBandBar : public QVWidget {
public:
    PresetBandBar() { flags |= kIgnoreInput; }
    void onPaint(DrawList& painter, PaintProps& props) override;
    int32_t offset = 0, scrollMax = 0;
};

class PresetSaveDialog : public QVWidget {
    QVOBJECT(PresetSaveDialog, QVWidget)

public:
    PresetSaveDialog();
    ~PresetSaveDialog() override;

    void onPaint(DrawList& painter, PaintProps& props) override;
    bool onEvent(WidgetEvent& event) override;
    void onResized(WidgetSize oldSize) override;

    void open(const jx::Rect& area);
    void close();
    void save();
    void addTag();
    void rebuild();
    void loadState();
    void saveState();
    void updateWhere();
    void revealBank();
    void resetSaveButton();
    std::string defaultName() const;
    void layoutDialog();
    // Scrolls the rows between the name and the SAVE row by whole rows
    // (positive: down), when they need more room than the dialog has.
    void scrollBand(int32_t rows);
    int32_t bandOffset() const { return bandOffset_; }
    int32_t bandScrollMax() const { return bandScrollMax_; }
    // While shown, the focus a click on the dialog (or a chip or button of
    // it, which take none) would give it stays with the field that has it,
    // the name field when none has.
    QVWidget* getFocusTarget(uint32_t reasonFlags) override;
    std::string statePath() const;
    bool isShown() const { return getVisibility() == 0; }

    std::function<void(int32_t preset)> onSaved;
    std::function<void()> onClosed;
    std::vector<std::string> rememberedFields{"author"};
    std::string stateFileName = ".savedialog";
    qva::PresetLibrary* library = nullptr;
    QVWidget box;
    QVLabel titleLabel, nameCaption, tagsCaption, saveToCaption, whereLabel, statusLabel;
    qva::PmField nameField, tagField;
    QVButton closeButton, chooseButton, cancelButton, saveButton;
    std::vector<QVButton*> tagChips;
    std::vector<QVWidget*> fieldEditors;
    std::vector<QVLabel*> fieldCaptions;
    std::vector<int32_t> ratings;
    BankTreeSource bankSource;
    QVTreeView bankTree;
    PresetBandBar bandBar;
    int32_t chosenBank = -1;
    double replaceArmedUntil = 0;
    bool treeShown = false;
    std::string rememberedBank;
    std::map<std::string, std::string> rememberedValues;
    static constexpr double kReplaceSeconds = 5.0;

private:
    void hideAndReport();
    void setStatus(const std::string& text);
    void clearBuilt();
    void stepRating(size_t editor);
    // The chips and field values as the user set them.
    void collectFields(std::vector<std::pair<std::string, std::string>>& out) const;
    // The chips' checked states by tag index.
    std::vector<bool> checkedTags() const;
    // Writes the chips and the fields into the preset's metadata. A replace
    // writes only what differs from what the dialog showed when it opened:
    // the rest of the replaced preset's metadata stays as it was.
    void applyToPreset(int32_t preset, const std::vector<std::pair<std::string, std::string>>& pairs,
                       bool replacing);
    // The Toggle, Rating and text field rows from y on; compact gives the
    // long text fields one row and halves the gaps.
    void layoutFields(int32_t& y, int32_t fieldWidth, bool compact);
    // One pass of layoutDialog: the box's rows, then the box around them.
    void placeRows();
    // Places the rows between the name and the SAVE row (tags, fields, bank,
    // tree) from y on, unscrolled; answers where they end.
    int32_t layoutBand(int32_t y, int32_t fieldWidth, bool compact, int32_t treeHeight);
    // Those rows' widgets, top to bottom.
    std::vector<QVWidget*> bandWidgets();
    // The dialog's UI scale, 1 when not above 0.
    double layoutScale() const;

    // The chips and the fields as the dialog opened with them.
    std::vector<bool> openedTags_;
    std::vector<std::pair<std::string, std::string>> openedFields_;
    int32_t bandOffset_ = 0;
    int32_t bandScrollMax_ = 0;
    bool revealTree_ = false; // the next layout scrolls the tree into sight
};

} // namespace qv
