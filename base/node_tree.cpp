/*
 * Builds, searches, copies, prunes and writes a tree of named nodes whose string values may point
 * at other nodes. Typed reads find a node by path and pass it through ResolveNode, which follows
 * references until it reaches a node whose value is not one. ResolveNode relies on the
 * process-wide tree list and run counter and on a stamp in each node, so even a read changes
 * state. processConditionals replaces "@if" and "@else" nodes with their children or drops them.
 * Writing goes depth first into a memory buffer, testing names and values for whether they would
 * read back, so a refused name leaves no partial result with the caller of writeString or
 * writeFile.
 */
#include "base/node_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/c_numbers.h"
#include "base/process_services.h"
#include "base/string_format.h"
#include "base/string_table.h"
#include "base/virtual_file_system.h"

namespace qv {

void writeAt(jx::Logger& logger, jx::LogLevel level, int32_t line, int32_t column, int32_t offset,
             jx::StringView message) {
    // Level 0 on either side means silence, so it is tested apart from the comparison: a logger at
    // 0 would otherwise let every message through.
    if (logger.level() == 0 || level == 0 || level < logger.level()) return;
    jx::LogRecord record;
    record.loggerName = logger.name();
    record.text = jx::ImmutableString(message);
    record.reserved64 = int64_t(uint64_t(uint32_t(line)) | (uint64_t(uint32_t(column)) << 32));
    record.reserved32 = offset;
    record.level = level;
    logger.write(record);
}

// One malloc holds the node, the name and a final zero, so "width" takes sizeof(QVNode) + 6 bytes.
// The name is never freed by itself, and the block must go back through free, which the class's
// own operator delete does. A name with a zero byte inside is copied whole, but name_ is read as a
// C string and ends there.
QVNode* QVNode::create(jx::StringView name) {
    // A text of many lines is many nodes: each name lives in its node's
    // block, behind the node.
    void* block = std::malloc(sizeof(QVNode) + name.length() + 1);
    if (!block) return nullptr;
    QVNode* node = new (block) QVNode();
    char* copy = reinterpret_cast<char*>(node + 1);
    if (name.length()) std::memcpy(copy, name.data(), name.length());
    copy[name.length()] = 0;
    node->name_ = copy;
    return node;
}

void QVNode::operator delete(void* block) {
    std::free(block);
}

QVNode::~QVNode() {
    clear();
    value_.clear();
}

// The name's bytes stay in the node's block until the node itself is deleted; only the pointer is
// dropped. Each child is unlinked before its delete so that first() moves on, and its destructor
// calls clear() again, so the recursion goes as deep as the tree.
void QVNode::clear() {
    name_ = nullptr;
    while (QVNode* child = children_.first()) {
        children_.remove(child);
        delete child;
    }
}

// The child must not be in another list at this point: nothing here unlinks it from an old parent,
// so callers that move nodes remove them first. Null is ignored, which lets addChild pass on a
// failed create.
void QVNode::appendChild(QVNode* child) {
    if (!child) return;
    child->parent_ = this;
    children_.addLast(child);
}

QVNode* QVNode::addChild(jx::StringView name) {
    QVNode* child = create(name);
    appendChild(child);
    return child;
}

// The membership test limits this to direct children; a node from elsewhere in the tree is left
// alone. After the call the caller owns the node.
void QVNode::removeChild(QVNode* child) {
    if (child && children_.contains(child)) {
        children_.remove(child);
        child->parent_ = nullptr;
    }
}

// Walks one component at a time from this node. An empty path gives the node itself, ".." at the
// root gives null even when more components follow, and among children of the same name the first
// wins. References are not followed on the way: with "a>b" the lookup stays in a's own children
// even if a's value is a reference. With create, missing components are added, so a failure later
// in the path can leave new nodes behind.
QVNode* QVNode::getNodeByPath(jx::StringView path, bool create) {
    QVNode* node = this;
    size_t pos = 0, n = path.length();
    while (node && pos < n) {
        size_t end = pos;
        while (end < n && path[end] != '>') ++end;
        jx::StringView part(path.data() + pos, end - pos);
        if (part == jx::StringView(".")) {
        } else if (part == jx::StringView("..")) {
            node = node->parent_;
        } else {
            QVNode* found = nullptr;
            for (QVNode* c = node->children_.first(); c; c = c->nextSibling())
                if (c->name_ && jx::StringView(c->name_) == part) {
                    found = c;
                    break;
                }
            // addChild gives null when memory runs out, which ends the loop and makes the whole
            // lookup return null.
            if (!found && create) found = node->addChild(part);
            node = found;
        }
        // Steps over the ">" as well. For "a>" end is 1 and pos becomes 2, the path's length, so
        // the loop ends at a.
        pos = end + 1; // a path ending in ">" ignores the empty last component
    }
    return node;
}

QVNode* QVNode::findNodeResolved(jx::StringView path, jx::Logger& logger, bool create) {
    QVNode* node = getNodeByPath(path, create);
    return node ? QVNodeRefTree::ResolveNode(node, logger) : nullptr;
}

QVNode* QVNode::getNodeResolved(jx::StringView path, bool create) {
    return findNodeResolved(path, threadLogger(), create);
}

jx::Variant& QVNode::resolvedValue(jx::Logger& logger) {
    // No null test is needed: ResolveNode returns null only for a null argument, and on a failed
    // reference it returns a node of the chain.
    return QVNodeRefTree::ResolveNode(this, logger)->value_;
}

void QVNode::logAtNamePosition(jx::Logger& logger, jx::LogLevel level, jx::StringView message) const {
    // The column is counted in bytes from the start of the line: a name at offset 12 on a line
    // starting at offset 10 is logged at column 2.
    writeAt(logger, level, position_.line, position_.nameOffset - position_.lineStart, position_.nameOffset,
            message);
}

void QVNode::logAtValuePosition(jx::Logger& logger, jx::LogLevel level, jx::StringView message) const {
    writeAt(logger, level, position_.line, position_.valueOffset - position_.lineStart, position_.valueOffset,
            message);
}

// Follows a chain of references one hop per turn. A lookup that fails is logged and gives the node
// holding the bad reference, so callers then see the reference text as its value; a loop gives the
// node the search began with.
QVNode* QVNodeRefTree::ResolveNode(QVNode* node, jx::Logger& logger) {
    if (!node) return nullptr;
    NodeRefState& state = processNodeRefState();
    // A new number for each run makes the stamps of earlier runs stale, so no pass over the tree
    // is needed to clear them.
    uint32_t run = ++state.runCounter;
    QVNode* first = node;
    QVNode* n = node;
    for (;;) {
        if (n->value_.type() != jx::kVariantString) return n;
        jx::ImmutableString t = n->value_.stringRef();
        if (t.length() < 1 || t[0] != '@') return n;
        jx::StringView s(t.data() + 1, t.length() - 1);
        int64_t gt = -1;
        for (size_t i = 0; i < s.length(); ++i)
            if (s[i] == '>') {
                gt = int64_t(i);
                break;
            }
        // A text such as "@title" has no ">" and is not a reference; it is returned as it stands,
        // and readStringInto treats it as a string table key.
        if (gt < 0) return n;
        QVNode* from = nullptr;
        jx::StringView path;
        bool noParent = false;
        if (s.length() >= 2 && s[0] == '.' && s[1] == '>') {
            // The path starts at the node that holds the value, so "@.>a" names its own child a,
            // while "@..>a" in the next branch names a sibling.
            from = n;
            path = jx::StringView(s.data() + 2, s.length() - 2);
        } else if (s.length() >= 3 && s[0] == '.' && s[1] == '.' && s[2] == '>') {
            from = n->parent_;
            noParent = from == nullptr;
            path = jx::StringView(s.data() + 3, s.length() - 3);
        } else if (s[0] == '>') {
            // Climbs to the top of the tree this node is in, whether or not that tree is
            // registered by name.
            from = n;
            while (from->parent_) from = from->parent_;
            path = jx::StringView(s.data() + 1, s.length() - 1);
        } else {
            jx::StringView treeName(s.data(), size_t(gt));
            for (QVNodeRefTree* tree = state.trees.first(); tree;
                 tree = jx::LinkOf<QVNodeRefTree>::elementOf(tree->next))
                if (tree->name.view() == treeName) {
                    from = tree->root;
                    break;
                }
            // Also reached when a tree of that name is registered with a null root.
            if (!from) {
                n->logAtValuePosition(
                    logger, jx::kLogError,
                    jx::formatImmutable(
                        "QVNodeRefTree::ResolveNode - No tree found for request '{}' from node '{}'", t.sv(),
                        t.sv()));
                return n;
            }
            path = jx::StringView(s.data() + gt + 1, s.length() - size_t(gt) - 1);
        }
        // For ".." on a node without a parent, from is null; noParent keeps it from being used and
        // leads to the "not found" report.
        QVNode* target = noParent ? nullptr : from->getNodeByPath(path, false);
        if (!target) {
            n->logAtValuePosition(
                logger, jx::kLogError,
                jx::formatImmutable("QVNodeRefTree::ResolveNode - Node not found on request '{}'", t.sv()));
            return n;
        }
        // A node already reached in this run closes a loop. The first node is stamped only when a
        // reference leads back to it: with a -> b -> a, b is stamped, then a, and the second
        // arrival at b is reported.
        if (target->resolveStamp == run) {
            jx::ImmutableString targetText = target->value_.type() == jx::kVariantString
                                                 ? target->value_.stringRef()
                                                 : jx::ImmutableString();
            target->logAtValuePosition(
                logger, jx::kLogError,
                jx::formatImmutable(
                    "QVNodeRefTree::ResolveNode - Reference loop detected on request '{}' from node '{}'",
                    t.sv(), targetText.sv()));
            return first;
        }
        target->resolveStamp = run;
        n = target;
    }
}

// A node that exists but holds no value, or whose reference cannot be followed, still has its
// value converted; def is for a missing node only.
bool QVNode::readBool(jx::StringView path, bool def, jx::Logger& logger) {
    QVNode* n = findNodeResolved(path, logger);
    return n ? n->value_.getBool() : def;
}
bool QVNode::getBool(jx::StringView path, bool def) {
    return readBool(path, def, threadLogger());
}
int32_t QVNode::readInt(jx::StringView path, int32_t def, jx::Logger& logger) {
    QVNode* n = findNodeResolved(path, logger);
    return n ? n->value_.getInt() : def;
}
int32_t QVNode::getInt(jx::StringView path, int32_t def) {
    return readInt(path, def, threadLogger());
}
double QVNode::readDouble(jx::StringView path, double def, jx::Logger& logger) {
    QVNode* n = findNodeResolved(path, logger);
    return n ? n->value_.getDouble() : def;
}
float QVNode::readFloat(jx::StringView path, float def, jx::Logger& logger) {
    QVNode* n = findNodeResolved(path, logger);
    return n ? n->value_.getFloat() : def;
}
// Unlike the plain reads, a node without a value counts as missing here. The second member is true
// for a value found, while def is handed back whole, with whatever flag the caller put in it.
std::pair<int32_t, bool> QVNode::readIntOptional(jx::StringView path, std::pair<int32_t, bool> def,
                                                 jx::Logger& logger) {
    QVNode* n = findNodeResolved(path, logger);
    if (n && !n->value_.isNone()) return {n->value_.getInt(), true};
    return def;
}
std::pair<double, bool> QVNode::readDoubleOptional(jx::StringView path, std::pair<double, bool> def,
                                                   jx::Logger& logger) {
    QVNode* n = findNodeResolved(path, logger);
    if (n && !n->value_.isNone()) return {n->value_.getDouble(), true};
    return def;
}
jx::ImmutableString QVNode::readString(jx::StringView path, jx::Logger& logger) {
    return readStringInto(path, jx::ImmutableString(), logger);
}
jx::ImmutableString QVNode::getString(jx::StringView path) {
    return readString(path, threadLogger());
}

// Resolves first, then looks at the text once more. Values that are not strings are converted, so
// def is used only when the path names no node.
jx::ImmutableString QVNode::readStringInto(jx::StringView path, const jx::ImmutableString& def,
                                           jx::Logger& logger) {
    QVNode* n = getNodeByPath(path, false);
    if (!n) return def;
    n = QVNodeRefTree::ResolveNode(n, logger);
    if (n->value_.type() != jx::kVariantString) return n->value_.convertToString();
    jx::ImmutableString s = n->value_.stringRef();
    if (!s.empty() && s[0] == '@') {
        // A ">" after resolving means the reference could not be followed, so its text is returned
        // raw. Without one, "@title" is looked up in the string table under "title".
        if (s.find(">") >= 0) return s;
        return processStringTable().getString(::QVID(jx::StringView(s.data() + 1, s.length() - 1)));
    }
    return s;
}

// Copies the nodes below source, not source itself or its value. With resolve, a child that is a
// reference becomes a copy with the child's own name but the value and children of the node it
// leads to; without it the reference text is copied as it stands. On failure the children already
// copied stay in target.
bool QVNode::cloneChildren(QVNode* target, QVNode* source, jx::Logger& logger, bool resolve) {
    if (!target || !source) return false;
    if (source->cloning_) {
        jx::ImmutableString text =
            source->value_.type() == jx::kVariantString ? source->value_.stringRef() : jx::ImmutableString();
        target->logAtNamePosition(
            logger, jx::kLogError,
            jx::formatImmutable("QVNode::cloneChildren: Reference loop detected. Node: '{}' - '{}'",
                                source->name_ ? source->name_ : "", text.sv()));
        return false;
    }
    // Marks the sources on the current recursion path, and must be cleared on every way out of the
    // loop below, or later copies of this node would be refused as loops.
    source->cloning_ = true;
    bool ok = true;
    for (QVNode* c = source->children_.first(); c; c = c->nextSibling()) {
        QVNode* resolved = QVNodeRefTree::ResolveNode(c, logger);
        // Checked even when resolve is false: a child whose reference leads back to a node now
        // being copied stops the copy.
        if (resolved->cloning_) {
            ok = false;
            break;
        }
        QVNode* copy = create(c->nameView());
        if (!copy) {
            ok = false;
            break;
        }
        copy->cloned_ = true;
        QVNode* from = resolve ? resolved : c;
        if (!cloneChildren(copy, from, logger, resolve)) {
            // The copy joins target only once its subtree is complete, so here it is in no list
            // and can be deleted directly.
            delete copy;
            ok = false;
            break;
        }
        target->appendChild(copy);
        copy->value_.copy(from->value_);
        // The position is that of the referring line, even when value and children come from
        // another node, so later messages point at the place of use.
        copy->position_ = c->position_;
    }
    source->cloning_ = false;
    return ok;
}

// Works through the children in order, with condition holding the outcome of the last "@if" or
// "@else". Ordinary nodes between them do not reset it, and an "@else" with no "@if" before it is
// taken.
void QVNode::processConditionals(jx::Logger& logger) {
    bool condition = false;
    QVNode* c = children_.first();
    while (c) {
        // Taken before any change to the list: c may be deleted, and children moved up behind it
        // were already processed and must not be visited again.
        QVNode* following = c->nextSibling();
        bool isIf = c->name_ && std::strcmp(c->name_, "@if") == 0;
        bool isElse = c->name_ && std::strcmp(c->name_, "@else") == 0;
        if (isIf || isElse) {
            bool value = isIf ? c->resolvedValue(logger).getInt() != 0 : !condition;
            // An "@else" stores its own outcome too, so "@if 1", "@else", "@else" gives true,
            // false, true.
            condition = value;
            if (value) {
                // Nested conditions are settled while c still hangs in the tree, so relative
                // references in them climb through c to the nodes around it.
                c->processConditionals(logger);
                QVNode* after = c;
                while (QVNode* moved = c->children_.first()) {
                    c->children_.remove(moved);
                    moved->parent_ = this;
                    // Each moved child goes behind the one before it, which keeps their order and
                    // puts them where c stood.
                    children_.addAfter(moved, after);
                    after = moved;
                }
            }
            // Deleting c also deletes the children it still has, which is how a branch not taken
            // disappears.
            children_.remove(c);
            delete c;
        } else {
            c->processConditionals(logger);
        }
        c = following;
    }
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Whether the plain form "name value" reads back as this very string. With
// an empty name the line starts with the blank before the value, and a
// value starting with "#" would turn it into a comment.
bool bareFormReadsBack(jx::StringView name, const jx::ImmutableString& text) {
    if (text.empty() || (name.empty() && text[0] == '#')) return false;
    if (isBlank(text[0]) || isBlank(text[text.length() - 1])) return false;
    for (char ch : text)
        if (ch == '\n' || ch == '\r' || ch == '\\' || ch == 0) return false;
    // Text that would be typed as something else needs quotes: "12" parses as an integer, so the
    // string "12" is written quoted.
    jx::Variant probe;
    probe.parse(text);
    return probe.type() == jx::kVariantString && probe.stringRef().view() == text.view();
}

void appendQuoted(jx::StringBuilder& out, const jx::ImmutableString& text) {
    out.appendChar('"');
    // The bytes are read as unsigned because a signed char of 0x80 and above is negative, would
    // pass the test below 0x20 and be escaped; this way UTF-8 bytes go out unchanged.
    for (unsigned char ch : text) {
        switch (ch) {
        case '"':
            out.appendView("\\\"");
            break;
        case '\\':
            out.appendView("\\\\");
            break;
        case '\n':
            out.appendView("\\n");
            break;
        case '\r':
            out.appendView("\\r");
            break;
        case '\t':
            out.appendView("\\t");
            break;
        default:
            if (ch < 0x20) {
                static const char kHex[] = "0123456789abcdef";
                // A byte of 0x1b becomes "\x1b". A zero byte is escaped as well, which keeps the
                // written text free of zeros.
                char esc[4] = {'\\', 'x', kHex[ch >> 4], kHex[ch & 15]};
                out.append(esc, 4);
            } else {
                out.appendChar(char(ch));
            }
        }
    }
    out.appendChar('"');
}

// The text of a double as the reader types it back as the same double: a
// whole number gets ".0" (it would read as an integer) and an exponent form
// becomes plain decimals (the reader does not type exponents as numbers).
void appendDoubleText(jx::StringBuilder& out, const jx::ImmutableString& text) {
    auto readsBack = [](const std::string& t, double v) {
        jx::Variant probe;
        probe.parse(jx::ImmutableString(jx::StringView(t)));
        return probe.type() == jx::kVariantDouble && probe.getDouble() == v;
    };
    std::string t(text.sv());
    double v = jx::strtodC(t.c_str(), nullptr);
    if (readsBack(t, v)) {
        out.appendView(t);
        return;
    }
    if (readsBack(t + ".0", v)) {
        out.appendView(t + ".0");
        return;
    }
    // Plain decimals with enough places for the first significant digit of
    // a value below 1 and the 17 that tell any two doubles apart: 340 for
    // the smallest subnormal, within the buffer (a value of 1e308 and more
    // has 309 digits before the point and needs few after it).
    char fixed[512];
    const double magnitude = std::fabs(v);
    const int lead = magnitude > 0 && magnitude < 1 ? int(-std::floor(std::log10(magnitude))) : 0;
    // Starts at one place at least, since without a point the text would be an integer. For 2.5e-7
    // the logarithm is about -6.6, so lead is 7: seven places round the value away, and eight give
    // 0.00000025.
    for (int precision = std::max(1, lead); precision <= lead + 18; ++precision) {
        jx::snprintfC(fixed, sizeof fixed, "%.*f", precision, v);
        if (jx::strtodC(fixed, nullptr) == v && readsBack(fixed, v)) {
            out.appendCString(fixed);
            return;
        }
    }
    // Reached when no form reads back, as for a NaN, which never equals itself; the text is then
    // written as it came.
    out.appendView(t);
}

// The bare text of a list of integers and reals, or false when the list
// holds anything else or its text would not read back as the same list.
bool numberListText(const jx::Variant& value, jx::StringBuilder& out) {
    const jx::VariantArray* items = value.getArray();
    if (!items || items->count() < 2) return false;
    jx::StringBuilder text;
    for (int32_t i = 0; i < items->count(); ++i) {
        jx::Variant item;
        item.copy(*items->get(i));
        const uint32_t type = item.type();
        if (type != jx::kVariantInt && type != jx::kVariantDouble) return false;
        if (i > 0) text.appendChar(' ');
        jx::ImmutableString itemText = item.convertToString();
        if (type == jx::kVariantDouble)
            appendDoubleText(text, itemText);
        else
            text.appendString(itemText);
    }
    jx::Variant probe;
    probe.parse(jx::ImmutableString(jx::StringView(text.cString())));
    const jx::VariantArray* back = probe.getArray();
    if (!back || back->count() != items->count()) return false;
    for (int32_t i = 0; i < items->count(); ++i) {
        const jx::Variant& a = *items->get(i);
        const jx::Variant& b = *back->get(i);
        // The types must match too: 1 and 1.0 are equal as numbers but are different items.
        if (a.type() != b.type()) return false;
        if (a.type() == jx::kVariantInt ? a.getInt() != b.getInt() : a.getDouble() != b.getDouble())
            return false;
    }
    out.appendCString(text.cString());
    return true;
}

// Whether a name written at the start of a line reads back as itself: the
// reader takes a name up to the first blank, takes "#" for a comment, drops
// a byte-order mark and carries out directives. (An empty name is written
// in the colon form when no value follows it; see writeChildren.)
bool nameReadsBack(jx::StringView name) {
    if (!name.empty() && name[0] == '#') return false;
    for (char ch : name)
        if (isBlank(ch) || ch == '\n' || ch == '\r' || ch == 0) return false;
    // The casts matter where char is signed: 0xEF held in such a char is negative and would never
    // equal the constant.
    if (name.length() >= 3 && uint8_t(name[0]) == 0xEF && uint8_t(name[1]) == 0xBB &&
        uint8_t(name[2]) == 0xBF)
        return false;
    // Only whole names count, so "@files" may still be written.
    for (const char* directive : {"@file", "@include", "@if", "@else"})
        if (name == jx::StringView(directive)) return false;
    return true;
}

} // namespace

// Writes the nodes below this one, each before its own children; this node's name and value are
// not written. After a failure out keeps the lines written so far, so a caller must discard it.
bool QVNode::writeChildren(jx::StringBuilder& out, int32_t depth, jx::StringView lineEnd,
                           uint32_t writeFlags) {
    for (QVNode* c = children_.first(); c; c = c->nextSibling()) {
        jx::StringView name = c->nameView();
        if (!nameReadsBack(name)) {
            char text[600];
            int n =
                std::snprintf(text, sizeof text, "QVNode::writeChildren: Node name '%.*s' cannot be written",
                              int(std::min<size_t>(name.length(), 512)), name.data());
            c->logAtNamePosition(threadLogger(), jx::kLogError,
                                 jx::StringView(text, size_t(std::min<int>(std::max(n, 0), 599))));
            // snprintf returns the length it wanted, or a negative number on error, so the count
            // is held between 0 and 599, the most the buffer can carry.
            return false;
        }
        for (int32_t i = 0; i < depth; ++i) out.appendChar('\t');
        // A name ending in ":" would turn the plain form into the colon form;
        // the colon form removes one colon again. An empty name without a
        // value would leave a blank line, which the reader skips (and the
        // children below it would then jump a level): it is written as ":",
        // the colon form of the empty name.
        bool nameNeedsColon = !name.empty() && name[name.length() - 1] == ':';
        // An empty name needs the colon only when no value follows; nameNeedsColon holds in every
        // case. A name "a:" with the value 3 is written as "a:: 3".
        const bool bareColon = nameNeedsColon || name.empty();
        out.appendView(name);
        uint32_t type = c->value_.type();
        if (type == jx::kVariantString) {
            jx::ImmutableString text = c->value_.stringRef();
            if (!nameNeedsColon && bareFormReadsBack(name, text)) {
                out.appendChar(' ');
                out.appendString(text);
            } else {
                out.appendView(": ");
                appendQuoted(out, text);
            }
        } else if (type == jx::kVariantDouble || type == jx::kVariantInt) {
            jx::ImmutableString text = c->value_.convertToString();
            out.appendView(nameNeedsColon ? ": " : " ");
            if (type == jx::kVariantDouble)
                appendDoubleText(out, text);
            else
                out.appendString(text);
        } else if (type == jx::kVariantArray && (writeFlags & kWriteNumberLists)) {
            // Kept apart from out because numberListText may refuse the list; then only the name
            // stands on the line.
            jx::StringBuilder list;
            if (numberListText(c->value_, list)) {
                out.appendView(nameNeedsColon ? ": " : " ");
                out.appendCString(list.cString());
            } else if (bareColon) {
                out.appendChar(':');
            }
        } else if (bareColon) {
            out.appendChar(':');
        }
        out.appendView(lineEnd);
        if (!c->writeChildren(out, depth + 1, lineEnd, writeFlags)) return false;
    }
    return true;
}

bool QVNode::writeString(jx::ImmutableString& out, uint32_t writeFlags) {
    jx::StringBuilder text;
    if (!writeChildren(text, 0, "\r\n", writeFlags)) return false;
    // strlen sees the whole text because it holds no zero byte: names with one are refused and
    // strings have theirs escaped.
    size_t length = std::strlen(text.cString());
    out = jx::ImmutableString(jx::StringView(text.data(), length));
    return true;
}

bool QVNode::writeFile(jx::StringView path, jx::ImmutableString* error, uint32_t writeFlags) {
    jx::StringBuilder text;
    // The text is complete in memory before the file is touched, so a name that cannot be written
    // leaves the file as it was.
    if (!writeChildren(text, 0, "\r\n", writeFlags)) {
        if (error) *error = jx::ImmutableString("A node name cannot be written as text");
        return false;
    }
    const size_t length = std::strlen(text.cString());
    return jx::virtualFileSystem().writeWholeFile(path, text.data(), length, error);
}

} // namespace qv
