/*
 * Presents an input item source filtered and sorted, without copying its values. Each visited
 * input parent gets a row map with two arrays that mirror each other, proxyToInput and
 * inputToProxy; a proxy item carries the address of its row map in itemKey and its position there
 * in row. Navigation builds the maps on demand, and reads and edits are resolved through them and
 * forwarded to the input. A filter change compares the old and new decisions per map and announces
 * the removed and inserted rows, while a sort change rearranges all maps inside one reorder and
 * then moves the held references.
 */
#include "ui/lists/proxy_source.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qv {

namespace {
// Identifies the delayed filter change, so that a newer text can replace a waiting one and
// getFilterText can tell that one is waiting.
const QVID kFilterMessage("filter");

// Folds ASCII letters only: 'Q' (81) plus 32 gives 'q' (113). Bytes of 128 and above, as in
// multi-byte UTF-8 characters, match only themselves.
bool foldedEqual(uint8_t a, uint8_t b) {
    if (a == b) return true;
    const uint8_t la = (a >= 'A' && a <= 'Z') ? uint8_t(a + 32) : a;
    const uint8_t lb = (b >= 'A' && b <= 'Z') ? uint8_t(b + 32) : b;
    return la == lb && la >= 'a' && la <= 'z';
}

// Compares exact bytes, unlike foldedEqual, and finds an empty needle in everything. It is used to
// relate two filter texts, not to test items.
bool containsBytes(std::string_view hay, std::string_view needle) {
    return hay.find(needle) != std::string_view::npos;
}
} // namespace

// Mixes itemKey and row, so siblings that share an itemKey still get different results. The steps
// after the sum are the splitmix64 finaliser; each is reversible, so two different sums never end
// in the same value. The cast through uint32_t keeps a negative row from being sign-extended.
uint64_t ProxySourceFilterSort::rowMapKey(const ItemIndex& item) {
    uint64_t z = item.itemKey + uint64_t(uint32_t(item.row)) * 0x9E3779B97F4A7C15ull;
    z ^= z >> 30;
    z *= 0xbf58476d1ce4e5b9ull;
    z ^= z >> 27;
    z *= 0x94d049bb133111ebull;
    z ^= z >> 31;
    return z;
}

ProxySourceFilterSort::ProxySourceFilterSort() = default;

// Viewers are detached before the maps go. Once rowMaps_ is null, findMap, createRowMap and
// mapFromSource return empty results, so a call that arrives during the remaining steps finds no
// map and builds none.
ProxySourceFilterSort::~ProxySourceFilterSort() {
    detachViewers();
    destroyAllMaps();
    rowMaps_.reset();
    acceptCache_.clear();
    hiddenInsertAncestor_.release();
    inputViewer_.setSourceAndDelegate(nullptr, nullptr, false);
    reorderRefs_.clear();
}

// The outermost scope clears the cache and owns it; nested scopes, as in the recursion of
// refilter, find it active and share its answers. Without keepAncestorsOfMatches_ or with an
// inactive filter no subtree is searched, so nothing is cached.
ProxySourceFilterSort::CacheScope::CacheScope(ProxySourceFilterSort& p) : p_(p) {
    if (p.keepAncestorsOfMatches_ && !p.filterInactive_ && !p.acceptCacheActive_) {
        p.acceptCache_.clear();
        p.acceptCacheActive_ = true;
        owns_ = true;
    }
}
ProxySourceFilterSort::CacheScope::~CacheScope() {
    // A nested scope must not end the cache while the outer pass still uses it. The entries may
    // remain, since they are not read until the next owner has cleared them.
    if (owns_) p_.acceptCacheActive_ = false;
}

// ---- resolving and addressing ----

ProxySourceFilterSort::ProxyRowMap* ProxySourceFilterSort::mapOfHandle(uint64_t handle) const {
    // The address is looked up in liveMaps_ before anything reads through it, so the handle of a
    // map no longer listed there gives null instead of a dangling pointer.
    auto* m = reinterpret_cast<ProxyRowMap*>(uintptr_t(handle));
    return liveMaps_.count(m) ? m : nullptr;
}

// Turns a proxy item into its input item. It fails for an item of another source, a negative row,
// a missing input, a map that is no longer live or a row past the end of its map; out is then left
// unchanged.
bool ProxySourceFilterSort::resolve(const ItemIndex& p, ItemIndex& out) const {
    ItemSource* in = input();
    if (p.source != this || p.row < 0 || !in) return false;
    if (p.isRoot()) {
        out = in->rootIndex();
        return true;
    }
    const ProxyRowMap* m = mapOfHandle(p.itemKey);
    if (!m || size_t(p.row) >= m->proxyToInput.size()) return false;
    out = inputItem(*m, m->proxyToInput[size_t(p.row)]);
    return true;
}

// Rebuilds the input's index from the key and tag saved by buildRowMap, without asking the input
// again. A row outside the map gives an invalid index.
ItemIndex ProxySourceFilterSort::inputItem(const ProxyRowMap& m, int32_t row) const {
    if (row < 0 || size_t(row) >= m.inputItems.size()) return {};
    return {m.inputItems[size_t(row)].first, input(), row, m.inputItems[size_t(row)].second};
}

ItemIndex ProxySourceFilterSort::mapRowToSource(const ItemIndex& p) const {
    ItemIndex out;
    return resolve(p, out) ? out : ItemIndex{};
}

