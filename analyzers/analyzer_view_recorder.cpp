// The analyzer view's recorder hooks: attaching a card with its layer, the
// REC button and the recording pill, showing and hiding the card, and the
// confirmation before a recording goes to the trash.
#include <algorithm>
#include <string>

#include "analyzers/analyzer_view.h"
#include "analyzers/recorder_card.h"
#include "audio_ui/icon_button.h"
#include "ui/text/label.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {

// Icons of the pill's dot.
constexpr uint8_t kRecordingDot = 6, kPlayingDot = 8;
constexpr int32_t kEscapeKey = 10, kEnterKey = 11;
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;

// Hands the child back with its own type, so that a caller can keep it in a typed field or nest
// further widgets in it.
template <class W> W* addedTo(QVWidget* parent, W* child, const char* cssClass) {
    child->setCssClass(jx::ImmutableString(cssClass));
    parent->insertChild(child, 0, nullptr, 0);
    return child;
}

void setWidgetText(QVWidget* w, const std::string& text) {
    if (w->getText().sv() != text) w->setText(jx::ImmutableString(jx::StringView(text.data(), text.size())));
}

// Cuts after the last separator of either kind: "takes/a.wav" gives "a.wav", a bare name comes
// back whole, and a path that ends in a separator gives an empty string.
std::string fileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The confirmation's layer: its card sits in the middle at its preferred
// size, so that a press beside it is a press outside.
class ConfirmationLayer final : public QVAnalyzerLayer {
public:
    void onResized(WidgetSize oldSize) override {
        QVAnalyzerLayer::onResized(oldSize);
        QVWidget* c = firstChild();
        if (!c) return;
        const jx::Rect r = getContentRect();
        PreferredSize p;
        AvailableSize a;
        // The clamp comes before the cast because a negative or very large size would wrap in
        // sixteen bits.
        a.width = uint16_t(std::clamp(r.width, 0, 0x7FFF));
        a.height = uint16_t(std::clamp(r.height, 0, 0x7FFF));
        c->calculateLayoutConstraints(p, a);
        // A card larger than the layer is cut to it, which makes the offset zero. In a layer 600
        // wide, a card that prefers 200 starts 200 in from the left edge.
        const int32_t w = std::min(p.prefWidth, r.width), h = std::min(p.prefHeight, r.height);
        c->setRect({r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h});
    }
};

} // namespace

// Works once: with a card already attached, or with a null argument, it returns with nothing
// changed. That also keeps buildConfirmation from building its widgets a second time. card_ is
// stored first because carryAboveRoot and updateRecorderPill read it.
void QVAnalyzerView::attachRecorderCard(RecorderCard* card, QVAnalyzerLayer* layer) {
    if (card_ || !card || !layer) return;
    card_ = card;
    cardLayer_ = layer;
    if (card->parent != layer) layer->insertChild(card, 0, nullptr, 0);
    card->setGravity(kAllSides);
    layer->jumpReveal(0.0f);
    // The stage takes the layer itself when detached cards are off or when carryAboveRoot finds no
    // ancestor to carry it.
    if (!detachedCards || !carryAboveRoot(layer)) stage_->insertChild(layer, 0, nullptr, 0);
    recordDot_ = addedTo(recordPill_, new QVIconButton, "analyzer-rec-dot");
    recordTime_ = addedTo(recordPill_, new QVLabel, "analyzer-rec-time");
    buildConfirmation();
    card->setSource(source_);
    updateRecorderPill();
    invalidateLayout(3, true);
}

// Climbs to the topmost ancestor and puts a carrier there with the layer inside. When the view is
// itself the root it returns false before creating anything, and the caller must place the layer.
bool QVAnalyzerView::carryAboveRoot(QVAnalyzerLayer* layer) {
    QVWidget* root = this;
    while (root->parent) root = root->parent;
    if (root == this) return false;
    auto* carrier = new QVAnalyzerCardLayer(stage_, this);
    // The card's style context is preferred; for a card that has none yet, the view supplies it.
    carrier->adoptContextOf(card_->styleNode.styleContext ? card_ : static_cast<QVWidget*>(this));
    root->insertChild(carrier, 0, nullptr, 0);
    carrier->insertChild(layer, 0, nullptr, 0);
    detachedLayer_ = carrier;
    stage_->cardLayer = carrier;
    stage_->placeLayers();
    return true;
}

