#pragma once
// Window sets written as short shape texts, for building sets in code and
// comparing them. A node is a kind letter (D DockContainer, M
// DockContainerMain, T Tabs, C ContainerWindow, L Layout, W Window, N
// None), optional fields in braces (g gravity, a axis, d autoDelete, t tab
// index, v viewport, s drag scale, i type id, r x:y:w:h, u ui state up to
// the next field), then its children in parentheses, separated by commas:
// "D(L{a1}(M(W{i5}),L{g11}))".
#include <cstdlib>
#include <string>
#include <vector>

#include "base/logger.h"
#include "base/text_id.h"
#include "docking/window_set.h"

namespace qv::test {

// The lines a logger wrote.
struct LogLines : jx::LogSink {
    LogLines() : jx::LogSink(jx::kLogTrace) {}
    void write(const jx::LogRecord& r) override { texts.emplace_back(r.text.sv()); }
    size_t count(const std::string& part) const {
        size_t n = 0;
        for (const auto& t : texts) n += t.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> texts;
};

class SetBuilder {
public:
    explicit SetBuilder(WindowSet& set) : set_(set) {}

    // Appends the nodes of the text under the root; the first D and M seen
    // become the set's container handles.
    void build(const std::string& text) {
        text_ = text;
        at_ = 0;
        nodes(set_.root());
    }

private:
    void nodes(uint16_t parent) {
        while (at_ < text_.size() && text_[at_] != ')') {
            node(parent);
            if (at_ < text_.size() && text_[at_] == ',') ++at_;
        }
    }
    void node(uint16_t parent) {
        using Kind = WindowSetNode::Kind;
        const char letter = text_[at_++];
        const uint16_t h = set_.allocateNode();
        set_.appendChild(parent, h);
        WindowSetNode& n = set_.node(h);
        switch (letter) {
        case 'D':
            n.kind = Kind::DockContainer;
            if (set_.dockContainerHandle == WindowSet::kNone) set_.dockContainerHandle = h;
            break;
        case 'M':
            n.kind = Kind::DockContainerMain;
            if (set_.dockContainerMainHandle == WindowSet::kNone) set_.dockContainerMainHandle = h;
            break;
        case 'T':
            n.kind = Kind::Tabs;
            break;
        case 'C':
            n.kind = Kind::ContainerWindow;
            break;
        case 'L':
            n.kind = Kind::Layout;
            break;
        case 'N':
            n.kind = Kind::None;
            break;
        default:
            n.kind = Kind::Window;
        }
        if (at_ < text_.size() && text_[at_] == '{') fields(n);
        if (at_ < text_.size() && text_[at_] == '(') {
            ++at_;
            nodes(h);
            ++at_;
        }
    }
    void fields(WindowSetNode& n) {
        ++at_;
        while (text_[at_] != '}') {
            const char f = text_[at_++];
            const size_t end = text_.find_first_of(",}", at_);
            const std::string v = text_.substr(at_, end - at_);
            at_ = end;
            if (text_[at_] == ',') ++at_;
            if (f == 'g') n.gravity = uint32_t(std::atoi(v.c_str()));
            if (f == 'a') n.axis = uint32_t(std::atoi(v.c_str()));
            if (f == 'd') n.autoDelete = uint32_t(std::atoi(v.c_str()));
            if (f == 't') n.tabIndex = std::atoi(v.c_str());
            if (f == 'v') n.viewport = uint8_t(std::atoi(v.c_str()));
            if (f == 's') n.dragScale = std::atof(v.c_str());
            if (f == 'i') n.id = QVID(std::string_view(v)).value;
            if (f == 'u') n.uiState = jx::ImmutableString(v);
            if (f == 'r')
                std::sscanf(v.c_str(), "%d:%d:%d:%d", &n.rect[0], &n.rect[1], &n.rect[2], &n.rect[3]);
        }
        ++at_;
    }

    WindowSet& set_;
    std::string text_;
    size_t at_ = 0;
};

// The set's tree in a form that shows every stored field that differs
// from its default (ids as numbers).
inline std::string describe(const WindowSet& set, uint16_t h) {
    static const char kLetters[] = "RDMTCLWN";
    std::string out;
    for (uint16_t c = set.firstChild(h); c != WindowSet::kNone; c = set.nextSibling(c)) {
        const WindowSetNode& n = set.node(c);
        if (!out.empty()) out += ",";
        out += kLetters[int(n.kind) & 7];
        std::string f;
        auto add = [&](const std::string& s) { f += (f.empty() ? "" : ",") + s; };
        if (n.gravity != 15) add("g" + std::to_string(n.gravity));
        if (n.axis) add("a" + std::to_string(n.axis));
        if (n.autoDelete) add("d" + std::to_string(n.autoDelete));
        if (n.tabIndex) add("t" + std::to_string(n.tabIndex));
        if (n.viewport) add("v1");
        if (n.dragScale != 1.0) add("s" + std::to_string(n.dragScale));
        if (n.id) add("i" + std::to_string(n.id));
        if (n.rect[0] || n.rect[1] || n.rect[2] || n.rect[3])
            add("r" + std::to_string(n.rect[0]) + ":" + std::to_string(n.rect[1]) + ":" +
                std::to_string(n.rect[2]) + ":" + std::to_string(n.rect[3]));
        if (!n.uiState.empty()) add("u" + std::string(n.uiState.sv()));
        if (!f.empty()) out += "{" + f + "}";
        if (set.firstChild(c) != WindowSet::kNone) out += "(" + describe(set, c) + ")";
    }
    return out;
}
inline std::string describe(const WindowSet& set) {
    return describe(set, set.root());
}

} // namespace qv::test