// The reverse of resolve. It builds missing maps along the way as long as the ancestors are shown,
// and returns an invalid index for an item that is filtered out or lies below a filtered-out one.
ItemIndex ProxySourceFilterSort::mapFromSource(const ItemIndex& x) {
    if (!x.isValid() || !input() || !rowMaps_) return {};
    const ItemIndex y = x.source == input() ? input()->parentOf(x) : ItemIndex{};
    if (x.source == input() && !y.isValid()) return rootIndex();
    if (y.source != input()) return {};
    ProxyRowMap* m = findMap(y);
    if (!m) m = rowMapForShownItem(y);
    // A row of -1 becomes a huge size_t and fails the range test. A negative map entry marks a row
    // that the filter hides.
    if (!m || size_t(x.row) >= m->inputToProxy.size() || m->inputToProxy[size_t(x.row)] < 0) return {};
    return proxyItem(m, m->inputToProxy[size_t(x.row)]);
}

// ---- show decisions ----

bool ProxySourceFilterSort::filterAcceptsItem(const ItemIndex& x) {
    const size_t n = filterText_.length();
    if (n == 0) return true;
    // Only the value of column 0 is tested, whichever column sorts. A value that is not a string
    // never matches a non-empty filter.
    const jx::Variant v = input() ? input()->getItemValue(x, 0) : jx::Variant();
    if (v.type() != jx::kVariantString) return false;
    const std::string_view s = v.stringRef().sv();
    const auto* f = reinterpret_cast<const uint8_t*>(filterText_.data());
    const auto* t = reinterpret_cast<const uint8_t*>(s.data());
    if (s.size() < n) return false;
    // A 6-byte value and a 3-byte filter give the starts 0 to 3, so t[start + i] stays inside the
    // value.
    for (size_t start = 0; start + n <= s.size(); ++start) {
        size_t i = 0;
        while (i < n && foldedEqual(t[start + i], f[i])) ++i;
        if (i == n) return true;
    }
    return false;
}

// True if x or anything below it passes the filter. The input must be set, which shouldShow checks
// before it calls this.
bool ProxySourceFilterSort::qualifies(const ItemIndex& x) {
    // A leaf answers for itself; testing it again costs less than a cache entry.
    const ItemIndex first = input()->firstChild(x);
    if (!first.isValid()) return filterAcceptsItem(x);
    if (acceptCacheActive_) {
        const auto it = acceptCache_.find(x);
        if (it != acceptCache_.end()) return it->second;
    }
    bool answer = filterAcceptsItem(x);
    // The search stops at the first match, so some descendants may be left without a cache entry.
    for (ItemIndex c = first; c.isValid() && !answer; c = input()->nextSibling(c)) answer = qualifies(c);
    if (acceptCacheActive_) acceptCache_[x] = answer;
    return answer;
}

bool ProxySourceFilterSort::ancestorMatches(const ItemIndex& x) {
    for (ItemIndex p = input()->parentOf(x); p.isValid() && !p.isRoot(); p = input()->parentOf(p)) {
        if (acceptCacheActive_) {
            const auto it = acceptCache_.find(p);
            // A cached false covers the whole subtree, so p itself cannot match and its value need
            // not be read. A cached true may stem from a descendant, so p still has to be tested
            // itself.
            if (it != acceptCache_.end() && !it->second) continue;
        }
        if (filterAcceptsItem(p)) return true;
    }
    return false;
}

// Decides whether x has a row in its parent's map. With a valid excluded child, the answer is
// given as if that child did not exist.
bool ProxySourceFilterSort::shouldShow(const ItemIndex& x, const ItemIndex& excluded) {
    if (!x.isValid()) return false;
    if (filterInactive_ || !input()) return true;
    if (showDescendantsOfMatches_ && ancestorMatches(x)) return true;
    if (!keepAncestorsOfMatches_) return filterAcceptsItem(x);
    // With an excluded child, x must not go through qualifies: the answer found or cached there
    // would count that child as well.
    if (!excluded.isValid()) return qualifies(x);
    if (filterAcceptsItem(x)) return true;
    for (ItemIndex c = input()->firstChild(x); c.isValid(); c = input()->nextSibling(c))
        if (!(c == excluded) && qualifies(c)) return true;
    return false;
}

// ---- row maps ----

ProxySourceFilterSort::ProxyRowMap* ProxySourceFilterSort::findMap(const ItemIndex& x) const {
    // Looks up only and never builds, so null means that no map exists for x at present.
    if (!rowMaps_) return nullptr;
    const auto it = rowMaps_->find(x);
    return it == rowMaps_->end() ? nullptr : it->second.get();
}

// Registers the map in rowMaps_, which owns it, and in liveMaps_, which makes its address usable
// as a handle. x must not have a map yet: overwriting the entry would free the old one while
// liveMaps_ and a parent's childMaps still hold its address. Callers therefore try findMap first.
ProxySourceFilterSort::ProxyRowMap* ProxySourceFilterSort::createRowMap(const ItemIndex& x,
                                                                        ProxyRowMap* parent) {
    if (!rowMaps_) return nullptr;
    auto owned = std::make_unique<ProxyRowMap>();
    ProxyRowMap* m = owned.get();
    m->inputParent = x;
    (*rowMaps_)[x] = std::move(owned);
    liveMaps_.insert(m);
    if (parent) {
        m->parentMap = parent;
        // The flag stays set only while children arrive in rising row order. After rows 2 and 5,
        // adding row 3 clears it, and sortChildMaps does the sorting when it is next needed.
        if (parent->childMapsSorted && !parent->childMaps.empty() &&
            (parent->childMaps.back().first.row < 0 || parent->childMaps.back().first.row >= x.row))
            parent->childMapsSorted = false;
        parent->childMaps.emplace_back(x, m);
    }
    buildRowMap(*m);
    return m;
}

