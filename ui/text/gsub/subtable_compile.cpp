/*
 * Turns the glyph, class or coverage lists of a subtable into glyph items and feeds them to the
 * graph's step functions: input positions first, then lookahead, then backtrack, while a frontier
 * carries the states reached and the outputs collected. Formats 1 and 2 give a rule its own start
 * node and pass the gathered nodes to unionNodes; format 3 and reverse chaining lay all they have
 * from one node. The subtable and rule ordinals put into MatchInfo decide later which of two
 * overlapping matches wins. The loops over rules and covered glyphs stop once the graph is full.
 */
#include "ui/text/gsub/subtable_compile.h"

namespace qv {

namespace {

// Lays one rule in from start: its first glyph is item, inputAt(i) gives
// the items of input position i (1 ... inputs), aheadAt and backAt those
// of each lookahead and backtrack position.
template <class InputAt, class AheadAt, class BackAt>
void layRule(MatchGraph& graph, uint32_t start, const std::vector<SequenceLookup>& ruleLookups,
             const std::vector<GsubLookup>& lookups, const GlyphItem& item, size_t inputs, InputAt inputAt,
             size_t ahead, AheadAt aheadAt, size_t back, BackAt backAt, MatchInfo info) {
    // A rule costs its positions even where nothing reaches them.
    if (!graph.charge(1 + inputs + ahead + back)) return;
    std::vector<std::pair<uint32_t, StepOutput>> results;
    addInputStep(graph, start, ruleLookups, lookups, 0, item, results);
    Frontier frontier;
    // The first glyph may lead to several states, so each pair opens its own frontier entry, whose
    // output list begins with position 0.
    for (const auto& [state, output] : results) frontier.push_back({state, {output}});
    // Position 0 is already laid, so this runs from 1 to inputs inclusive, and i is also the
    // position that the rule's lookups refer to.
    for (size_t i = 1; i <= inputs; ++i)
        stepInput(graph, frontier, inputAt(i), uint32_t(i), ruleLookups, lookups);
    // Lookahead must come before backtrack, because matching walks the graph forward to the end of
    // the lookahead and then turns backward.
    for (size_t i = 0; i < ahead; ++i) stepForward(graph, frontier, aheadAt(i));
    for (size_t i = 0; i < back; ++i) stepBackward(graph, frontier, backAt(i));
    // Lengths count the first glyph, which inputs leaves out. With inputs 2, ahead 1 and back 1,
    // inputLength is 3, backtrackStart is -1 and forwardEnd is 4.
    info.inputLength = int32_t(inputs + 1);
    info.backtrackStart = -int32_t(back);
    info.forwardEnd = int32_t(ahead + inputs + 1);
    finishRule(graph, frontier, info);
}

// The rules of a rule set (format 1) or class set (format 2) from item,
// each from a start node of its own.
template <class InputOf, class AheadOf, class BackOf>
void layRuleSet(MatchGraph& graph, const std::vector<ChainRule>& rules,
                const std::vector<GsubLookup>& lookups, const GlyphItem& item, int32_t ordinal,
                InputOf inputOf, AheadOf aheadOf, BackOf backOf, std::vector<uint32_t>& starts) {
    // The index is the rule's priority, so stopping at a full graph drops the later, weaker rules
    // of the set.
    for (size_t r = 0; r < rules.size() && !graph.full(); ++r) {
        const ChainRule& rule = rules[r];
        MatchInfo info;
        info.subtableOrdinal = ordinal;
        info.ruleOrdinal = int32_t(r);
        // The rules of a set begin with the same item, and a node holds a single glyph once, so
        // they could not share a start node before the union.
        starts.push_back(graph.newNode());
        layRule(
            graph, starts.back(), rule.lookups, lookups, item, rule.input.size(),
            [&](size_t i) { return inputOf(rule.input[i - 1]); }, rule.lookahead.size(),
            [&](size_t i) { return aheadOf(rule.lookahead[i]); }, rule.backtrack.size(),
            [&](size_t i) { return backOf(rule.backtrack[i]); }, info);
    }
}

} // namespace

uint32_t compileChainFormat1(const ChainContextFormat1& subtable, int32_t ordinal,
                             const std::vector<GsubLookup>& lookups, MatchGraph& graph) {
    std::vector<uint32_t> starts;
    const auto single = [](uint16_t g) { return std::vector<GlyphItem>{GlyphItem::single(g)}; };
    // The coverage index picks the rule set, so ranges must be broken into single glyphs with an
    // index each.
    for (const IndexedItem& covered : coverageItems(subtable.coverage, true)) {
        if (graph.full()) break;
        if (covered.index >= subtable.ruleSets.size() || !subtable.ruleSets[covered.index]) continue;
        layRuleSet(graph, *subtable.ruleSets[covered.index], lookups, covered.item, ordinal, single, single,
                   single, starts);
    }
    // With no starts this is a new node without transitions, which matches nothing.
    return unionNodes(graph, starts);
}

uint32_t compileChainFormat2(const ChainContextFormat2& subtable, int32_t ordinal,
                             const std::vector<GsubLookup>& lookups, MatchGraph& graph) {
    std::vector<uint32_t> starts;
    // The three class definitions number their classes independently, so a class value must be
    // looked up in the one for its part of the rule.
    const auto input = [&](uint16_t c) { return classItems(subtable.inputClasses, c); };
    const auto ahead = [&](uint16_t c) { return classItems(subtable.lookaheadClasses, c); };
    const auto back = [&](uint16_t c) { return classItems(subtable.backtrackClasses, c); };
    // Ranges can stay whole here, since the class and not the coverage index picks the rule set.
    for (const IndexedItem& covered : coverageItems(subtable.coverage, false)) {
        if (graph.full()) break;
        // A covered range may cross classes. If glyphs 10 to 14 have class 1 and 15 to 20 have
        // class 2, the range [10, 21) gives the runs [10, 15) and [15, 21), each laid with its own
        // class set.
        for (const ItemRun& run : splitByClass(subtable.inputClasses, covered.item)) {
            if (!run.hasValue || run.value >= subtable.classSets.size() || !subtable.classSets[run.value])
                continue;
            layRuleSet(graph, *subtable.classSets[run.value], lookups, run.item, ordinal, input, ahead, back,
                       starts);
        }
    }
    return unionNodes(graph, starts);
}

uint32_t compileChainFormat3(const ChainContextFormat3& subtable, int32_t ordinal,
                             const std::vector<GsubLookup>& lookups, MatchGraph& graph) {
    const uint32_t start = graph.newNode();
    // Without this return, input[0] would not exist and input.size() - 1 would wrap around.
    if (subtable.inputCoverages.empty()) return start;
    std::vector<std::vector<GlyphItem>> input, ahead, back;
    for (const Coverage& c : subtable.inputCoverages) input.push_back(coverageGlyphItems(c));
    for (const Coverage& c : subtable.lookaheadCoverages) ahead.push_back(coverageGlyphItems(c));
    for (const Coverage& c : subtable.backtrackCoverages) back.push_back(coverageGlyphItems(c));
    MatchInfo info;
    info.subtableOrdinal = ordinal;
    // ruleOrdinal stays 0, as the items all begin the same rule. input[i] needs no shift in the
    // callback, because input[0] is the first position here.
    for (const GlyphItem& item : input[0]) {
        if (graph.full()) break;
        layRule(
            graph, start, subtable.lookups, lookups, item, input.size() - 1,
            [&](size_t i) { return input[i]; }, ahead.size(), [&](size_t i) { return ahead[i]; }, back.size(),
            [&](size_t i) { return back[i]; }, info);
    }
    return start;
}

// The replacement comes from the subtable itself, so the lookups go unused and the first step is
// laid by hand instead of through layRule.
uint32_t compileReverseChain(const ReverseChainSingle& subtable, int32_t ordinal,
                             const std::vector<GsubLookup>&, MatchGraph& graph) {
    const uint32_t start = graph.newNode();
    MatchInfo info;
    info.subtableOrdinal = ordinal;
    info.inputLength = 1;
    info.backtrackStart = -int32_t(subtable.backtrackCoverages.size());
    info.forwardEnd = int32_t(subtable.lookaheadCoverages.size() + 1);
    for (const IndexedItem& covered : coverageItems(subtable.coverage, true)) {
        if (graph.full()) break;
        const uint32_t state = graph.newState();
        graph.node(start).setSingle(covered.item.first, state);
        StepOutput output;
        // A covered glyph whose index lies past the substitutes still gets its match, but with
        // hasSubstitute 0.
        if (covered.index < subtable.substitutes.size()) output = {subtable.substitutes[covered.index], 1};
        Frontier frontier{{state, {output}}};
        for (const Coverage& c : subtable.lookaheadCoverages)
            stepForward(graph, frontier, coverageGlyphItems(c));
        for (const Coverage& c : subtable.backtrackCoverages)
            stepBackward(graph, frontier, coverageGlyphItems(c));
        finishRule(graph, frontier, info);
    }
    return start;
}

} // namespace qv
