#include "ui/creation/widgets_reader.h"

#include <algorithm>
#include <string>

#include "base/process_services.h"
#include "ui/core/base_window.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/properties/class_tables.h"

namespace qv {

namespace {

// Saves, sets and restores a widget's batch-update flag.
struct BatchFlag {
    explicit BatchFlag(QVWidget* w) : scope(w) {}
    WidgetBatchScope scope;
};

QVWidget* contentRootOf(QVWidget* w) {
    QVWidget* root = w ? w->getContentRoot() : nullptr;
    return root ? root : w;
}

void writeReaderLog(jx::Logger& logger, jx::LogLevel level, const std::string& text) {
    jx::LogRecord record;
    record.loggerName = logger.name();
    record.level = level;
    record.text = jx::ImmutableString(text.c_str());
    logger.write(record);
}

bool isTwoValueArray(QVNode* node) {
    if (!node) return false;
    const jx::VariantArray* a = node->value().getArray();
    return a && a->count() == 2;
}

} // namespace

void installWidgetCreation() {
    // Registrations and the layout containers' child attributes take the
    // class tables the widgets answer.
    installPropertyTables();
    // Every widget's onInflate starts from the base attributes.
    QVWidget::inflateBaseAttributesHook = &inflateBaseAttributes;
    // Activating widgets fill themselves from resource text through the reader.
    QVResourceWidget::loadHook = [](QVWidget* widget, std::string_view text) {
        return widgetsReader().loadResourceText(widget, text);
    };
}

WidgetsReader& widgetsReader() {
    // A reader in use reads the base attributes even in a process that
    // skipped the start-up installs (tools, tests).
    static WidgetsReader reader = [] {
        if (!QVWidget::inflateBaseAttributesHook) installWidgetCreation();
        return WidgetsReader();
    }();
    return reader;
}

QVWidget* WidgetsReader::createWidget(QVWidget* parent, QVNode* node, const CreationObserver* observer) {
    if (!node) return nullptr;
    const WidgetFactoryEntry* entry = processWidgetFactories().findFactory(node->nameView().sv());
    if (!entry || !entry->create) return nullptr;
    InflateInfo info;
    info.reader = this;
    info.target = contentRootOf(parent);
    info.node = node;
    info.valueType = entry->valueType;
    info.logger = &threadLogger();
    info.addThroughContentRoot = true;
    info.observer = observer;

    QVWidget* widget = entry->create();
    if (!widget) return nullptr;
    widget->onInflate(&info);
    if (info.target && !widget->parent) {
        // A parent that refuses children (one whose rows come from a source)
        // leaves the widget with nobody to delete it.
        std::string message = "A ";
        message += widget->getClassName();
        message += " was not taken by its parent ";
        message += parent ? parent->getClassName() : info.target->getClassName();
        message += " and was deleted.";
        writeReaderLog(*info.logger, jx::kLogWarning, message);
        delete widget;
        return nullptr;
    }
    widget->makeCreationScope();
    {
        BatchFlag batch(widget);
        for (QVNode* child = node->firstChild(); child; child = child->nextSibling())
            createWidget(widget, child, observer);
    }
    widget->onInflated(&info);
    if (observer && *observer) (*observer)(widget, node);
    if (node->readInt("autofocus", 0, *info.logger) != 0) QVWidget::setFocusedWidget(widget, 0);
    return widget;
}

QVWidget* WidgetsReader::inflateChildren(QVWidget* widget, QVNode* node, const CreationObserver* observer) {
    if (!widget || !node) return nullptr;
    contentRootOf(widget)->makeCreationScope();
    if (observer && *observer) (*observer)(widget, node);
    QVWidget* first = nullptr;
    {
        BatchFlag batch(widget);
        for (QVNode* child = node->firstChild(); child; child = child->nextSibling()) {
            QVWidget* w = createWidget(widget, child, observer);
            if (!first) first = w;
        }
        if (auto* window = jx::typedObjectCast<QVBaseWindow>(widget)) readWindowInfo(window, node);
    }
    return first;
}

bool WidgetsReader::loadResourceText(QVWidget* widget, std::string_view text) {
    if (!widget) return false;
    std::unique_ptr<QVNode> root(QVNode::create(jx::StringView("")));
    if (!root || !root->readData(jx::StringView(text.data(), text.size()), QVNode::kReadStrict)) {
        // The parser has reported the line; a partly read tree creates nothing.
        writeReaderLog(threadLogger(), jx::kLogError,
                       "Resource text did not parse (see the error above); no widgets were created.");
        return false;
    }
    contentRootOf(widget)->makeCreationScope();
    BatchFlag batch(widget);
    for (QVNode* child = root->firstChild(); child; child = child->nextSibling())
        createWidget(widget, child, nullptr);
    if (auto* window = jx::typedObjectCast<QVBaseWindow>(widget)) readWindowInfo(window, root.get());
    return true;
}

namespace {
// Keeps the widget context's nesting count raised while the window
// information is read, so that the viewport and focus calls it makes know
// they run inside a reader.
class NestingGuard {
public:
    NestingGuard() : context_(WidgetContext::current()) {
        if (context_) ++context_->nestingCount;
    }
    ~NestingGuard() {
        if (context_) --context_->nestingCount;
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    WidgetContext* context_;
};

// A "WindowInfo" size pair as lengths; false when the node is not two values.
bool readLengthPair(QVNode* node, const DpiScale& dpi, int32_t& a, int32_t& b) {
    if (!isTwoValueArray(node)) return false;
    const jx::VariantArray* values = node->value().getArray();
    a = dpi.parseLengthText(values->get(0)->getString().view(), 0);
    b = dpi.parseLengthText(values->get(1)->getString().view(), 0);
    return true;
}
} // namespace

void WidgetsReader::readWindowInfo(QVBaseWindow* window, QVNode* node) {
    if (!window || !node) return;
    NestingGuard guard;
    const DpiScale dpi = window->getDpi();
    const jx::ImmutableString title = node->getString("WindowInfo>title");
    if (!title.empty()) window->setText(title);

    // Start from the window's position and its preferred size.
    PreferredSize preferred;
    window->calculatePreferredSize(preferred, AvailableSize{});
    int32_t x = window->getRect().x, y = window->getRect().y;
    int32_t w = preferred.prefWidth, h = preferred.prefHeight;
    if (w <= 0 && h <= 0) {
        w = window->getRect().width;
        h = window->getRect().height;
    }
    QVNode* size = node->getNodeByPath("WindowInfo>size");
    if (isTwoValueArray(size)) {
        const jx::VariantArray* a = size->value().getArray();
        w = dpi.parseLengthText(a->get(0)->getString().view(), w);
        h = dpi.parseLengthText(a->get(1)->getString().view(), h);
    }
    int32_t pw = w, ph = h;
    if (window->parent) {
        pw = window->parent->getRect().width;
        ph = window->parent->getRect().height;
    }
    QVNode* position = node->getNodeByPath("WindowInfo>position");
    if (isTwoValueArray(position)) {
        const jx::VariantArray* a = position->value().getArray();
        x = dpi.parseLengthText(a->get(0)->getString().view(), x);
        y = dpi.parseLengthText(a->get(1)->getString().view(), y);
    } else {
        x = (pw - w) / 2;
        y = (ph - h) / 2;
    }
    x = x > pw - w ? std::max(pw - w, 0) : std::max(x, 0);
    y = y > ph - h ? std::max(ph - h, 0) : std::max(y, 0);
    jx::Rect r{x, y, w, h};
    if (w > 0 && h > 0 && pw > 0 && ph > 0 && x < pw && y < ph) {
        r.width = std::min(x + w, pw) - x;
        r.height = std::min(y + h, ph) - y;
    } else {
        r.width = 0;
        r.height = 0;
    }
    window->setRectInMargins(r);

    // Size limits go to the platform window when the window has one.
    ViewportOptions limits;
    const bool hasMin =
        readLengthPair(node->getNodeByPath("WindowInfo>min-size"), dpi, limits.minWidth, limits.minHeight);
    const bool hasMax =
        readLengthPair(node->getNodeByPath("WindowInfo>max-size"), dpi, limits.maxWidth, limits.maxHeight);
    WidgetContext* context = WidgetContext::current();
    if ((hasMin || hasMax) && context && context->viewports)
        if (Viewport* v = window->getViewport()) context->viewports->forwardToBackend(v, limits);
    window->restoreFocus(0, true);
}

QVID WidgetsReader::setIdFromNode(QVID current, QVNode* node, jx::Logger* logger) {
    if (!node) return current;
    const jx::Variant& v = node->value();
    if (!v.isNone() || !logger) {
        if (v.type() == jx::kVariantString) return QVID(v.stringRef().sv());
        return QVID(uint32_t(v.getInt()));
    }
    const std::string name(node->nameView().sv());
    writeReaderLog(*logger, jx::LogLevel(4),
                   "`" + name +
                       "` in a resource carries no value. A bare word after a colon is a child, not a value: "
                       "write `" +
                       name + " name` or `" + name + ": \"name\"`.");
    return current;
}

namespace reader_detail {

template <class S> bool findName(jx::StringView word, const EnumNameRow<S>* rows, int32_t count, S& out) {
    for (int32_t i = 0; i < count; ++i) {
        const EnumNameRow<S>& row = rows[i];
        if (row.flags & kEnumRowNoParse) continue;
        if (std::string_view(row.name, row.length) == word.sv()) {
            out = row.value;
            return true;
        }
    }
    return false;
}

bool nameValue(jx::StringView word, const EnumNameRow<uint32_t>* rows, int32_t count, uint32_t& out) {
    return findName(word, rows, count, out);
}
bool nameValue(jx::StringView word, const EnumNameRow<int32_t>* rows, int32_t count, int32_t& out) {
    return findName(word, rows, count, out);
}

jx::ImmutableString attributeText(QVNode* node, std::string_view key, jx::Logger& logger, bool& present) {
    present = false;
    if (!node) return {};
    QVNode* n = node->findNodeResolved(jx::StringView(key.data(), key.size()), logger);
    if (!n) return {};
    present = true;
    jx::Variant v = n->resolvedValue(logger);
    return v.convertToString();
}

} // namespace reader_detail

} // namespace qv