ProxySourceFilterSort::ProxyRowMap* ProxySourceFilterSort::getOrCreateRowMap(const ItemIndex& x) {
    if (ProxyRowMap* m = findMap(x)) return m;
    const ItemIndex parent = input() ? input()->parentOf(x) : ItemIndex{};
    // A map made without a parent map counts as top level in parentOf. The callers here pass the
    // root or an item that has no parent.
    return createRowMap(x, parent.isValid() ? findMap(parent) : nullptr);
}

// Climbs to the top and builds the missing maps on the way back down. One hidden ancestor ends it
// with null, so no map is made below an item that the filter hides. The caller has already found
// that x has no map.
ProxySourceFilterSort::ProxyRowMap* ProxySourceFilterSort::rowMapForShownItem(const ItemIndex& x) {
    if (!rowMaps_ || !input() || x.source != input()) return nullptr;
    const ItemIndex parent = input()->parentOf(x);
    if (!parent.isValid()) return getOrCreateRowMap(x);
    ProxyRowMap* p = findMap(parent);
    if (!p) p = rowMapForShownItem(parent);
    if (!p || x.row < 0 || size_t(x.row) >= p->inputToProxy.size() || p->inputToProxy[size_t(x.row)] < 0)
        return nullptr;
    return createRowMap(x, p);
}

// Answers from the existing maps alone, unlike mapFromSource, which may build some. An item whose
// parent has no map yet is therefore reported as not shown.
bool ProxySourceFilterSort::isInputItemShown(const ItemIndex& x) {
    if (!input() || !x.isValid()) return false;
    if (x.isRoot()) return true;
    if (!rowMaps_) return false;
    const ProxyRowMap* p = findMap(input()->parentOf(x));
    return p && size_t(x.row) < p->inputToProxy.size() && p->inputToProxy[size_t(x.row)] != -1;
}

// Destroys the maps below m first, because each holds m as its parentMap. The entry for m in its
// own parent's childMaps stays, and removing it is up to the caller, as dropChildMaps does.
void ProxySourceFilterSort::destroyRowMap(ProxyRowMap* m) {
    for (auto& [item, child] : m->childMaps)
        if (child) destroyRowMap(child);
    liveMaps_.erase(m);
    if (rowMaps_) {
        const auto it = rowMaps_->find(m->inputParent);
        // The entry is erased only if it still holds this very map, since another map may have
        // taken the same key. Erasing frees m, so nothing may use it afterwards.
        if (it != rowMaps_->end() && it->second.get() == m) rowMaps_->erase(it);
    }
}

// The owners are cleared in one go, so no walk over childMaps is needed. With liveMaps_ empty,
// older handles resolve to null.
void ProxySourceFilterSort::destroyAllMaps() {
    if (rowMaps_) rowMaps_->clear();
    liveMaps_.clear();
}

void ProxySourceFilterSort::sortChildMaps(ProxyRowMap& m) {
    if (m.childMapsSorted) return;
    m.childMapsSorted = true;
    std::stable_sort(m.childMaps.begin(), m.childMaps.end(), [](const auto& a, const auto& b) {
        const bool va = a.first.isValid(), vb = b.first.isValid();
        // Entries with an invalid index sort behind all valid ones, so they can then be popped off
        // the end.
        if (va != vb) return va;
        return va && a.first.row < b.first.row;
    });
    while (!m.childMaps.empty() && !m.childMaps.back().first.isValid()) m.childMaps.pop_back();
}

// Fills both arrays for one parent. With four children of which the filter accepts rows 1 and 3,
// and descending input order, proxyToInput becomes {3, 1} and inputToProxy {-1, 1, -1, 0}.
void ProxySourceFilterSort::buildRowMap(ProxyRowMap& m) {
    CacheScope cache(*this);
    ItemSource* in = input();
    const ItemIndex x = m.inputParent;
    const int32_t n = in && x.isValid() ? in->childCount(x) : 0;
    m.inputItems.assign(size_t(n), {0, 0});
    m.inputToProxy.assign(size_t(n), -1);
    m.proxyToInput.clear();
    // The walk over the siblings and childCount are separate answers of the input, so a row at or
    // past n is left out instead of being written beyond the array.
    for (ItemIndex c = n > 0 ? in->firstChild(x) : ItemIndex{}; c.isValid(); c = in->nextSibling(c))
        if (c.row < n) m.inputItems[size_t(c.row)] = {c.itemKey, c.tag};
    if (filterInactive_) {
        m.proxyToInput.resize(size_t(n));
        for (int32_t i = 0; i < n; ++i) m.proxyToInput[size_t(i)] = i;
        // The identity order just written is already the result for ascending input order, so that
        // case skips the sort.
        if (sortColumn_ >= 0 || sortOrder_ == 2) sortRows(m.proxyToInput, m);
    } else {
        for (int32_t r = 0; r < n; ++r)
            if (shouldShow(inputItem(m, r))) m.proxyToInput.push_back(r);
        sortRows(m.proxyToInput, m);
    }
    for (size_t i = 0; i < m.proxyToInput.size(); ++i) m.inputToProxy[size_t(m.proxyToInput[i])] = int32_t(i);
}

