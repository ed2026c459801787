#pragma once
// The widgets item sources build for their rows: the default item widget
// (a row of icon, text and submenu arrow), the plain text cell and the
// separator. The full label, text area, icon and separator classes come
// with the text library and the standard widgets; these cells carry what a
// row needs of them.
#include <cstdint>

#include "base/immutable_string.h"
#include "base/text_id.h"
#include "ui/core/box_layout.h"
#include "ui/core/widget.h"

namespace qv {

// One line of text: alignment, squeezing, an ellipsis on overflow and
// whether the text can be selected.
class ItemTextCell : public QVWidget {
    QVOBJECT(ItemTextCell, QVWidget)

public:
    void setText(const jx::ImmutableString& text) override { text_ = text; }
    jx::ImmutableString getText() const override { return text_; }
    void setTextAlign(int32_t align) override { align_ = align; }
    int32_t getTextAlign() const override { return align_; }

    bool squeezable = false;
    bool ellipsis = false;
    bool textSelection = true;

private:
    jx::ImmutableString text_;
    int32_t align_ = 0;
};

// The text cell of a plain item row: the widget core's own cell carries the
// text and draws nothing; the text library installs a maker of text areas
// that measure and draw it. The maker may reuse `reuse` when it is one of
// its own.
using ItemTextCellMaker = QVWidget* (*)(QVWidget* reuse);
void setItemTextCellMaker(ItemTextCellMaker maker);

// An image by id.
class ItemImageCell : public QVWidget {
    QVOBJECT(ItemImageCell, QVWidget)

public:
    void setImageId(QVID id) { image_ = id; }
    QVID getImageId() const { return image_; }

private:
    QVID image_;
};

// A rule across the row.
class ItemSeparatorCell : public QVWidget {
    QVOBJECT(ItemSeparatorCell, QVWidget)

public:
    ItemSeparatorCell();
    void setAxis(int32_t axis) override { axis_ = axis; }
    int32_t getAxis() const override { return axis_; }
    bool useParentAxis = false;

private:
    int32_t axis_ = 0;
};

// The parts of the default item row: a label for the text and icons for
// the image and the submenu arrow, and the rule of a separator item. The
// text library installs the label maker, the standard widgets the icon
// maker with the setter of an icon's image and the separator maker;
// without them the row is made of the cells above, which carry what they
// are given and draw nothing.
struct ItemRowPartMakers {
    QVWidget* (*label)() = nullptr;
    QVWidget* (*icon)() = nullptr;
    void (*setIconImage)(QVWidget* icon, QVID image) = nullptr;
    // The rule of a separator item (the standard widgets' separator across
    // the row); it may reuse `reuse` when it is one of its own.
    QVWidget* (*separator)(QVWidget* reuse) = nullptr;
};
ItemRowPartMakers& itemRowPartMakers();

class QVSimpleLayoutItemWidget : public QVBoxLayout {
    QVOBJECT(QVSimpleLayoutItemWidget, QVBoxLayout)

public:
    QVSimpleLayoutItemWidget();
    ~QVSimpleLayoutItemWidget() override;

    QVID getCssTypeId(QVID& out) override;
    jx::ImmutableString& getCssTypeName(jx::ImmutableString& out) override;

    // Shows the image (the icon only while the id is not 0), the text and
    // the submenu arrow (only while there is a submenu).
    void update(QVID image, const jx::ImmutableString& text, bool hasSubmenu);

    // Made with the row and owned by it; each is a child only while shown.
    QVWidget* const label;
    QVWidget* const icon;
    QVWidget* const arrow;
};

} // namespace qv
