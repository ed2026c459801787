#pragma once
// A small GSUB writer for the contextual-alternates tests: tables are built
// as blobs with links to their sub-tables, and serialised depth first with
// every child placed after its parent (offsets relative to the parent).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

struct Blob;
using BlobPtr = std::shared_ptr<Blob>;

struct Blob {
    std::vector<uint8_t> bytes;
    struct Link {
        size_t at;
        BlobPtr child;
        bool wide;
    };
    std::vector<Link> links;

    Blob& u16(uint32_t v) {
        bytes.push_back(uint8_t(v >> 8)), bytes.push_back(uint8_t(v));
        return *this;
    }
    Blob& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    Blob& tag(const char* t) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(t[i]));
        return *this;
    }
    Blob& off16(BlobPtr child) {
        if (child) links.push_back({bytes.size(), child, false});
        return u16(0);
    }
    Blob& off32(BlobPtr child) {
        links.push_back({bytes.size(), child, true});
        return u32(0);
    }
    Blob& u16s(const std::vector<uint16_t>& values, bool counted = true) {
        if (counted) u16(uint32_t(values.size()));
        for (uint16_t v : values) u16(v);
        return *this;
    }
};

inline BlobPtr blob() {
    return std::make_shared<Blob>();
}

inline size_t place(const Blob& b, std::vector<uint8_t>& out) {
    const size_t start = out.size();
    out.insert(out.end(), b.bytes.begin(), b.bytes.end());
    for (const Blob::Link& l : b.links) {
        const size_t offset = place(*l.child, out) - start;
        const size_t at = start + l.at;
        if (l.wide) {
            for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(offset >> (24 - 8 * i));
        } else {
            out[at] = uint8_t(offset >> 8), out[at + 1] = uint8_t(offset);
        }
    }
    return start;
}

inline std::vector<uint8_t> serialise(const BlobPtr& root) {
    std::vector<uint8_t> out;
    place(*root, out);
    return out;
}

struct Range3 {
    uint16_t first, last, value;
};

inline BlobPtr coverage1(const std::vector<uint16_t>& glyphs) {
    BlobPtr b = blob();
    b->u16(1).u16s(glyphs);
    return b;
}
// Ranges {first, last, start coverage index}.
inline BlobPtr coverage2(const std::vector<Range3>& ranges) {
    BlobPtr b = blob();
    b->u16(2).u16(uint32_t(ranges.size()));
    for (const Range3& r : ranges) b->u16(r.first).u16(r.last).u16(r.value);
    return b;
}
inline BlobPtr classDef1(uint16_t start, const std::vector<uint16_t>& classes) {
    BlobPtr b = blob();
    b->u16(1).u16(start).u16s(classes);
    return b;
}
inline BlobPtr classDef2(const std::vector<Range3>& ranges) {
    BlobPtr b = coverage2(ranges);
    return b;
}
inline BlobPtr single1(BlobPtr coverage, uint16_t delta) {
    BlobPtr b = blob();
    b->u16(1).off16(coverage).u16(delta);
    return b;
}
inline BlobPtr single2(BlobPtr coverage, const std::vector<uint16_t>& substitutes) {
    BlobPtr b = blob();
    b->u16(2).off16(coverage).u16s(substitutes);
    return b;
}

struct Rule {
    std::vector<uint16_t> backtrack, input, lookahead;  // input without its first element
    std::vector<std::pair<uint16_t, uint16_t>> lookups; // {sequence index, lookup index}
};
using RuleSet = std::optional<std::vector<Rule>>;