void QVAnalyzerView::buildConfirmation() {
    confirmLayers_[0] = new QVAnalyzerLayer;
    confirmLayers_[1] = new ConfirmationLayer;
    for (QVAnalyzerLayer* l : confirmLayers_) {
        l->jumpReveal(0.0f);
        stage_->insertChild(l, 0, nullptr, 0);
    }
    confirmLayers_[0]->setCssClass(jx::ImmutableString("analyzer-confirm-backdrop"));
    // Presses beside the box are not caught here: watchConfirmation recognises them by their
    // target.
    confirmLayers_[0]->flags |= kIgnoreInput;
    auto* box = addedTo(confirmLayers_[1], new QVBoxLayout(QVBoxLayout::kAxisY), "analyzer-confirm");
    confirmLabel_ = addedTo(box, new QVLabel, "analyzer-confirm-text");
    auto* buttons = addedTo(box, new QVBoxLayout(QVBoxLayout::kAxisX), "analyzer-confirm-buttons");
    confirmYes_ = addedTo(buttons, new QVButton, "analyzer-confirm-yes");
    confirmYes_->setText(jx::ImmutableString("Move to trash"));
    confirmNo_ = addedTo(buttons, new QVButton, "analyzer-confirm-no");
    confirmNo_->setText(jx::ImmutableString("Cancel"));
    for (QVAnalyzerLayer* l : confirmLayers_) l->setVisibility(kGone);
}

void QVAnalyzerView::showRecorder(bool show) {
    if (!card_ || show == recorderShown_) return;
    recorderShown_ = show;
    if (show) {
        // Opening the card closes the settings, and the flag, the button's value and the current
        // overlay have to change together.
        if (settingsOpen_) {
            settingsOpen_ = false;
            settingsButton_->setValue(0);
            if (mode_ < 3) overlays_[mode_]->setReveal(false, true);
        }
        card_->rescan();
        stage_->placeLayers();
    }
    cardLayer_->setReveal(show, true);
    updateRecorderPill();
    invalidateLayout(3, true);
}

// While the card shows, a card whose content grows or shrinks has the
// stage place its layers again.
void QVAnalyzerView::followCardLayerHeight() {
    if (!recorderShown_) {
        // -1 marks the height as unmeasured, so the next showing starts afresh.
        cardLayerHeight_ = -1;
        return;
    }
    const jx::Rect r = stage_->getContentRect();
    PreferredSize p;
    AvailableSize a;
    a.width = uint16_t(std::clamp(r.width, 0, 30000));
    a.height = uint16_t(std::clamp(r.height, 0, 30000));
    cardLayer_->calculateLayoutConstraints(p, a);
    if (p.prefHeight == cardLayerHeight_) return;
    // The first measurement is only stored, as showRecorder has already placed the layers. A
    // change from 240 to 300 after that places them again.
    const bool first = cardLayerHeight_ < 0;
    cardLayerHeight_ = p.prefHeight;
    if (!first) stage_->placeLayers();
}