jx::Variant ProxySourceFilterSort::keyOf(const ProxyRowMap& m, int32_t row) const {
    if (row < 0 || !input()) return {};
    return input()->getItemValue(inputItem(m, row), sortColumn_);
}

// A strict order in which two different rows never tie: equal values are decided by the input row,
// reversed when descending. ka and kb are optional values read beforehand; a null one is read
// here. A sortOrder_ of 2 means descending, anything else ascending.
bool ProxySourceFilterSort::comesBefore(const ProxyRowMap& m, int32_t a, int32_t b, const jx::Variant* ka,
                                        const jx::Variant* kb) const {
    const bool down = sortOrder_ == 2;
    if (sortColumn_ < 0) return down ? b < a : a < b;
    jx::Variant va, vb;
    if (!ka) ka = &(va = keyOf(m, a));
    if (!kb) kb = &(vb = keyOf(m, b));
    if (down) {
        if (*kb < *ka) return true;
        if (*ka < *kb) return false;
        return b < a;
    }
    if (*ka < *kb) return true;
    if (*kb < *ka) return false;
    return a < b;
}

void ProxySourceFilterSort::sortRows(std::vector<int32_t>& rows, const ProxyRowMap& m) {
    // Without a sort column the row numbers themselves are the order and no value is read.
    if (sortColumn_ < 0) {
        if (sortOrder_ == 2)
            std::sort(rows.begin(), rows.end(), std::greater<>());
        else
            std::sort(rows.begin(), rows.end());
        return;
    }
    // Each row's value is read once. Strings also get their first eight
    // bytes packed big-endian with their length: that orders any two
    // strings of at most eight bytes without reading their text again, and
    // when every value is such a string, (prefix, length, row) packed into
    // one 128-bit number per row orders the rows completely.
    auto prefixOf = [](std::string_view t) {
        // Starting from zero pads short strings at the end: "ab" becomes 0x6162000000000000.
        uint64_t packed = 0;
        std::memcpy(&packed, t.data(), std::min<size_t>(t.size(), 8));
        // On a little-endian machine the first byte lands in the lowest place. The swap moves it
        // to the highest, so that comparing the numbers gives the same result as comparing the
        // bytes from the left.
        if constexpr (std::endian::native == std::endian::little) packed = __builtin_bswap64(packed);
        return packed;
    };
    std::vector<unsigned __int128>& packed = sortScratch_;
    packed.clear();
    packed.reserve(rows.size());
    for (int32_t r : rows) {
        const jx::Variant v = keyOf(m, r);
        // Leaving early makes packed shorter than rows, and that is what sends the whole set to
        // the general sort below.
        if (v.type() != jx::kVariantString || v.stringRef().length() > 8) break;
        const std::string_view t = v.stringRef().sv();
        // The prefix takes bits 64 to 127, the length bits 32 to 63 and the row the lowest 32. The
        // length separates strings that differ only in trailing zero bytes, and the row settles
        // equal strings.
        packed.push_back((static_cast<unsigned __int128>(prefixOf(t)) << 64) | (uint64_t(t.size()) << 32) |
                         uint32_t(r));
    }
    if (packed.size() == rows.size()) {
        if (sortOrder_ == 2)
            std::sort(packed.begin(), packed.end(), std::greater<>());
        else
            std::sort(packed.begin(), packed.end());
        // The cast to uint32_t cuts off prefix and length and leaves the row.
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = int32_t(uint32_t(packed[i]));
        return;
    }
    struct Key {
        uint64_t prefix;
        uint32_t length;
        uint32_t slot;
        int32_t row;
        bool text;
        // Bytes 8 to 15 packed the same way, and the text after them.
        uint64_t second;
        std::string_view rest;
    };
    std::vector<jx::Variant> values;
    std::vector<Key> keys;
    // Reserving keeps the elements in place while the keys hold views of their text. values also
    // has to stay alive until the sort is done, since rest and slot refer to it.
    values.reserve(rows.size());
    keys.reserve(rows.size());
    for (int32_t r : rows) {
        values.push_back(keyOf(m, r));
        const jx::Variant& v = values.back();
        // Both vectors grow together, so slot is the index of this row's value. It is stored
        // because sorting moves the keys but not the values.
        Key k{0, 0, uint32_t(keys.size()), r, v.type() == jx::kVariantString, 0, {}};
        if (k.text) {
            const std::string_view t = v.stringRef().sv();
            k.prefix = prefixOf(t);
            k.length = uint32_t(t.size());
            if (t.size() > 8) k.second = prefixOf(t.substr(8));
            if (t.size() > 16) k.rest = t.substr(16);
        }
        keys.push_back(k);
    }
    // One three-way comparison per pair: strings by their two packed words,
    // then by the rest of their bytes (equal words with one string ending
    // inside them: the shorter is a prefix of the longer); other values by
    // their own order.
    auto byLength = [](const Key& a, const Key& b) {
        return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
    };
    auto compare = [&](const Key& a, const Key& b) {
        if (a.text && b.text) {
            if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
            // "abcdefgh" and "abcdefghi" have the same prefix; the first has length 8, so the
            // lengths decide and it comes first.
            if (a.length <= 8 || b.length <= 8) return byLength(a, b);
            if (a.second != b.second) return a.second < b.second ? -1 : 1;
            if (a.length <= 16 || b.length <= 16) return byLength(a, b);
            // string_view compares its bytes as unsigned, which agrees with the order of the
            // packed words.
            const int c = a.rest.compare(b.rest);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        // Reached when at least one side is not a string; the variants then compare by their own
        // operator.
        const jx::Variant& va = values[a.slot];
        const jx::Variant& vb = values[b.slot];
        return va < vb ? -1 : (vb < va ? 1 : 0);
    };
    // Equal values keep the input order (reversed when descending), so the
    // order is total and a plain sort gives the stable result.
    const bool down = sortOrder_ == 2;
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        const int c = compare(a, b);
        if (c != 0) return down ? c > 0 : c < 0;
        return down ? b.row < a.row : a.row < b.row;
    });
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = keys[i].row;
}

