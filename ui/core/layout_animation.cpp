#include "ui/core/layout_animation.h"

#include <algorithm>
#include <cmath>

#include "ui/core/box_layout.h"

namespace qv {

WidgetAnimationLayout::WidgetAnimationLayout(QVBoxLayout* box, AnimationManager& clock)
    : WidgetAnimationObject(box), box_(box), clock_(clock) {
    buildLayoutContext(context_, box);
    const int32_t s = context_.spacing;
    const bool keepsValues = context_.gapDrag != QVBoxLayout::kGapDragOff;
    for (QVWidget* c = box->firstChild(); c; c = c->nextSibling()) {
        Entry e;
        e.child = c;
        e.gone = c->getVisibility() == QVWidget::kGone;
        e.extent = e.gone ? 0.0 : double((context_.axis == 0 ? c->rect.width : c->rect.height) + s);
        e.layoutValue = keepsValues ? childLayoutValue(c, context_.gapDrag) : 0.0;
        entries_.push_back(e);
    }
    measures_.resize(entries_.size());
    // With weights the children's rectangles are weighted shares; the
    // extents are what the passes give before the weights, which the
    // animated distribution applies again.
    if (context_.gapDrag == QVBoxLayout::kGapDragAdaptive) {
        std::vector<int32_t> shown;
        const bool reverse = box->getReverseOrder();
        for (size_t k = 0; k < entries_.size(); ++k) {
            const size_t i = reverse ? entries_.size() - 1 - k : k;
            if (entries_[i].gone) continue;
            measures_[i] = measureChild(entries_[i].child, context_);
            shown.push_back(int32_t(i));
        }
        std::vector<double> extents;
        staticExtents(shown, double(context_.availableMain) + s, extents);
        for (size_t k = 0; k < shown.size(); ++k) entries_[size_t(shown[k])].extent = extents[k];
    }
    for (size_t i = 0; i < entries_.size(); ++i) entries_[i].child->parentData.setInt(int32_t(i));
}

double WidgetAnimationLayout::now() const {
    const double t = clock_.now() - startTime();
    return (paused_ ? pausedAt_ : t) - pausedTotal_;
}

int32_t WidgetAnimationLayout::entryOf(const QVWidget* child) const {
    if (!child || child->parentData.type() != jx::kVariantInt) return -1;
    const int32_t i = child->parentData.getInt();
    if (i < 0 || size_t(i) >= entries_.size() || entries_[size_t(i)].child != child) return -1;
    return i;
}

int32_t WidgetAnimationLayout::entryHolding(const QVWidget* child) const {
    const int32_t e = entryOf(child);
    if (e >= 0 || !child) return e;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].child == child) return int32_t(i);
    return -1;
}

double WidgetAnimationLayout::fractionOf(const Track& t, double time) const {
    const double u = time - t.start;
    if (u < 0) return 0.0;
    if (u >= t.duration) return 1.0;
    const double x = u / t.duration;
    return t.easing ? t.easing(x) : x;
}

double WidgetAnimationLayout::progressOf(const Track& t, double time) const {
    const double target = t.removing ? 0.0 : 1.0;
    return t.startProgress + fractionOf(t, time) * (target - t.startProgress);
}

double WidgetAnimationLayout::extentAt(const Track& t, double f) const {
    const double s = t.startExtent;
    const double e = t.targetExtent == kNoTarget ? s : t.targetExtent;
    const double a = t.sampleFraction, x = t.sampleExtent;
    if (a == kNoTarget || std::fabs(a - 1.0) <= 1e-9) return s + f * (e - s);
    // Piecewise linear through the sample, so a re-planned track goes on
    // from where it was.
    if (a >= 0.1 && a <= 1.0) return f < a ? s + (x - s) * f / a : x + (e - x) * (f - a) / (1.0 - a);
    if (a < 0.1) return f < a ? x + (a - f) * (s - e) : x + (e - x) * (f - a) / (1.0 - a);
    if (f > a) return x + (f - a) * (e - s);
    if (f >= 1.0) return e + (x - e) * (f - 1.0) / (a - 1.0);
    return s + f * (e - s);
}

std::vector<int32_t> WidgetAnimationLayout::visitOrder() const {
    std::vector<int32_t> order;
    order.reserve(entries_.size());
    const BoxChildWalk walk = box_->childWalk();
    for (QVWidget* c = walk.first; c; c = walk.next(c))
        if (const int32_t e = entryOf(c); e >= 0) order.push_back(e);
    return order;
}

