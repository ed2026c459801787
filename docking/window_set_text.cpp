// Window sets as node-tree text: one "window_layout" node whose "item"
// children mirror the set's nodes, each with its attributes first. Every
// value is given the kind it must read back as, and the node-tree writer
// quotes texts that would otherwise read back as something else.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/node_tree.h"
#include "base/process_services.h"
#include "base/text_id.h"
#include "docking/window_set.h"
#include "docking/window_type_registry.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/enum_text.h"

namespace qv {

namespace {

using Kind = WindowSetNode::Kind;

// Kinds that can stand on their own. A docked window passes too, so the rect is written only after
// a further test of the parent or the viewport flag.
bool floats(Kind kind) {
    return kind == Kind::Window || kind == Kind::ContainerWindow;
}

void addText(QVNode* item, const char* key, const jx::ImmutableString& text) {
    if (QVNode* n = item->addChild(key)) n->value().setString(text);
}

void addInt(QVNode* item, const char* key, int32_t value) {
    if (QVNode* n = item->addChild(key)) n->value().setInt(value);
}

// The four numbers form one array. readRect accepts exactly four entries, so a list cut short by a
// failed addNew is ignored as a whole on reading.
void addRect(QVNode* item, const int32_t (&rect)[4]) {
    QVNode* n = item->addChild("rect");
    if (!n) return;
    auto* list = new jx::VariantArray;
    for (int32_t v : rect)
        if (jx::Variant* entry = list->addNew()) entry->setInt(v);
    n->value().setArray(list, 1);
}

// The same words that readAttribute compares with. A mode other than zero or one is written as
// never.
const char* autoDeleteName(uint32_t mode) {
    return mode == WindowSetNode::kAutoDeleteZero  ? "zero"
           : mode == WindowSetNode::kAutoDeleteOne ? "one"
                                                   : "never";
}

// insideMain: the node is in the content layout's subtree, where the reader
// makes every layout remove itself with one child left.
void writeAttributes(const WindowSet& set, uint16_t h, QVNode* item, const WindowTypeRegistry& registry,
                     bool insideMain) {
    // Several values are left out when they equal a default: axis 0, a drag scale within 1e-6 of
    // 1, no viewport, full gravity. The reader then does not touch the field, so these defaults
    // must stay equal to what a freshly allocated node holds.
    const WindowSetNode& n = set.node(h);
    if (n.kind == Kind::Window) addText(item, "id", registry.windowTypeName(n.id));
    const bool hasAxis =
        n.kind == Kind::DockContainerMain || n.kind == Kind::ContainerWindow || n.kind == Kind::Layout;
    if (hasAxis && n.axis != 0) addText(item, "axis", jx::ImmutableString("y"));
    if (n.kind == Kind::Tabs) addInt(item, "tab-index", n.tabIndex);
    if (std::fabs(n.dragScale - 1.0) > 1e-6)
        if (QVNode* d = item->addChild("drag-scale")) d->value().setDouble(n.dragScale);
    if (floats(n.kind) && n.viewport) addInt(item, "viewport", 1);
    if (floats(n.kind) && (set.parent(h) == set.root() || n.viewport)) addRect(item, n.rect);
    if (floats(n.kind) && !n.uiState.empty()) addText(item, "ui-state", n.uiState);
    if (n.gravity != WindowSetNode::kGravityAll) {
        jx::ImmutableString text;
        gravityToText(n.gravity, text, " ");
        addText(item, "gravity", text.empty() ? jx::ImmutableString("none") : text);
    }
    // Elsewhere (the layouts of container windows) the mode is kept as it is.
    if (n.kind == Kind::Layout && !insideMain && n.autoDelete != WindowSetNode::kAutoDeleteNever)
        addText(item, "auto-delete", jx::ImmutableString(autoDeleteName(n.autoDelete)));
}

void writeItems(const WindowSet& set, uint16_t parent, QVNode* into, const WindowTypeRegistry& registry,
                bool insideMain) {
    for (uint16_t c = set.firstChild(parent); c != WindowSet::kNone; c = set.nextSibling(c)) {
        const char* name = WindowSet::kindName(set.node(c).kind);
        // Set for the content node itself as well as everything below it, matching the flag that
        // readItem passes down.
        const bool inside = insideMain || set.node(c).kind == Kind::DockContainerMain;
        // A node whose kind has an empty name is skipped together with its subtree.
        if (!*name) continue;
        QVNode* item = into->addChild("item");
        if (!item) return;
        item->value().setString(jx::ImmutableString(name));
        writeAttributes(set, c, item, registry, inside);
        writeItems(set, c, item, registry, inside);
    }
}

// The text form of a value, leaving the node as it is.
jx::ImmutableString textOf(const jx::Variant& value) {
    jx::Variant copy;
    copy.copy(value);
    return copy.convertToString();
}

// Names of the gravity table, each word exactly; unknown words are skipped
// and a text without a known word keeps the gravity.
void readGravity(const jx::ImmutableString& text, uint32_t& gravity) {
    const auto& table = EnumNames<Gravity>::table();
    const std::string_view words = text.sv();
    uint32_t value = 0;
    // Kept apart from value, so a known word whose value is 0 still replaces the gravity.
    bool matched = false;
    size_t start = 0;
    // i runs one past the end so that the last word is cut without a separator after it. In "ab
    // cd" the cut at 2 gives "ab" and sets start to 3, and the cut at 5 gives "cd". Two separators
    // in a row give an empty word, which is skipped.
    for (size_t i = 0; i <= words.size(); ++i) {
        if (i < words.size() && words[i] != ' ' && words[i] != '\t') continue;
        const std::string_view word = words.substr(start, i - start);
        start = i + 1;
        if (word.empty()) continue;
        for (int32_t r = 0; r < table.count; ++r)
            if (word == std::string_view(table.rows[r].name, table.rows[r].length)) {
                value |= table.rows[r].value;
                matched = true;
                break;
            }
    }
    if (matched) gravity = value;
}

void readRect(const jx::Variant& value, int32_t (&rect)[4]) {
    const jx::VariantArray* list = value.getArray();
    // All or nothing: a value that is no array, or has another number of entries, leaves rect as
    // it was.
    if (!list || list->count() != 4) return;
    for (int32_t i = 0; i < 4; ++i) rect[i] = list->get(i)->getInt();
}

// A drag scale is a size weight: a number from 1e-9 to 1e9, or 0. Other
// values (which no pane was ever given) leave the scale as it is.
void readDragScale(const jx::Variant& value, double& dragScale) {
    if (value.type() != jx::kVariantDouble && value.type() != jx::kVariantInt) return;
    const double v = value.getDouble();
    // Zero has its own test because it lies below the range. 0.5 is taken, while -1, 1e-12 and NaN
    // leave the scale alone, NaN because its comparisons are false.
    if (v == 0.0 || (v >= 1e-9 && v <= 1e9)) dragScale = v;
}

// Reads the tree depth first: readChildren handles the attributes of one node and calls readItem
// for nested items, which adds a node and calls readChildren again. A false result goes straight
// up and can leave the set partly filled. Each read needs its own reader, because items_ counts
// over the whole tree.
class SetReader {
public:
    SetReader(WindowSet& set, WindowTypeRegistry& registry, jx::Logger& logger)
        : set_(set), registry_(registry), logger_(logger) {}

