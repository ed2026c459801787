// The analyzer view's looks: the catalogues of the spectrum and the
// oscilloscope, applying built-in looks, reading and writing look files,
// and the look picker with its name field.
#include <algorithm>
#include <cmath>

#include "analyzers/analyzer_view.h"
#include "audio/state_files.h"
#include "audio_ui/value_chip.h"
#include "base/virtual_file_system.h"
#include "ui/editors/color_swatch.h"
#include "ui/editors/gradient_panel.h"
#include "ui/text/style_edit.h"
#include "ui/text/text_draw.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {

// Turns rows of the settings table into looks and back. A built-in look or a parsed file writes
// the mode's controls under the updating guard, and only then does loadLook apply the settings and
// select the entry; saving walks the same table and writes the controls' values to a file. The
// view's catalogue for the mode is the state shared by listing, selecting, saving, removing and
// the picker's buttons. The picker swaps its chooser for a name field while a save is being named,
// and ends that state on Enter, the close shortcut or loss of focus.
bool hasLooks(AnalyzerMode m) {
    return m == AnalyzerMode::Spectrum || m == AnalyzerMode::Oscilloscope;
}

bool fileExists(const std::string& path) {
    return jx::virtualFileSystem().exists(jx::StringView(path));
}

// A look file's bytes: only a regular file of at most 64 KiB is read.
bool readLookFile(const std::string& path, std::vector<uint8_t>& out) {
    const jx::VirtualFileSystem vfs = jx::virtualFileSystem();
    const jx::StatInfo info = vfs.stat(jx::StringView(path));
    // A negative size has to be refused before the cast, which would turn it into a huge unsigned
    // number. The limit is passed to the read as well, since the file can change after the stat.
    if (!info.isFile() || info.size < 0 || uint64_t(info.size) > kMaxLookFileBytes) return false;
    return vfs.readWholeFile(jx::StringView(path), out, nullptr, kMaxLookFileBytes);
}

QVButton* actionButton(const char* text, const char* tooltip) {
    auto* b = new QVButton;
    b->setText(jx::ImmutableString(text));
    QVWidget::setTooltip(b, jx::ImmutableString(tooltip));
    b->setCssClass(jx::ImmutableString("analyzer-look-action"));
    b->flags &= ~QVWidget::kFocusable;
    return b;
}

} // namespace

// ---- catalogues ----

void QVAnalyzerView::relistLooks(AnalyzerMode m) {
    if (!hasLooks(m)) return;
    LookCatalog& c = catalog(m);
    std::vector<std::string> listed;
    if (!c.folder.empty()) qva::listFilesWithExtension(c.folder, kLookExtension, listed);
    // The chooser takes its names from the catalogue, so the rebuild comes first, and the items
    // are in place before selectLook sets the value. Without a folder the rebuild gets an empty
    // list.
    const int32_t next = c.rebuild(m, listed);
    if (QVLookPicker* p = picker(m)) {
        AnalyzerControlsGuard guard(updating_);
        p->chooser->setItems(c.itemNames.data(), c.count());
        p->chooser->invalidateLayout(3, true);
    }
    selectLook(m, next);
}

// Only marks an entry as current; the look's settings are not applied here, which is loadLook's
// work.
void QVAnalyzerView::selectLook(AnalyzerMode m, int32_t index) {
    if (!hasLooks(m)) return;
    LookCatalog& c = catalog(m);
    // The inner max keeps the clamp's range valid for an empty catalogue: a count of 0 gives 0 to
    // 0. With 5 entries, index 7 becomes 4.
    c.selected = std::clamp(index, 0, std::max(c.count() - 1, 0));
    if (QVLookPicker* p = picker(m)) {
        AnalyzerControlsGuard guard(updating_);
        p->chooser->setValueDouble(double(c.selected));
        p->updateButtons();
    }
}

void QVAnalyzerView::setLookFolder(AnalyzerMode m, const std::string& folder) {
    if (!hasLooks(m)) return;
    catalog(m).folder = folder;
    relistLooks(m);
}

