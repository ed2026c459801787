// The flex box: item values, the line algorithms, the layout pass and the
// measurement.
#include "ui/widgets/layouts/flex_box.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

int32_t clampConstraint(int32_t v) {
    return std::clamp(v, 0, kUnconstrained);
}

void storeItemValue(QVWidget* child, uint64_t value) {
    child->parentData.setInt64(value);
    if (child->parent) child->parent->invalidateLayout(3, true);
}

uint64_t replaceBits(uint64_t word, uint32_t shift, uint64_t mask, uint64_t value) {
    return (word & ~(mask << shift)) | ((value & mask) << shift);
}

uint32_t fixed88(float v) {
    if (!(v >= 0)) v = 0; // also not a number
    if (v > 255.99f) v = 255.99f;
    return uint32_t(v * 256.0f);
}

} // namespace

// ---- item value ----

uint64_t flexItemValue(const QVWidget* child) {
    if (!child || child->parentData.type() != jx::kVariantUInt64) return kDefaultFlexItemValue;
    return child->parentData.getUInt64();
}

void setFlexGrow(QVWidget* child, float grow) {
    if (child) storeItemValue(child, replaceBits(flexItemValue(child), 0, 0xFFFF, fixed88(grow)));
}
float getFlexGrow(const QVWidget* child) {
    return float(flexItemValue(child) & 0xFFFF) / 256.0f;
}
void setFlexShrink(QVWidget* child, float shrink) {
    if (child) storeItemValue(child, replaceBits(flexItemValue(child), 16, 0xFFFF, fixed88(shrink)));
}
float getFlexShrink(const QVWidget* child) {
    return float((flexItemValue(child) >> 16) & 0xFFFF) / 256.0f;
}
void setFlexBasis(QVWidget* child, int32_t basis) {
    if (child) storeItemValue(child, replaceBits(flexItemValue(child), 32, 0xFFFF, uint16_t(basis)));
}
int32_t getFlexBasis(const QVWidget* child) {
    return int16_t(uint16_t(flexItemValue(child) >> 32));
}
void setFlexAlignSelf(QVWidget* child, int32_t align) {
    if (child) storeItemValue(child, replaceBits(flexItemValue(child), 60, 0xF, uint32_t(align)));
}
int32_t getFlexAlignSelf(const QVWidget* child) {
    return int32_t(flexItemValue(child) >> 60);
}
void setFlexOrder(QVWidget* child, int32_t order) {
    if (child)
        storeItemValue(
            child, replaceBits(flexItemValue(child), 48, 0xFFF, uint32_t(std::clamp(order, -2048, 2047))));
}
int32_t getFlexOrder(const QVWidget* child) {
    const uint32_t raw = uint32_t(flexItemValue(child) >> 48) & 0xFFF;
    return int32_t(raw << 20) >> 20;
}

int32_t scaleLayoutGap(int32_t gap, float scale) {
    const double v = double(gap) * double(scale);
    return int32_t(v >= 0 ? v + 0.5 : v - 0.5);
}

// ---- one line ----

