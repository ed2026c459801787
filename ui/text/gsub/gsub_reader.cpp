#include "ui/text/gsub/gsub_reader.h"

#include <algorithm>

namespace qv {

namespace {

struct Table;
Coverage coverageAt(const Table& t, uint64_t position);
ClassDef classDefAt(const Table& t, uint64_t position);
bool chainRuleAt(const Table& t, uint64_t position, ChainRule& rule);
SingleSubst singleSubstAt(const Table& t, uint64_t position);
GsubLookup lookupAt(const Table& t, uint64_t position);

// What one reading may lay out, in units of 16 bits: a table's records
// point at shared sub-tables (every offset of a lookup list, a rule set or
// a coverage array may name the same one), so the records read can
// outgrow the table without bound. The budget keeps them linear in the
// table's size.
constexpr uint64_t kRecordUnits = 32; // one record with its lists

struct Budget {
    uint64_t left;
    bool spent = false;

    explicit Budget(uint64_t length) : left(gsubReadBudget(length)) {}
    bool take(uint64_t units) {
        if (spent || units > left) {
            spent = true, left = 0;
            return false;
        }
        left -= units;
        return true;
    }
};

// Big-endian reads over the table; every end position is compared with the
// length before a read, and every list is charged to the budget before it
// is laid out.
struct Table {
    const uint8_t* b;
    uint64_t n;
    Budget* budget;

    bool take(uint64_t units) const { return budget->take(units); }

    bool fits(uint64_t position, uint64_t size) const { return b && position <= n && size <= n - position; }
    uint16_t u16(uint64_t p) const { return uint16_t(b[p] << 8 | b[p + 1]); }
    uint32_t u32(uint64_t p) const { return uint32_t(u16(p)) << 16 | u16(p + 2); }

