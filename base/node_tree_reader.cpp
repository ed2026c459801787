// Reading node-tree text into a QVNode tree, with the include directives:
// "@file" reads the nodes of another file (relative to the including file's
// folder, never above it), "@include" copies the children of a node already in the tree or
// named by a reference. Problems are logged at level 5 and reading goes on;
// a strict read fails when the text (or a file it includes) had a syntax error.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/node_tree.h"
#include "base/process_services.h"

namespace qv {

namespace {
// Files being read on this thread, outermost first: a file that is already
// on the chain would include itself without end.
thread_local std::vector<std::string> tIncludeChain;
// The chain includes the file being read by readFile, which leaves room for 15 nested includes
// below it; text given to readData is not on the chain.
constexpr size_t kMaxIncludeDepth = 16;

// Passes on the line alone; column and offset go out as -1.
void writeLine(jx::Logger& logger, int32_t line, jx::StringView message) {
    if (logger.level() >= 1 && logger.level() <= 5) writeAt(logger, jx::kLogError, line, -1, -1, message);
}

// The components of an include's value, "." and empty ones dropped and
// each ".." taking back the one before it, joined by "/": false when a ".."
// would climb above the including file's folder. An absolute value is read
// below that folder too.
bool includeInsideFolder(jx::StringView value, std::string& out) {
    // Holds views into value, which must stay alive until they are joined. "a/./b/../c" becomes
    // "a/c", while "a/../../b" fails at the second "..", when the list is already empty.
    std::vector<std::string_view> parts;
    size_t start = 0;
    const std::string_view v = value.sv();
    // Runs one step past the end so that the last component is closed as if a slash followed it.
    for (size_t i = 0; i <= v.size(); ++i) {
        if (i < v.size() && v[i] != '/' && v[i] != '\\') continue;
        const std::string_view part = v.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    out.clear();
    for (std::string_view part : parts) {
        if (!out.empty()) out.push_back('/');
        out.append(part);
    }
    return true;
}
} // namespace

// Turns the parser's calls into nodes. current_ is the parent for the next line: enter() moves it
// to the child added last and leave() back up. Directives are carried out on the spot, so an
// include sees only what has been read before it.
class QVNodeParserTarget : public jx::ParserTarget {
public:
    QVNodeParserTarget(jx::Logger& logger, QVNode* root, jx::StringView source, bool noDirectives = false)
        : logger_(logger), root_(root), current_(root), source_(source), noDirectives_(noDirectives) {}

    void onError(const jx::TextPosition& position, jx::StringView message) override {
        char text[512];
        int n = std::snprintf(text, sizeof text, "Parse Error: %.*s", int(message.length()), message.data());
        writeLine(logger_, position.line, jx::StringView(text, size_t(n < 0 ? 0 : std::min<int>(n, 511))));
        // Counting is all that happens to an error here; the read functions compare the count with
        // kReadStrict at the end.
        ++errors_;
    }
    void onComment(const jx::TextPosition&, jx::StringView) override {}
    void onToken(const jx::TextPosition& position, jx::StringView name, jx::Variant& value) override {
        if (!current_ || skipDepth_ > 0) return;
        // A refused directive with nothing below it leaves the flag set; this line is not its
        // child, so the flag must go before the next enter().
        skipNext_ = false;
        // A line at the parts' parent level ends the part before it.
        if (depth_ == partDepth_ - 1) offerPart();
        const bool directive = name == jx::StringView("@file") || name == jx::StringView("@include");
        if (directive && noDirectives_) {
            char text[600];
            int n = std::snprintf(text, sizeof text, "Directive '%.*s' not allowed here (skipped)",
                                  int(name.length()), name.data());
            writeLine(logger_, position.line,
                      jx::StringView(text, size_t(std::min<int>(std::max(n, 0), 599))));
            ++errors_;
            // The line itself is dropped by the return; the flag tells the next enter() to drop
            // the lines below it.
            skipNext_ = true;
            return;
        }
        if (name == jx::StringView("@file")) {
            includeFile(value.convertToString(), position.line);
            return;
        }
        if (name == jx::StringView("@include")) {
            includeNode(value.convertToString(), position.line);
            return;
        }
        QVNode* node = QVNode::create(name);
        if (!node) return;
        node->position_ = position;
        node->value_.takeFrom(value);
        current_->appendChild(node);
        // Only remembered here: the part's children are still to come, so it is offered when a
        // later line, leave() or the end of the text closes it.
        if (depth_ == partDepth_ - 1) part_ = node;
    }
    void enter() override {
        // The lines below a refused directive go with it.
        if (skipDepth_ > 0 || skipNext_) {
            // Levels inside the skipped lines are counted so that each leave() is matched, and
            // current_ and depth_ do not move until the count is back at 0.
            ++skipDepth_;
            skipNext_ = false;
            return;
        }
        if (current_) current_ = current_->children_.last();
        if (current_) ++depth_;
    }
    void leave() override {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return;
        }
        skipNext_ = false;
        if (!current_) return;
        // Leaving the parts' parent level closes its last part. With partDepth 2 this happens at
        // depth 1, while current_ is still the parent, so the callback may delete the part without
        // leaving current_ dangling.
        if (depth_ == partDepth_ - 1) offerPart();
        current_ = current_->parent_;
        --depth_;
    }

