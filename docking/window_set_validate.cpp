// The shape a window set must have before dock widgets can take it: one
// dock container with a single chain of layouts down to the content
// layout, at most one side layout on each side of each link, and content
// of windows, tab containers of windows and self-removing layouts.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/c_numbers.h"
#include "docking/window_set.h"
#include "ui/properties/enum_text.h"

namespace qv {

void logWindowSetProblem(jx::Logger& logger, const WindowSet& set, const char* format, ...) {
    if (logger.level() < jx::kLogTrace || logger.level() > jx::kLogError) return;
    char text[512];
    va_list args;
    va_start(args, format);
    jx::vsnprintfC(text, sizeof text, format, args);
    va_end(args);
    const jx::ImmutableString& name = set.name();
    logger.log(jx::kLogError, "[WindowSet%s%.*s] %s", name.empty() ? "" : " ", int(name.length()),
               name.data(), text);
}

namespace {

using Kind = WindowSetNode::Kind;
constexpr uint16_t kNone = WindowSet::kNone;

std::string gravityText(uint32_t gravity) {
    jx::ImmutableString text;
    gravityToText(gravity, text, " ");
    return std::string(text.sv());
}

bool checkRootChildren(const WindowSet& set, uint16_t dock, jx::Logger& logger) {
    for (uint16_t c = set.firstChild(set.root()); c != kNone; c = set.nextSibling(c)) {
        const Kind kind = set.node(c).kind;
        if (kind == Kind::DockContainer) {
            if (c != dock) return logWindowSetProblem(logger, set, "Multiple DockContainers"), false;
        } else if (kind == Kind::Window) {
            if (set.childCount(c) > 0)
                return logWindowSetProblem(logger, set, "Nodes of Kind::Window cannot have children"), false;
        } else if (kind == Kind::ContainerWindow) {
            if (!validateWindowSetContent(set, c, logger)) return false;
        } else {
            logWindowSetProblem(logger, set, "Illegal node type as child of root: %s",
                                WindowSet::kindName(kind));
            return false;
        }
    }
    return true;
}

bool checkSide(const WindowSet& set, uint16_t side, bool near, uint32_t axis, jx::Logger& logger) {
    const uint16_t p = set.parent(side);
    const uint16_t end = near ? set.firstChild(p) : set.lastChild(p);
    if (side != end) {
        const char* where = near ? (axis == 0 ? "left" : "top") : (axis == 0 ? "right" : "bottom");
        logWindowSetProblem(logger, set,
                            near ? "Side layout (%s) has to be first" : "Side layout (%s) has to be last",
                            where);
        return false;
    }
    if (axis == 0 || axis == 1) {
        const uint32_t want = near ? (axis == 0 ? 13 : 7) : (axis == 0 ? 14 : 11);
        const char* where = near ? (axis == 0 ? "left" : "top") : (axis == 0 ? "right" : "bottom");
        const uint32_t have = set.node(side).gravity;
        if (have != want) {
            logWindowSetProblem(logger, set, "Side layout (%s) has wrong gravity (%s). Should be (%s)", where,
                                gravityText(have).c_str(), gravityText(want).c_str());
            return false;
        }
    }
    return validateWindowSetContent(set, side, logger);
}

bool checkChain(const WindowSet& set, uint16_t main, jx::Logger& logger) {
    for (uint16_t g = main; g != kNone && set.node(g).kind != Kind::DockContainer; g = set.parent(g)) {
        const uint16_t p = set.parent(g);
        if (g != main) {
            if (set.node(g).kind != Kind::Layout) {
                logWindowSetProblem(
                    logger, set,
                    "Illegal Node Type %s. Nodes between dock container and dock container must "
                    "be of Kind::Layout,",
                    WindowSet::kindName(set.node(g).kind));
                return false;
            }
            const uint16_t siblings = set.childCount(p);
            if (siblings < 1 || siblings > 3) {
                logWindowSetProblem(
                    logger, set,
                    "Nodes between dock container and dock container root may only have 1 to 3 "
                    "children");
                return false;
            }
            if (siblings == 3 && (set.prevSibling(g) == kNone || set.nextSibling(g) == kNone)) {
                logWindowSetProblem(logger, set,
                                    "Nodes between dock container and dock container root need to be in the "
                                    "center");
                return false;
            }
        }
        if (p == kNone) break;
        const uint32_t axis = set.node(p).axis;
        if (set.prevSibling(g) != kNone && !checkSide(set, set.prevSibling(g), true, axis, logger))
            return false;
        if (set.nextSibling(g) != kNone && !checkSide(set, set.nextSibling(g), false, axis, logger))
            return false;
    }
    return true;
}

} // namespace

bool validateWindowSetContent(const WindowSet& set, uint16_t node, jx::Logger& logger) {
    for (uint16_t c = set.firstChild(node); c != kNone; c = set.nextSibling(c)) {
        const WindowSetNode& n = set.node(c);
        if (n.kind == Kind::Window) {
            if (set.childCount(c) > 0)
                return logWindowSetProblem(logger, set, "Nodes of Kind::Window cannot have children."), false;
        } else if (n.kind == Kind::Tabs) {
            for (uint16_t t = set.firstChild(c); t != kNone; t = set.nextSibling(t)) {
                if (set.node(t).kind != Kind::Window)
                    return logWindowSetProblem(logger, set, "Illegal node kind in tab container"), false;
                if (set.childCount(t) > 0)
                    return logWindowSetProblem(logger, set, "Windows cannot have children."), false;
            }
        } else if (n.kind == Kind::Layout) {
            if (n.gravity != WindowSetNode::kGravityAll)
                return logWindowSetProblem(logger, set, "Wrong gravity inside content layout."), false;
            if (n.autoDelete != WindowSetNode::kAutoDeleteOne) {
                logWindowSetProblem(logger, set,
                                    "Layout node inside content layout needs to autodelete with one child.");
                return false;
            }
        } else {
            return logWindowSetProblem(logger, set, "Illegal node kind inside content layout."), false;
        }
        if (!validateWindowSetContent(set, c, logger)) return false;
    }
    return true;
}

bool validateWindowSet(const WindowSet& set, jx::Logger& logger) {
    const uint16_t root = set.root();
    if (root == kNone || set.node(root).kind != Kind::Root)
        return logWindowSetProblem(logger, set, "Root is not root"), false;
    const uint16_t dock = set.findKind(root, Kind::DockContainer);
    if (dock == kNone) return logWindowSetProblem(logger, set, "No DockContainer found"), false;
    if (set.dockContainerHandle == kNone) {
        logWindowSetProblem(logger, set, "WindowSet has a DockContainer but DockContainer not set");
        return false;
    }
    if (dock != set.dockContainerHandle)
        return logWindowSetProblem(logger, set, "DockContainer found != DockContainer set"), false;
    if (set.childCount(dock) >= 2)
        return logWindowSetProblem(logger, set, "DockContainer may only have one child"), false;
    const uint16_t main = set.findKind(dock, Kind::DockContainerMain);
    if (main == kNone) return logWindowSetProblem(logger, set, "No DockContainerMain"), false;
    if (set.dockContainerMainHandle == kNone) {
        logWindowSetProblem(logger, set, "WindowSet has a DockContainerMain but DockContainerMain not set");
        return false;
    }
    if (main != set.dockContainerMainHandle)
        return logWindowSetProblem(logger, set, "DockContainerMain found != DockContainerMain set"), false;
    if (!checkRootChildren(set, dock, logger)) return false;
    if (!checkChain(set, main, logger)) return false;
    return validateWindowSetContent(set, main, logger);
}

} // namespace qv