namespace {

void shrinkPass(FlexItem* items, uint32_t count, int32_t& overflow, float& weighted, bool& froze) {
    for (uint32_t i = 0; i < count; ++i) {
        FlexItem& it = items[i];
        if (!(it.shrink > 0) || it.baseSize < 1) continue;
        const int32_t amount = int32_t(((float(it.baseSize) * it.shrink) / weighted) * float(overflow));
        if (it.baseSize - amount < it.mainMin) {
            it.mainSize = it.mainMin;
            overflow += it.mainMin - it.baseSize;
            // The frozen weight leaves the sum before the factor is cleared.
            weighted -= it.shrink * float(it.baseSize);
            it.shrink = 0;
            froze = true;
        } else {
            it.mainSize = it.baseSize - amount;
        }
    }
}

void shrinkLine(FlexItem* items, uint32_t count, int32_t available, int32_t gaps, int32_t total,
                float weighted) {
    int32_t overflow = total - available;
    bool froze = false;
    shrinkPass(items, count, overflow, weighted, froze);
    if (froze && weighted > 0) {
        bool again = false;
        shrinkPass(items, count, overflow, weighted, again);
    }
    int64_t sum = gaps;
    for (uint32_t i = 0; i < count; ++i) sum += items[i].mainSize;
    int64_t excess = sum - available;
    for (uint32_t i = count; i-- > 0 && excess > 0;) {
        FlexItem& it = items[i];
        if (!(it.shrink > 0) || it.mainSize <= it.mainMin) continue;
        const int64_t give = std::min<int64_t>(excess, it.mainSize - it.mainMin);
        it.mainSize -= int32_t(give);
        excess -= give;
    }
}

void growLine(FlexItem* items, uint32_t count, int32_t available, int32_t gaps, int32_t freeSpace,
              float growSum) {
    float per = float(freeSpace) / growSum;
    bool froze = false;
    for (uint32_t i = 0; i < count; ++i) {
        FlexItem& it = items[i];
        if (!(it.grow > 0)) continue;
        const int32_t size = it.baseSize + int32_t(it.grow * per);
        if (size > it.mainMax) {
            it.mainSize = it.mainMax;
            freeSpace -= it.mainMax - it.baseSize;
            // The frozen factor leaves the sum before it is cleared.
            growSum -= it.grow;
            it.grow = 0;
            froze = true;
        } else {
            it.mainSize = size;
        }
    }
    if (froze && growSum > 0) {
        per = float(freeSpace) / growSum;
        for (uint32_t i = 0; i < count; ++i) {
            FlexItem& it = items[i];
            if (!(it.grow > 0)) continue;
            int32_t size = it.baseSize + int32_t(it.grow * per);
            if (size > it.mainMax) {
                size = it.mainMax;
                it.grow = 0;
            }
            it.mainSize = size;
        }
    }
    int64_t rest = int64_t(available) - gaps;
    for (uint32_t i = 0; i < count; ++i) rest -= items[i].mainSize;
    if (rest < 1) return;
    for (uint32_t i = count; i-- > 0;)
        if (items[i].grow > 0) {
            items[i].mainSize += int32_t(rest);
            return;
        }
}

} // namespace

void resolveFlexLengths(FlexItem* items, uint32_t count, int32_t available, int32_t gap) {
    const int32_t gaps = count >= 2 ? gap * int32_t(count - 1) : 0;
    int64_t total = gaps;
    float weighted = 0, growSum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        total += items[i].baseSize;
        weighted += float(items[i].baseSize) * items[i].shrink;
        growSum += items[i].grow;
        items[i].mainSize = items[i].baseSize;
    }
    const int32_t t = clampLayoutLength(total);
    const int32_t freeSpace = clampLayoutLength(int64_t(available) - t);
    if (freeSpace < 0 && weighted > 0)
        shrinkLine(items, count, available, gaps, t, weighted);
    else if (freeSpace >= 1 && growSum > 0)
        growLine(items, count, available, gaps, freeSpace, growSum);
}

void justifyFlexLine(FlexItem* items, uint32_t count, int32_t available, int32_t gap, int32_t justify) {
    if (count == 0) return;
    const int32_t n = int32_t(count);
    int64_t used = n >= 2 ? int64_t(gap) * (n - 1) : 0;
    for (uint32_t i = 0; i < count; ++i) used += items[i].mainSize;
    const int32_t freeSpace = clampLayoutLength(std::max<int64_t>(0, available - used));
    int32_t o = 0, s = gap;
    switch (justify) {
    case QVFlexBox::kJustifyCenter:
        o = freeSpace / 2;
        break;
    case QVFlexBox::kJustifyEnd:
        o = freeSpace;
        break;
    case QVFlexBox::kJustifySpaceBetween:
        if (n >= 2) s = gap + freeSpace / (n - 1);
        break;
    case QVFlexBox::kJustifySpaceAround:
        s = gap + freeSpace / n;
        o = (freeSpace / n) / 2;
        break;
    case QVFlexBox::kJustifySpaceEvenly: {
        const int32_t e = freeSpace / (n + 1);
        o = e;
        s = gap + e;
        break;
    }
    default:
        break;
    }
    for (uint32_t i = 0; i < count; ++i) {
        items[i].mainPos = o;
        o = clampLayoutLength(int64_t(o) + s + items[i].mainSize);
    }
}