// Recording takes precedence when recording and playing are both set. With neither, the pill goes,
// and the REC button shows only if there is a card with a folder.
void QVAnalyzerView::updateRecorderPill() {
    const bool busy = card_ && (card_->recording || card_->playing);
    if (!busy) {
        recordButton_->setVisibility(card_ && !card_->folder.empty() ? kVisible : kGone);
        recordPill_->setVisibility(kGone);
        // No whole second equals -1, so the next recording or playback writes its time at once,
        // even at zero.
        pillSeconds_ = -1;
        return;
    }
    recordButton_->setVisibility(kGone);
    recordPill_->setVisibility(kVisible);
    const uint8_t icon = card_->recording ? kRecordingDot : kPlayingDot;
    // The icon serves as the memory of the last state: the tooltips and the class change only when
    // it does.
    if (recordDot_->getIcon() != icon) {
        recordDot_->setIcon(icon);
        const jx::ImmutableString tip(card_->recording ? "Recording - show the recorder"
                                                       : "Playing - show the recorder");
        QVWidget::setTooltip(recordDot_, tip);
        QVWidget::setTooltip(recordTime_, tip);
        if (card_->recording)
            recordPill_->removeClass(QVID("playing"));
        else
            recordPill_->addClass(QVID("playing"));
    }
    const double seconds = card_->recording ? card_->recordingSeconds() : card_->playbackSeconds();
    // 3.2 and 3.9 seconds both give 3, so the text is formatted again only when the whole second
    // changes.
    const int32_t whole = seconds > 0 ? int32_t(seconds) : 0;
    if (whole != pillSeconds_) {
        pillSeconds_ = whole;
        setWidgetText(recordTime_, formatDuration(seconds));
    }
}

void QVAnalyzerView::beginDeleteConfirmation() {
    // The range test also covers the index into recordings below; a selection of -1 ends here.
    if (!card_ || confirming_ || card_->selected < 0 || card_->selected >= int32_t(card_->recordings.size()))
        return;
    setWidgetText(confirmLabel_,
                  "Move \"" + fileNameOf(card_->recordings[size_t(card_->selected)]) + "\" to the trash?");
    confirming_ = true;
    for (QVAnalyzerLayer* l : confirmLayers_) l->setVisibility(kVisible);
    stage_->placeLayers();
    for (QVAnalyzerLayer* l : confirmLayers_) l->setReveal(true, true);
    bar_->setOpacity(0.3f);
    bar_->flags |= kIgnoreInput;
}

void QVAnalyzerView::endDeleteConfirmation(bool confirmed) {
    if (!confirming_) return;
    // Cleared before the recording is deleted, so a further call made from there returns at once.
    confirming_ = false;
    for (QVAnalyzerLayer* l : confirmLayers_) l->setReveal(false, true);
    bar_->setOpacity(1.0f);
    bar_->flags &= ~kIgnoreInput;
    if (confirmed && card_) card_->deleteRecording(card_->selected);
}

bool QVAnalyzerView::onRecorderEvent(WidgetEvent& e) {
    if (!card_ || !e.target) return false;
    if (e.type == kEventClick) {
        if (e.target == recordButton_ || e.target == recordDot_ || e.target == recordTime_) {
            showRecorder(!recorderShown_);
            return true;
        }
        if (e.target == card_->closeButton) {
            showRecorder(false);
            return true;
        }
        if (confirming_ && (e.target == confirmYes_ || e.target == confirmNo_)) {
            endDeleteConfirmation(e.target == confirmYes_);
            return true;
        }
    }
    if (e.type == kEventCustom && e.refId == kRecorderDeleteRequest) {
        beginDeleteConfirmation();
        return true;
    }
    // The card's own changes go no further than the view.
    return e.type == kEventChanged && isInside(e.target, card_);
}

// During a confirmation: Escape cancels, Enter confirms, and a press
// outside the confirmation card cancels.
bool QVAnalyzerView::watchConfirmation(QVWidget* target, const WidgetEvent& e) {
    if (!confirming_) return false;
    if (e.type == kEventKeyDown && (e.key == kEscapeKey || e.key == kEnterKey)) {
        endDeleteConfirmation(e.key == kEnterKey);
        return true;
    }
    // The label's parent is the box from buildConfirmation, so presses on the text or either
    // button count as inside. An outside press cancels but still returns false, unlike the two
    // keys, which return true.
    if ((e.type == kEventMouseDown || e.type == kEventTouchDown) && !isInside(target, confirmLabel_->parent))
        endDeleteConfirmation(false);
    return false;
}

} // namespace qv