// Adds hidden input rows to the proxy order. The rows must already be in the current sort order,
// because each search starts where the last one ended. If the parent itself is not shown, nothing
// changes. For old rows {0, 4, 8} and new rows {2, 3, 9} in input order, at becomes {1, 1, 3},
// entries {1, 2} and {3, 1}, and the result {0, 2, 3, 4, 8, 9}.
void ProxySourceFilterSort::insertRows(ProxyRowMap& m, const std::vector<int32_t>& rows, bool notify) {
    if (rows.empty()) return;
    const ItemIndex q = mapFromSource(m.inputParent);
    if (!q.isValid()) return;
    const std::vector<int32_t>& old = m.proxyToInput;
    std::vector<jx::Variant> oldKeys;
    // The old values are read once here, because every binary search below may compare against
    // them.
    if (sortColumn_ >= 0) {
        oldKeys.reserve(old.size());
        for (int32_t r : old) oldKeys.push_back(keyOf(m, r));
    }
    // The proxy position of each new row: after every row not after it.
    std::vector<size_t> at(rows.size());
    size_t lo = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const jx::Variant key = sortColumn_ >= 0 ? keyOf(m, rows[i]) : jx::Variant();
        size_t a = lo, b = old.size();
        while (a < b) {
            const size_t mid = (a + b) / 2;
            const jx::Variant* km = sortColumn_ >= 0 ? &oldKeys[mid] : nullptr;
            const jx::Variant* kr = sortColumn_ >= 0 ? &key : nullptr;
            if (comesBefore(m, rows[i], old[mid], kr, km))
                b = mid;
            else
                a = mid + 1;
        }
        at[i] = lo = a;
    }
    // Each entry is a position in the list before the insertion and a count, unlike the first and
    // last rows that removeRows passes.
    ItemRangeList entries;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!entries.empty() && entries.back().first == int32_t(at[i]))
            ++entries.back().second;
        else
            entries.pushBack({int32_t(at[i]), 1});
    }
    // Announced while the map still has its old content; endInsert follows once both arrays agree
    // again.
    if (notify) beginInsert(q, entries);
    std::vector<int32_t> merged;
    merged.reserve(old.size() + rows.size());
    size_t j = 0;
    // p runs one past the last old row, so that new rows belonging at the end are placed as well.
    for (size_t p = 0; p <= old.size(); ++p) {
        while (j < rows.size() && at[j] == p) merged.push_back(rows[j++]);
        if (p < old.size()) merged.push_back(old[p]);
    }
    m.proxyToInput = std::move(merged);
    // Rows ahead of the first insertion keep their positions, so only the entries from there on
    // are rewritten.
    for (size_t i = size_t(entries[0].first); i < m.proxyToInput.size(); ++i)
        m.inputToProxy[size_t(m.proxyToInput[i])] = int32_t(i);
    if (notify) endInsert();
}

// Collects the proxy positions of input rows as inclusive ranges and skips hidden rows. Positions
// 2, 3, 7 give {2, 3} and {7, 7}. Under a sort, rising input rows can have falling positions, and
// a position below the last range flags the list for normalizing.
ItemRangeList ProxySourceFilterSort::proxyRangesOf(const ProxyRowMap& m,
                                                   const std::vector<int32_t>& rows) const {
    ItemRangeList out;
    for (int32_t r : rows) {
        if (r < 0 || size_t(r) >= m.inputToProxy.size()) continue;
        const int32_t p = m.inputToProxy[size_t(r)];
        if (p < 0) continue;
        if (!out.empty() && p == out.back().second + 1)
            out.back().second = p;
        else if (out.empty() || p > out.back().second)
            out.pushBack({p, p});
        else if (p < out.back().first) {
            out.pushBack({p, p});
            out.needsNormalize = true;
        }
    }
    out.normalize();
    return out;
}

// Takes input rows out of the proxy order. With notify, it also drops the child maps of those rows
// before endRemove; without it, they are left standing.
void ProxySourceFilterSort::removeRows(ProxyRowMap& m, const std::vector<int32_t>& rows, bool notify) {
    if (rows.empty()) return;
    const ItemIndex q = mapFromSource(m.inputParent);
    if (!q.isValid()) return;
    const ItemRangeList ranges = proxyRangesOf(m, rows);
    if (ranges.empty()) return;
    if (notify) beginRemove(q, ranges);
    // All removed rows are marked first, while the positions in ranges still fit proxyToInput. The
    // loop below then closes the gaps in one pass: removing row 1 from {4, 1, 3} leaves {4, 3} and
    // moves row 3 to position 1.
    for (const auto& [first, last] : ranges.pairs())
        for (int32_t p = first; p <= last; ++p) m.inputToProxy[size_t(m.proxyToInput[size_t(p)])] = -1;
    size_t kept = 0;
    for (size_t p = 0; p < m.proxyToInput.size(); ++p) {
        const int32_t r = m.proxyToInput[p];
        if (m.inputToProxy[size_t(r)] < 0) continue;
        m.inputToProxy[size_t(r)] = int32_t(kept);
        m.proxyToInput[kept++] = r;
    }
    m.proxyToInput.resize(kept);
    if (notify) {
        dropChildMaps(m, rows);
        endRemove();
    }
}

