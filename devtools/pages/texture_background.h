#pragma once
// The Textures page's background chooser: a button showing the current
// background as a swatch, whose menu lists the five backgrounds with their
// own swatches. "Custom..." also opens a colour picker whose colour becomes
// the custom background while it is edited. Every change is announced by
// a Custom "background_changed" event from the button.
#include <cstdint>

#include "ui/core/item_source_array_list.h"
#include "ui/core/widget_listener.h"
#include "ui/widgets/button.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv {

// Rows in TextureBackgroundKind order; a row's id is its kind + 1.
class TextureBackgroundSource : public StringItemSource {
    QVOBJECT(TextureBackgroundSource, StringItemSource)

public:
    static constexpr uint32_t kDefaultCustomColour = 0xFFFF00FFu;

    TextureBackgroundSource();
    ~TextureBackgroundSource() override;

    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;

    uint32_t customColour = kDefaultCustomColour;
};

// A fixed 20 x 14 design-pixel swatch of one background (4-pixel cells).
class TextureBackgroundPreview : public QVWidget {
    QVOBJECT(TextureBackgroundPreview, QVWidget)

public:
    static constexpr int32_t kWidth = 20, kHeight = 14, kCell = 4;

    void onPaint(DrawList& painter, PaintProps& props) override;
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize available) override;

    uint32_t colour = 0;
    uint8_t kind = 0;
};

class TextureBackgroundButton : public QVButton {
    QVOBJECT(TextureBackgroundButton, QVButton)

public:
    TextureBackgroundButton();
    ~TextureBackgroundButton() override;

    bool onEvent(WidgetEvent& event) override;
    // Shows the kind on the swatch and sends "background_changed".
    void setBackground(uint8_t kind);

    uint8_t kind() const { return kind_; }
    uint32_t customColour() const { return source.customColour; }
    QVPopupWindow* colorPopup() const { return popup_.get(); }

    TextureBackgroundSource source;
    TextureBackgroundPreview preview;

private:
    void openMenu();
    bool onMenuClick(uint32_t itemId);

    WidgetSafePtrT<QVPopupWindow> popup_;
    uint8_t kind_ = 0;
};

} // namespace qv