void alignFlexItemsCross(FlexItem* items, uint32_t count, int32_t crossStart, int32_t crossSize,
                         int32_t alignItems) {
    for (uint32_t i = 0; i < count; ++i) {
        FlexItem& it = items[i];
        const int32_t align = it.alignSelf != 0 ? it.alignSelf - 1 : alignItems;
        switch (align) {
        case QVFlexBox::kItemsStretch:
            it.crossSize = crossSize;
            it.crossPos = crossStart;
            break;
        case QVFlexBox::kItemsCenter:
            it.crossPos = crossStart + (crossSize - it.crossSize) / 2;
            break;
        case QVFlexBox::kItemsEnd:
            it.crossPos = crossStart + crossSize - it.crossSize;
            break;
        default:
            it.crossPos = crossStart;
            break;
        }
    }
}

// ---- the box ----

QVFlexBox::QVFlexBox() {
    flags2 = (flags2 & ~kGravityMask) | (15u << kGravityShift);
    flags2 = (flags2 & ~kFlowDirectionMask) | (1u << kFlowDirectionShift);
}

QVID QVFlexBox::getCssTypeId(QVID& out) {
    out = QVID("QVFlexBox");
    return out;
}

jx::ImmutableString& QVFlexBox::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVFlexBox");
    return out;
}

void QVFlexBox::setField(uint32_t shift, uint32_t mask, int32_t value) {
    const uint32_t v = uint32_t(value) & mask;
    if (((flexFlags >> shift) & mask) == v) return;
    flexFlags = (flexFlags & ~(mask << shift)) | (v << shift);
    invalidateLayout(3, true);
}

void QVFlexBox::setMainGap(int32_t gap) {
    if (mainGap == int16_t(gap)) return;
    mainGap = int16_t(gap);
    invalidateLayout(3, true);
}

void QVFlexBox::setCrossGap(int32_t gap) {
    if (crossGap == int16_t(gap)) return;
    crossGap = int16_t(gap);
    invalidateLayout(3, true);
}

void QVFlexBox::onChildAdded(QVWidget* child, InvokeInfo) {
    if (child) child->parentData.setInt64(kDefaultFlexItemValue);
    invalidateLayout(3, true);
}

void QVFlexBox::onChildRemoving(QVWidget* child, InvokeInfo) {
    if (child) child->parentData.clear();
    invalidateLayout(3, true);
}

int32_t QVFlexBox::onLayoutInvalidated(int32_t level) {
    if (level > 1) flexFlags |= kLayoutPending;
    return QVWidget::onLayoutInvalidated(level);
}

void QVFlexBox::onResized(WidgetSize) {
    flexFlags |= kLayoutPending;
}

void QVFlexBox::onScaleChanged(float) {
    flexFlags |= kLayoutPending;
}

void QVFlexBox::onContentRectChanged(const jx::Rect&) {
    flexFlags |= kLayoutPending;
}

void QVFlexBox::layoutChildren(LayoutPassContext&, bool, bool) {
    layoutAtSize(
        AvailableSize{uint16_t(clampConstraint(rect.width)), uint16_t(clampConstraint(rect.height))});
}

void QVFlexBox::buildItems(FlexItems& items, AvailableSize constraint, bool withMargins) {
    const bool h = horizontal();
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) {
        if (c->getVisibility() == kGone) continue;
        const uint64_t word = flexItemValue(c);
        PreferredSize ps;
        c->calculateLayoutConstraints(ps, constraint);
        FlexItem it;
        it.widget = c;
        it.grow = float(word & 0xFFFF) / 256.0f;
        it.shrink = float((word >> 16) & 0xFFFF) / 256.0f;
        it.order = int16_t(getFlexOrder(c));
        it.alignSelf = int32_t(word >> 60);
        it.mainMin = h ? ps.minWidth : ps.minHeight;
        it.mainMax = h ? ps.maxWidth : ps.maxHeight;
        it.crossSize = h ? ps.prefHeight : ps.prefWidth;
        it.crossMin = h ? ps.minHeight : ps.minWidth;
        it.crossMax = h ? ps.maxHeight : ps.maxWidth;
        const int32_t basis = int16_t(uint16_t(word >> 32));
        int32_t t = h ? ps.prefWidth : ps.prefHeight;
        if (basis >= 0) {
            t = basis;
            if (withMargins) {
                const jx::EdgeInset e = c->getStyleInsets();
                t += h ? e.left + e.right : e.top + e.bottom;
            }
        }
        it.baseSize = t > it.mainMax ? it.mainMax : std::max(t, it.mainMin);
        it.mainSize = it.baseSize;
        items.push_back(it);
    }
}

