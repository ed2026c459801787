#include "ui/widgets/windows/css_root_widget.h"

#include "ui/css/style_loading.h"

namespace qv {

void rereadThemeOnGenerationChange(css::StyleContextHolder& holder, QVWidget& widget) {
    holder.updateThemeSettings(widget);
}

QVCSSRootWidget::QVCSSRootWidget() {
    flags2 |= kParentBackground | kOwnStyleContext;
}

QVCSSRootWidget::~QVCSSRootWidget() {
    holder.detach(*this);
}

StyleContext* QVCSSRootWidget::getStyleContext() {
    if (!holder.context) holder.ensureOwnContext(*this);
    return holder.context;
}

bool QVCSSRootWidget::addStyleSheetText(std::string_view text, uint16_t origin) {
    auto* engine = dynamic_cast<css::EngineStyleContext*>(getStyleContext());
    return engine && css::loadStyleSheetText(engine, text, origin);
}

bool QVCSSRootWidget::resolveStyle(const css::ComputedStyle* inheritedStyle,
                                   const jx::FontDescription* inheritedFont,
                                   const TextValues* inheritedText) {
    holder.refresh(*this);
    return QVWidget::resolveStyle(inheritedStyle, inheritedFont, inheritedText);
}

void QVCSSRootWidget::onStyleResolved() {
    // Only this root's own context takes its theme: the UI context's hook
    // would copy this subtree's style into the default context.
    rereadThemeOnGenerationChange(holder, *this);
}

} // namespace qv
