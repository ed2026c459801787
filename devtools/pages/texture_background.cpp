#include "devtools/pages/texture_background.h"

#include "devtools/pages/texture_view.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget_event.h"
#include "ui/editors/color_swatch.h"
#include "ui/menus/menu_window.h"
#include "ui/properties/enum_types.h"
#include "ui/style/paint_props.h"
#include "ui/text/text_area.h"
#include "ui/widgets/windows/popup_window.h"

namespace qv {

namespace {

constexpr const char* kBackgroundNames[] = {"Light checkerboard", "Dark checkerboard", "Black", "White",
                                            "Custom..."};
constexpr uint32_t kBackgroundCount = 5;

} // namespace

// ---- TextureBackgroundSource ----

TextureBackgroundSource::TextureBackgroundSource() {
    for (uint32_t kind = 0; kind < kBackgroundCount; ++kind) {
        auto* item = new StringItem(jx::ImmutableString(kBackgroundNames[kind]));
        item->id = QVID(kind + 1);
        appendItem(rootIndex(), item, true);
    }
}

TextureBackgroundSource::~TextureBackgroundSource() = default;

QVWidget* TextureBackgroundSource::createItemWidget(ItemIndex index, int32_t, QVWidget* reuse,
                                                    ItemSourceViewer*, int32_t&) {
    auto* layout = jx::typedObjectCast<QVBoxLayout>(reuse);
    TextureBackgroundPreview* preview = nullptr;
    QVTextArea* text = nullptr;
    if (layout) {
        preview = jx::typedObjectCast<TextureBackgroundPreview>(layout->firstChild());
        text = jx::typedObjectCast<QVTextArea>(layout->lastChild());
    }
    if (!preview || !text) {
        layout = new QVBoxLayout(QVBoxLayout::kAxisX);
        preview = new TextureBackgroundPreview();
        text = new QVTextArea();
        text->setTextAlign(int32_t(TextAlign::Left));
        text->setTextSelect(false);
        layout->insertChild(preview, 0, nullptr, 0);
        layout->insertChild(text, 0, nullptr, 0);
    }
    preview->kind = uint8_t(index.row);
    preview->colour = customColour;
    preview->invalidate();
    text->setText(getItemString(index, 0));
    return layout;
}

// ---- TextureBackgroundPreview ----

void TextureBackgroundPreview::onPaint(DrawList& painter, PaintProps&) {
    const jx::Rect r = getContentRect();
    paintTextureBackground(painter, r, r, kind, colour, designToDevice(kCell, getDpi()));
}

void TextureBackgroundPreview::calculateContentPreferredSize(PreferredSize& out, AvailableSize) {
    const DpiScale dpi = getDpi();
    out.minWidth = out.prefWidth = out.maxWidth = designToDevice(kWidth, dpi);
    out.minHeight = out.prefHeight = out.maxHeight = designToDevice(kHeight, dpi);
    out.sizeDependency = 0;
}

// ---- TextureBackgroundButton ----

TextureBackgroundButton::TextureBackgroundButton() {
    preview.flags |= kIgnoreInput;
    addChild(&preview, 0, nullptr, 0);
    preview.colour = source.customColour;
    preview.kind = kind_;
    preview.invalidate();
}

TextureBackgroundButton::~TextureBackgroundButton() {
    if (QVPopupWindow* open = popup_.get()) open->close();
    popup_ = nullptr;
    if (preview.parent) preview.parent->removeChild(&preview, 0);
}

void TextureBackgroundButton::setBackground(uint8_t kind) {
    kind_ = kind;
    preview.kind = kind;
    preview.colour = source.customColour;
    preview.invalidate();
    WidgetEvent event(kEventCustom);
    event.refId = QVID("background_changed").value;
    QVWidget::invokeEvent(this, event);
}

void TextureBackgroundButton::openMenu() {
    auto* menu = new QVMenuWindow(this, QVID("background_menu"), 0);
    MenuShowRequest request;
    request.placement = PopupPlacement::initUnplaced(3);
    request.source = &source;
    request.root = source.rootIndex();
    request.initialRow = kind_;
    request.focusList = true;
    WidgetSafePtrT<QVWidget> alive(menu);
    if (menu->showMenu(request)) return;
    if (alive && !menu->parent) delete menu;
}

bool TextureBackgroundButton::onMenuClick(uint32_t itemId) {
    const uint32_t kind = itemId - 1;
    if (kind >= kBackgroundCount) return true;
    setBackground(uint8_t(kind));
    if (itemId != kBackgroundCount) return true;
    ColorPickerOptions options;
    options.showOpacity = 0;
    options.showHex = 1;
    options.hexUppercase = 1;
    QVPopupWindow* opened = openColorPickerPopup(this, jx::Color::fromPacked(source.customColour), options);
    if (opened != popup_.get()) popup_ = opened;
    return true;
}

bool TextureBackgroundButton::onEvent(WidgetEvent& event) {
    if (QVPopupWindow* open = popup_.get()) {
        bool cancelClick = false;
        if (closeWindowOnEvent(open, event, cancelClick)) {
            if (cancelClick) QVWidget::setCancelClick(true);
            return true;
        }
    }
    const QVID target = event.target ? event.target->id : QVID();
    if (event.type == kEventClick && event.target == this) {
        openMenu();
        return true;
    }
    if (event.type == kEventClick && target == QVID("background_menu")) return onMenuClick(event.refId);
    if (event.type == kEventChanged && target == QVID("color_picker")) {
        auto* picker = jx::typedObjectCast<QVColorPicker>(event.target);
        if (!picker) return QVButton::onEvent(event);
        source.customColour = picker->getColor().packed();
        setBackground(kBackgroundCustom);
        return true;
    }
    return QVButton::onEvent(event);
}

} // namespace qv