    // A counted array of u16 at p (the count first); false when it does not fit.
    bool u16Array(uint64_t& p, std::vector<uint16_t>& out, uint32_t skipFromCount = 0) const {
        if (!fits(p, 2)) return false;
        const uint32_t stored = u16(p);
        const uint32_t count = stored > skipFromCount ? stored - skipFromCount : 0;
        p += 2;
        if (!fits(p, 2 * uint64_t(count)) || !take(count)) return false;
        out.reserve(count);
        for (uint32_t i = 0; i < count; ++i) out.push_back(u16(p + 2 * i));
        p += 2 * uint64_t(count);
        return true;
    }
    // A counted array of Coverage offsets (relative to base) at p.
    bool coverages(uint64_t& p, uint64_t base, std::vector<Coverage>& out) const {
        std::vector<uint16_t> offsets;
        if (!u16Array(p, offsets)) return false;
        out.reserve(offsets.size());
        for (uint16_t o : offsets) out.push_back(coverageAt(*this, base + o));
        return true;
    }
    bool sequenceLookups(uint64_t& p, std::vector<SequenceLookup>& out) const {
        if (!fits(p, 2)) return false;
        const uint32_t count = u16(p);
        p += 2;
        if (!fits(p, 4 * uint64_t(count)) || !take(2 * uint64_t(count))) return false;
        out.reserve(count);
        for (uint32_t i = 0; i < count; ++i) out.push_back({u16(p + 4 * i), u16(p + 4 * i + 2)});
        p += 4 * uint64_t(count);
        return true;
    }
};

// Rule sets (format 1) or class sets (format 2): count and offsets at p,
// relative to the subtable; false when the offset array does not fit.
bool readRuleSets(const Table& t, uint64_t subtable, uint64_t p, std::vector<ChainRuleSet>& sets) {
    if (!t.fits(p, 2)) return false;
    const uint32_t count = t.u16(p);
    if (!t.fits(p + 2, 2 * uint64_t(count)) || !t.take(count)) return false;
    sets.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ChainRuleSet& set = sets.emplace_back();
        const uint16_t offset = t.u16(p + 2 + 2 * uint64_t(i));
        if (offset == 0) continue;
        const uint64_t at = subtable + offset;
        if (!t.fits(at, 2)) continue;
        const uint32_t rules = t.u16(at);
        if (!t.fits(at + 2, 2 * uint64_t(rules)) || !t.take(rules)) continue;
        set.emplace();
        set->reserve(rules);
        for (uint32_t r = 0; r < rules; ++r) {
            ChainRule rule;
            if (chainRuleAt(t, at + t.u16(at + 2 + 2 * uint64_t(r)), rule)) set->push_back(std::move(rule));
        }
    }
    return true;
}

void readChainSubtable(const Table& t, uint64_t s, GsubLookup& lookup) {
    const uint16_t format = t.u16(s);
    if (format == 1) {
        if (!t.fits(s, 6)) return;
        ChainContextFormat1 f;
        f.coverage = coverageAt(t, s + t.u16(s + 2));
        if (readRuleSets(t, s, s + 4, f.ruleSets)) lookup.chainFormat1.push_back(std::move(f));
    } else if (format == 2) {
        if (!t.fits(s, 12)) return;
        ChainContextFormat2 f;
        f.coverage = coverageAt(t, s + t.u16(s + 2));
        f.backtrackClasses = classDefAt(t, s + t.u16(s + 4));
        f.inputClasses = classDefAt(t, s + t.u16(s + 6));
        f.lookaheadClasses = classDefAt(t, s + t.u16(s + 8));
        if (readRuleSets(t, s, s + 10, f.classSets)) lookup.chainFormat2.push_back(std::move(f));
    } else if (format == 3) {
        ChainContextFormat3 f;
        uint64_t p = s + 2;
        if (t.coverages(p, s, f.backtrackCoverages) && t.coverages(p, s, f.inputCoverages) &&
            t.coverages(p, s, f.lookaheadCoverages) && t.sequenceLookups(p, f.lookups))
            lookup.chainFormat3.push_back(std::move(f));
    }
}

void readReverseSubtable(const Table& t, uint64_t s, GsubLookup& lookup) {
    if (t.u16(s) != 1) return;
    ReverseChainSingle f;
    f.coverage = coverageAt(t, s + t.u16(s + 2));
    uint64_t p = s + 4;
    if (t.coverages(p, s, f.backtrackCoverages) && t.coverages(p, s, f.lookaheadCoverages) &&
        t.u16Array(p, f.substitutes))
        lookup.reverseChains.push_back(std::move(f));
}

} // namespace

uint64_t gsubReadBudget(uint64_t length) {
    return (uint64_t(1) << 20) + 64 * std::min<uint64_t>(length, uint64_t(1) << 40);
}

bool Coverage::indexOf(uint16_t glyph, uint32_t& index) const {
    if (format == 1) {
        for (size_t i = 0; i < glyphs.size(); ++i)
            if (glyphs[i] == glyph) {
                index = uint32_t(i);
                return true;
            }
    } else if (format == 2) {
        for (const CoverageRange& r : ranges)
            if (r.startGlyph <= glyph && glyph <= r.endGlyph) {
                index = uint32_t(r.startCoverageIndex) + (glyph - r.startGlyph);
                return true;
            }
    }
    return false;
}

bool ClassDef::classOf(uint16_t glyph, uint16_t& value) const {
    if (format != 2) return false;
    for (const ClassRange& r : ranges)
        if (r.startGlyph <= glyph && glyph <= r.endGlyph) {
            value = r.classValue;
            return true;
        }
    return false;
}

std::vector<ClassRange> ClassDef::rangesOfClass(uint16_t value) const {
    std::vector<ClassRange> out;
    if (format != 2) return out;
    for (const ClassRange& r : ranges)
        if (r.classValue == value) out.push_back(r);
    return out;
}

bool SingleSubst::substitute(uint16_t glyph, uint16_t& out) const {
    uint32_t index = 0;
    if ((format != 1 && format != 2) || !coverage.indexOf(glyph, index)) return false;
    if (format == 1) {
        out = uint16_t(glyph + deltaGlyphId);
        return true;
    }
    if (index >= substitutes.size()) return false;
    out = substitutes[index];
    return true;
}