void WidgetAnimationLayout::staticExtents(const std::vector<int32_t>& members, double room,
                                          std::vector<double>& extents) const {
    std::vector<BoxChildMeasure> children(members.size());
    for (size_t k = 0; k < members.size(); ++k) children[k] = measures_[size_t(members[k])];
    BoxLayoutContext c = context_;
    const double spacing = c.spacing;
    c.availableMain = std::max(roundHalfAway(room - spacing), 0);
    BoxLayoutTotals totals;
    measureMeasured(children.data(), children.size(), c, totals);
    std::vector<int32_t> sizes(children.size());
    distributeMeasured(children.data(), children.size(), c, totals, sizes.data());
    // Children that fill the whole pixels of the room fill the room itself.
    const double whole = double(c.availableMain) + spacing;
    double sum = 0;
    for (int32_t size : sizes) sum += double(size) + spacing;
    const double scale = whole > 0 && sum == whole ? std::max(room, 0.0) / whole : 1.0;
    extents.resize(members.size());
    for (size_t k = 0; k < members.size(); ++k) extents[k] = (double(sizes[k]) + spacing) * scale;
}

void WidgetAnimationLayout::applyDeadline() {
    // While paused the clock stands still: nothing may end.
    setDuration(paused_ ? 1e12 : deadline_ + pausedTotal_);
}

void WidgetAnimationLayout::animateChild(QVWidget* child, double duration, int32_t easing, bool removing,
                                         bool fromZero, int32_t endAction) {
    if (!child) return;
    if (clock_.instantDepth() > 0) duration = 0;
    int32_t e = entryOf(child);
    if (e < 0) {
        if (child->parent != box_) return;
        e = onChildInserted(child, childLayoutValue(child, context_.gapDrag));
    }
    const double t = now();
    deadline_ = std::max(deadline_, t + std::max(duration, 0.0) + kLingerSeconds);
    applyDeadline();
    setResting(false);
    sample(t);
    Entry& entry = entries_[size_t(e)];
    double extent = entry.extent;
    double startProgress = fromZero ? 0.0 : 1.0;
    if (entry.track >= 0) {
        Track& old = tracks_[size_t(entry.track)];
        extent = extentAt(old, fractionOf(old, t));
        startProgress = (fromZero && !removing) ? 0.0 : progressOf(old, t);
        old.entry = -1;
        --activeTracks_;
    }
    if (fromZero) extent = 0;
    entry.extent = extent;
    entry.gone = false;
    Track track;
    track.easing = jx::easingFunction(easing);
    track.entry = e;
    track.start = t;
    track.duration = std::max(duration, 0.0);
    track.removing = removing;
    track.startProgress = startProgress;
    track.endAction = endAction;
    track.startExtent = extent;
    track.targetExtent = removing ? 0.0 : kNoTarget;
    tracks_.push_back(track);
    entry.track = int32_t(tracks_.size() - 1);
    ++activeTracks_;
    changed_ = true;
}

int32_t WidgetAnimationLayout::findTrack(const QVWidget* child) const {
    const int32_t e = entryOf(child);
    return e < 0 ? -1 : entries_[size_t(e)].track;
}

void WidgetAnimationLayout::setTrackStart(int32_t track, double startTime, double startProgress) {
    if (track < 0 || size_t(track) >= tracks_.size()) return;
    tracks_[size_t(track)].start = startTime;
    tracks_[size_t(track)].startProgress = std::clamp(startProgress, 0.0, 1.0);
    changed_ = true;
    setResting(false);
}

void WidgetAnimationLayout::setTrackExtents(int32_t track, double capturedExtent, double targetExtent) {
    if (track < 0 || size_t(track) >= tracks_.size()) return;
    Track& t = tracks_[size_t(track)];
    t.startExtent = std::max(capturedExtent, 0.0);
    t.targetFixed = targetExtent != kNoTarget;
    t.targetExtent = t.targetFixed ? std::max(targetExtent, 0.0) : t.removing ? 0.0 : kNoTarget;
    t.sampleExtent = t.sampleFraction = kNoTarget;
    changed_ = true;
    setResting(false);
}

double WidgetAnimationLayout::evaluateTrack(int32_t track, double time) const {
    if (track < 0 || size_t(track) >= tracks_.size()) return 1.0;
    return progressOf(tracks_[size_t(track)], time);
}

