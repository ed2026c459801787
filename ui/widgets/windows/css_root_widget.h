#pragma once
// QVCSSRootWidget: a plain container with a CSS style context of its own,
// so that its subtree is styled by its own sheets and not by the
// application's. The theme record of that context follows the root's
// computed style once per context generation.
#include "ui/core/widget.h"
#include "ui/css/style_context_holder.h"

namespace qv {

class QVCSSRootWidget : public QVWidget {
    QVOBJECT(QVCSSRootWidget, QVWidget)

public:
    QVCSSRootWidget();
    ~QVCSSRootWidget() override;
    bool resolveStyle(const css::ComputedStyle* inheritedStyle = nullptr,
                      const jx::FontDescription* inheritedFont = nullptr,
                      const TextValues* inheritedText = nullptr) override;
    void onStyleResolved() override;

    // The own context (made on first use) and a sheet read into it.
    StyleContext* getStyleContext();
    bool addStyleSheetText(std::string_view text, uint16_t origin);

    css::StyleContextHolder holder;
};

// The theme re-read of a widget that roots its own style context (the CSS
// root and the popups): when the context's generation changed since the
// holder last looked, the widget's computed colour and font go into the
// context's theme record and "--focus-border" and "--disabled-opacity" are
// read again. Nothing while the holder is disabled (an adopted context).
void rereadThemeOnGenerationChange(css::StyleContextHolder& holder, QVWidget& widget);

} // namespace qv