    bool readChildren(const QVNode* from, uint16_t into, bool insideMain, int32_t depth) {
        // s is used again after nested items have allocated nodes, so allocateNode must keep
        // references to existing nodes valid.
        WindowSetNode& s = set_.node(into);
        const QVNode* idNode = nullptr;
        for (const QVNode* c = from->firstChild(); c; c = c->nextSibling()) {
            const uint32_t key = QVID(c->nameView()).value;
            if (key == QVID("item")) {
                if (!readItem(c, into, insideMain, depth + 1)) return false;
            } else if (key == QVID("id")) {
                // Only remembered here: of several id children the last one counts, and no other
                // text reaches the registry.
                idNode = c;
            } else {
                readAttribute(key, c->value(), s);
            }
        }
        if (idNode) {
            const jx::Variant& v = idNode->value();
            const jx::ImmutableString text =
                v.type() == jx::kVariantString ? v.stringRef() : jx::ImmutableString();
            s.id = QVID(text).value;
            // The node keeps the id's value, and writeAttributes later asks the registry for the
            // text that goes with it.
            if (s.id != 0 && s.kind == Kind::Window) registry_.noteName(s.id, text);
        }
        // Done after the loop, so that it overrides an auto-delete attribute found in the text.
        if (insideMain && s.kind == Kind::Layout) s.autoDelete = WindowSetNode::kAutoDeleteOne;
        return true;
    }

private:
    bool readItem(const QVNode* item, uint16_t into, bool insideMain, int32_t depth) {
        Kind kind = Kind::None;
        const jx::Variant& v = item->value();
        if (v.type() != jx::kVariantString || !WindowSet::kindFromName(v.stringRef().view(), kind)) {
            const jx::ImmutableString text = textOf(v);
            fail("Unknown node kind '%.*s'", int(std::min<size_t>(text.length(), 200)), text.data());
            return false;
        }
        // Items directly under the root have depth 1, so kWindowSetMaxDepth levels pass and the
        // next one fails. The limit also bounds the recursion. Like the other checks here, it
        // comes before the allocation, so a refused item adds no node.
        if (depth > kWindowSetMaxDepth) {
            fail("Layout nested deeper than %d levels", kWindowSetMaxDepth);
            return false;
        }
        // Counted before the comparison, so exactly kWindowSetMaxNodes items are accepted.
        if (++items_ > kWindowSetMaxNodes) {
            fail("Layout has more than %d nodes", kWindowSetMaxNodes);
            return false;
        }
        const uint16_t h = set_.allocateNode();
        if (h == WindowSet::kNone) return false;
        set_.appendChild(into, h);
        // The kind has to be in place before readChildren runs, which tests it when it handles the
        // id and the auto-delete mode.
        set_.node(h).kind = kind;
        if (kind == Kind::DockContainer) set_.dockContainerHandle = h;
        if (kind == Kind::DockContainerMain) set_.dockContainerMainHandle = h;
        return readChildren(item, h, insideMain || kind == Kind::DockContainerMain, depth);
    }