double WidgetAnimationLayout::evaluateTrackExtent(int32_t track, double time) const {
    if (track < 0 || size_t(track) >= tracks_.size()) return 0.0;
    const Track& t = tracks_[size_t(track)];
    return extentAt(t, fractionOf(t, time));
}

void WidgetAnimationLayout::cancelChild(QVWidget* child) {
    cutTrack(entryOf(child));
}

void WidgetAnimationLayout::cutTrack(int32_t e) {
    if (e < 0 || entries_[size_t(e)].track < 0) return;
    tracks_[size_t(entries_[size_t(e)].track)].entry = -1;
    entries_[size_t(e)].track = -1;
    --activeTracks_;
    changed_ = true;
    setResting(false);
}

int32_t WidgetAnimationLayout::onChildInserted(QVWidget* child, double layoutValue) {
    if (!child) return -1;
    if (const int32_t known = entryOf(child); known >= 0) return known;
    Entry e;
    e.child = child;
    e.gone = child->getVisibility() == QVWidget::kGone;
    e.layoutValue = layoutValue;
    int32_t index = int32_t(entries_.size());
    if (!freeEntries_.empty()) {
        index = freeEntries_.back();
        freeEntries_.pop_back();
        entries_[size_t(index)] = e;
    } else {
        entries_.push_back(e);
        measures_.emplace_back();
    }
    if (!e.gone) measures_[size_t(index)] = measureChild(child, context_);
    child->parentData.setInt(index);
    return index;
}

bool WidgetAnimationLayout::onChildRemoved(QVWidget* child) {
    const int32_t e = entryHolding(child);
    if (e < 0) return false;
    cutTrack(e);
    child->parentData.clear();
    entries_[size_t(e)] = Entry{};
    entries_[size_t(e)].gone = true;
    freeEntries_.push_back(e);
    return true;
}

void WidgetAnimationLayout::onChildReplaced(QVWidget* newChild, QVWidget* oldChild) {
    if (!newChild || !oldChild) return;
    // The old child may have left the box already, its layout value cleared.
    const int32_t e = entryHolding(oldChild);
    if (e < 0) return;
    cutTrack(e);
    oldChild->parentData.setInt(-1);
    Entry& entry = entries_[size_t(e)];
    entry.child = newChild;
    entry.gone = newChild->getVisibility() == QVWidget::kGone;
    newChild->parentData.setInt(e);
}

double WidgetAnimationLayout::getChildLayoutValue(const QVWidget* child) const {
    const int32_t e = entryOf(child);
    return e < 0 ? 0.0 : entries_[size_t(e)].layoutValue;
}

bool WidgetAnimationLayout::setChildLayoutValue(QVWidget* child, double value) {
    const int32_t e = entryOf(child);
    if (e < 0 || entries_[size_t(e)].layoutValue == value) return false;
    entries_[size_t(e)].layoutValue = value;
    return true;
}

void WidgetAnimationLayout::setAllLayoutValues(double value) {
    for (Entry& e : entries_) e.layoutValue = value;
}

// The children get their values back; with gap dragging off the box keeps
// none for them.
void WidgetAnimationLayout::returnLayoutValues() {
    const bool keepsValues = box_->getDragResize() != QVBoxLayout::kGapDragOff;
    for (Entry& e : entries_) {
        if (!e.child || entryOf(e.child) < 0) continue;
        if (keepsValues)
            e.child->parentData.setDouble(e.layoutValue);
        else
            e.child->parentData.clear();
    }
}

bool WidgetAnimationLayout::hasTrack(const QVWidget* child) const {
    const int32_t e = entryOf(child);
    return e >= 0 && entries_[size_t(e)].track >= 0;
}

bool WidgetAnimationLayout::getChildProgressAndRemoving(const QVWidget* child, bool& removing,
                                                        double& progress) const {
    removing = false;
    progress = 1.0;
    const int32_t e = entryOf(child);
    if (e < 0 || entries_[size_t(e)].track < 0) return false;
    const Track& t = tracks_[size_t(entries_[size_t(e)].track)];
    removing = t.removing;
    progress = progressOf(t, now());
    return true;
}

bool WidgetAnimationLayout::getChildProgress(const QVWidget* child, double& progress) const {
    bool removing = false;
    return getChildProgressAndRemoving(child, removing, progress);
}

bool WidgetAnimationLayout::isChildRemoving(const QVWidget* child, bool& removing) const {
    double progress = 1.0;
    return getChildProgressAndRemoving(child, removing, progress);
}