// A file that can't be read or parsed returns before anything is applied or selected, so the
// catalogue's selection stays on the earlier entry.
void QVAnalyzerView::loadLook(AnalyzerMode m, int32_t index) {
    if (!hasLooks(m) || index < 0 || index >= catalog(m).count()) return;
    LookCatalog& c = catalog(m);
    // Built-in looks come first in the catalogue, so their catalogue index is also their index in
    // the look table.
    if (index < c.builtins) {
        applyBuiltinLook(m, index);
    } else {
        std::vector<uint8_t> bytes;
        if (!readLookFile(c.entries[size_t(index)].path, bytes)) return;
        if (!readLook(m, bytes.data(), bytes.size())) return;
    }
    applyLookSettings(m);
    selectLook(m, index);
}

// Returns the selected index after the save, or -1 when there is no folder, no usable name, no
// free path or the write fails.
int32_t QVAnalyzerView::saveLook(AnalyzerMode m, const std::string& name) {
    if (!hasLooks(m)) return -1;
    LookCatalog& c = catalog(m);
    const std::string cleaned = cleanLookName(name);
    if (c.folder.empty() || cleaned.empty()) return -1;
    const std::string path = c.savePath(m, cleaned, &fileExists);
    if (path.empty()) return -1;
    std::vector<uint8_t> bytes;
    writeLook(m, bytes);
    if (!qva::writeFileCreatingFolders(path, bytes.data(), bytes.size())) return -1;
    c.selected = 0;
    relistLooks(m);
    // Relisting can move entries, so the new file is found again by its path. The search starts
    // after the built-in looks.
    for (int32_t i = c.builtins; i < c.count(); ++i)
        if (c.entries[size_t(i)].path == path) selectLook(m, i);
    return c.selected;
}

bool QVAnalyzerView::removeLook(AnalyzerMode m) {
    if (!hasLooks(m)) return false;
    LookCatalog& c = catalog(m);
    // Only entries that are files can be deleted. Afterwards the list is rebuilt, but no look is
    // loaded, so the current settings stay.
    if (!c.isFileEntry(c.selected)) return false;
    if (!jx::deleteFile(jx::StringView(c.entries[size_t(c.selected)].path))) return false;
    c.selected = 0;
    relistLooks(m);
    return true;
}

// ---- built-in looks ----

void QVAnalyzerView::applyBuiltinLook(AnalyzerMode m, int32_t index) {
    if (m == AnalyzerMode::Spectrum && index >= 0 && index < kSpectrumBuiltinLooks) applySpectrumLook(index);
    if (m == AnalyzerMode::Oscilloscope && index >= 0 && index < kScopeBuiltinLooks) applyScopeLook(index);
}

void QVAnalyzerView::applySpectrumLook(int32_t index) {
    AnalyzerControlsGuard guard(updating_);
    const SpectrumLook& l = kSpectrumLooks[index];
    // A look without ramp stops turns the ramp off and leaves the ramp row's stops as they were.
    rampEnabled_ = l.rampStops > 0;
    if (rampEnabled_) setRowStops(kRowRamp, lookStops(l.ramp, l.rampStops));
    setRowValue(kRowFill, l.fill);
    setRowValue(kRowLine, l.line);
    setRowValue(kRowWidth, l.width);
    setRowValue(kRowRampBy, l.rampBy);
    setRowValue(kRowDepth, l.depth);
    setRowValue(kRowStretch, l.stretch);
    setRowValue(kRowEven, l.even);
    // The tables' colours pass through swapRedBlue on their way to the controls; colours from a
    // file are set as parsed.
    setRowColour(kRowColor, swapRedBlue(l.color));
    setRowColour(kRowPeak, swapRedBlue(l.peak));
}