void ProxySourceFilterSort::dropChildMaps(ProxyRowMap& m, const std::vector<int32_t>& rows) {
    sortChildMaps(m);
    // binary_search needs sorted input, and the caller's rows may come in another order.
    std::vector<int32_t> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    std::erase_if(m.childMaps, [&](const auto& e) {
        if (!std::binary_search(sorted.begin(), sorted.end(), e.first.row)) return false;
        // destroyRowMap does not touch the childMaps of m, so it can be called while erase_if
        // walks them.
        destroyRowMap(e.second);
        return true;
    });
}

void ProxySourceFilterSort::rekeyChildMaps(ProxyRowMap& m,
                                           const std::vector<std::pair<int32_t, int32_t>>& moves) {
    // moves: {index in childMaps, new row}; all leave the registry first.
    std::vector<std::unique_ptr<ProxyRowMap>> held;
    // Moving entries one at a time could overwrite a sibling: with 1 to 2 and 2 to 3, the first
    // would land on the key the second still uses. The maps keep their addresses, so the handles
    // in proxy items still lead to them.
    for (const auto& [i, row] : moves) {
        auto& e = m.childMaps[size_t(i)];
        const auto it = rowMaps_->find(e.first);
        if (it != rowMaps_->end()) {
            held.push_back(std::move(it->second));
            rowMaps_->erase(it);
        }
        // The row is stored both in the childMaps entry and in the map's inputParent, and the two
        // must agree because destroyRowMap finds the registry entry by inputParent.
        e.first.row = row;
        e.second->inputParent.row = row;
    }
    for (auto& owned : held) {
        const ItemIndex key = owned->inputParent;
        (*rowMaps_)[key] = std::move(owned);
    }
}

// ---- the filter ----

void ProxySourceFilterSort::setFilterText(const jx::ImmutableString& text) {
    // Drops a waiting deferred text, which would otherwise replace this one later.
    deleteAllMessages();
    const bool empty = isFilterTextEmpty(text);
    if (!input()) {
        filterInactive_ = empty;
        filterText_ = text;
        return;
    }
    const std::string_view o = filterText_.sv(), n = text.sv();
    // Tells refilterMap which rows can change: 2 tests only shown rows, 3 only hidden rows, 1
    // both. Going from "re" to "rep" can only hide (2), from "rep" to "ep" can only show (3), and
    // from "cat" to "dog" can do either (1).
    int32_t kind;
    if (o.empty() && n.empty()) return;
    if (o.empty())
        kind = 2;
    else if (n.empty())
        kind = 3;
    else if (o == n)
        return;
    else if (containsBytes(o, n))
        kind = 3;
    else if (containsBytes(n, o))
        kind = 2;
    else
        kind = 1;
    // The root map must exist before the filter fields change. Built afterwards it would already
    // follow the new filter, and refilter would find no difference to announce.
    getOrCreateRowMap(input()->rootIndex());
    filterInactive_ = empty;
    filterText_ = text;
    refilter(input()->rootIndex(), kind);
}

// A call made while an earlier text is waiting replaces it, so several quick changes lead to one
// refilter with the last text. If the message cannot be posted, the text is applied at once.
void ProxySourceFilterSort::setFilterTextDeferred(const jx::ImmutableString& text, double delaySeconds) {
    pendingFilterText_ = text;
    deleteMessage(kFilterMessage);
    if (!postMessageDelayed(kFilterMessage, nullptr, delaySeconds)) setFilterText(text);
}

// Returns the waiting text if there is one, so that a caller reads back what was set last even
// before it takes effect.
jx::ImmutableString ProxySourceFilterSort::getFilterText() {
    return findMessage(kFilterMessage) ? pendingFilterText_ : filterText_;
}

void ProxySourceFilterSort::onMessageReceived(Message&) {
    setFilterText(pendingFilterText_);
}

void ProxySourceFilterSort::setFilterMode(bool keep) {
    if (keep == keepAncestorsOfMatches_) return;
    // An inactive filter shows every row in either mode, so storing the flag is enough.
    if (!input() || filterInactive_) {
        keepAncestorsOfMatches_ = keep;
        return;
    }
    getOrCreateRowMap(input()->rootIndex());
    keepAncestorsOfMatches_ = keep;
    // Keeping the ancestors of matches can only add rows, so only hidden ones are tested (3);
    // giving it up can only remove some, so only shown ones are (2).
    refilter(input()->rootIndex(), keep ? 3 : 2);
}

void ProxySourceFilterSort::setShowDescendantsOfMatches(bool on) {
    if (on == showDescendantsOfMatches_) return;
    showDescendantsOfMatches_ = on;
    if (!input() || filterInactive_) return;
    getOrCreateRowMap(input()->rootIndex());
    // Showing what lies below a match can only add rows (3), and turning it off can only remove
    // some (2).
    refilter(input()->rootIndex(), on ? 3 : 2);
}