WidgetAnimationLayout::State WidgetAnimationLayout::getChildState(const QVWidget* child) const {
    State s;
    const int32_t e = entryOf(child);
    if (e < 0) return s;
    s.extent = entries_[size_t(e)].extent;
    if (entries_[size_t(e)].track < 0) return s;
    const Track& t = tracks_[size_t(entries_[size_t(e)].track)];
    const double time = now();
    s.elapsed = time - t.start;
    s.duration = t.duration;
    s.progress = progressOf(t, time);
    s.startExtent = t.startExtent;
    s.targetExtent = t.targetExtent;
    s.hasTrack = true;
    s.removing = t.removing;
    return s;
}

double WidgetAnimationLayout::extentOf(const QVWidget* child) const {
    const int32_t e = entryOf(child);
    return e < 0 ? 0.0 : entries_[size_t(e)].extent;
}

void WidgetAnimationLayout::rebuildOrder() {
    order_.resize(tracks_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = int32_t(i);
    std::stable_sort(order_.begin(), order_.end(), [&](int32_t a, int32_t b) {
        return tracks_[size_t(a)].end() < tracks_[size_t(b)].end();
    });
}

// Each running track with a target remembers where it is, so that new
// targets continue from there. Sampling again at the same time changes
// nothing: the extent passes through the last sample.
void WidgetAnimationLayout::sample(double time) {
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        Track& t = tracks_[size_t(*it)];
        if (t.entry < 0 || t.targetExtent == kNoTarget) continue;
        const double f = fractionOf(t, time);
        const double x = extentAt(t, f);
        t.sampleFraction = f;
        t.sampleExtent = x;
    }
}

void WidgetAnimationLayout::retire(Track& t) {
    Entry& e = entries_[size_t(t.entry)];
    e.extent = extentAt(t, 1.0);
    e.track = -1;
    t.entry = -1;
    --activeTracks_;
    if (!t.removing || !e.child) return;
    e.gone = true;
    e.extent = 0;
    QVWidget* child = e.child;
    child->setVisibility(QVWidget::kGone);
    if (t.endAction == kEndRemove) WidgetAnimations::removeAfterAnimations(child);
    if (t.endAction == kEndDelete) WidgetAnimations::deleteAfterAnimations(child);
}

void WidgetAnimationLayout::advance(double time) {
    if (changed_) {
        rebuildOrder();
        changed_ = false;
        sample(time);
    }
    size_t first = 0;
    while (first < order_.size() && tracks_[size_t(order_[first])].entry < 0) ++first;
    if (first < order_.size() && time >= tracks_[size_t(order_[first])].end()) {
        sample(time);
        for (size_t i = first; i < order_.size(); ++i) {
            Track& t = tracks_[size_t(order_[i])];
            if (t.entry < 0) continue;
            if (time < t.end()) break;
            retire(t);
        }
    }
    current_ = time;
}

// The extent the track's child gets in a room by the box's static rules,
// among the children that still take room when the track ends: those
// without a track and those whose growing track ends no later.
double WidgetAnimationLayout::targetInRoom(int32_t track, double room,
                                           const std::vector<int32_t>& order) const {
    const Track& k = tracks_[size_t(track)];
    std::vector<int32_t> members;
    size_t own = order.size();
    for (int32_t i : order) {
        const Entry& e = entries_[size_t(i)];
        if (e.gone) continue;
        if (e.track >= 0 && e.track != track) {
            const Track& t = tracks_[size_t(e.track)];
            if (t.removing || t.end() > k.end() || (t.end() == k.end() && e.track > track)) continue;
        }
        if (e.track == track) own = members.size();
        members.push_back(i);
    }
    if (own == order.size()) return k.targetExtent;
    std::vector<double> extents;
    staticExtents(members, room, extents);
    return extents[own];
}

// Targets of the growing tracks, from the one that ends last: each gets
// the room its end leaves after the tracks that end later.
void WidgetAnimationLayout::computeTargets(const std::vector<int32_t>& order) {
    const double total = double(context_.availableMain) + context_.spacing;
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        Track& k = tracks_[size_t(*it)];
        if (k.entry < 0 || k.removing || k.targetFixed) continue;
        double room = roomAt(k.end(), total);
        for (auto later = order_.rbegin(); later != it; ++later) {
            const Track& t = tracks_[size_t(*later)];
            if (t.entry < 0 || t.end() <= k.end()) continue;
            room -= extentAt(t, fractionOf(t, k.end()));
        }
        k.targetExtent = targetInRoom(*it, room, order);
    }
}