    // Unknown keys are ignored, and so are axis and auto-delete words that are not listed here;
    // the field then keeps its value.
    void readAttribute(uint32_t key, const jx::Variant& v, WindowSetNode& s) {
        if (key == QVID("axis")) {
            if (v.type() == jx::kVariantString && v.stringRef().view() == jx::StringView("x")) s.axis = 0;
            if (v.type() == jx::kVariantString && v.stringRef().view() == jx::StringView("y")) s.axis = 1;
        } else if (key == QVID("tab-index")) {
            s.tabIndex = v.getInt();
        } else if (key == QVID("drag-scale")) {
            readDragScale(v, s.dragScale);
        } else if (key == QVID("viewport")) {
            if (v.type() == jx::kVariantInt) s.viewport = v.getInt() != 0;
        } else if (key == QVID("rect")) {
            readRect(v, s.rect);
        } else if (key == QVID("ui-state")) {
            s.uiState = textOf(v);
        } else if (key == QVID("gravity")) {
            readGravity(textOf(v), s.gravity);
        } else if (key == QVID("auto-delete")) {
            const jx::ImmutableString t = textOf(v);
            if (t.view() == jx::StringView("never")) s.autoDelete = WindowSetNode::kAutoDeleteNever;
            if (t.view() == jx::StringView("one")) s.autoDelete = WindowSetNode::kAutoDeleteOne;
            if (t.view() == jx::StringView("zero")) s.autoDelete = WindowSetNode::kAutoDeleteZero;
        }
    }

    template <class... A> void fail(const char* format, A... args) {
        logWindowSetProblem(logger_, set_, format, args...);
    }

    WindowSet& set_;
    WindowTypeRegistry& registry_;
    jx::Logger& logger_;
    int32_t items_ = 0;
};

// The chain from the content layout up to the dock container keeps one
// side layout on each side of each link, with the gravities the docks use.
void normaliseChain(WindowSet& set) {
    // Climbs parent by parent from the content layout. The dock container ends the walk with its
    // own gravity and mode unchanged, but its children are still trimmed in the step before.
    uint16_t g = set.dockContainerMainHandle;
    while (g != WindowSet::kNone && g != set.dockContainerHandle) {
        WindowSetNode& n = set.node(g);
        n.gravity = WindowSetNode::kGravityAll;
        n.autoDelete = g == set.dockContainerMainHandle ? WindowSetNode::kAutoDeleteNever
                                                        : WindowSetNode::kAutoDeleteOne;
        const uint16_t p = set.parent(g);
        if (p == WindowSet::kNone) break;
        const bool across = set.node(p).axis == 0;
        // Only the direct neighbour of g survives on this side. With children A, B, g, C, D this
        // branch removes A and the next one removes D, leaving B, g, C. The loop ends because l is
        // itself a child of p.
        if (const uint16_t l = set.prevSibling(g); l != WindowSet::kNone) {
            set.node(l).autoDelete = WindowSetNode::kAutoDeleteZero;
            set.node(l).gravity = across ? 13 : 7;
            set.setLayoutAutoDelete(l, WindowSetNode::kAutoDeleteOne);
            while (set.firstChild(p) != l) set.removeSubtree(set.firstChild(p));
        }
        if (const uint16_t r = set.nextSibling(g); r != WindowSet::kNone) {
            set.node(r).autoDelete = WindowSetNode::kAutoDeleteZero;
            set.node(r).gravity = across ? 14 : 11;
            set.setLayoutAutoDelete(r, WindowSetNode::kAutoDeleteOne);
            while (set.lastChild(p) != r) set.removeSubtree(set.lastChild(p));
        }
        g = p;
    }
}

} // namespace

// Returns null only when the top node cannot be created. An item that cannot be added ends its
// level, and the shorter tree is still returned.
QVNode* writeWindowSet(const WindowSet& set, const WindowTypeRegistry& registry) {
    QVNode* node = QVNode::create("window_layout");
    if (!node) return nullptr;
    if (!set.name().empty()) node->value().setString(set.name());
    writeItems(set, set.root(), node, registry, false);
    return node;
}

// node must not be null. The set is cleared first, so after a false result its old content is gone
// and whatever was read may remain in it.
bool readWindowSet(WindowSet& set, const QVNode* node, WindowTypeRegistry& registry) {
    jx::Logger& logger = threadLogger();
    set.clear();
    set.setName(textOf(node->value()));
    SetReader reader(set, registry, logger);
    if (!reader.readChildren(node, set.root(), false, 0)) return false;
    // Without its dock container the set cannot be valid: validation names
    // what is missing.
    if (set.dockContainerHandle == WindowSet::kNone || set.dockContainerMainHandle == WindowSet::kNone) {
        validateWindowSet(set, logger);
        return false;
    }
    // Runs only with both handles set, since it climbs from one to the other, and before
    // validation, so that the check sees the set in its final shape.
    normaliseChain(set);
    return validateWindowSet(set, logger);
}

} // namespace qv