    // Parts go to `take` once read (readDataInParts).
    void takeParts(const jx::Function<bool(QVNode*)>* take, int32_t partDepth) {
        take_ = take;
        partDepth_ = take ? partDepth : 0;
    }

    // Parses a stream into the root and applies the conditionals; errors
    // (when given) receives the count of syntax errors, included files' too.
    static bool parseInto(jx::ParserStream& stream, QVNode* root, jx::Logger& logger, jx::StringView source,
                          int32_t* errors = nullptr, bool noDirectives = false,
                          const jx::Function<bool(QVNode*)>* take = nullptr, int32_t partDepth = 0) {
        QVNodeParserTarget target(logger, root, source, noDirectives);
        target.takeParts(take, partDepth);
        jx::NodeTextParser parser;
        const int status = parser.parseStream(stream, target);
        // No further line ends the last part, so it is offered here, whatever status the parser
        // gave.
        target.offerPart();
        if (errors) *errors = target.errors_;
        if (status != 0) return false;
        // Done once the text is complete, because an "@else" depends on the siblings before it. An
        // included file passes through here on its own, so its "@else" never answers to an "@if"
        // in the including file.
        root->processConditionals(logger);
        return true;
    }

    static bool readFileInto(QVNode* root, jx::StringView path, jx::Logger& logger,
                             int32_t* errors = nullptr) {
        jx::FileParserStream stream(jx::FilePath::fromView(path));
        if (!stream.isOpen()) return false;
        // The path is stored as FilePath normalizes it, the same form includeFile compares with.
        // It must be popped after the parse, or the file could not be included again later.
        tIncludeChain.emplace_back(jx::FilePath::fromView(path).view().sv());
        bool ok = parseInto(stream, root, logger, path, errors);
        tIncludeChain.pop_back();
        return ok;
    }

private:
    void offerPart() {
        QVNode* part = part_;
        // Cleared before the callback, which may delete the node, so a part is offered only once.
        part_ = nullptr;
        if (!part || !take_) return;
        part->processConditionals(logger_);
        (*take_)(part);
    }

    void includeFile(const jx::ImmutableString& value, int32_t line) {
        jx::StringView src = source_;
        int64_t slash = -1;
        for (size_t i = 0; i < src.length(); ++i)
            if (src[i] == '/' || src[i] == '\\') slash = int64_t(i);
        // The folder is the source up to its last slash: "ui/main.txt" and the value "parts/a.txt"
        // give "ui/parts/a.txt". The source name "{data}" has no slash, so such text includes from
        // "./".
        std::string path = slash >= 0 ? std::string(src.data(), size_t(slash + 1)) : std::string("./");
        std::string inside;
        if (!includeInsideFolder(value.view(), inside)) {
            char text[600];
            int n =
                std::snprintf(text, sizeof text, "File '%.*s' lies outside the including folder (skipped)",
                              int(value.length()), value.data());
            writeLine(logger_, line, jx::StringView(text, size_t(std::min<int>(std::max(n, 0), 599))));
            return;
        }
        path += inside;
        std::string normal(jx::FilePath::fromView(path).view().sv());
        // Only files still being read are on the chain, so including the same file twice in a row
        // is allowed.
        for (const std::string& open : tIncludeChain)
            if (open == normal) {
                char text[600];
                int n = std::snprintf(text, sizeof text, "File '%s' includes itself (skipped)", path.c_str());
                writeLine(logger_, line, jx::StringView(text, size_t(std::min<int>(std::max(n, 0), 599))));
                return;
            }
        if (tIncludeChain.size() >= kMaxIncludeDepth) {
            char text[600];
            int n = std::snprintf(text, sizeof text, "File '%s' nests too deep (skipped)", path.c_str());
            writeLine(logger_, line, jx::StringView(text, size_t(std::min<int>(std::max(n, 0), 599))));
            return;
        }
        // The file is read into a node of its own, so a failed read adds nothing to the tree, and
        // plain "@include" paths inside that file start at its own top.
        QVNode* temp = QVNode::create("");
        if (!temp) return;
        int32_t included = 0;
        const bool read = readFileInto(temp, path, logger_, &included);
        // Added even when the read failed, so a strict read of the outer file also counts the
        // errors of the included one.
        errors_ += included;
        if (read) {
            while (QVNode* moved = temp->children_.first()) {
                // Unlinked first, since appendChild does not take a node out of its old list.
                temp->children_.remove(moved);
                current_->appendChild(moved);
            }
        } else {
            char text[600];
            int n = std::snprintf(text, sizeof text, "Referenced file '%.*s' not found", int(path.size()),
                                  path.data());
            writeLine(logger_, line, jx::StringView(text, size_t(std::min<int>(std::max(n, 0), 599))));
        }
        delete temp;
    }