namespace {

Coverage coverageAt(const Table& t, uint64_t position) {
    Coverage c;
    if (!t.fits(position, 4)) return c;
    c.format = t.u16(position);
    const uint32_t count = t.u16(position + 2);
    if (c.format == 1 && t.fits(position + 4, 2 * uint64_t(count)) && t.take(kRecordUnits + count)) {
        c.glyphs.reserve(count);
        for (uint32_t i = 0; i < count; ++i) c.glyphs.push_back(t.u16(position + 4 + 2 * uint64_t(i)));
    } else if (c.format == 2 && t.fits(position + 4, 6 * uint64_t(count)) &&
               t.take(kRecordUnits + 3 * uint64_t(count))) {
        c.ranges.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t r = position + 4 + 6 * uint64_t(i);
            c.ranges.push_back({t.u16(r), t.u16(r + 2), t.u16(r + 4)});
        }
    }
    return c;
}

ClassDef classDefAt(const Table& t, uint64_t position) {
    ClassDef d;
    if (!t.fits(position, 4)) return d;
    d.format = t.u16(position);
    if (d.format == 1) {
        if (!t.fits(position, 6)) return d;
        const uint32_t start = t.u16(position + 2), count = t.u16(position + 4);
        if (!t.fits(position + 6, 2 * uint64_t(count)) || !t.take(kRecordUnits + 3 * uint64_t(count)))
            return d;
        d.format = 2;
        for (uint32_t i = 0; i < count && start + i <= 0xFFFF; ++i) {
            const uint16_t value = t.u16(position + 6 + 2 * uint64_t(i));
            if (value == 0) continue;
            const uint16_t glyph = uint16_t(start + i);
            if (!d.ranges.empty() && d.ranges.back().endGlyph + 1u == glyph &&
                d.ranges.back().classValue == value)
                d.ranges.back().endGlyph = glyph;
            else
                d.ranges.push_back({glyph, glyph, value});
        }
    } else if (d.format == 2) {
        const uint32_t count = t.u16(position + 2);
        if (!t.fits(position + 4, 6 * uint64_t(count)) || !t.take(kRecordUnits + 3 * uint64_t(count)))
            return d;
        d.ranges.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t r = position + 4 + 6 * uint64_t(i);
            d.ranges.push_back({t.u16(r), t.u16(r + 2), t.u16(r + 4)});
        }
    }
    return d;
}

bool chainRuleAt(const Table& t, uint64_t position, ChainRule& rule) {
    rule = ChainRule{};
    uint64_t p = position;
    return t.fits(position, 6) && t.take(kRecordUnits) && t.u16Array(p, rule.backtrack) &&
           t.u16Array(p, rule.input, 1) && t.u16Array(p, rule.lookahead) &&
           t.sequenceLookups(p, rule.lookups);
}

SingleSubst singleSubstAt(const Table& t, uint64_t position) {
    SingleSubst s;
    if (!t.fits(position, 6) || !t.take(kRecordUnits)) return s;
    s.format = t.u16(position);
    s.coverage = coverageAt(t, position + t.u16(position + 2));
    if (s.format == 1) {
        s.deltaGlyphId = t.u16(position + 4);
    } else if (s.format == 2) {
        uint64_t p = position + 4;
        t.u16Array(p, s.substitutes);
    }
    return s;
}