inline BlobPtr chainRule(const Rule& r) {
    BlobPtr b = blob();
    b->u16s(r.backtrack).u16(uint32_t(r.input.size() + 1)).u16s(r.input, false).u16s(r.lookahead);
    b->u16(uint32_t(r.lookups.size()));
    for (const auto& l : r.lookups) b->u16(l.first).u16(l.second);
    return b;
}
inline void ruleSets(Blob& subtable, const std::vector<RuleSet>& sets) {
    subtable.u16(uint32_t(sets.size()));
    for (const RuleSet& set : sets) {
        if (!set) {
            subtable.off16(nullptr);
            continue;
        }
        BlobPtr s = blob();
        s->u16(uint32_t(set->size()));
        for (const Rule& r : *set) s->off16(chainRule(r));
        subtable.off16(s);
    }
}
inline BlobPtr chain1(BlobPtr coverage, const std::vector<RuleSet>& sets) {
    BlobPtr b = blob();
    b->u16(1).off16(coverage);
    ruleSets(*b, sets);
    return b;
}
inline BlobPtr chain2(BlobPtr coverage, BlobPtr backtrack, BlobPtr input, BlobPtr lookahead,
                      const std::vector<RuleSet>& sets) {
    BlobPtr b = blob();
    b->u16(2).off16(coverage).off16(backtrack).off16(input).off16(lookahead);
    ruleSets(*b, sets);
    return b;
}
inline BlobPtr chain3(const std::vector<BlobPtr>& backtrack, const std::vector<BlobPtr>& input,
                      const std::vector<BlobPtr>& lookahead,
                      const std::vector<std::pair<uint16_t, uint16_t>>& lookups) {
    BlobPtr b = blob();
    b->u16(3);
    for (const auto* list : {&backtrack, &input, &lookahead}) {
        b->u16(uint32_t(list->size()));
        for (const BlobPtr& c : *list) b->off16(c);
    }
    b->u16(uint32_t(lookups.size()));
    for (const auto& l : lookups) b->u16(l.first).u16(l.second);
    return b;
}
inline BlobPtr reverse1(BlobPtr coverage, const std::vector<BlobPtr>& backtrack,
                        const std::vector<BlobPtr>& lookahead, const std::vector<uint16_t>& substitutes) {
    BlobPtr b = blob();
    b->u16(1).off16(coverage);
    for (const auto* list : {&backtrack, &lookahead}) {
        b->u16(uint32_t(list->size()));
        for (const BlobPtr& c : *list) b->off16(c);
    }
    b->u16s(substitutes);
    return b;
}
inline BlobPtr lookup(uint16_t type, const std::vector<BlobPtr>& subtables) {
    BlobPtr b = blob();
    b->u16(type).u16(0).u16(uint32_t(subtables.size()));
    for (const BlobPtr& s : subtables) b->off16(s);
    return b;
}
// A type-7 lookup whose subtables wrap the given ones of `type`.
inline BlobPtr extensionLookup(uint16_t type, const std::vector<BlobPtr>& subtables) {
    std::vector<BlobPtr> wrapped;
    for (const BlobPtr& s : subtables) {
        BlobPtr e = blob();
        e->u16(1).u16(type).off32(s);
        wrapped.push_back(e);
    }
    return lookup(7, wrapped);
}

struct Feature {
    std::string tag;
    std::vector<uint16_t> lookups;
};

inline std::vector<uint8_t> gsub(const std::vector<Feature>& features, const std::vector<BlobPtr>& lookups,
                                 uint16_t major = 1, uint16_t minor = 0) {
    BlobPtr root = blob();
    BlobPtr scripts = blob();
    scripts->u16(0);
    BlobPtr featureList = blob();
    featureList->u16(uint32_t(features.size()));
    for (const Feature& f : features) {
        BlobPtr table = blob();
        table->u16(0).u16s(f.lookups);
        featureList->tag(f.tag.c_str()).off16(table);
    }
    BlobPtr lookupList = blob();
    lookupList->u16(uint32_t(lookups.size()));
    for (const BlobPtr& l : lookups) lookupList->off16(l);
    root->u16(major).u16(minor).off16(scripts).off16(featureList).off16(lookupList);
    return serialise(root);
}

// A hostile 'calt' table of a few hundred bytes: one format 3 rule whose
// input positions each cover 16 glyphs (so its frontier grows 16-fold per
// position) followed by a long lookahead over a large range. Laid out in
// full it would take gigabytes; the compile must refuse it in bounded work.
inline std::vector<uint8_t> longLookaheadChain(int inputs = 5, int ahead = 20) {
    std::vector<uint16_t> sixteen;
    for (uint16_t g = 1; g <= 16; ++g) sixteen.push_back(g);
    const BlobPtr input = coverage1(sixteen);
    const BlobPtr wide = coverage2({{1, 60000, 0}});
    return gsub({{"calt", {0}}}, {lookup(6, {chain3({}, std::vector<BlobPtr>(size_t(inputs), input),
                                                    std::vector<BlobPtr>(size_t(ahead), wide), {})})});
}

// A small lookup that turns 'A' into 'B', and the table of
// longLookaheadChain, which no graph bound lets compile whole, behind it
// (hugeFirst: before it) in the 'calt' feature.
inline std::vector<uint8_t> smallBesideHuge(bool hugeFirst) {
    std::vector<uint16_t> sixteen;
    for (uint16_t g = 1; g <= 16; ++g) sixteen.push_back(g);
    const BlobPtr input = coverage1(sixteen);
    const BlobPtr wide = coverage2({{1, 60000, 0}});
    BlobPtr small = lookup(6, {chain3({}, {coverage1({'A'})}, {}, {{0, 2}})});
    BlobPtr huge =
        lookup(6, {chain3({}, std::vector<BlobPtr>(5, input), std::vector<BlobPtr>(20, wide), {})});
    BlobPtr aToB = lookup(1, {single1(coverage1({'A'}), 1)});
    if (hugeFirst) return gsub({{"calt", {0, 1}}}, {huge, small, aToB});
    return gsub({{"calt", {0, 1}}}, {small, huge, aToB});
}

} // namespace qv::test
