#pragma once
// The style-context holder: lets one widget root a subtree styled by a
// context of its own (created and registered with the process environment,
// or adopted from another widget), keeps it in step with a parent context
// when asked to inherit, and copies the root's theme settings into it.
#include <cstdint>

#include "ui/css/style_engine.h"

namespace qv {
class QVWidget;
}

namespace qv::css {

// A registered context with no references: made through the process
// environment when one is there; otherwise an engine context that dies
// with its last reference.
EngineStyleContext* createRegisteredStyleContext();

class StyleContextHolder {
public:
    StyleContextHolder() = default;
    ~StyleContextHolder() { clear(); }
    StyleContextHolder(const StyleContextHolder&) = delete;
    StyleContextHolder& operator=(const StyleContextHolder&) = delete;

    // Makes and binds an own context when none is held, with the unit
    // metrics of the context the widget would otherwise have.
    void ensureOwnContext(QVWidget& widget);
    void addSheet(QVWidget& widget, StyleSheet* sheet, uint16_t origin, bool owned);
    // Adopts a context from outside; refresh and theme updates stop until detach.
    void setContext(QVWidget& widget, StyleContext* context);
    void detach(QVWidget& widget);
    // Drops the held reference (the owner's destructor).
    void clear();
    // Mirrors the parent context when inheriting; drops a stale parent otherwise.
    void refresh(QVWidget& widget);
    // Once per generation: the root's colour and font into the theme, then
    // the theme variables.
    void updateThemeSettings(QVWidget& widget);

    StyleContext* context = nullptr;
    uint32_t seenParentGeneration = 0;
    int64_t seenThemeGeneration = -1;
    bool inheritParentSheets = false;
    bool explicitContext = false;
};

// Binds the context to the widget and its subtree; the widget's own
// reference follows its context (see QVWidget::bindStyleContext).
void bindStyleContextToSubtree(StyleContextHolder& holder, QVWidget& widget, StyleContext* context);

// An owning pointer to a context: one reference, given back on destruction.
class StyleContextPtr {
public:
    StyleContextPtr() = default;
    explicit StyleContextPtr(StyleContext* c) : context_(c) {
        if (c) c->addRef();
    }
    ~StyleContextPtr() { reset(); }
    StyleContextPtr(const StyleContextPtr&) = delete;
    StyleContextPtr& operator=(const StyleContextPtr&) = delete;
    void reset(StyleContext* c = nullptr) {
        if (c) c->addRef();
        StyleContext* old = context_;
        context_ = c;
        if (old) old->release();
    }
    StyleContext* get() const { return context_; }

private:
    StyleContext* context_ = nullptr;
};

} // namespace qv::css