GsubLookup lookupAt(const Table& t, uint64_t position) {
    GsubLookup lookup;
    if (!t.fits(position, 6) || !t.take(kRecordUnits)) return lookup;
    const uint16_t storedType = t.u16(position);
    const uint32_t count = t.u16(position + 4);
    lookup.lookupType = storedType;
    if (!t.fits(position + 6, 2 * uint64_t(count))) return lookup;
    if (count == 0) return lookup;
    const auto subtableAt = [&](uint32_t i) { return position + t.u16(position + 6 + 2 * uint64_t(i)); };
    if (storedType == 7 && t.fits(subtableAt(0), 8)) lookup.lookupType = t.u16(subtableAt(0) + 2);
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t s = subtableAt(i);
        if (storedType == 7) {
            // An extension record that does not fit names no subtable.
            if (!t.fits(s, 8)) continue;
            s += t.u32(s + 4);
            if (s > t.n) continue;
        }
        if (!t.fits(s, 4) || !t.take(kRecordUnits)) continue;
        if (lookup.lookupType == 1)
            lookup.singleSubsts.push_back(singleSubstAt(t, s));
        else if (lookup.lookupType == 6)
            readChainSubtable(t, s, lookup);
        else if (lookup.lookupType == 8)
            readReverseSubtable(t, s, lookup);
    }
    return lookup;
}

// A record reader on its own reads within a budget of its own.
template <class Read, class... Args>
auto alone(Read read, const uint8_t* bytes, uint64_t length, uint64_t position, Args&... args) {
    Budget budget(length);
    return read(Table{bytes, length, &budget}, position, args...);
}

} // namespace

Coverage readCoverage(const uint8_t* bytes, uint64_t length, uint64_t position) {
    return alone(coverageAt, bytes, length, position);
}
ClassDef readClassDef(const uint8_t* bytes, uint64_t length, uint64_t position) {
    return alone(classDefAt, bytes, length, position);
}
bool readChainRule(const uint8_t* bytes, uint64_t length, uint64_t position, ChainRule& rule) {
    return alone(chainRuleAt, bytes, length, position, rule);
}
SingleSubst readSingleSubst(const uint8_t* bytes, uint64_t length, uint64_t position) {
    return alone(singleSubstAt, bytes, length, position);
}
GsubLookup readLookup(const uint8_t* bytes, uint64_t length, uint64_t position) {
    return alone(lookupAt, bytes, length, position);
}

void readGsubCalt(const uint8_t* bytes, uint64_t length, std::vector<GsubLookup>& lookups,
                  std::vector<uint16_t>& calt, bool* refused) {
    lookups.clear();
    calt.clear();
    if (refused) *refused = false;
    Budget budget(length);
    const Table t{bytes, length, &budget};
    if (!bytes || length < 10 || t.u16(0) != 1) return;
    const uint64_t features = t.u16(6);
    if (!t.fits(features, 2)) return;
    const uint32_t featureCount = t.u16(features);
    if (!t.fits(features + 2, 6 * uint64_t(featureCount))) return;
    for (uint32_t i = 0; i < featureCount; ++i) {
        const uint64_t record = features + 2 + 6 * uint64_t(i);
        if (bytes[record] != 'c' || bytes[record + 1] != 'a' || bytes[record + 2] != 'l' ||
            bytes[record + 3] != 't')
            continue;
        const uint64_t feature = features + t.u16(record + 4);
        if (!t.fits(feature, 4)) continue;
        const uint32_t indexCount = t.u16(feature + 2);
        if (!t.fits(feature + 4, 2 * uint64_t(indexCount)) || !t.take(indexCount)) continue;
        for (uint32_t k = 0; k < indexCount; ++k) calt.push_back(t.u16(feature + 4 + 2 * uint64_t(k)));
    }
    if (!budget.spent && !calt.empty()) {
        std::sort(calt.begin(), calt.end());
        calt.erase(std::unique(calt.begin(), calt.end()), calt.end());
        const uint64_t list = t.u16(8);
        if (!t.fits(list, 2)) return;
        const uint32_t lookupCount = t.u16(list);
        if (!t.fits(list + 2, 2 * uint64_t(lookupCount))) return;
        lookups.reserve(lookupCount);
        for (uint32_t i = 0; i < lookupCount && !budget.spent; ++i)
            lookups.push_back(lookupAt(t, list + t.u16(list + 2 + 2 * uint64_t(i))));
    }
    if (!budget.spent) return;
    // Records that outgrow the table are refused whole: a part of them
    // would apply only some of the font's rules.
    lookups.clear();
    calt.clear();
    if (refused) *refused = true;
}

} // namespace qv