namespace {

void breakLines(const FlexItems& items, int32_t available, int32_t gap, FlexLines& lines) {
    if (items.empty()) return;
    FlexLine line;
    int64_t running = items[0].baseSize;
    for (uint32_t i = 1; i < items.size(); ++i) {
        running += int64_t(gap) + items[i].baseSize;
        if (running > available) {
            line.count = i - line.first;
            lines.push_back(line);
            line = FlexLine{};
            line.first = i;
            running = items[i].baseSize;
        }
    }
    line.count = items.size() - line.first;
    lines.push_back(line);
}

// Distributes the free cross space among the lines; answers the offset of
// the first line and widens the gap as align-content asks.
int32_t alignLines(FlexLines& lines, int32_t crossAvailable, int32_t& gap, int32_t alignContent) {
    const int32_t n = int32_t(lines.size());
    int64_t used = n >= 2 ? int64_t(gap) * (n - 1) : 0;
    for (const FlexLine& l : lines) used += l.crossSize;
    const int32_t freeSpace = clampLayoutLength(std::max<int64_t>(0, crossAvailable - used));
    if (n == 0) return 0;
    switch (alignContent) {
    case QVFlexBox::kContentStretch:
        for (int32_t i = 0; i < n; ++i) lines[i].crossSize += freeSpace / n + (i < freeSpace % n ? 1 : 0);
        return 0;
    case QVFlexBox::kContentCenter:
        return freeSpace / 2;
    case QVFlexBox::kContentEnd:
        return freeSpace;
    case QVFlexBox::kContentSpaceBetween:
        if (n >= 2) gap += freeSpace / (n - 1);
        return 0;
    case QVFlexBox::kContentSpaceAround:
        gap += freeSpace / n;
        return (freeSpace / n) / 2;
    default:
        return 0;
    }
}

} // namespace

void QVFlexBox::layoutAtSize(AvailableSize constraint) {
    if (!(flexFlags & kLayoutPending)) return;
    flexFlags &= ~kLayoutPending;
    const bool h = horizontal();
    const jx::Rect content = getContentRect();
    const int32_t A = h ? content.width : content.height;
    const int32_t C = h ? content.height : content.width;
    FlexItems items;
    buildItems(items, constraint, true);
    sortItemsByOrder(items);
    const int32_t g = scaleLayoutGap(mainGap, scale);
    if (getWrap() == kNoWrap) {
        resolveFlexLengths(items.data(), items.size(), A, g);
        justifyFlexLine(items.data(), items.size(), A, g, getJustifyContent());
        alignFlexItemsCross(items.data(), items.size(), 0, C, getAlignItems());
    } else {
        FlexLines lines;
        breakLines(items, A, g, lines);
        for (FlexLine& l : lines) {
            FlexItem* first = items.data() + l.first;
            resolveFlexLengths(first, l.count, A, g);
            justifyFlexLine(first, l.count, A, g, getJustifyContent());
            for (uint32_t i = 0; i < l.count; ++i) l.crossSize = std::max(l.crossSize, first[i].crossSize);
        }
        int32_t crossGapPx = scaleLayoutGap(crossGap, scale);
        int32_t pos = alignLines(lines, C, crossGapPx, getAlignContent());
        if (getWrap() == kWrapReverse) std::reverse(lines.begin(), lines.end());
        for (FlexLine& l : lines) {
            l.crossPos = pos;
            alignFlexItemsCross(items.data() + l.first, l.count, pos, l.crossSize, getAlignItems());
            pos = clampLayoutLength(int64_t(pos) + crossGapPx + l.crossSize);
        }
    }
    const bool reversed = getDirection() == kRowReverse || getDirection() == kColumnReverse;
    for (const FlexItem& it : items) {
        const int32_t p = reversed ? A - it.mainSize - it.mainPos : it.mainPos;
        const int32_t mainLen = std::max(it.mainSize, 0), crossLen = std::max(it.crossSize, 0);
        const jx::Rect r = h ? jx::Rect{content.x + p, content.y + it.crossPos, mainLen, crossLen}
                             : jx::Rect{content.x + it.crossPos, content.y + p, crossLen, mainLen};
        it.widget->setRectInMargins(r);
    }
}