void QVAnalyzerView::applyScopeLook(int32_t index) {
    AnalyzerControlsGuard guard(updating_);
    const ScopeLook& l = kScopeLooks[index];
    const GradientStops traces[2] = {lookStops(l.trace, l.traceStops), lookStops(l.trace2, l.trace2Stops)};
    for (int32_t t = 0; t < 2; ++t) {
        // The second trace's row must directly follow kRowTrace in the settings table. The stops
        // go to the control and to scope, because writeLook consults both.
        setRowStops(kRowTrace + t, traces[t]);
        scope.setTraceGradient(t, traces[t]);
    }
    const double values[] = {l.beam,  l.gain,   1,      l.trail,        l.gamma, double(l.bloom),
                             l.glow,  l.radius, l.lift, l.vignette,     l.scan,  l.grain,
                             l.glass, l.bend,   l.dust, double(l.blend)};
    // Pairs with values by position, so both lists must keep the same length and order: the
    // constant 1 goes to row 49, and the last value, blend, to row 57. The literals are indexes
    // into the settings table and must follow any change in its order.
    const int32_t rows[] = {kRowBeam, 48, 49, 51, 52, 53, 54, 55, 58, 59, 60, 61, 62, 63, 64, 57};
    for (size_t i = 0; i < std::size(rows); ++i) setRowValue(rows[i], values[i]);
    setRowValue(kRowPersist, persistChipOfSeconds(l.persistSeconds));
    // The face is forced opaque: 0x00102030 becomes 0xFF102030 before the swap. The grid keeps its
    // own alpha.
    setRowColour(kRowFace, swapRedBlue(0xFF000000u | l.face));
    setRowColour(kRowGrid, swapRedBlue(l.grid));
}

// ---- look files ----

void QVAnalyzerView::writeLook(AnalyzerMode m, std::vector<uint8_t>& bytes) const {
    LookWriter w;
    for (int32_t row = 0; row < kAnalyzerSettingCount; ++row) {
        const AnalyzerSettingRow& r = kAnalyzerSettings[row];
        // Rows of another mode and rows not marked as part of a look stay out of the file.
        if (r.mode != m || !r.look) continue;
        switch (r.kind) {
        case AnalyzerSettingKind::ColorSetting:
            w.colour(r.key, rowColour(row));
            break;
        case AnalyzerSettingKind::GradientSetting: {
            // A gradient not in use is written as null instead of its stops, which lets a ramp
            // that is off be read back as off. Any gradient row other than the ramp is taken as a
            // trace row.
            const bool inUse = row == kRowRamp ? rampEnabled_ : scope.customGradient[row - kRowTrace];
            w.gradient(r.key, inUse ? rowStops(row) : nullptr);
            break;
        }
        default:
            w.value(r.key, rowValue(row));
            break;
        }
    }
    bytes = std::move(w.bytes());
}

bool QVAnalyzerView::readLook(AnalyzerMode m, const uint8_t* bytes, size_t size) {
    std::vector<LookRecord> records;
    // Parsing finishes before the first control is touched, so a refused file changes nothing.
    if (!hasLooks(m) || !parseLook(m, bytes, size, records)) return false;
    readRecords(m, records);
    return true;
}

void QVAnalyzerView::readRecords(AnalyzerMode, const std::vector<LookRecord>& records) {
    AnalyzerControlsGuard guard(updating_);
    for (const LookRecord& r : records) {
        switch (r.type) {
        case LookRecord::Type::Gradient:
            if (r.row == kRowRamp) {
                // An invalid gradient record switches the ramp off, while for a trace it is
                // skipped and the trace keeps its gradient. Rows without a record also keep their
                // values.
                rampEnabled_ = r.valid;
                if (r.valid) setRowStops(kRowRamp, r.stops);
            } else if (r.valid) {
                setRowStops(r.row, r.stops);
                scope.setTraceGradient(r.row - kRowTrace, r.stops);
            }
            break;
        case LookRecord::Type::Colour:
            setRowColour(r.row, r.colour);
            break;
        case LookRecord::Type::Value:
            setRowValue(r.row, r.value);
            break;
        }
    }
}

// ---- the picker ----

QVLookPicker::QVLookPicker(QVAnalyzerView* view, AnalyzerMode mode)
    : QVBoxLayout(kAxisX), view_(view), mode_(mode) {
    setSpacing(0);
    setCrossAxisAlign(kAlignCenter);
    setCssClass(jx::ImmutableString("analyzer-look"));
    chooser = new QVValueChip;
    chooser->setLabel("");
    insertChild(chooser, 0, nullptr, 0);
    nameField = new QVLookNameField(this);
    nameField->setCssClass(jx::ImmutableString("analyzer-look-name"));
    nameField->setPlaceholder(jx::ImmutableString("Name"));
    nameField->setFocusSelectAll(true);
    // Hidden from the start, because the field's visibility is what isNaming reads.
    nameField->setVisibility(kGone);
    insertChild(nameField, 0, nullptr, 0);
    saveButton = actionButton("SAVE", "Save the current look");
    insertChild(saveButton, 0, nullptr, 0);
    removeButton = actionButton("DEL", "Remove this look");
    insertChild(removeButton, 0, nullptr, 0);
    // Has to come last: it uses the name field and both buttons.
    updateButtons();
}

