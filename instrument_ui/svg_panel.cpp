// The SVG panel: the description scan, the artwork and the controls.
#include "instrument_ui/svg_panel.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "audio/parameter_table.h"
#include "audio_ui/selector.h"
#include "base/byte_buffer.h"
#include "instrument_ui/param_binder.h"
#include "instrument_ui/param_enum.h"
#include "instrument_ui/param_widgets.h"
#include "ui/image/svg_widget.h"
#include "ui/widgets/slider.h"

namespace qv {

namespace {

constexpr size_t npos = std::string_view::npos;
constexpr size_t kViewBoxLimit = 127;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

size_t skipDigits(std::string_view s, size_t i) {
    while (i < s.size() && isDigit(s[i])) ++i;
    return i;
}

// A decimal number at `at` (after white space): its value and where it
// ends; false when none starts there.
bool readNumber(std::string_view s, size_t& at, double& out) {
    // at and out change only on success. The text " -1.5e3px" gives -1500 and leaves at on the p.
    size_t i = at;
    while (i < s.size() && (isBlank(s[i]) || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v'))
        ++i;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const size_t start = i;
    size_t end = skipDigits(s, i);
    bool digits = end > start;
    if (end < s.size() && s[end] == '.') {
        const size_t fraction = skipDigits(s, end + 1);
        digits = digits || fraction > end + 1;
        end = fraction;
    }
    if (!digits) return false;
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        size_t e = end + 1;
        if (e < s.size() && (s[e] == '-' || s[e] == '+')) ++e;
        const size_t exponent = skipDigits(s, e);
        // An e without digits after it is no exponent: 2em reads as 2 and ends at the e.
        if (exponent > e) end = exponent;
    }
    double value = 0;
    // from_chars takes no leading plus sign, so the sign was stepped over above and is applied
    // afterwards. A number out of range still counts as read, with the value 0.
    const auto result = std::from_chars(s.data() + start, s.data() + end, value);
    if (result.ec != std::errc()) value = 0; // out of range
    out = negative ? -value : value;
    at = end;
    return true;
}

// Where the attribute's value starts in the tag, or npos when it has none.
size_t valueStart(std::string_view tag, std::string_view name, char& quote) {
    if (name.empty()) return npos;
    // The name must follow a blank or newline and lead up to an equals sign, so a search for width
    // passes over stroke-width, and one for data-w passes over data-width. A rejected match only
    // moves the search on.
    for (size_t at = tag.find(name); at != npos; at = tag.find(name, at + 1)) {
        const char before = at > 0 ? tag[at - 1] : '\0';
        if (before != ' ' && before != '\t' && before != '\n') continue;
        size_t i = at + name.size();
        while (i < tag.size() && isBlank(tag[i])) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && isBlank(tag[i])) ++i;
        // The name fits but its value has no quotes: the attribute counts as missing and the
        // search ends.
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return npos;
        quote = tag[i];
        return i + 1;
    }
    return npos;
}

// The stack holds an empty entry for an open group without a page. Such entries drop out here:
// main, an empty entry and fx give "main fx".
std::string joinPages(const std::vector<std::string_view>& stack) {
    std::string out;
    for (std::string_view page : stack) {
        // A page value may itself hold spaces: only the names inside count.
        while (!page.empty() && page.front() == ' ') page.remove_prefix(1);
        while (!page.empty() && page.back() == ' ') page.remove_suffix(1);
        if (page.empty()) continue;
        if (!out.empty()) out += ' ';
        out += page;
    }
    return out;
}

SvgPanelControl readControl(std::string_view tag, std::string_view id, std::string_view role,
                            const std::vector<std::string_view>& pages) {
    // A missing or unreadable coordinate becomes 0 through svgNumber.
    SvgPanelControl c;
    c.id = id;
    c.role = role;
    c.options = svgTagAttribute(tag, "data-options");
    c.param = svgTagAttribute(tag, "data-param");
    c.x = svgNumber(svgTagAttribute(tag, "data-x"));
    c.y = svgNumber(svgTagAttribute(tag, "data-y"));
    c.w = svgNumber(svgTagAttribute(tag, "data-w"));
    c.h = svgNumber(svgTagAttribute(tag, "data-h"));
    c.pages = joinPages(pages);
    return c;
}

// The next position of a pattern at or after `from`, searched again only
// when the last answer lies behind.
struct NextFind {
    std::string_view text;
    std::string_view pattern;
    size_t found = 0;
    bool valid = false;
    // from must not go down between calls, or a match before the remembered one would be missed.
    // With found at 50, at(20) answers 50 without searching and at(51) searches again. Once npos
    // is found it stays the answer, so text without further matches is not rescanned for each tag.
    size_t at(size_t from) {
        if (!valid || (found != npos && found < from)) {
            found = text.find(pattern, from);
            valid = true;
        }
        return found;
    }
};

// The character after "<g" tells a group from a longer element name such as "<glyph". "<g/>" is
// refused too, but it has neither attributes nor children to miss.
bool isGroupTagEnd(char c) {
    return c == '\t' || c == '\n' || c == ' ' || c == '>';
}

TooltipSide tooltipSideOf(std::string_view text) {
    if (text == "above") return TooltipSide(1);
    if (text == "below") return TooltipSide(2);
    return TooltipSide(0);
}

// Whether one of the space-separated page names is a hidden page.
bool namesHiddenPage(std::string_view pages, const std::vector<std::string>& hidden) {
    size_t from = 0;
    while (from < pages.size()) {
        size_t end = pages.find(' ', from);
        if (end == npos) end = pages.size();
        const std::string_view page = pages.substr(from, end - from);
        for (const std::string& h : hidden)
            if (!page.empty() && page == h) return true;
        from = end + 1;
    }
    return false;
}

bool isParameterWidget(QVWidget* w) {
    return jx::typedObjectCast<ParamKnob>(w) || jx::typedObjectCast<ParamCheckBox>(w) ||
           jx::typedObjectCast<ParamComboBox>(w);
}

} // namespace

// Reads the number at the start and ignores what follows, so 40px gives 40; text without one gives
// 0. The text is cut to limit characters first.
double svgNumber(std::string_view text, size_t limit) {
    size_t at = 0;
    double value = 0;
    return readNumber(text.substr(0, limit), at, value) ? value : 0.0;
}

// The result is a view into tag and lives only as long as the text behind it. A missing attribute,
// an empty value and a missing closing quote all come back as empty.
std::string_view svgTagAttribute(std::string_view tag, std::string_view name) {
    char quote = '"';
    const size_t start = valueStart(tag, name, quote);
    if (start == npos) return {};
    const size_t end = tag.find(quote, start);
    if (end == npos) return {};
    return tag.substr(start, end - start);
}

// The width and height attributes win when both are above 0; otherwise the last two viewBox
// numbers are taken, so "0 0 800,600" gives 800 by 600. On false, width and height may still hold
// what the attributes gave, which is why parseDescription zeroes them.
bool svgDesignSize(std::string_view rootTag, double& width, double& height) {
    width = svgNumber(svgTagAttribute(rootTag, "width"));
    height = svgNumber(svgTagAttribute(rootTag, "height"));
    if (width > 0 && height > 0) return true;
    const std::string_view box = svgTagAttribute(rootTag, "viewBox").substr(0, kViewBoxLimit);
    double v[4] = {0, 0, 0, 0};
    size_t at = 0;
    for (double& n : v) {
        while (at < box.size() && box[at] == ',') ++at;
        if (!readNumber(box, at, n)) return false;
        while (at < box.size() && (isBlank(box[at]) || box[at] == ',' || box[at] == '\n')) ++at;
    }
    if (!(v[2] > 0 && v[3] > 0)) return false;
    width = v[2];
    height = v[3];
    return true;
}

// Empty pieces are dropped, so "A||B" gives the two options A and B. The pieces are views into
// options, which must outlive them.
std::vector<std::string_view> splitOptions(std::string_view options) {
    std::vector<std::string_view> out;
    size_t from = 0;
    while (from <= options.size()) {
        const size_t bar = options.find('|', from);
        const size_t end = bar == npos ? options.size() : bar;
        if (end > from) out.push_back(options.substr(from, end - from));
        if (bar == npos) break;
        from = bar + 1;
    }
    return out;
}

bool SvgPanel::parseDescription(std::string_view text, std::vector<SvgPanelControl>& controls, double& width,
                                double& height) {
    controls.clear();
    width = height = 0;
    if (text.size() < 4) return false;
    const size_t root = text.find("<svg");
    const size_t rootEnd = root == npos ? npos : text.find('>', root);
    if (rootEnd == npos) return false;
    if (!svgDesignSize(text.substr(root, rootEnd - root + 1), width, height)) {
        width = height = 0;
        return false;
    }
    // One entry per open group, empty where it names no page, so that a closing tag removes its
    // own group's entry. For a knob group inside a group with the page fx, the stack is fx plus an
    // empty entry, and the control's pages become "fx".
    std::vector<std::string_view> pages;
    NextFind open{text, "<g"}, close{text, "</g"};
    for (size_t pos = rootEnd + 1;;) {
        const size_t g = open.at(pos), c = close.at(pos);
        if (g == npos && c == npos) return true;
        // Whichever tag comes first in the text is handled, so pos only moves forward, as NextFind
        // needs.
        if (g == npos || (c != npos && c < g)) {
            if (!pages.empty()) pages.pop_back();
            pos = c + 3;
            continue;
        }
        if (g + 2 >= text.size() || !isGroupTagEnd(text[g + 2])) {
            pos = g + 2;
            continue;
        }
        const size_t end = text.find('>', g);
        // A tag cut off by the end of the text ends the scan; the controls found so far are kept.
        if (end == npos) return true;
        const std::string_view tag = text.substr(g, end - g + 1);
        // A self-closing group has no closing tag that would take its entry off again.
        if (text[end - 1] != '/') pages.push_back(svgTagAttribute(tag, "data-page"));
        const std::string_view id = svgTagAttribute(tag, "id"), role = svgTagAttribute(tag, "data-role");
        if (!id.empty() && !role.empty()) controls.push_back(readControl(tag, id, role, pages));
        pos = end + 1;
    }
}

SvgPanel::SvgPanel() {
    setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
}

SvgPanel::~SvgPanel() = default;

QVID SvgPanel::getCssTypeId(QVID& out) {
    out = QVID("SvgPanel");
    return out;
}

jx::ImmutableString& SvgPanel::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("SvgPanel");
    return out;
}

