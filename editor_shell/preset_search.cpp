// The manager's search over the library data, the rows of one bank, and
// the small texts and curves of the drawer.
#include <algorithm>
#include <cstdlib>

#include "base/case_fold.h"
#include "editor_shell/preset_manager.h"
#include "presets/preset_library.h"
#include "presets/strip_caps.h"

namespace qv {

// A negative parent marks a bank as a root; the roots come out in index order.
void topLevelBanks(const qva::LibraryData& data, std::vector<int32_t>& out) {
    out.clear();
    for (size_t b = 0; b < data.banks.size(); ++b)
        if (data.banks[b].parent < 0) out.push_back(int32_t(b));
}

// Lists the banks depth first, each parent before its children. A negative bank starts from every
// root; an index past the end gives an empty list.
void banksInSearchOrder(const qva::LibraryData& data, int32_t bank, std::vector<int32_t>& out) {
    out.clear();
    std::vector<int32_t> start;
    if (bank < 0)
        topLevelBanks(data, start);
    else if (size_t(bank) < data.banks.size())
        start.push_back(bank);
    // Filled in reverse, because the walk takes from the back: the first root is then handled
    // first.
    std::vector<int32_t> stack(start.rbegin(), start.rend());
    // A damaged parent chain cannot make the walk run forever.
    std::vector<char> seen(data.banks.size(), 0);
    while (!stack.empty()) {
        const int32_t b = stack.back();
        stack.pop_back();
        if (b < 0 || size_t(b) >= data.banks.size() || seen[size_t(b)]) continue;
        seen[size_t(b)] = 1;
        out.push_back(b);
        const std::vector<int32_t>& children = data.banks[size_t(b)].children;
        // Children 4 and 7 are pushed as 7, 4, so 4 and its whole subtree are listed before 7.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
}

namespace {

// Appends the case-folded words of text. Only the space separates, so a tab stays inside its word,
// and text of spaces alone adds nothing.
void splitWords(const std::string& text, std::vector<std::string>& words) {
    const std::string lower = jx::caseFoldUtf8(text);
    size_t i = 0;
    while (i < lower.size()) {
        while (i < lower.size() && lower[i] == ' ') ++i;
        const size_t start = i;
        while (i < lower.size() && lower[i] != ' ') ++i;
        if (i > start) words.push_back(lower.substr(start, i - start));
    }
}

// Absent, empty and exactly "0" all count as not set.
bool fieldSet(const qva::PresetMeta& meta, const std::string& key) {
    const auto it = meta.fields.find(key);
    return it != meta.fields.end() && !it->second.empty() && it->second != "0";
}

// Every condition must hold: all tags, the required field and all words. Words match anywhere as
// substrings, and since they are folded, capitals left in searchText would not be found.
bool matches(const qva::PresetRec& p, const PresetQuery& query, const std::vector<std::string>& words) {
    for (int32_t t : query.tags)
        if (std::find(p.meta.tags.begin(), p.meta.tags.end(), uint16_t(t)) == p.meta.tags.end()) return false;
    if (!query.requiredField.empty() && !fieldSet(p.meta, query.requiredField)) return false;
    for (const std::string& w : words)
        if (p.searchText.find(w) == std::string::npos) return false;
    return true;
}

} // namespace

// With no tags, field or words in the query, every preset of the walked banks is listed, in bank
// order.
void searchPresets(const qva::LibraryData& data, const PresetQuery& query, std::vector<int32_t>& out) {
    out.clear();
    std::vector<std::string> words;
    splitWords(query.text, words);
    std::vector<int32_t> banks;
    banksInSearchOrder(data, query.bank, banks);
    for (int32_t b : banks)
        for (int32_t p : data.banks[size_t(b)].presets)
            if (p >= 0 && size_t(p) < data.presets.size() && matches(data.presets[size_t(p)], query, words))
                out.push_back(p);
}

// Appends to out without clearing it, unlike the searches above.
void bankRows(const qva::LibraryData& data, int32_t bank, std::vector<PresetRow>& out) {
    if (bank < 0 || size_t(bank) >= data.banks.size()) return;
    const qva::BankRec& b = data.banks[size_t(bank)];
    const int32_t n = b.layout ? b.layout->slotCount : 0;
    if (n < 1) {
        for (int32_t p : b.presets) out.push_back({p, bank, uint32_t(data.presets[size_t(p)].slot)});
        return;
    }
    // Slots no preset claims keep -1 and still get a row. With 4 slots and presets in slots 0, 2
    // and 9, the rows are slot 0, empty, slot 2, empty, then the slot 9 preset marked 0xFFFFFFFF.
    std::vector<int32_t> table(size_t(n), -1), overflow;
    for (int32_t p : b.presets) {
        const int32_t slot = data.presets[size_t(p)].slot;
        if (slot >= 0 && slot < n)
            table[size_t(slot)] = p;
        else
            overflow.push_back(p);
    }
    for (int32_t i = 0; i < n; ++i) out.push_back({table[size_t(i)], bank, uint32_t(i)});
    for (int32_t p : overflow) out.push_back({p, bank, 0xFFFFFFFFu});
}

std::string ratingStars(const std::string& value) {
    if (value.empty()) return "-";
    const long n = std::strtol(value.c_str(), nullptr, 10);
    // "3" gives three stars and "9" five; "0" or text that is no number gives an empty string, not
    // the dash.
    return std::string(size_t(std::clamp<long>(n, 0, 5)), '*');
}

std::string nextRating(const std::string& value) {
    // The number at the start of the text, 0 when it does not begin with one.
    const long n = std::strtol(value.c_str(), nullptr, 10);
    // Steps from unset through "1" to "5", then back to the empty, unset value.
    return n < 5 ? std::to_string(n + 1) : std::string();
}

double managerShowEasing(double t) {
    return stripEaseOut(t);
}

double managerHideEasing(double t) {
    // The show curve reversed in time and flipped in value: at 0.25 it is one minus the show curve
    // at 0.75.
    return 1.0 - stripEaseOut(1.0 - t);
}

} // namespace qv