bool QVLookPicker::onEvent(WidgetEvent& e) {
    if (e.type == kEventClick && e.target == saveButton) {
        beginNaming();
        return true;
    }
    if (e.type == kEventClick && e.target == removeButton) {
        view_->removeLook(mode_);
        return true;
    }
    return QVBoxLayout::onEvent(e);
}

bool QVLookPicker::isNaming() const {
    return nameField->getVisibility() != kGone;
}

void QVLookPicker::beginNaming() {
    const std::string proposed = view_->catalog(mode_).proposedName();
    int32_t w = 0;
    if (Font* font = getFont()) {
        TextDrawParams p;
        p.initWithFontColorFlags(font, 0xFF000000u, 17);
        w = int32_t(std::ceil(measureText(p, jx::StringView("MMMMMMMMMMMMMMMM"))));
    }
    // The field is at least as wide as the picker was at its last layout, and wide enough for the
    // row of Ms. A picker of 180 and a text of 203.4 give 204; without a font the picker's width
    // alone counts.
    const int32_t d = std::max(rect.width, w);
    LayoutParams lp;
    lp.minWidth = lp.prefWidth = d;
    nameField->setLayoutParams(lp);
    chooser->setVisibility(kGone);
    nameField->setVisibility(kVisible);
    nameField->setText(jx::ImmutableString(proposed.c_str()));
    updateButtons();
    relayout();
    // The field is made visible and filled before it takes the focus, and losing that focus later
    // ends the naming.
    setFocusedWidget(nameField, 0);
    nameField->selectAll();
}

// Does nothing unless naming is under way, so a second call, such as from a focus loss during the
// first, is harmless.
void QVLookPicker::endNaming(bool commit) {
    if (!isNaming()) return;
    const std::string text(nameField->getText().sv());
    // Hiding the field before saving makes isNaming false, so the button updates that saveLook
    // triggers already see the naming as over.
    nameField->setVisibility(kGone);
    chooser->setVisibility(kVisible);
    if (commit) view_->saveLook(mode_, text);
    updateButtons();
    relayout();
}

void QVLookPicker::updateButtons() {
    const LookCatalog& c = view_->catalog(mode_);
    // Without a folder there is nowhere to save, so both buttons disappear, as they do during
    // naming. Remove is also disabled while the selected entry is not a file.
    const bool shown = !c.folder.empty() && !isNaming();
    saveButton->setVisibility(shown ? kVisible : kGone);
    removeButton->setVisibility(shown ? kVisible : kGone);
    removeButton->setStateBits(kStateDisabled, !c.isFileEntry(c.selected));
}

void QVLookPicker::relayout() {
    invalidateLayout(3, true);
    QVAnalyzerOverlay* panel = view_->overlay(int32_t(mode_));
    panel->invalidateLayout(3, true);
    // The rows are placed at once; the stage's layers follow only if this mode's panel is the one
    // open.
    panel->placeRows();
    if (view_->settingsOpen() && view_->mode() == int32_t(mode_)) view_->stage()->placeLayers();
}

// ---- the name field ----

bool QVLookNameField::onEvent(WidgetEvent& e) {
    // Enter with a modifier is left to the edit field.
    if (e.type == kEventKeyDown && e.key == kKeyEnter && e.modifiers == 0) {
        picker_->endNaming(true);
        return true;
    }
    if (e.type == kEventShortcut && e.refId == QVID("close").value) {
        picker_->endNaming(false);
        return true;
    }
    return QVEditField::onEvent(e);
}

void QVLookNameField::onFocusChanged(bool focused, int32_t reason) {
    QVEditField::onFocusChanged(focused, reason);
    // While the tree is being destroyed the picker is left alone, since endNaming would reach into
    // its other children and the view.
    if (!focused && !isDyingInTree(this)) picker_->endNaming(false);
}

} // namespace qv
