#pragma once
// Drag and drop between programs by the XDND protocol (version 5), on the
// window thread's connection. The target side accepts drags that offer a
// file list (text/uri-list, read first) or text, and hands the local paths
// to the platform's drop callbacks; the source side offers a file list
// from one of our windows and runs until the drop ends.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/window_layer.h"

struct _XDisplay;
union _XEvent;

namespace qv::platform {
class DetachedPlatform;
}

namespace qv::platform::x11 {

// The longest file list a drop from another program may send, in bytes.
inline constexpr long kMaxDropListBytes = 1 << 20;

// The protocol's atoms.
struct XdndAtoms {
    explicit XdndAtoms(_XDisplay* display);
    unsigned long aware, enter, position, status, leave, drop, finished, selection, typeList, actionList,
        copy, move, link, ask, uriList;
};

class XdndTarget {
public:
    // What a drag over one of our windows reports: phase 0 enter, 1 over,
    // 2 leave, 3 drop, the point in client coordinates, the paths and the
    // platform modifier bits held at the latest position.
    using Post = std::function<void(unsigned long window, int32_t phase, int32_t x, int32_t y,
                                    std::vector<std::string> paths, int32_t modifiers)>;
    XdndTarget(_XDisplay* display, Post post);
    // Marks a window as a drop target.
    void makeAware(unsigned long window);
    void forget(unsigned long window);
    // XdndEnter, XdndPosition, XdndLeave and XdndDrop; false for others.
    bool handleClientMessage(const _XEvent& ev);
    // The file list asked for by a drag; false for other selections.
    bool handleSelectionNotify(const _XEvent& ev);

    // Effect bits from an XDND action atom.
    uint32_t effectOfAction(unsigned long action) const;
    unsigned long actionOfEffect(uint32_t effect) const;

private:
    struct Drag {
        unsigned long source = 0, target = 0;
        int version = 0;
        bool offersFiles = false, offersText = false, accepting = false;
        bool asked = false, havePaths = false, entered = false, dropPending = false;
        std::vector<std::string> paths;
        int32_t x = 0, y = 0;
        uint32_t offered = 0, effect = 0;
        int32_t modifiers = 0;
        unsigned long time = 0;
    };
    void sendStatus();
    void sendFinished(bool accepted);
    void askForFiles(unsigned long time);
    void pathsArrived();
    void drop();
    // The platform modifier bits the keyboard holds now.
    int32_t heldModifiers();
    uint32_t offeredEffects(unsigned long action);

    _XDisplay* display_;
    Post post_;
    std::set<unsigned long> aware_;
    Drag drag_;
    XdndAtoms atoms_;
    unsigned long data_;
};

// The drag of files out of one of our windows: pointer and keyboard are
// grabbed on it; the window under the pointer that is XDND-aware is told
// where the drag is; a button release drops on a target whose answer to the
// latest position accepts (waiting a while for that answer when it is still
// on its way), Esc cancels.
class XdndSource {
public:
    XdndSource(_XDisplay* display);
    // Starts a drag from window; false for no paths or a failed grab.
    bool begin(unsigned long window, const std::vector<std::string>& paths);
    bool active() const { return window_ != 0; }
    // Events while the drag runs; true when consumed.
    bool handleEvent(_XEvent& ev);
    // The effect of the ended drag (0 none).
    uint32_t result() const { return result_; }
    void end();
    // A release whose answer never comes, and a drop whose target never
    // reports the end, give up after a while.
    void tick();

private:
    void moveTo(int32_t rootX, int32_t rootY, unsigned long time);
    void release(unsigned long time);
    void finishRelease(unsigned long time);
    unsigned long findTarget(int32_t rootX, int32_t rootY, int& version);
    void sendMessage(unsigned long to, unsigned long type, long a1, long a2, long a3, long a4);
    void serve(_XEvent& ev);

    _XDisplay* display_;
    unsigned long window_ = 0, target_ = 0, root_ = 0;
    int targetVersion_ = 0;
    int xiOpcode_ = -1;
    bool waitingStatus_ = false, accepted_ = false, dropped_ = false;
    // answered_: the current target has sent a status; releasing_: the
    // button is up and the answer to the latest position is awaited.
    bool answered_ = false, releasing_ = false;
    unsigned long releaseTime_ = 0;
    double releasedAt_ = 0;
    int32_t pendingX_ = 0, pendingY_ = 0;
    bool pendingMove_ = false;
    unsigned long dropTime_ = 0;
    double droppedAt_ = 0;
    uint32_t result_ = 0;
    std::string uriList_;
    XdndAtoms atoms_;
};

} // namespace qv::platform::x11
