#include "ui/core/item_widget.h"

#include "ui/core/item_source.h"

namespace qv {

namespace {
constexpr uint32_t kItemWidgetFlag19 = 0x80000;
constexpr int32_t kAlignStartText = 1;
} // namespace

ItemSeparatorCell::ItemSeparatorCell() {
    setGravity(kGravityLeft | kGravityRight);
}

ItemRowPartMakers& itemRowPartMakers() {
    static ItemRowPartMakers makers;
    return makers;
}

namespace {

QVWidget* makeLabelPart() {
    if (QVWidget* label = itemRowPartMakers().label ? itemRowPartMakers().label() : nullptr) return label;
    auto* cell = new ItemTextCell;
    cell->squeezable = true;
    return cell;
}

QVWidget* makeIconPart() {
    if (QVWidget* icon = itemRowPartMakers().icon ? itemRowPartMakers().icon() : nullptr) return icon;
    return new ItemImageCell;
}

void setPartImage(QVWidget* part, QVID image) {
    if (auto* cell = jx::typedObjectCast<ItemImageCell>(part))
        cell->setImageId(image);
    else if (itemRowPartMakers().setIconImage)
        itemRowPartMakers().setIconImage(part, image);
}

} // namespace

QVSimpleLayoutItemWidget::QVSimpleLayoutItemWidget()
    : QVBoxLayout(kAxisX), label(makeLabelPart()), icon(makeIconPart()), arrow(makeIconPart()) {
    setDistribution(kDistributeAvailable);
    setOverflowFadeout(false);
    setDragResize(kGapDragOff);
    flags |= kIgnoreDirectInput | kItemWidgetFlag19;
    label->setTextAlign(kAlignStartText);
    insertChild(label, 0, nullptr, 0);
}

QVSimpleLayoutItemWidget::~QVSimpleLayoutItemWidget() {
    // The parts go in reverse order: arrow, icon, label.
    for (QVWidget* part : {arrow, icon, label}) {
        if (part->parent == this) removeChild(part, 0);
        delete part;
    }
}

QVID QVSimpleLayoutItemWidget::getCssTypeId(QVID& out) {
    out = QVID("QVSimpleLayoutItemWidget");
    return out;
}

jx::ImmutableString& QVSimpleLayoutItemWidget::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVSimpleLayoutItemWidget");
    return out;
}

void QVSimpleLayoutItemWidget::update(QVID image, const jx::ImmutableString& text, bool hasSubmenu) {
    setPartImage(icon, image);
    if (image.value != 0) {
        icon->flags |= kIgnoreInput;
        if (!icon->parent) insertChild(icon, 1, nullptr, 0);
    } else if (icon->parent) {
        icon->parent->removeChild(icon, 0);
    }
    label->setText(text);
    if (hasSubmenu) {
        arrow->addClass(QVID("menu-arrow"));
        if (!arrow->parent) insertChild(arrow, 0, nullptr, 0);
    } else if (arrow->parent) {
        arrow->parent->removeChild(arrow, 0);
    }
}

namespace {
ItemTextCellMaker gTextCellMaker = nullptr;
} // namespace

void setItemTextCellMaker(ItemTextCellMaker maker) {
    gTextCellMaker = maker;
}

QVWidget* ItemSource::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer*,
                                       int32_t& extra) {
    if (index.isValid() && (getItemFlags(index) & kItemSeparator)) {
        if (column != 0) return nullptr;
        extra = 0;
        if (itemRowPartMakers().separator) return itemRowPartMakers().separator(reuse);
        if (auto* sep = jx::typedObjectCast<ItemSeparatorCell>(reuse)) return sep;
        auto* sep = new ItemSeparatorCell;
        sep->useParentAxis = false;
        sep->setAxis(1);
        return sep;
    }
    const jx::ImmutableString text = getItemString(index, column);
    ItemSource* submenu = getSubSource(index);
    const QVID image = getItemImage(index, column);
    if (submenu || image.value != 0) {
        auto* row = jx::typedObjectCast<QVSimpleLayoutItemWidget>(reuse);
        if (!row) row = new QVSimpleLayoutItemWidget;
        row->update(image, text, submenu != nullptr);
        return row;
    }
    if (gTextCellMaker) {
        if (QVWidget* label = gTextCellMaker(reuse)) {
            label->setTextAlign(kAlignStartText);
            label->setText(text);
            return label;
        }
    }
    auto* cell = jx::typedObjectCast<ItemTextCell>(reuse);
    if (!cell) {
        cell = new ItemTextCell;
        cell->setTextAlign(kAlignStartText);
        cell->squeezable = true;
        cell->ellipsis = true;
        cell->textSelection = false;
    }
    cell->setText(text);
    return cell;
}

} // namespace qv