// Works from the top down: the map of x comes first, which drops the child maps of rows it hides,
// and then the remaining ones follow. One cache serves the whole recursion.
void ProxySourceFilterSort::refilter(const ItemIndex& x, int32_t kind) {
    ProxyRowMap* m = findMap(x);
    if (!m) return;
    CacheScope cache(*this);
    refilterMap(*m, kind);
    // The size is read anew on each round, because a viewer reacting to a change may ask for
    // children and so append to childMaps.
    for (size_t i = 0; i < m->childMaps.size(); ++i)
        if (m->childMaps[i].second) refilter(m->childMaps[i].first, kind);
}

void ProxySourceFilterSort::refilterMap(ProxyRowMap& m, int32_t kind) {
    std::vector<int32_t> show, hide;
    const int32_t n = int32_t(m.inputToProxy.size());
    if (filterInactive_) {
        // Equal sizes mean that no row is hidden, so an inactive filter has nothing to add.
        if (m.proxyToInput.size() == m.inputToProxy.size()) return;
        for (int32_t r = 0; r < n; ++r)
            if (m.inputToProxy[size_t(r)] < 0) show.push_back(r);
    } else {
        for (int32_t r = 0; r < n; ++r) {
            const bool shown = m.inputToProxy[size_t(r)] >= 0;
            if (shown ? kind == 3 : kind == 2) continue;
            const bool want = shouldShow(inputItem(m, r));
            if (!shown && want) show.push_back(r);
            if (shown && !want) hide.push_back(r);
        }
    }
    // Hidden rows leave first, so that insertRows works out its positions against the rows that
    // stay.
    if (!hide.empty()) removeRows(m, hide, true);
    if (!show.empty()) {
        // The rows were gathered in rising order, which is already right for ascending input
        // order; any other order has to be set up for insertRows.
        if (sortColumn_ >= 0 || sortOrder_ == 2) sortRows(show, m);
        insertRows(m, show, true);
    }
}

// ---- the sort ----

bool ProxySourceFilterSort::sort(int32_t order, int32_t column) {
    // All negative columns stand for the input's own order. Without an input the new settings are
    // kept for later maps, but the result is false.
    if (column < 0) column = -1;
    if (column == sortColumn_ && order == sortOrder_) return true;
    sortColumn_ = column;
    sortOrder_ = order;
    if (!input()) return false;
    resortAll();
    return true;
}

void ProxySourceFilterSort::resortAll() {
    beginReorder({});
    // Has to come before the maps change, since the old proxy positions can be traced to input
    // items only through the old arrays.
    std::vector<SavedRef> refs = saveRefs();
    if (rowMaps_)
        for (auto& [key, m] : *rowMaps_) {
            // The same rows stay shown and only their order changes, so the filter is not asked
            // again. updateRefs must wait until every map is done.
            sortRows(m->proxyToInput, *m);
            std::fill(m->inputToProxy.begin(), m->inputToProxy.end(), -1);
            for (size_t i = 0; i < m->proxyToInput.size(); ++i)
                m->inputToProxy[size_t(m->proxyToInput[i])] = int32_t(i);
        }
    updateRefs(refs);
    endReorder();
}

std::vector<ProxySourceFilterSort::SavedRef> ProxySourceFilterSort::saveRefs() {
    std::vector<ItemRefNode*> nodes;
    index().collectNodes(nodes);
    std::vector<SavedRef> out;
    out.reserve(nodes.size());
    for (ItemRefNode* n : nodes) {
        // The root keeps its place in any order, and items of other sources are not addressed
        // through these maps.
        if (n->index.source != this || n->index.isRoot()) continue;
        out.push_back({ItemRef(mapRowToSource(n->index)), n->index});
    }
    return out;
}

// Finds the new proxy place of each saved item through its input item. The moves are handed over
// in one call, because the new place of one item can be the old place of another.
void ProxySourceFilterSort::updateRefs(std::vector<SavedRef>& refs) {
    std::vector<ItemIndex> olds, news;
    for (SavedRef& r : refs) {
        if (r.proxy.isRoot()) continue;
        const ItemIndex now = mapFromSource(r.input.index());
        if (now == r.proxy) continue;
        olds.push_back(r.proxy);
        news.push_back(now);
    }
    if (!olds.empty()) index().applyReorder(olds, news);
}

// ---- forwarding ----

