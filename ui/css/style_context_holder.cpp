// The style-context holder of widgets that root their own styling.
#include "ui/css/style_context_holder.h"

#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace qv::css {

namespace {

void releaseUnregistered(void*, qv::StyleContext* context) {
    delete context;
}

// The context the widget's parent gives, else the thread's root context.
qv::StyleContext* parentContextOf(const QVWidget& widget) {
    if (widget.parent) return widget.parent->styleNode.styleContext;
    WidgetContext* c = WidgetContext::current();
    return c ? c->styleContext : nullptr;
}

void releaseRunningStates(QVWidget& widget) {
    widget.releaseAnimationStates();
    widget.releaseTransitionStates();
}

} // namespace

EngineStyleContext* createRegisteredStyleContext() {
    if (qv::StyleContext::registrar && qv::StyleContext::registerNew) {
        qv::StyleContext* made = qv::StyleContext::registerNew(qv::StyleContext::registrar);
        if (auto* engine = dynamic_cast<EngineStyleContext*>(made)) return engine;
        // A plain context (the engine's factory is not installed): leave it to the list.
        if (made && made->refCount() == 0 && made->releaseHook) {
            made->addRef();
            made->release();
        }
    }
    auto* context = new EngineStyleContext();
    context->registered = true;
    context->releaseHook = &releaseUnregistered;
    return context;
}

void bindStyleContextToSubtree(StyleContextHolder& /*holder*/, QVWidget& widget, qv::StyleContext* context) {
    widget.bindStyleContext(context);
}

void StyleContextHolder::ensureOwnContext(QVWidget& widget) {
    if (context) return;
    EngineStyleContext* made = createRegisteredStyleContext();
    qv::StyleContext* effective = widget.styleNode.styleContext;
    if (!effective) effective = parentContextOf(widget);
    if (effective && !effective->lengthBasis.sameMetrics(made->lengthBasis)) {
        made->lengthBasis = effective->lengthBasis;
        made->refreshVariables();
    }
    explicitContext = false;
    context = made;
    made->addRef();
    bindStyleContextToSubtree(*this, widget, made);
}

void StyleContextHolder::addSheet(QVWidget& widget, StyleSheet* sheet, uint16_t origin, bool owned) {
    ensureOwnContext(widget);
    auto* engine = dynamic_cast<EngineStyleContext*>(context);
    if (!engine) return;
    engine->attachSheet(sheet, origin, owned);
    engine->restyleSubtree(widget.styleNode);
    if (inheritParentSheets) seenParentGeneration = 0;
}

void StyleContextHolder::setContext(QVWidget& widget, qv::StyleContext* adopted) {
    if (!adopted || adopted == context) return;
    qv::StyleContext* old = context;
    context = adopted;
    adopted->addRef();
    explicitContext = true;
    bindStyleContextToSubtree(*this, widget, adopted);
    if (old) old->release();
}

void StyleContextHolder::detach(QVWidget& widget) {
    if (!context) return;
    qv::StyleContext* old = context;
    bindStyleContextToSubtree(*this, widget, nullptr);
    context = nullptr;
    seenThemeGeneration = -1;
    seenParentGeneration = 0;
    explicitContext = false;
    old->release();
}

void StyleContextHolder::clear() {
    qv::StyleContext* old = context;
    context = nullptr;
    if (old) old->release();
}

void StyleContextHolder::refresh(QVWidget& widget) {
    if (explicitContext) return;
    qv::StyleContext* r = parentContextOf(widget);
    if (!r) return;
    auto* held = dynamic_cast<EngineStyleContext*>(context);
    if (inheritParentSheets && r != context) {
        auto* parentEngine = dynamic_cast<EngineStyleContext*>(r);
        if (held && held->parentContext() == parentEngine && parentEngine &&
            seenParentGeneration == r->generation)
            return;
        if (held && held->parentContext()) releaseRunningStates(widget);
        if (!held) {
            ensureOwnContext(widget);
            held = dynamic_cast<EngineStyleContext*>(context);
            if (!held) return;
        }
        held->detachBorrowedSheets();
        held->setParent(parentEngine);
        held->setColorScheme(r->media.colorScheme);
        held->setContrast(r->media.contrast);
        held->setReducedMotion(r->media.reducedMotion);
        if (!held->lengthBasis.sameMetrics(r->lengthBasis)) {
            held->lengthBasis = r->lengthBasis;
            held->refreshVariables();
        }
        if (parentEngine)
            held->attachBorrowedSheets(parentEngine->sheetList().data(), parentEngine->sheetList().size());
        seenParentGeneration = r->generation;
        held->restyleSubtree(widget.styleNode);
        return;
    }
    if (held && held->parentContext()) {
        releaseRunningStates(widget);
        held->detachBorrowedSheets();
        held->setParent(nullptr);
        held->restyleSubtree(widget.styleNode);
    }
    seenParentGeneration = 0;
}

void StyleContextHolder::updateThemeSettings(QVWidget& widget) {
    if (explicitContext || !context || int64_t(context->generation) == seenThemeGeneration) return;
    seenThemeGeneration = context->generation;
    if (const StyleVariantSet* set = widget.styleNode.styleVariants)
        if (const ComputedStyle* base = set->baseVariant()) {
            if (base->colorSpecified) context->theme.defaultTextColor = base->color;
            context->theme.defaultFont = base->fontBits;
            context->theme.defaultFontFamily = base->fontFamily;
        }
    context->readThemeVariables();
}

} // namespace qv::css
