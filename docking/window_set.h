#pragma once
// WindowSet: a saved arrangement of dock windows. A tree of 16-bit handles
// whose nodes mirror the dock widgets of one window manager: floating
// windows, the dock container with its chain of layouts down to the
// content layout, tab containers and container windows. Records never
// move while the set grows, and a set owns nothing but its records: the
// widget of a node is only watched.
#include <cstdint>

#include "base/data_tree.h"
#include "base/immutable_string.h"
#include "base/logger.h"
#include "ui/core/widget_listener.h"

namespace qv {

class QVNode;
class QVWidget;
class WindowTypeRegistry;

struct WindowSetNode {
    enum class Kind : uint8_t {
        Root = 0,
        DockContainer = 1,
        DockContainerMain = 2,
        Tabs = 3,
        ContainerWindow = 4,
        Layout = 5,
        Window = 6,
        None = 7,
    };
    // When a layout goes away by itself: never, with no children left, or
    // with one child left (replaced by that child).
    enum AutoDelete : uint32_t { kAutoDeleteNever = 0, kAutoDeleteZero = 1, kAutoDeleteOne = 2 };
    enum ApplyFlags : uint8_t {
        kApplyNew = 0x01,
        kApplyRemoved = 0x02,
        kApplyPlaced = 0x04,
        kApplyHasOldContent = 0x08,
        kApplyHasLiveContent = 0x10,
        kApplyEmptied = 0x20,
    };
    static constexpr uint32_t kGravityAll = 15;
    static constexpr double kUnknownExtent = -99999.0;

    int32_t rect[4] = {0, 0, 0, 0}; // x, y, width, height
    // Windows: the id of the registered window type. Root: the set's id.
    uint32_t id = 0;
    Kind kind = Kind::Window;
    uint32_t gravity = kGravityAll;
    uint32_t axis = 0;
    int32_t tabIndex = 0;
    double dragScale = 1.0;
    uint8_t viewport = 0;
    uint32_t autoDelete = kAutoDeleteNever;
    WidgetSafePtrT<QVWidget> widget;
    // The layout state, copied as one block between sets.
    struct LayoutState {
        double extentX = kUnknownExtent;
        double extentY = kUnknownExtent;
        double sizeWeight = 1.0;
        double animProgress = 1.0;
        double animTimeFraction = 0.0;
        int32_t animAxis = 0;
        uint8_t animRunning = 0;
        uint8_t animHiding = 0;
    } layoutState;
    int32_t diffIndex = -1;
    uint8_t applyFlags = 0;
    jx::ImmutableString uiState;
};

class WindowSet {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    using Kind = WindowSetNode::Kind;
    using Tree = jx::DataTreeOf<WindowSetNode>;
    using Links = Tree::Links;

    WindowSet();
    ~WindowSet();
    WindowSet(const WindowSet&) = delete;
    WindowSet& operator=(const WindowSet&) = delete;

    // Back to a new set: every handle freed, a fresh Root, no name.
    void clear();
    // The name and the id that follows from it (0 for an empty name); the
    // root carries the id too.
    void setName(const jx::ImmutableString& name);

    uint16_t root() const { return rootHandle_; }
    const jx::ImmutableString& name() const { return name_; }
    uint32_t id() const { return id_; }
    void setId(uint32_t id) { id_ = id; }
    uint16_t dockContainerHandle = kNone;
    uint16_t dockContainerMainHandle = kNone;

    WindowSetNode& node(uint16_t h) { return tree_.data(h); }
    const WindowSetNode& node(uint16_t h) const { return tree_.nodeData[h]; }
    const Links& links(uint16_t h) const { return tree_.links(h); }
    uint16_t firstChild(uint16_t h) const { return links(h).firstChild; }
    uint16_t lastChild(uint16_t h) const { return links(h).lastChild; }
    uint16_t nextSibling(uint16_t h) const { return links(h).nextSibling; }
    uint16_t prevSibling(uint16_t h) const { return links(h).prevSibling; }
    uint16_t parent(uint16_t h) const { return links(h).parent; }
    uint16_t childCount(uint16_t h) const { return links(h).childCount; }
    bool isAllocated(uint16_t h) const { return h != kNone && tree_.allocator.isUsed(h); }
    // Handles in use, the root included.
    uint16_t nodeCount() const { return tree_.allocator.usedCount(); }
    // One more than the largest handle the set can hand out now.
    uint32_t handleCapacity() const { return tree_.allocator.capacity(); }

    // A new unlinked node with default fields; kNone when 65,535 are in use.
    uint16_t allocateNode();
    void appendChild(uint16_t parent, uint16_t child) { tree_.appendChild(parent, child); }
    void prependChild(uint16_t parent, uint16_t child);
    // Right after the sibling; prepended when the sibling is not a node.
    void insertAfter(uint16_t parent, uint16_t child, uint16_t sibling);
    void unlink(uint16_t h) { tree_.detach(h); }
    // Every descendant of h goes, children before their parents.
    void removeChildren(uint16_t h);
    // h and its descendants go.
    void removeSubtree(uint16_t h);

    // Pre-order over the whole tree; kNone after the last node.
    uint16_t nextPreorder(uint16_t h) const;
    // From h on in pre-order (past h's subtree), the first node of the kind.
    uint16_t findKind(uint16_t from, Kind kind) const;
    // Sets the mode on every Layout child of h and, below those, theirs.
    void setLayoutAutoDelete(uint16_t h, uint32_t mode);

    // "" for None and for values without a name.
    static const char* kindName(Kind kind);
    // The kind with the exact name; false when none has it (None has none).
    static bool kindFromName(jx::StringView name, Kind& kind);

private:
    void freeNode(uint16_t h);

    Tree tree_;
    uint16_t rootHandle_ = kNone;
    jx::ImmutableString name_;
    uint32_t id_ = 0;
};

// The set as one "window_layout" node (the caller owns it); the registry
// gives the names of the window types.
QVNode* writeWindowSet(const WindowSet& set, const WindowTypeRegistry& registry);
// Fills the set from a "window_layout" node and tells the registry the
// window type names it meets. False when an item names no kind, when the
// set is deeper or larger than a layout can be, when it lacks its dock
// container, or when it is not valid; the thread's log says why.
bool readWindowSet(WindowSet& set, const QVNode* node, WindowTypeRegistry& registry);

// Limits of a set read from text.
constexpr int32_t kWindowSetMaxDepth = 64;
constexpr int32_t kWindowSetMaxNodes = 1024;

// The shape rules a set must meet before dock widgets can take it; the
// first broken rule is logged (level 5) and the result is false.
bool validateWindowSet(const WindowSet& set, jx::Logger& logger);
bool validateWindowSetContent(const WindowSet& set, uint16_t node, jx::Logger& logger);
// One error line "[WindowSet <name>] <message>" ("[WindowSet] ..." for a
// set without a name).
void logWindowSetProblem(jx::Logger& logger, const WindowSet& set, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

} // namespace qv
