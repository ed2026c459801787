#include "common/ost_root.h"

#include "common/preset_save_dialog.h"
#include "common/status_strip.h"
#include "qva/presets/preset_field.h"
#include "qva/presets/strip_caps.h"
#include "render/draw_list.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/button.h"

namespace qv {

OstRoot::OstRoot() : framePoll(std::make_shared<FramePoll>()) {
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    flags |= kFocusable;
}

OstRoot::~OstRoot() {
    // Held notes end before anything else goes.
    keyboard.releaseAll();
    keyboard.setTarget(nullptr);
}

QV_CSS_TYPE(OstRoot, "QVWidget")

void OstRoot::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    painter.fillRect(0, 0, float(rect.width), float(rect.height), 0xff000000);
}

void OstRoot::layoutChildren(LayoutPassContext&, bool, bool) {
    // The editor places the children; the first pass only takes the focus.
    if (firstLayoutDone) return;
    firstLayoutDone = true;
    setFocusedWidget(this, 0);
}

bool OstRoot::onEvent(WidgetEvent& event) {
    if (presetBank.handleStripClick(event)) return true;
    if (event.type == kEventMouseDown && event.target == this && (flags & kFocusable))
        setFocusedWidget(this, 2);
    return keyboard.handleKey(event);
}

bool OstRoot::wantsKeyboardInput() const {
    return keyboard.enabled();
}

namespace {

constexpr uint32_t kPowerRow = 41, kOversampleRow = 42;

GlyphCap* makeCap(int32_t kind, const char* icon, const char* tooltip) {
    auto* cap = new GlyphCap();
    cap->glyphKind = kind;
    cap->flags &= ~QVWidget::kFocusable;
    cap->addClass(QVID("strip-icon"));
    cap->icon.removeClass(QVID("qva-chevron-right"));
    cap->icon.addClass(QVID(icon));
    placeCapIcon(*cap, cap->icon, cap->iconShare());
    if (tooltip) QVWidget::setTooltip(cap, jx::ImmutableString(tooltip));
    return cap;
}

QVButton* makeWord(const char* text, const char* tooltip) {
    auto* word = new QVButton();
    word->flags &= ~QVWidget::kFocusable;
    word->addClass(QVID("strip-text"));
    word->setText(jx::ImmutableString(text));
    if (tooltip) QVWidget::setTooltip(word, jx::ImmutableString(tooltip));
    return word;
}

} // namespace

QVWidget* OstRoot::buildBrowser(StatusStrip* statusStrip, QVWidget* hostRegion) {
    qva::PresetBank& bank = presetBank;
    GlyphCap* libraryCap =
        makeCap(2, "qva-library", "Browse the presets: banks, search, tags and favourites");
    GlyphCap* previous = makeCap(0, "qva-chevron-left", nullptr);
    auto* well = new qva::PresetField();
    well->addClass(QVID("strip-well"));
    GlyphCap* next = makeCap(1, "qva-chevron-right", nullptr);
    QVButton* save = makeWord("SAVE", nullptr);
    QVButton* del = makeWord("DELETE", "Delete the loaded user preset");
    if (statusStrip) {
        statusStrip->addSegment(StatusStrip::kLeft, libraryCap, 40, 6);
        statusStrip->addSegment(StatusStrip::kLeft, previous, 40, 0);
        statusStrip->addSegment(StatusStrip::kLeft, well, 440, 0);
        statusStrip->addSegment(StatusStrip::kLeft, next, 40, 0);
        statusStrip->addSegment(StatusStrip::kLeft, save, 72, 0);
        statusStrip->addSegment(StatusStrip::kLeft, del, 90, 0);
    }
    bank.presetExtension = ".ostrelpreset";
    bank.presetMenuId = "ostrel-preset-menu";
    bank.firstItemId = 44560;
    bank.menuOptions = &stripMenuOptions();
    bank.maxFolderDepth = 6;
    const auto keptRows = [](uint32_t row) { return row == kPowerRow || row == kOversampleRow; };
    bank.ignoreParameter = keptRows;
    bank.keepParameter = keptRows;
    bank.host.set(hostRegion);
    watchedHost.set(hostRegion);
    strip = statusStrip;
    bank.runtime = runtime;
    bank.well = well;
    bank.previousCap = previous;
    bank.nextCap = next;
    bank.saveWord = save;
    bank.deleteWord = del;
    bank.libraryCap = libraryCap;
    well->owner = &bank;
    well->wellStyle = &presetFieldStyle();
    bank.scanUserPresets();
    bank.syncWithRuntime();
    prepareLibrary();
    return presetManager;
}

void OstRoot::prepareLibrary() {
    qva::configureLibrary(library);
    library.onChanged = [this] { presetBank.resync(); };
    presetBank.presetSortKey = [this](const std::string& path) {
        const int32_t p = library.findUserPreset(path);
        return p >= 0 ? qva::presetOrder(library.data.presets[size_t(p)].meta) : qva::kNoOrder;
    };
    library.runtime = runtime;
    library.rescan();
    presetBank.resync();
    presetBank.library = &library;
    presetBank.onSave = [this] { openSaveDialog(); };
}

void OstRoot::openSaveDialog() {
    if (!saveDialog) {
        saveDialog = new PresetSaveDialog();
        saveDialog->library = &library;
        saveDialog->onSaved = [this](int32_t preset) {
            if (preset >= 0 && size_t(preset) < library.data.presets.size())
                presetBank.selectPresetPath(library.data.presets[size_t(preset)].path);
        };
        saveDialog->onClosed = [this] { setFocusedWidget(this, 2); };
        insertChild(saveDialog, 0, nullptr, 0);
    }
    if (saveDialog->getVisibility() != 0) saveDialog->open({0, 0, rect.width, rect.height});
}

void OstRoot::refreshPresets() {
    presetBank.checkModified();
    if (saveDialog && saveDialog->getVisibility() == 0) {
        const jx::Rect whole{0, 0, rect.width, rect.height};
        if (saveDialog->getRect() != whole) saveDialog->setRect(whole);
    }
}

} // namespace qv