QVSVGWidget* SvgPanel::artwork() const {
    return artwork_.get();
}

QVWidget* SvgPanel::controlWidget(size_t control) const {
    return control < controlWidgets_.size() ? controlWidgets_[control].get() : nullptr;
}

bool SvgPanel::load(jx::StringView path, const SvgPanelOptions& options) {
    jx::ByteBuffer bytes;
    if (!bytes.appendFromFile(path)) return false;
    double width = 0, height = 0;
    if (!parseDescription(std::string_view(bytes.data(), size_t(bytes.length())), controls_, width, height))
        return false;
    setDesignSize(width, height);
    auto* art = new QVSVGWidget;
    art->setFilePath(jx::ImmutableString(path));
    artwork_.set(art);
    baseHiddenClasses_ = options.hiddenClasses ? options.hiddenClasses : "";
    cached_ = options.cached != 0;
    // Cleared first, because resize alone would keep earlier widgets in their slots. From here on
    // slot i belongs to controls_[i].
    controlWidgets_.clear();
    controlWidgets_.resize(controls_.size());
    applyHiddenPages();
    art->flags |= kIgnoreInput;
    insertChild(art, 0, nullptr, 0);
    // At full design size the drawing's units match the control coordinates, which are placed with
    // the same numbers.
    placeChild(art, 0, 0, width, height);
    return true;
}

