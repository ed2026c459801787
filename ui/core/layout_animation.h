#pragma once
// The layout animation of a box: children grow from or shrink to nothing
// along the main axis while their siblings move to make room. One per box
// while anything animates; each animated child has a track with its own
// duration and easing, and a retargeted track continues from where the
// child is.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/easing.h"
#include "ui/core/box_distribution.h"
#include "ui/core/widget_animation.h"

namespace qv {

class QVBoxLayout;

class WidgetAnimationLayout : public WidgetAnimationObject {
    QVOBJECT(WidgetAnimationLayout, WidgetAnimationObject)

public:
    enum : int32_t { kEndNone = 0, kEndRemove = 1, kEndDelete = 2 };
    static constexpr double kNoTarget = -99999.0;
    // How long the animation runs on after its latest track has ended.
    static constexpr double kLingerSeconds = 5.0;

    struct State {
        double elapsed = 0, duration = 0, progress = 1.0, extent = 0;
        double startExtent = kNoTarget, targetExtent = kNoTarget;
        bool hasTrack = false, removing = false;
    };

    // `clock` is the animation manager that runs it (its time is read for the tracks).
    WidgetAnimationLayout(QVBoxLayout* box, AnimationManager& clock);

    void animateChild(QVWidget* child, double duration, int32_t easing, bool removing, bool fromZero,
                      int32_t endAction);
    void cancelChild(QVWidget* child);
    // Children coming and going while the animation runs. While it exists a
    // child's own layout value holds its entry index; the value the box
    // keeps for the child (its weight or dragged size) lives in the entry.
    int32_t onChildInserted(QVWidget* child, double layoutValue);
    bool onChildRemoved(QVWidget* child);
    // The new child takes the old child's entry and layout value.
    void onChildReplaced(QVWidget* newChild, QVWidget* oldChild);
    // The value the box keeps for a child of the box (0 without an entry).
    double getChildLayoutValue(const QVWidget* child) const;
    // Answers whether the value changed.
    bool setChildLayoutValue(QVWidget* child, double value);
    void setAllLayoutValues(double value);
    bool hasTrack(const QVWidget* child) const;
    int32_t getActiveTrackCount() const { return activeTracks_; }
    // Without a track these answer false with progress 1 and removing false.
    bool getChildProgressAndRemoving(const QVWidget* child, bool& removing, double& progress) const;
    bool getChildProgress(const QVWidget* child, double& progress) const;
    bool isChildRemoving(const QVWidget* child, bool& removing) const;
    State getChildState(const QVWidget* child) const;
    // The extents for the current time under the box's new context; answers the total main extent.
    double layoutStep(const BoxLayoutContext& context);
    // The child's current extent (spacing included), 0 without an entry.
    double extentOf(const QVWidget* child) const;

    // Tracks from outside, for an animation that resumes one captured
    // earlier. Times are on the animation's own clock (`localTime`), which
    // stands still while paused. Track indexes stay valid while the
    // animation lives; a retargeted child gets a new track.
    double localTime() const { return now(); }
    // The child's running track, or -1.
    int32_t findTrack(const QVWidget* child) const;
    // When the track began and the progress it began from (0 gone, 1 full).
    void setTrackStart(int32_t track, double startTime, double startProgress);
    // The extent the track began at (the captured size) and the one it ends
    // at, which then holds; kNoTarget: a showing track ends at the child's
    // preferred extent, a hiding one at nothing.
    void setTrackExtents(int32_t track, double capturedExtent, double targetExtent);
    // The eased progress of the track at the time; 1 for no track.
    double evaluateTrack(int32_t track, double time) const;
    // The track's extent at the time; 0 for no track.
    double evaluateTrackExtent(int32_t track, double time) const;
    void pause();
    void resume();
    bool paused() const { return paused_; }

    void onAnimationStart() override;
    void onAnimationUpdate(double progress) override;
    void onAnimationStop(bool aborted) override;

private:
    struct Entry {
        QVWidget* child = nullptr;
        int32_t track = -1;
        bool gone = false;
        double extent = 0;
        double layoutValue = 0;
    };
    struct Track {
        jx::EasingFunction easing = nullptr;
        int32_t entry = -1;
        double start = 0, duration = 0;
        bool removing = false;
        double startProgress = 0;
        int32_t endAction = kEndNone;
        double startExtent = 0, targetExtent = kNoTarget;
        // A target written from outside holds; otherwise a showing track
        // follows the child's preferred extent fitted to the room.
        bool targetFixed = false;
        // A point on the way (eased fraction, extent) taken when other
        // tracks changed; the extent continues through it to the target.
        double sampleExtent = kNoTarget, sampleFraction = kNoTarget;
        double end() const { return start + duration; }
    };

    int32_t entryOf(const QVWidget* child) const;
    // The entry of the child even when its own value no longer names it
    // (it left the box, or something overwrote the value).
    int32_t entryHolding(const QVWidget* child) const;
    double fractionOf(const Track& t, double time) const;
    double progressOf(const Track& t, double time) const;
    double extentAt(const Track& t, double fraction) const;
    double now() const;
    // The box's children with an entry, in the order the passes visit them.
    std::vector<int32_t> visitOrder() const;
    // What the static layout gives the members (entries in visiting order)
    // in a room (spacing included): each one's main size plus spacing,
    // scaled so that whole pixels do not leave the room unfilled.
    void staticExtents(const std::vector<int32_t>& members, double room, std::vector<double>& extents) const;
    // Keeps the animation running until the deadline on its own clock.
    void applyDeadline();
    void advance(double time);
    void sample(double time);
    void rebuildOrder();
    void retire(Track& track);
    void computeTargets(const std::vector<int32_t>& order);
    // The room (spacing included) the box will have at a time on this
    // animation's clock: an outer box animating along the same axis gives
    // this box its own extent then; otherwise the room of now.
    double roomAt(double time, double total) const;
    // A child's extent at a time on this animation's clock.
    double extentAtTime(const QVWidget* child, double time) const;
    double targetInRoom(int32_t track, double room, const std::vector<int32_t>& order) const;
    void returnLayoutValues();
    void cutTrack(int32_t entry);

    QVBoxLayout* box_;
    AnimationManager& clock_;
    BoxLayoutContext context_;
    std::vector<Entry> entries_;
    // Per entry: the child's constraints and gravity in axis terms as the
    // last layout step asked them (children that are not gone).
    std::vector<BoxChildMeasure> measures_;
    std::vector<int32_t> freeEntries_;
    std::vector<Track> tracks_;
    // Track indexes by end time (ties by index).
    std::vector<int32_t> order_;
    double current_ = 0;
    bool changed_ = false;
    double pausedAt_ = 0, pausedTotal_ = 0;
    bool paused_ = false;
    int32_t activeTracks_ = 0;
    // When the animation ends on its own clock: 5 seconds after the end of
    // the latest track, so that layouts settle before the box goes static.
    double deadline_ = kLingerSeconds;
};

// The measure pass while a layout animation runs: each child's main sizes
// count by its track's progress (1 without a track), the cross maxima blend
// towards the animating children's by their progress.
void measureChildrenAnimated(const BoxChildWalk& walk, const WidgetAnimationLayout& animation,
                             const BoxLayoutContext& context, BoxLayoutTotals& totals);
// The distribute pass while a layout animation runs: children at their
// animated extents, which adaptive gap dragging weights for growing children.
void distributeChildrenAnimated(QVBoxLayout* box, const AxisRect& content, const BoxLayoutContext& context,
                                int32_t used, WidgetAnimationLayout& animation);

} // namespace qv
