#pragma once
// QVNode: the in-memory form of node-tree text. A tree of named nodes, each
// with an optional Variant value, queried by paths such as "lp>width".
// Values may reference other nodes ("@.>a>b", "@..>x", "@>x", "@tree>x"),
// "@if" and "@else" children select parts of a tree, and a tree is written
// back as text. Reading text (with "@file" and "@include") is in
// node_tree_reader.cpp. A tree belongs to the thread that reads it.
#include <cstdint>
#include <utility>

#include "base/function.h"
#include "base/immutable_string.h"
#include "base/link_list.h"
#include "base/logger.h"
#include "base/node_text_parser.h"
#include "base/typed_object.h"
#include "base/variant.h"

namespace qv {

class QVNode : public jx::TypedObject, public jx::LinkOf<QVNode> {
    QVOBJECT(QVNode, jx::TypedObject)
public:
    // kReadStrict: a syntax error (an indentation jump) fails the read; by
    // default the line is reported, skipped and reading goes on.
    // kReadNoDirectives: "@file" and "@include" lines are not carried out
    // but reported as errors and skipped with the lines below them, for
    // text that is data and must not pull in other files or nodes.
    enum : uint32_t { kReadAppend = 1, kReadStrict = 2, kReadNoDirectives = 4 };
    // kWriteNumberLists: a list of numbers is written in its bare form, the
    // numbers joined by single blanks, which reads back as that list.
    // Without it (and for any other list) only the name is written.
    enum : uint32_t { kWriteNumberLists = 1 };

    // A new node with a copy of the name; null when the copy cannot be made.
    static QVNode* create(jx::StringView name);
    ~QVNode() override;
    QVNode(const QVNode&) = delete;
    QVNode& operator=(const QVNode&) = delete;

    // Forgets the name and deletes every child; the value stays.
    void clear();

    const char* name() const { return name_; }
    jx::StringView nameView() const { return jx::StringView(name_); }
    QVNode* parent() const { return parent_; }
    jx::LinkListOf<QVNode>& children() { return children_; }
    const jx::LinkListOf<QVNode>& children() const { return children_; }
    QVNode* firstChild() const { return children_.first(); }
    QVNode* nextSibling() const { return jx::LinkOf<QVNode>::elementOf(jx::LinkOf<QVNode>::next); }
    jx::Variant& value() { return value_; }
    const jx::Variant& value() const { return value_; }
    jx::TextPosition& position() { return position_; }
    bool isCloned() const { return cloned_; }

    // Appends a child (taking ownership) and makes this node its parent.
    void appendChild(QVNode* child);
    // Creates and appends a child; null when the name cannot be copied.
    QVNode* addChild(jx::StringView name);
    // Unlinks a child without deleting it.
    void removeChild(QVNode* child);

    // Lookup: components split at ">"; "." stays, ".." goes up.
    QVNode* getNodeByPath(jx::StringView path, bool create = false);
    QVNode* findNodeResolved(jx::StringView path, jx::Logger& logger, bool create = false);
    QVNode* getNodeResolved(jx::StringView path, bool create = false);
    jx::Variant& resolvedValue(jx::Logger& logger);

    // Typed reads: the default only when the path names no node.
    bool readBool(jx::StringView path, bool def, jx::Logger& logger);
    bool getBool(jx::StringView path, bool def);
    int32_t readInt(jx::StringView path, int32_t def, jx::Logger& logger);
    int32_t getInt(jx::StringView path, int32_t def);
    double readDouble(jx::StringView path, double def, jx::Logger& logger);
    float readFloat(jx::StringView path, float def, jx::Logger& logger);
    std::pair<int32_t, bool> readIntOptional(jx::StringView path, std::pair<int32_t, bool> def,
                                             jx::Logger& logger);
    std::pair<double, bool> readDoubleOptional(jx::StringView path, std::pair<double, bool> def,
                                               jx::Logger& logger);
    jx::ImmutableString readString(jx::StringView path, jx::Logger& logger);
    jx::ImmutableString getString(jx::StringView path);
    jx::ImmutableString readStringInto(jx::StringView path, const jx::ImmutableString& def,
                                       jx::Logger& logger);

    static bool cloneChildren(QVNode* target, QVNode* source, jx::Logger& logger, bool resolve);
    void processConditionals(jx::Logger& logger);

    void logAtNamePosition(jx::Logger& logger, jx::LogLevel level, jx::StringView message) const;
    void logAtValuePosition(jx::Logger& logger, jx::LogLevel level, jx::StringView message) const;

    // Writing text: one line per node, tabs for depth. Every tree written
    // reads back equal: a name the reader would not give back (with a
    // blank or a line break, starting with "#" or a byte-order mark, or a
    // directive: "@file", "@include", "@if", "@else") fails the write with
    // an error in the thread's log, and nothing is written.
    // writeFile replaces the file whole (VirtualFileSystem::writeWholeFile):
    // on any failure the old file is unchanged and error says why.
    bool writeFile(jx::StringView path, jx::ImmutableString* error = nullptr, uint32_t writeFlags = 0);
    bool writeString(jx::ImmutableString& out, uint32_t writeFlags = 0);
    bool writeChildren(jx::StringBuilder& out, int32_t depth, jx::StringView lineEnd,
                       uint32_t writeFlags = 0);

    // Reading text (node_tree_reader.cpp). flags: kReadAppend, kReadStrict,
    // kReadNoDirectives.
    bool readFile(jx::StringView path, uint32_t flags = 0);
    bool readData(jx::StringView text, uint32_t flags = 0);
    // As readData, for a large text whose parts are used one by one: each
    // node `partDepth` levels below this one (1: its own children) goes to
    // `take` as soon as the text has given all its lines, its conditionals
    // done. `take` may unlink and delete it and says whether it did; a
    // node it leaves stays in the tree, whose conditionals are done at the
    // end. The text then never stands whole as one tree.
    bool readDataInParts(jx::StringView text, uint32_t flags, int32_t partDepth,
                         const jx::Function<bool(QVNode*)>& take);

    // The node and its name are one block of create's.
    static void operator delete(void* block);

    uint32_t resolveStamp = 0;

private:
    QVNode() = default;
    friend struct QVNodeRefTree;
    friend class QVNodeParserTarget;

    // A text of many lines is many nodes: the members are ordered to leave
    // no padding between them.
    jx::TextPosition position_;
    char* name_ = nullptr;
    QVNode* parent_ = nullptr;
    jx::LinkListOf<QVNode> children_;
    jx::Variant value_;
    bool cloned_ = false;
    bool cloning_ = false;
};

// A named tree that "@name>path" references look up.
struct QVNodeRefTree : jx::LinkOf<QVNodeRefTree> {
    jx::ImmutableString name;
    QVNode* root = nullptr;

    static QVNode* ResolveNode(QVNode* node, jx::Logger& logger);
};

// The process environment's reference state: the named trees (not owned)
// and the resolver's run counter.
struct NodeRefState {
    jx::LinkListOf<QVNodeRefTree> trees;
    jx::Variant spare;
    uint32_t runCounter = 0;
    ~NodeRefState() {
        while (QVNodeRefTree* t = trees.first()) trees.remove(t);
    }
};

// Writes a record with a place in the text: the line in the low and the
// column in the high half of the 64-bit value, the byte offset in the
// 32-bit value. Written when the logger's level and the message level are
// not 0 and the message level is at least the logger's.
void writeAt(jx::Logger& logger, jx::LogLevel level, int32_t line, int32_t column, int32_t offset,
             jx::StringView message);

} // namespace qv