void SvgPanel::applyHiddenPages() {
    // Rebuilt from the base classes each time, so pages no longer hidden drop out. The base class
    // deco with the hidden pages fx and seq gives "deco page-fx page-seq".
    hiddenClassText_ = baseHiddenClasses_;
    for (const std::string& page : hiddenPages_) {
        if (!hiddenClassText_.empty()) hiddenClassText_ += ' ';
        hiddenClassText_ += "page-" + page;
    }
    if (QVSVGWidget* art = artwork_.get()) {
        QVSVGWidget::Params params;
        if (!hiddenClassText_.empty()) params.hiddenClasses = jx::ImmutableString(hiddenClassText_.c_str());
        params.textureCache = cached_ ? QVSVGWidget::kRasterCache : 0;
        art->setParams(params);
    }
    for (size_t i = 0; i < controls_.size() && i < controlWidgets_.size(); ++i) {
        QVWidget* w = controlWidgets_[i].get();
        // A control outside any page keeps its visibility; one inside nested pages is hidden as
        // soon as one of them is.
        if (!w || controls_[i].pages.empty()) continue;
        w->setVisibility(namesHiddenPage(controls_[i].pages, hiddenPages_) ? kInvisible : kVisible);
    }
}

void SvgPanel::setHiddenPages(std::vector<std::string> pages) {
    hiddenPages_ = std::move(pages);
    applyHiddenPages();
}

QVSelector* SvgPanel::createSelector(const SvgPanelControl& control) {
    const std::vector<std::string_view> pieces = splitOptions(control.options);
    if (pieces.empty()) return nullptr;
    // The pieces are not null-terminated, so they are copied into strings. All copies exist before
    // c_str is taken, so no growth of the vector can move them.
    std::vector<std::string> labels(pieces.begin(), pieces.end());
    std::vector<const char*> texts;
    for (const std::string& l : labels) texts.push_back(l.c_str());
    auto* selector = new QVSelector;
    selector->setOptions(texts.data(), int32_t(texts.size()));
    // A control at least as wide as it is high gets a single row, otherwise a single column: three
    // options in 90 by 30 give 3 columns, in 30 by 90 just 1.
    const bool wide = control.w >= control.h;
    selector->setHorizontalFirst(wide);
    selector->setColumns(wide ? int32_t(texts.size()) : 1);
    return selector;
}