jx::Variant ProxySourceFilterSort::getItemValue(ItemIndex index, int32_t column) {
    // An index that does not resolve gives an empty value here, and a matching empty result in
    // most of the calls below.
    ItemIndex x;
    return resolve(index, x) ? input()->getItemValue(x, column) : jx::Variant();
}
int32_t ProxySourceFilterSort::getColumnCount() {
    return input() ? input()->getColumnCount() : 0;
}
void ProxySourceFilterSort::describeColumn(int32_t column, ColumnInfo& out) {
    if (input())
        input()->describeColumn(column, out);
    else
        ItemSource::describeColumn(column, out);
}
uint32_t ProxySourceFilterSort::getItemFlags(ItemIndex index) {
    ItemIndex x;
    return resolve(index, x) ? input()->getItemFlags(x) : 0;
}
ItemSource* ProxySourceFilterSort::getSubSource(ItemIndex index) {
    ItemIndex x;
    return resolve(index, x) ? input()->getSubSource(x) : nullptr;
}
QVID ProxySourceFilterSort::getItemImage(ItemIndex index, int32_t column) {
    ItemIndex x;
    return resolve(index, x) ? input()->getItemImage(x, column) : QVID();
}
QVID ProxySourceFilterSort::getItemId(ItemIndex index) {
    ItemIndex x;
    return resolve(index, x) ? input()->getItemId(x) : QVID();
}
jx::Variant ProxySourceFilterSort::getItemData(ItemIndex index) {
    ItemIndex x;
    return resolve(index, x) ? input()->getItemData(x) : jx::Variant();
}
QVWidget* ProxySourceFilterSort::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                                  ItemSourceViewer* viewer, int32_t& extra) {
    ItemIndex x;
    return resolve(index, x) ? input()->createItemWidget(x, column, reuse, viewer, extra) : nullptr;
}
void ProxySourceFilterSort::fetchChildren(ItemIndex index) {
    ItemIndex x;
    if (resolve(index, x)) input()->fetchChildren(x);
}
void ProxySourceFilterSort::updateItemWidget(uint32_t changeFlags, ItemIndex index, QVWidget* widget,
                                             ItemSourceViewer* viewer) {
    ItemIndex x;
    if (resolve(index, x)) input()->updateItemWidget(changeFlags, x, widget, viewer);
}
uint32_t ProxySourceFilterSort::getAdornmentMask(ItemIndex index, ItemSourceViewer* viewer) {
    ItemIndex x;
    return resolve(index, x) ? input()->getAdornmentMask(x, viewer) : 0;
}
QVWidget* ProxySourceFilterSort::createAdornment(ItemIndex index, uint32_t bit, QVWidget* reuse,
                                                 ItemSourceViewer* viewer) {
    ItemIndex x;
    return resolve(index, x) ? input()->createAdornment(x, bit, reuse, viewer) : nullptr;
}
bool ProxySourceFilterSort::activateItem(ItemIndex index, QVWidget* row, ItemSourceViewer* viewer,
                                         int32_t modifiers) {
    ItemIndex x;
    return resolve(index, x) && input()->activateItem(x, row, viewer, modifiers);
}
uint32_t ProxySourceFilterSort::getItemCapabilities(ItemIndex index, int32_t column) {
    if (!input()) return 0;
    ItemIndex x;
    // An index that does not resolve does not end the call, unlike in the other forwarders: the
    // input is asked with an invalid index.
    return input()->getItemCapabilities(resolve(index, x) ? x : ItemIndex{}, column);
}
// Writes to the input only; the row maps are not changed here, whatever the new value means for
// filter or order.
bool ProxySourceFilterSort::setItemValue(ItemIndex index, int32_t column, const jx::Variant& value) {
    const ItemIndex x = mapRowToSource(index);
    return x.isValid() && input()->setItemValue(x, column, value);
}

// ---- navigation ----

ItemIndex ProxySourceFilterSort::childAt(int32_t row, ItemIndex parent) {
    ItemIndex x;
    if (!resolve(parent, x)) return {};
    ProxyRowMap* c = findMap(x);
    // The first visit to a parent builds its map. Children of the root get no parent map, which is
    // how parentOf recognises the top level; deeper ones link to the map that holds the parent's
    // row.
    if (!c) c = createRowMap(x, parent.isRoot() ? nullptr : mapOfHandle(parent.itemKey));
    if (!c || row < 0 || size_t(row) >= c->proxyToInput.size()) return {};
    return proxyItem(c, row);
}
ItemIndex ProxySourceFilterSort::firstChild(ItemIndex parent) {
    return childAt(0, parent);
}
ItemIndex ProxySourceFilterSort::lastChild(ItemIndex parent) {
    // With no children this asks for row -1, which childAt answers with an invalid index.
    return childAt(childCount(parent) - 1, parent);
}
int32_t ProxySourceFilterSort::childCount(ItemIndex parent) {
    ItemIndex x;
    if (!resolve(parent, x)) return 0;
    ProxyRowMap* c = findMap(x);
    if (!c) c = createRowMap(x, parent.isRoot() ? nullptr : mapOfHandle(parent.itemKey));
    return c ? int32_t(c->proxyToInput.size()) : 0;
}
// Counts through the map, building it if needed, so an item whose children are all filtered out
// has none.
bool ProxySourceFilterSort::hasChildren(ItemIndex parent) {
    return childCount(parent) > 0;
}
ItemIndex ProxySourceFilterSort::nextSibling(ItemIndex index) {
    if (!input() || index.source != this || index.row < 0 || index.isRoot()) return {};
    const ProxyRowMap* m = mapOfHandle(index.itemKey);
    // The addition is done in size_t, so the largest int32_t row does not overflow.
    if (!m || size_t(index.row) + 1 >= m->proxyToInput.size()) return {};
    // Siblings share one map, so only the row changes.
    return {index.itemKey, this, index.row + 1, 0};
}
ItemIndex ProxySourceFilterSort::previousSibling(ItemIndex index) {
    if (!input() || index.source != this || index.row <= 0 || index.isRoot() || !mapOfHandle(index.itemKey))
        return {};
    return {index.itemKey, this, index.row - 1, 0};
}
ItemIndex ProxySourceFilterSort::parentOf(ItemIndex index) {
    if (index.source != this || index.row < 0 || index.isRoot()) return {};
    const ProxyRowMap* m = mapOfHandle(index.itemKey);
    if (!m) return {};
    if (!m->parentMap) return rootIndex();
    // The saved row is the parent's row in the input and has to be translated: a parent at input
    // row 5 may be shown at proxy row 2.
    const int32_t r = m->inputParent.row;
    if (r < 0 || size_t(r) >= m->parentMap->inputToProxy.size()) return {};
    return proxyItem(m->parentMap, m->parentMap->inputToProxy[size_t(r)]);
}

} // namespace qv