double WidgetAnimationLayout::roomAt(double time, double total) const {
    const int32_t d = context_.distribution;
    if (d != QVBoxLayout::kDistributeAvailable && d != QVBoxLayout::kDistributeGravity &&
        d != QVBoxLayout::kDistributeEqualAvailable)
        return total;
    const auto* outerBox = box_ ? jx::typedObjectCast<QVBoxLayout>(box_->parent) : nullptr;
    const WidgetAnimationLayout* outer = outerBox ? outerBox->layoutAnimation : nullptr;
    if (!outer || outer->context_.axis != context_.axis || outer->entryOf(box_) < 0) return total;
    // The same moment on the outer animation's clock.
    const double outerTime = time + startTime() + pausedTotal_ - outer->startTime() - outer->pausedTotal_;
    const int16_t* pad = box_->padding;
    const int32_t padding = context_.axis == 0 ? pad[0] + pad[2] : pad[1] + pad[3];
    return outer->extentAtTime(box_, outerTime) - outer->context_.spacing - padding + context_.spacing;
}

double WidgetAnimationLayout::extentAtTime(const QVWidget* child, double time) const {
    const int32_t e = entryOf(child);
    if (e < 0) return 0;
    const Entry& entry = entries_[size_t(e)];
    if (entry.track < 0) return entry.extent;
    const Track& t = tracks_[size_t(entry.track)];
    return extentAt(t, fractionOf(t, time));
}

double WidgetAnimationLayout::layoutStep(const BoxLayoutContext& context) {
    context_ = context;
    advance(now());
    const double spacing = context.spacing;
    const double total = double(context.availableMain) + spacing;
    measures_.resize(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        e.gone = !e.child || (e.track < 0 && e.child->getVisibility() == QVWidget::kGone);
        if (!e.gone) measures_[i] = measureChild(e.child, context_);
    }
    const std::vector<int32_t> order = visitOrder();
    computeTargets(order);
    double animated = 0;
    std::vector<int32_t> still;
    for (int32_t i : order) {
        Entry& e = entries_[size_t(i)];
        if (e.gone) {
            e.extent = 0;
        } else if (e.track >= 0) {
            const Track& t = tracks_[size_t(e.track)];
            e.extent = extentAt(t, fractionOf(t, current_));
            animated += e.extent;
        } else {
            still.push_back(i);
        }
    }
    // The children without a track share what the animated ones leave by
    // the static rules, so once every track has ended they stand where the
    // static layout puts them.
    std::vector<double> shares;
    staticExtents(still, total - animated, shares);
    for (size_t k = 0; k < still.size(); ++k) entries_[size_t(still[k])].extent = shares[k];
    double sum = 0;
    for (int32_t i : order) sum += entries_[size_t(i)].extent;
    if (still.empty() && std::fabs(sum - total) > 0.01 && sum > 0.01 && total > 0.01) {
        for (int32_t i : order) entries_[size_t(i)].extent *= total / sum;
        sum = total;
    }
    return sum - spacing;
}

void WidgetAnimationLayout::pause() {
    if (paused_) return;
    pausedAt_ = clock_.now() - startTime();
    paused_ = true;
    // Its clock stands still: it moves nothing, and asks for no frame,
    // until it resumes.
    setResting(true);
    applyDeadline();
}

void WidgetAnimationLayout::resume() {
    if (!paused_) return;
    pausedTotal_ += (clock_.now() - startTime()) - pausedAt_;
    paused_ = false;
    setResting(false);
    applyDeadline();
}

void WidgetAnimationLayout::onAnimationStart() {
    if (box_) box_->invalidateLayout(3, true);
}

void WidgetAnimationLayout::onAnimationUpdate(double) {
    if (paused_ || !box_) return;
    advance(now());
    // Resting: the box stands where its static layout puts it until the end.
    if (isResting()) return;
    box_->invalidateLayout(3, true);
    // The last track has ended: this frame lays the box out as it stays,
    // and the time left moves nothing.
    setResting(activeTracks_ == 0 && !changed_);
}

void WidgetAnimationLayout::onAnimationStop(bool) {
    if (!box_) return;
    returnLayoutValues();
    if (box_->layoutAnimation == this) box_->layoutAnimation = nullptr;
    box_->invalidateLayout(3, true);
}

} // namespace qv