void SvgPanel::setControlWidget(size_t control, QVWidget* widget, const RectDBox& placement) {
    if (!widget->parent) insertChild(widget, 0, nullptr, 0);
    placeChild(widget, placement.x, placement.y, placement.width, placement.height);
    if (control < controlWidgets_.size()) controlWidgets_[control].set(widget);
}

QVWidget* SvgPanel::buildControl(const qva::EditorContext& context, const SvgPanelControl& control,
                                 int64_t parameterId, int32_t index, const SvgPanelOptions& options,
                                 RectDBox& placement) {
    const std::string& role = control.role;
    QVWidget* widget = nullptr;
    // The toggle, combo and knob carry the parameter id themselves; the selector and the sliders
    // set this to be bound here by row index.
    bool bindNow = false;
    if (role == "toggle") {
        auto* box = new ParamCheckBox;
        box->parameterId = parameterId;
        widget = box;
    } else if (role == "combo") {
        auto* combo = new ParamComboBox;
        combo->parameterId = parameterId;
        widget = combo;
    } else if (role == "selector") {
        widget = createSelector(control);
        bindNow = true;
    } else if (role == "knob") {
        auto* knob = new ParamKnob;
        knob->parameterId = parameterId;
        if (options.proceduralKnobs) {
            knob->setProcedural(true);
            knob->setProceduralStyle(options.knobStyle);
        }
        if (!control.options.empty()) knob->setTooltipSide(tooltipSideOf(control.options));
        const double f = options.knobSizeFactor > 0 ? double(options.knobSizeFactor) : 1.0;
        const double m = f * std::min(control.w, control.h);
        // The square keeps the centre of the control's box. A box at 10, 20 of 40 by 60 with
        // factor 1.5 gives m = 60 and a placement at 0, 20 of 60 by 60.
        placement = RectDBox(control.x + control.w / 2 - m / 2, control.y + control.h / 2 - m / 2, m, m);
        widget = knob;
    } else if (role == "vslider" || role == "hslider") {
        auto* slider = new QVSlider;
        slider->setAxis(role == "vslider" ? 1 : 0);
        widget = slider;
        bindNow = true;
    }
    // widget is null for a role not handled above and for a selector without options; create then
    // adds no widget for the control.
    if (widget && bindNow && context.binder) context.binder->bind(widget, uint32_t(index));
    return widget;
}

SvgPanel* SvgPanel::create(const qva::EditorContext& context, jx::StringView path,
                           const SvgPanelOptions& options, SvgControlFactory factory, void* editor) {
    auto* panel = new SvgPanel;
    if (!panel->load(path, options)) {
        delete panel;
        return nullptr;
    }
    const qva::ParameterTable* table = context.runtime ? &context.runtime->parameters() : nullptr;
    const qva::PluginDescriptor* d = table ? table->descriptor() : nullptr;
    // Makes this plug-in's own keys current for the lookups below and for whatever the factory
    // does, so it must stand before the loop.
    ParamEnumScope scope(d ? d->parameters : nullptr, d ? d->parameterCount : 0);
    for (size_t i = 0; i < panel->controls_.size(); ++i) {
        const SvgPanelControl& control = panel->controls_[i];
        const std::string& key = control.param.empty() ? control.id : control.param;
        int64_t id = kNoParameter;
        int32_t index = -1;
        if (d) {
            id = paramEnumInfo().valueOfName(jx::StringView(key.data(), key.size()), kNoParameter);
            // The range is checked before the cast, which would otherwise turn -1 into a large
            // unsigned id.
            if (id >= 0 && id <= int64_t(UINT32_MAX)) index = table->indexOfId(uint32_t(id));
        }
        RectDBox placement(control.x, control.y, control.w, control.h);
        // The factory is asked first for each control, even one whose key has no parameter (index
        // -1); null leaves the choice to buildControl.
        if (QVWidget* own = factory ? factory(editor, control, index) : nullptr) {
            panel->setControlWidget(i, own, placement);
            if (index >= 0 && !isParameterWidget(own) && context.binder)
                context.binder->bind(own, uint32_t(index));
            continue;
        }
        if (index < 0) continue;
        if (QVWidget* w = panel->buildControl(context, control, id, index, options, placement))
            panel->setControlWidget(i, w, placement);
    }
    return panel;
}

} // namespace qv
