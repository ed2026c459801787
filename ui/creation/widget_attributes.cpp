// The base attributes every widget reads from its resource node.
#include <algorithm>
#include <string_view>

#include "ui/core/widget_event.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/widget_properties.h"

namespace qv {

namespace {

struct FlagKey {
    const char* key;
    uint32_t QVWidget::*word;
    uint32_t bit;
};

// In the order they are read.
const FlagKey kFlagKeys[] = {
    {"focusable", &QVWidget::flags, QVWidget::kFocusable},
    {"key-click", &QVWidget::flags, QVWidget::kClickOnCommitKey},
    {"want-long-click", &QVWidget::flags, QVWidget::kWantLongClick},
    {"ignore-input", &QVWidget::flags, QVWidget::kIgnoreInput},
    {"ignore-direct-input", &QVWidget::flags, QVWidget::kIgnoreDirectInput},
    {"no-child-input", &QVWidget::flags, QVWidget::kHitSelfOnly},
    {"no-background", &QVWidget::flags, QVWidget::kNoBackground},
    {"no-default-focus", &QVWidget::flags2, QVWidget::kNoDefaultFocus},
    {"no-key-focus-children", &QVWidget::flags2, QVWidget::kNavigationLeaf},
    {"no-key-focus", &QVWidget::flags2, QVWidget::kSkipInNavigation},
    {"parent-background", &QVWidget::flags2, QVWidget::kParentBackground},
    {"inherit-mouse-cursor", &QVWidget::flags2, QVWidget::kInheritCursor},
};

bool isNumber(const jx::Variant& v) {
    return v.type() == jx::kVariantDouble || v.type() == jx::kVariantInt;
}

void applyValue(QVWidget& w, const InflateInfo& info, QVNode* valueNode) {
    jx::Variant& v = valueNode->resolvedValue(*info.logger);
    if (info.valueType == 2)
        w.setValueDouble(v.getDouble());
    else
        w.setValue(v.getInt());
}

void readLayoutParams(QVWidget& w, QVNode* lp, jx::Logger& logger) {
    LayoutParams p = w.getLayoutParams() ? *w.getLayoutParams() : LayoutParams{};
    const DpiScale design = DpiScale::fromScale(1.0f);
    auto length = [&](const char* key, bool& present) {
        QVNode* n = lp->findNodeResolved(key, logger);
        present = n != nullptr;
        if (!n) return kUnsetLength;
        jx::Variant v = n->resolvedValue(logger);
        return design.parseLengthText(v.convertToString().view(), kUnsetLength);
    };
    bool present = false;
    int32_t v = length("width", present);
    if (present) p.minWidth = p.prefWidth = p.maxWidth = v;
    v = length("height", present);
    if (present) p.minHeight = p.prefHeight = p.maxHeight = v;
    struct One {
        const char* key;
        int32_t LayoutParams::*field;
    };
    for (One o :
         {One{"min-width", &LayoutParams::minWidth}, One{"max-width", &LayoutParams::maxWidth},
          One{"pref-width", &LayoutParams::prefWidth}, One{"min-height", &LayoutParams::minHeight},
          One{"max-height", &LayoutParams::maxHeight}, One{"pref-height", &LayoutParams::prefHeight}}) {
        v = length(o.key, present);
        if (present) p.*o.field = v;
    }
    w.setLayoutParams(p);
}

void readPadding(QVWidget& w, QVNode* node, jx::Logger& logger) {
    const DpiScale dpi = w.getDpi();
    int32_t top = 0, right = 0, bottom = 0, left = 0;
    const jx::Variant& v = node->resolvedValue(logger);
    const jx::VariantArray* a = v.getArray();
    if (a && a->count() == 4) {
        top = dpi.lengthFromValue(*a->get(0), 0);
        right = dpi.lengthFromValue(*a->get(1), 0);
        bottom = dpi.lengthFromValue(*a->get(2), 0);
        left = dpi.lengthFromValue(*a->get(3), 0);
    } else if (a && a->count() == 2) {
        top = bottom = dpi.lengthFromValue(*a->get(0), 0);
        left = right = dpi.lengthFromValue(*a->get(1), 0);
    } else if (isNumber(v)) {
        top = right = bottom = left = dpi.lengthFromValue(v, 0);
    } else {
        auto side = [&](const char* key) {
            QVNode* n = node->findNodeResolved(key, logger);
            return n ? dpi.parseLengthText(n->resolvedValue(logger).convertToString().view(), 0) : 0;
        };
        top = side("top");
        right = side("right");
        bottom = side("bottom");
        left = side("left");
    }
    w.setPadding(int16_t(left), int16_t(top), int16_t(right), int16_t(bottom));
}

void readRenderTransform(QVWidget& w, QVNode* node, jx::Logger& logger) {
    RenderTransform t = w.getRenderTransform() ? *w.getRenderTransform() : RenderTransform{};
    const DpiScale dpi = w.getDpi();
    if (QVNode* tr = node->findNodeResolved("translate", logger)) {
        const jx::VariantArray* a = tr->resolvedValue(logger).getArray();
        if (a && a->count() == 2) {
            t.translateX = dpi.floatFromValue(*a->get(0), 0);
            t.translateY = dpi.floatFromValue(*a->get(1), 0);
        } else {
            t.translateX = t.translateY = 0;
        }
    }
    if (QVNode* r = node->findNodeResolved("rotate", logger); r && isNumber(r->resolvedValue(logger)))
        t.rotation = float(r->value().getDouble());
    if (QVNode* s = node->findNodeResolved("scale", logger); s && isNumber(s->resolvedValue(logger)))
        t.scale = float(s->value().getDouble());
    w.setRenderTransform(t);
}

void readFont(QVWidget& w, QVNode* node, jx::Logger& logger) {
    jx::FontDescription font;
    const DpiScale design = DpiScale::fromScale(1.0f);
    if (QVNode* s = node->findNodeResolved("size", logger)) {
        float size = design.floatFromText(s->resolvedValue(logger).convertToString().view(), 0);
        size = std::clamp(size, 0.0f, 16383.75f);
        font.setSizeQuarters(uint32_t(size * 4));
    }
    const jx::ImmutableString name = node->readString("name", logger);
    if (!name.empty()) font.setFamilies(name);
    if (QVNode* b = node->findNodeResolved("bold", logger))
        font.setWeightCode(b->resolvedValue(logger).getBool() ? 8 : 5);
    if (QVNode* i = node->findNodeResolved("italic", logger))
        font.setStyle(i->resolvedValue(logger).getBool() ? jx::FontDescription::kStyleItalic
                                                         : jx::FontDescription::kStyleNormal);
    uint32_t deco = w.stateWord;
    struct Deco {
        const char* key;
        uint32_t bit;
    };
    for (Deco d : {Deco{"underline", QVWidget::kUnderline}, Deco{"overline", QVWidget::kOverline},
                   Deco{"strikethrough", QVWidget::kStrikethrough}}) {
        if (QVNode* n = node->findNodeResolved(d.key, logger))
            deco = n->resolvedValue(logger).getBool() ? (deco | d.bit) : (deco & ~d.bit);
    }
    w.stateWord = deco;
    w.setFontDescription(font);
}

void addToTarget(QVWidget& w, const InflateInfo& info) {
    if (w.parent || !info.target) return;
    bool atBack = (info.target->stateWord & QVWidget::kInflateAtBack) != 0;
    const jx::ImmutableString z = info.node->readString("z", *info.logger);
    if (z.sv() == "back") atBack = true;
    if (z.sv() == "front") atBack = false;
    if (info.addThroughContentRoot)
        info.target->addChild(&w, atBack ? 1 : 0, nullptr, 0);
    else
        info.target->insertChild(&w, atBack ? 1 : 0, nullptr, 0);
}

} // namespace

void inflateBaseAttributes(QVWidget& w, const InflateInfo& info) {
    QVNode* node = info.node;
    if (!node || !info.logger) return;
    jx::Logger& logger = *info.logger;

    const QVID id = WidgetsReader::setIdFromNode(w.id, node->getNodeByPath("id"), &logger);
    if (id != w.id) w.setId(id);
    w.groupId = WidgetsReader::setIdFromNode(w.groupId, node->getNodeByPath("group-id"), &logger);
    QVNode* valueNode = node->findNodeResolved("value", logger);
    if (valueNode) applyValue(w, info, valueNode);
    if (QVNode* data = node->getNodeByPath("data")) w.data = data->value();
    w.setIsGroupRoot(node->readBool("is-group-root", (w.flags & QVWidget::kIsGroupRoot) != 0, logger));
    for (const FlagKey& f : kFlagKeys) {
        const bool on = node->readBool(f.key, (w.*f.word & f.bit) != 0, logger);
        w.*f.word = on ? (w.*f.word | f.bit) : (w.*f.word & ~f.bit);
    }
    setWidgetInheritsFont(&w, node->readBool("inherit-font", getWidgetInheritsFont(&w), logger));
    const jx::ImmutableString css = node->readString("css-class", logger);
    if (!css.empty()) w.setCssClass(css);
    w.setOpacity(node->readFloat("opacity", w.opacity, logger));
    w.setTextAlign(int32_t(readEnumAttribute<uint32_t>(node, "text-align", uint32_t(w.getTextAlign()),
                                                       EnumNames<TextAlign>::table(), logger)));
    w.setAxis(int32_t(readEnumAttribute<uint32_t>(node, "axis", uint32_t(w.getAxis()),
                                                  EnumNames<LayoutAxis>::table(), logger)));
    w.setGravity(
        readFlagsAttribute<uint32_t>(node, "gravity", w.getGravity(), EnumNames<Gravity>::table(), logger));
    w.setVisibility(int32_t(readEnumAttribute<uint32_t>(node, "visibility", uint32_t(w.getVisibility()),
                                                        EnumNames<Visibility>::table(), logger)));
    const jx::ImmutableString text = node->readString("text", logger);
    if (!text.empty()) w.setText(text);
    if (node->readString("state", logger).sv().find("disabled") != std::string_view::npos)
        w.changeState(QVWidget::kStateDisabled, true);
    if (QVNode* lp = node->findNodeResolved("lp", logger)) readLayoutParams(w, lp, logger);
    if (QVNode* padding = node->findNodeResolved("padding", logger)) readPadding(w, padding, logger);
    if (QVNode* rt = node->findNodeResolved("render-transform", logger)) readRenderTransform(w, rt, logger);
    const jx::ImmutableString tooltip = node->readString("tooltip", logger);
    if (!tooltip.empty()) QVWidget::setTooltip(&w, tooltip);
    addToTarget(w, info);

    if (QVNode* c = node->findNodeResolved("connection", logger)) {
        jx::ImmutableString name = c->readString("name", logger);
        if (name.empty()) name = c->resolvedValue(logger).convertToString();
        const bool global = c->readBool("global", false, logger);
        w.setConnection(name.empty() ? QVID() : QVID(name.sv()), global);
        if (valueNode) {
            applyValue(w, info, valueNode);
            WidgetEvent changed(kEventChanged);
            QVWidget::invokeEvent(&w, changed);
        }
    }
    if (QVNode* font = node->findNodeResolved("font", logger)) readFont(w, font, logger);
    if (w.parent) w.parent->placeChildByGravity(&w, &info);

    if (QVNode* r = node->findNodeResolved("rect", logger)) {
        const jx::VariantArray* a = r->resolvedValue(logger).getArray();
        if (a && a->count() == 4) {
            const DpiScale dpi = w.getDpi();
            jx::Rect anchors{dpi.lengthFromValue(*a->get(0), 0), dpi.lengthFromValue(*a->get(1), 0),
                             dpi.lengthFromValue(*a->get(2), 0), dpi.lengthFromValue(*a->get(3), 0)};
            if (w.parent) w.parent->applyGravity(&w, anchors);
        }
    }
}

} // namespace qv
