#pragma once
// The widgets reader: turns a parsed resource tree into a tree of widgets.
// Every node whose name is a registered widget type becomes one widget; the
// node's other children are that widget's attributes, which the widget
// reads while it is inflated. Also the small readers every inflation
// shares: ids with their warning, enumeration names and flag words.
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/logger.h"
#include "base/node_tree.h"
#include "base/text_id.h"
#include "ui/core/widget.h"
#include "ui/properties/enum_info.h"

namespace qv {

class WidgetsReader;
class QVBaseWindow;

// Told about each created widget with its node.
using CreationObserver = std::function<void(QVWidget* widget, QVNode* node)>;

// What a widget's onInflate receives; built on the stack for each node.
class ResourceNode {
public:
    WidgetsReader* reader = nullptr;
    QVWidget* target = nullptr;
    QVNode* node = nullptr;
    int32_t valueType = 0;
    jx::Logger* logger = nullptr;
    bool addThroughContentRoot = true;
    const CreationObserver* observer = nullptr;
};
using InflateInfo = ResourceNode;

class WidgetsReader {
public:
    virtual ~WidgetsReader() = default;
    // Creates the widget `node` describes under `parent`, reads its
    // attributes and creates its subtree; null for names that are not
    // widget types.
    virtual QVWidget* createWidget(QVWidget* parent, QVNode* node, const CreationObserver* observer);
    virtual void readWindowInfo(QVBaseWindow* window, QVNode* node);

    QVWidget* inflateChildren(QVWidget* widget, QVNode* node, const CreationObserver* observer);
    // False, with an error logged and nothing created, when the text does
    // not parse (a syntax error anywhere in it).
    bool loadResourceText(QVWidget* widget, std::string_view text);

    static QVID setIdFromNode(QVID current, QVNode* node, jx::Logger* logger);
};

// The process's reader.
WidgetsReader& widgetsReader();
// Installs the base-attribute reader that QVWidget::onInflate calls; the
// start-up path calls it once (no static initialiser does it).
void installWidgetCreation();

// The base attributes every widget reads while it is inflated; adds the
// widget to the information's target when it has no parent yet.
void inflateBaseAttributes(QVWidget& widget, const InflateInfo& info);

// One name of the table: the whole text must equal a parseable row's name.
template <class S>
S readEnumAttribute(QVNode* node, std::string_view key, S def, const EnumTableView<S>& table,
                    jx::Logger& logger);
// Names separated by single blanks, OR-ed; the default when none matched.
template <class S>
S readFlagsAttribute(QVNode* node, std::string_view key, S def, const EnumTableView<S>& table,
                     jx::Logger& logger);

namespace reader_detail {
bool nameValue(jx::StringView word, const EnumNameRow<uint32_t>* rows, int32_t count, uint32_t& out);
bool nameValue(jx::StringView word, const EnumNameRow<int32_t>* rows, int32_t count, int32_t& out);
jx::ImmutableString attributeText(QVNode* node, std::string_view key, jx::Logger& logger, bool& present);
} // namespace reader_detail

template <class S>
S readEnumAttribute(QVNode* node, std::string_view key, S def, const EnumTableView<S>& table,
                    jx::Logger& logger) {
    bool present = false;
    const jx::ImmutableString text = reader_detail::attributeText(node, key, logger, present);
    if (!present || text.empty()) return def;
    S v{};
    return reader_detail::nameValue(text.view(), table.rows, table.count, v) ? v : def;
}

template <class S>
S readFlagsAttribute(QVNode* node, std::string_view key, S def, const EnumTableView<S>& table,
                     jx::Logger& logger) {
    bool present = false;
    const jx::ImmutableString text = reader_detail::attributeText(node, key, logger, present);
    if (!present || text.empty()) return def;
    std::string_view rest = text.sv();
    bool any = false;
    S result{};
    while (true) {
        const size_t blank = rest.find(' ');
        const std::string_view word = rest.substr(0, blank);
        S v{};
        if (!word.empty() &&
            reader_detail::nameValue(jx::StringView(word.data(), word.size()), table.rows, table.count, v)) {
            result = S(result | v);
            any = true;
        }
        if (blank == std::string_view::npos) break;
        rest.remove_prefix(blank + 1);
    }
    return any ? result : def;
}

} // namespace qv
