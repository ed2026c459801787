/*
 * Builds the widgets of one menu row from a MenuItem. A maker fills the widget passed as reuse
 * again when its type fits and otherwise makes a new one. It does not delete a widget it turns
 * down, so the caller must compare the returned pointer with the one it passed. A reused cell may
 * come from a different item, so whatever depends on the item is set again each time.
 * installMenuCellMakers hands the six functions to MenuItemSource.
 */
#include "ui/widgets/menu_cells.h"

#include <string>

#include "ui/core/box_layout.h"
#include "ui/creation/widgets_reader.h"
#include "ui/text/label.h"
#include "ui/widgets/button.h"
#include "ui/widgets/small_widgets.h"

namespace qv {

namespace {

constexpr int32_t kAlignLeft = 1, kAlignCenter = 2, kAlignRight = 3;
const QVID kMenuRadio("menu-radio");
const QVID kMenuCheckmark("menu-checkmark");
const QVID kChecked("checked");
const QVID kMenuArrow("menu-arrow");
const QVID kShortcutChips("shortcut-chips");
const QVID kShortcutChip("shortcut-chip");

struct KeyName {
    uint32_t code;
    const char* word;
    const char* glyph;
};

// Keys whose names are not a range of letters, digits or function keys.
constexpr KeyName kKeyNames[] = {
    {10, "Esc", "\u238B"},
    {11, "Enter", "\u21A9"},
    {12, "Tab", "\u21E5"},
    {13, "Space", "Space"},
    {14, "Backspace", "\u232B"},
    {15, "Up", "\u2191"},
    {16, "Down", "\u2193"},
    {17, "Left", "\u2190"},
    {18, "Right", "\u2192"},
    {19, "Insert", ""},
    {20, "Del", "\u2326"},
    {21, "Home", "\u2196"},
    {22, "End", "\u2198"},
    {23, "PgUp", "\u21DE"},
    {24, "PgDn", "\u21DF"},
    {26, "+", "+"},
    {27, "-", "-"},
    {28, "[", "["},
    {29, "]", "]"},
    {30, ";", ";"},
    {31, "'", "'"},
    {32, ",", ","},
    {33, ".", "."},
    {34, "/", "/"},
    {35, "\\", "\\"},
    {36, "`", "`"},
};

// Looks in the table first, then in three runs of codes: 37 to 48 are F1 to F12, 59 to 68 the
// digits and 69 to 94 the letters, so 71 gives "C". Other codes give an empty string, which
// formatShortcutLabel leaves out.
std::string keyName(uint32_t code, bool glyphs) {
    for (const KeyName& k : kKeyNames)
        if (k.code == code) return glyphs ? k.glyph : k.word;
    if (code >= 37 && code <= 48) return "F" + std::to_string(code - 36);
    if (code >= 59 && code <= 68) return std::string(1, char('0' + (code - 59)));
    if (code >= 69 && code <= 94) return std::string(1, char('A' + (code - 69)));
    return {};
}

// The shortcut cell's chips in a row, 2 design pixels apart at whatever
// scale the row is drawn at (the cell is made before its row is in the
// menu, and the menu's scale may change while it is open).
class ShortcutChips : public QVBoxLayout {
public:
    ShortcutChips() : QVBoxLayout(kAxisX) {
        addClass(kShortcutChips);
        followScale();
    }
    void onScaleChanged(float oldScale) override {
        QVBoxLayout::onScaleChanged(oldScale);
        followScale();
    }

private:
    void followScale() { setSpacing(getDpi().scaleLength(2)); }
};

template <class T> T* reuseOr(QVWidget* reuse) {
    if (auto* w = jx::typedObjectCast<T>(reuse)) return w;
    return new T;
}

} // namespace

// The low 32 bits hold the key code and bits 32 to 39 the modifiers. Parts are appended to what
// out already holds. Code 71 with the Ctrl bit gives "Ctrl" and "C"; modifiers with code 0 give
// nothing.
void formatShortcutLabel(uint64_t shortcutKey, std::vector<jx::ImmutableString>& out, bool glyphs) {
    const uint32_t code = uint32_t(shortcutKey & 0xFFFFFFFFu);
    if (code == 0) return;
    const uint32_t mods = uint32_t((shortcutKey >> 32) & 0xFFu);
    struct Modifier {
        uint32_t bit;
        const char* word;
        const char* glyph;
    };
    static constexpr Modifier kModifiers[] = {{kModCtrl, "Ctrl", "\u2303"},
                                              {kModAlt, "Alt", "\u2325"},
                                              {kModShift, "Shift", "\u21E7"},
                                              {kModWin, "Win", "\u2318"}};
    for (const Modifier& m : kModifiers)
        if (mods & m.bit) out.emplace_back(glyphs ? m.glyph : m.word);
    const std::string name = keyName(code, glyphs);
    if (!name.empty()) out.emplace_back(name.c_str());
}

QVWidget* makeMenuCheckCell(const MenuItem& item, QVWidget* reuse) {
    auto* icon = reuseOr<QVIcon>(reuse);
    const ItemCheckKind kind = item.getCheckKind();
    if (kind != ItemCheckKind::None) {
        const bool radio = kind == ItemCheckKind::Radio;
        // The mark takes the place of an image, so one left over from the cell's last item is
        // cleared, and so is the class of the other kind of mark.
        icon->setIcon(QVID());
        icon->removeClass(radio ? kMenuCheckmark : kMenuRadio);
        icon->addClass(radio ? kMenuRadio : kMenuCheckmark);
        if (item.isChecked())
            icon->addClass(kChecked);
        else
            icon->removeClass(kChecked);
        icon->setVisibility(QVWidget::kVisible);
        return icon;
    }
    // Without a check kind both mark classes and the checked state have to go, or a reused cell
    // would keep its old look beside the image.
    for (QVID c : {kMenuRadio, kMenuCheckmark, kChecked}) icon->removeClass(c);
    icon->setIcon(item.image);
    // An item without an image keeps the column's space.
    icon->setVisibility(item.image.value != 0 ? QVWidget::kVisible : QVWidget::kInvisible);
    return icon;
}

QVWidget* makeMenuTextCell(const MenuItem& item, QVWidget* reuse) {
    QVLabel* label = jx::typedObjectCast<QVLabel>(reuse);
    if (!label) {
        label = new QVLabel;
        label->setTextAlign(kAlignLeft);
        LayoutParams lp;
        lp.minWidth = 100;
        label->setLayoutParams(lp);
    }
    label->setText(item.text);
    return label;
}

// Free text needs a label, a packed key a box of chips. When an item changes from one form to the
// other, the cast of the old cell fails and a new cell is made.
QVWidget* makeMenuShortcutCell(const MenuItem& item, QVWidget* reuse) {
    if (item.shortcutKeyCode() == 0) {
        QVLabel* label = jx::typedObjectCast<QVLabel>(reuse);
        if (!label) {
            label = new QVLabel;
            label->setTextAlign(kAlignRight);
        }
        label->setText(item.shortcut);
        label->setVisibility(item.shortcut.empty() ? QVWidget::kInvisible : QVWidget::kVisible);
        return label;
    }
    QVBoxLayout* chips = jx::typedObjectCast<QVBoxLayout>(reuse);
    if (!chips) chips = new ShortcutChips;
    chips->setSpacing(chips->getDpi().scaleLength(2));
    std::vector<jx::ImmutableString> parts;
    formatShortcutLabel(item.userValue, parts, false);
    // Walks the old chips and the new parts side by side. Going from three parts to two refills
    // the first two labels and leaves the third to the loop below.
    QVWidget* at = chips->firstChild();
    for (const jx::ImmutableString& part : parts) {
        QVLabel* chip = jx::typedObjectCast<QVLabel>(at);
        if (!chip) {
            chip = new QVLabel;
            chip->setTextAlign(kAlignCenter);
            chip->addClass(kShortcutChip);
            // If `at` is a child that is no label, it stays behind the new chip and is met again
            // for the next part, so it ends up among the surplus.
            chips->insertChild(chip, 0, at, 0); // before `at`, or at the end
        }
        chip->setText(part);
        at = chip->nextSibling();
    }
    // Surplus chips go.
    while (at) {
        // The sibling link must be read before the widget is taken out and deleted.
        QVWidget* next = at->nextSibling();
        chips->removeChild(at, 0);
        delete at;
        at = next;
    }
    return chips;
}

QVWidget* makeMenuArrowCell(const MenuItem& item, QVWidget* reuse) {
    auto* arrow = reuseOr<QVIcon>(reuse);
    arrow->addClass(kMenuArrow);
    const bool nested = item.submenu || item.childCount() > 0;
    arrow->setVisibility(nested ? QVWidget::kVisible : QVWidget::kInvisible);
    return arrow;
}

QVWidget* makeMenuSeparatorRow(QVWidget* reuse) {
    auto* separator = reuseOr<QVSeparator>(reuse);
    separator->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight);
    separator->setFollowParentAxis(false);
    separator->setAxis(1);
    return separator;
}

// Type ids are compared for equality because a cast to QVWidget would also accept a label or an
// icon left from another kind of row.
QVWidget* makeMenuCustomRow(const MenuItem& item, QVWidget* reuse) {
    // A plain widget of the base class only; a reused one is filled anew.
    QVWidget* row = reuse && reuse->getTypeId() == QVWidget::staticTypeId() ? reuse : new QVWidget;
    row->deleteAllChildren();
    row->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop |
                    QVWidget::kGravityBottom);
    widgetsReader().loadResourceText(row, item.widgetName.sv());
    return row;
}

void installMenuCellMakers() {
    // Static, because MenuItemSource keeps the address; a local table would be gone once this
    // function returns.
    static const MenuCellMakers makers{&makeMenuCheckCell, &makeMenuTextCell,     &makeMenuShortcutCell,
                                       &makeMenuArrowCell, &makeMenuSeparatorRow, &makeMenuCustomRow};
    MenuItemSource::cellMakers = &makers;
}

} // namespace qv