// ---- measurement ----

namespace {

// The largest preferred and minimum cross sizes of items measured again
// with their resolved main sizes as the main constraint.
void remeasureCross(FlexItem* items, uint32_t count, AvailableSize content, bool h, int32_t& pref,
                    int32_t& minimum) {
    pref = minimum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        AvailableSize a = content;
        const uint16_t mainLimit = uint16_t(std::clamp(items[i].mainSize, 0, kUnconstrained));
        (h ? a.width : a.height) = mainLimit;
        PreferredSize ps;
        items[i].widget->calculateLayoutConstraints(ps, a);
        pref = std::max(pref, h ? ps.prefHeight : ps.prefWidth);
        minimum = std::max(minimum, h ? ps.minHeight : ps.minWidth);
    }
}

} // namespace

void QVFlexBox::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    auto reduce = [](int32_t a, int32_t pad) {
        return a >= kUnconstrained ? kUnconstrained : clampConstraint(a - pad);
    };
    const AvailableSize content{uint16_t(reduce(available.width, padding[0] + padding[2])),
                                uint16_t(reduce(available.height, padding[1] + padding[3]))};
    const bool h = horizontal();
    const int32_t B = h ? content.width : content.height;
    FlexItems items;
    buildItems(items, content, false);
    uint32_t dep = 0;
    int64_t sumMin = 0, sumBase = 0;
    int32_t maxMin = 0, crossMin = 0, crossPref = 0, crossMax = 0;
    for (const FlexItem& it : items) {
        dep |= uint32_t(it.widget->cachedSize.sizeDependency);
        sumMin += it.mainMin;
        maxMin = std::max(maxMin, it.mainMin);
        sumBase += it.baseSize;
        crossMin = std::max(crossMin, it.crossMin);
        crossPref = std::max(crossPref, it.crossSize);
        crossMax = std::max(crossMax, it.crossMax);
    }
    const int32_t g = scaleLayoutGap(mainGap, scale), hg = scaleLayoutGap(crossGap, scale);
    const int32_t n = int32_t(items.size());
    if (n >= 2) {
        sumBase += int64_t(g) * (n - 1);
        sumMin += int64_t(g) * (n - 1);
    }
    const bool wrapping = getWrap() != kNoWrap;
    const int32_t mainMin = wrapping ? maxMin : clampLayoutLength(sumMin);
    int32_t mainPref = clampLayoutLength(sumBase);
    if (wrapping) {
        dep |= h ? 2u : 1u;
        if (B < kUnconstrained && sumBase > B) {
            FlexLines lines;
            breakLines(items, B, g, lines);
            int64_t totalPref = int64_t(hg) * (int64_t(lines.size()) - 1), totalMin = totalPref;
            for (const FlexLine& l : lines) {
                resolveFlexLengths(items.data() + l.first, l.count, B, g);
                int32_t linePref = 0, lineMin = 0;
                remeasureCross(items.data() + l.first, l.count, content, h, linePref, lineMin);
                totalPref += linePref;
                totalMin += lineMin;
            }
            crossPref = std::max(crossPref, clampLayoutLength(totalPref));
            crossMin = std::max(crossMin, clampLayoutLength(totalMin));
        }
    } else if (B < kUnconstrained && sumBase > B && n > 0) {
        resolveFlexLengths(items.data(), items.size(), B, g);
        int32_t pref = 0, minimum = 0;
        remeasureCross(items.data(), items.size(), content, h, pref, minimum);
        crossPref = std::max(crossPref, pref);
    }
    mainPref = std::max(mainPref, mainMin);
    crossPref = std::max(crossPref, crossMin);
    crossMax = std::max(crossMax, crossPref);
    const int32_t mainMax = std::max(kUnlimitedSize, mainPref);
    if (h)
        out = {mainMin, mainPref, mainMax, crossMin, crossPref, crossMax, int32_t(dep)};
    else
        out = {crossMin, crossPref, crossMax, mainMin, mainPref, mainMax, int32_t(dep)};
}

} // namespace qv