    void includeNode(const jx::ImmutableString& value, int32_t line) {
        QVNode* source = nullptr;
        if (!value.empty() && value[0] == '@') {
            QVNode* temp = QVNode::create("");
            if (!temp) return;
            temp->value_.setString(value);
            QVNode* reached = QVNodeRefTree::ResolveNode(temp, logger_);
            delete temp;
            if (reached == temp) return; // the resolver said why
            source = reached;
        } else {
            source = root_->getNodeByPath(value.view(), false);
            // A source that is current_ or one of its ancestors would be copied into itself; it is
            // dropped here and reported as not found.
            for (QVNode* a = current_; a && source; a = a->parent_)
                if (a == source) source = nullptr;
        }
        if (source) {
            // References are copied as text, so a relative one in the copy is later followed from
            // its new place.
            QVNode::cloneChildren(current_, source, logger_, false);
            return;
        }
        char text[600];
        int n =
            std::snprintf(text, sizeof text, "Include '%.*s' not found", int(value.length()), value.data());
        writeLine(logger_, line, jx::StringView(text, size_t(std::min<int>(std::max(n, 0), 599))));
    }

    jx::Logger& logger_;
    QVNode* root_;
    QVNode* current_;
    jx::StringView source_;
    bool noDirectives_ = false;
    bool skipNext_ = false;
    // The number of open levels below a refused directive; while it is above 0, tokens are
    // ignored.
    int32_t skipDepth_ = 0;
    int32_t errors_ = 0;
    // The levels below the root of current_, and the part being read.
    int32_t depth_ = 0;
    // 0 when no parts are wanted; with parts, a node created while depth_ is partDepth_ - 1 is a
    // part.
    int32_t partDepth_ = 0;
    const jx::Function<bool(QVNode*)>* take_ = nullptr;
    // The tree owns this node; the pointer is null once the part has been offered.
    QVNode* part_ = nullptr;
};

bool QVNode::readFile(jx::StringView path, uint32_t flags) {
    jx::FileParserStream stream(jx::FilePath::fromView(path));
    // The file is opened before clear(), so a file that cannot be opened leaves the old tree as it
    // was.
    if (!stream.isOpen()) return false;
    if (!(flags & kReadAppend)) clear();
    jx::Logger& logger = threadLogger();
    tIncludeChain.emplace_back(jx::FilePath::fromView(path).view().sv());
    int32_t errors = 0;
    bool ok =
        QVNodeParserTarget::parseInto(stream, this, logger, path, &errors, (flags & kReadNoDirectives) != 0);
    tIncludeChain.pop_back();
    // A strict failure shows only in the result: the nodes that were read stay in the tree.
    return ok && !((flags & kReadStrict) && errors > 0);
}

bool QVNode::readData(jx::StringView text, uint32_t flags) {
    if (!(flags & kReadAppend)) clear();
    // Offsets in the text are kept as 32-bit numbers. The tree has already been cleared by now
    // unless kReadAppend is set.
    if (text.length() > size_t(INT32_MAX)) return false;
    jx::DataParserStream stream(text);
    int32_t errors = 0;
    const bool ok = QVNodeParserTarget::parseInto(stream, this, threadLogger(), "{data}", &errors,
                                                  (flags & kReadNoDirectives) != 0);
    return ok && !((flags & kReadStrict) && errors > 0);
}

bool QVNode::readDataInParts(jx::StringView text, uint32_t flags, int32_t partDepth,
                             const jx::Function<bool(QVNode*)>& take) {
    if (!(flags & kReadAppend)) clear();
    if (text.length() > size_t(INT32_MAX)) return false;
    jx::DataParserStream stream(text);
    int32_t errors = 0;
    // With an empty take or a partDepth of 0 or less no callback is passed, and the read works
    // just like readData. The callback is held by address, which is enough because the parse ends
    // before this method returns.
    const bool ok = QVNodeParserTarget::parseInto(stream, this, threadLogger(), "{data}", &errors,
                                                  (flags & kReadNoDirectives) != 0,
                                                  partDepth > 0 && take ? &take : nullptr, partDepth);
    return ok && !((flags & kReadStrict) && errors > 0);
}

} // namespace qv
