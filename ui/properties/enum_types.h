/*
 * Gives widget attributes their sets of named choices as scoped enumerations, so a value of one
 * set cannot pass for another without a cast. Two kinds are mixed: plain choices numbered by
 * position from 0, and bit sets built from powers of two with named combinations. Inserting a
 * plain choice in the middle renumbers those after it, so code or data holding the raw number
 * would then read a different choice. The underlying type fixes the size of a field: one byte for
 * uint8_t, four for the 32-bit types.
 */
#pragma once
// The enumerations that widget attributes take, with the storage type each
// is kept in. Several belong to widget classes built later; those classes
// take them over under their own names (for example
// `using WheelScrolling = qv::WheelScrolling;` inside the scroll container).
#include <cstdint>

#include "base/easing.h"
#include "ui/core/item_check_kind.h"

namespace qv {

// ---- widget base ----
enum class Gravity : uint32_t {
    None = 0,
    Left = 1,
    Right = 2,
    Top = 4,
    Bottom = 8,
    // Both sides of an axis: Left 1 | Right 2 = 3, Top 4 | Bottom 8 = 12, and All is 3 | 12 = 15.
    // These are literals, so a change to a side's bit must be carried into them by hand.
    LeftRight = 3,
    TopBottom = 12,
    All = 15,
    // Left 1 | Top 4 = 5: one side on each axis, not a bit of its own.
    Default = 5
};
enum class Visibility : uint32_t { Visible, Invisible, Gone };
// One bit per condition, so several can hold at once: Focused | Hovered is 0x4 | 0x4000 = 0x4004.
// A scoped enum has no built-in | or &, so combining takes casts or overloaded operators. The
// highest bit used is 0x40000, which leaves 0x80000 as the next free one.
enum class WidgetState : uint32_t {
    None = 0,
    Disabled = 0x1,
    FocusVisible = 0x2,
    Focused = 0x4,
    ParentFocused = 0x8,
    ChildFocused = 0x10,
    Pressed = 0x20,
    ParentPressed = 0x40,
    ChildPressed = 0x80,
    PressedRight = 0x100,
    PressedOther = 0x200,
    Selected = 0x400,
    ParentSelected = 0x800,
    Active = 0x1000,
    ParentActive = 0x2000,
    Hovered = 0x4000,
    ParentHovered = 0x8000,
    ChildHovered = 0x10000,
    DropTarget = 0x20000,
    KeyEdit = 0x40000,
};
enum class TextAlign : uint32_t { Undefined, Left, Center, Right };
enum class LayoutAxis : uint32_t { X, Y };

// ---- box layout ----
enum class CrossAxisSize : uint32_t { Gravity, Preferred, Available };
enum class CrossAxisAlign : uint32_t { Center, Start, End, Gravity };
// Start is 0 here but 1 in CrossAxisAlign, whose 0 is Center, so a raw number cannot be carried
// from one axis to the other.
enum class MainAxisAlign : uint32_t { Start, Center, ParentCenter, End };
enum class LayoutDistribution : uint32_t { Preferred, Available, Gravity, Equal, EqualAvailable };
enum class LayoutOverflow : uint32_t { Scroll, ScrollEnd, Clip, ClipEnd, Squeeze };
enum class LayoutGapDrag : uint32_t { Off, Adaptive, Fixed };

// ---- flex box ----
enum class FlexDirection : uint32_t { Row, RowReverse, Column, ColumnReverse };
enum class FlexWrap : uint32_t { NoWrap, Wrap, WrapReverse };
enum class FlexJustify : uint32_t { Start, Center, End, SpaceBetween, SpaceAround, SpaceEvenly };
enum class FlexAlignItems : uint32_t { Stretch, Start, Center, End };
enum class FlexAlignContent : uint32_t { Stretch, Start, Center, End, SpaceBetween, SpaceAround };
// Auto takes 0 and moves the rest up by one: Stretch is 0 in FlexAlignItems and 1 here. Converting
// between the two has to deal with Auto first and then subtract one.
enum class FlexAlignSelf : uint32_t { Auto, Stretch, Start, Center, End };

// ---- grid ----
enum class GridAutoFlow : uint32_t { Row, Column, RowDense, ColumnDense };
enum class GridAlignItems : uint32_t { Stretch, Start, Center, End };
// Numbered differently from FlexAlignContent: a zeroed field means Start here and Stretch there,
// and SpaceEvenly has no counterpart there.
enum class GridAlignContent : uint32_t {
    Start,
    Center,
    End,
    Stretch,
    SpaceBetween,
    SpaceAround,
    SpaceEvenly
};
enum class GridAlignSelf : uint32_t { Auto, Stretch, Start, Center, End };

// ---- scrolling ----
enum class WheelScrolling : uint32_t { Off, On, Flip, FlipAuto };
enum class ScrollbarTrackClickMode : uint8_t { PageJump, JumpToPosition };
// On is 0, while WheelScrolling has Off at 0, so zero-initialised fields of the two mean opposite
// things.
enum class ScrollbarMode : int32_t { On, Auto, Off };
enum class AlignContent : int32_t { Start, Center, End };
enum class AdaptContent : uint32_t { None = 0, Shrink = 1, Grow = 2, All = 3 };
// Separate bits, with All = 1 + 2 + 4 = 7. The numbers do not match AdaptContent, where 2 is Grow
// and not Pref.
enum class AdaptToContent : uint32_t { None = 0, Min = 1, Pref = 2, Max = 4, All = 7 };

// ---- text ----
enum class TextDirection : int32_t { Horizontal, Up, Down };
enum class TextVertFit : int32_t { Full, DescentAscent, BaselineAscent };
enum class TextEllipsisMode : uint8_t { End, Start };
enum class TextFormatType : int32_t { None, Minecraft, BBCode, Discord, Ansi };
enum class WhiteSpaceVisibility : int32_t { None, Boundary, Leading, Trailing, All };
enum class EditType : int32_t { Text, Search, Password, Email, Phone, Url, Number };
enum class CaretStyle : int32_t { None, Line, Block, BlockOutline };

// ---- lists, trees and items ----
enum class ItemSelectMode : int32_t { None, NoInteract, Single, SingleNoDeselect, Multi };
enum class ListClickMode : int32_t { Click, Down, ContentDown };
// Same choices and numbers as ListClickMode but a distinct type, so passing one for the other
// needs an explicit cast.
enum class TreeClickMode : int32_t { Click, Down, ContentDown };
enum class ColumnSizing : int32_t { Off, HeaderAdaptive, HeaderFixed, FullAdaptive, FullFixed };
enum class ExpandRevealMode : uint8_t { TopFirst, Drawer };
// All comes first, so a zeroed field means All and not None.
enum class ExpanderIndent : uint8_t { All, Branch, None };
enum class RowAnimEffect : uint8_t { Collapse, CollapseFade, SlideFade, ZoomFade };
enum class FileBrowserColumnVisibility : uint32_t {
    None = 0,
    Name = 1,
    Ext = 2,
    Size = 4,
    Modified = 8,
    Created = 16,
    // 1 + 2 + 4 + 8 + 16 = 31. A further column would take bit 32, and All would have to become 63
    // to include it.
    All = 31
};

// ---- containers and controls ----
enum class Align : uint32_t { Left, Top, Right, Bottom };
enum class TabOverflowMode : uint8_t { Scroll, Dropdown, Shrink };
// The toggle container's "toggle".
enum class ContainerToggle : int32_t {
    Nothing,
    Enabled,
    Opacity,
    DrawerLeft,
    DrawerTop,
    DrawerRight,
    DrawerBottom
};
// The spin box's "buttons".
enum class SpinButtonLayout : int32_t { Before, Both, After, Gone };
// The combo box's "search".
enum class ComboSearchMode : int32_t { None, Menu, Always };
// The number edit slider's "edit-placement".
enum class EditPlacement : int32_t { Before, After, Overlay };
enum class TooltipSide : uint8_t { Auto, Above, Below };
// The time display's "time-format".
enum class TimeDisplayFormat : int32_t { HM, HMS, HMSms, M, MS, MSms, S, Sms, ms };

// ---- images and shapes ----
enum class ImageFit : int32_t { None, Stretch, Fit, Fill };
enum class BlendMode : uint32_t { Unset, Alpha, Add, Multiply, Screen, Copy, Invert };
enum class ShapeType : int32_t { Rect, Ellipse, Polygon, Star };
enum class ShapePaintOrder : int32_t {
    // The six values cover the 3 x 2 x 1 possible orders of fill, stroke and children.
    FillStrokeChildren,
    StrokeFillChildren,
    FillChildrenStroke,
    StrokeChildrenFill,
    ChildrenFillStroke,
    ChildrenStrokeFill,
};
enum class ShapeFillType : int32_t { None, Color, Pattern, LinearGradient, BoxGradient, RadialGradient };
enum class ShapeStrokeType : int32_t { None, Solid, Dashed };

} // namespace qv
