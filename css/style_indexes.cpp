// The selector unions of a context: every mask and flag of the attached
// sheets' summaries merged into the context's fields.
#include "css/style_engine.h"
#include "css/style_sheet.h"

namespace qv::css {

namespace {

// Adds the keys of one sheet to the distinct later-sibling key set; false
// when the set would pass 64 keys.
bool addLaterSiblingKeys(EngineStyleContext& c, const std::vector<uint32_t>& keys) {
    // A key already held is skipped before the limit test, so a full set still accepts sheets that
    // only repeat known keys.
    for (uint32_t key : keys) {
        bool known = false;
        for (uint8_t i = 0; i < c.laterSiblingKeyCount && !known; ++i) known = c.laterSiblingKeys[i] == key;
        if (known) continue;
        // Keys of this sheet added before the limit was reached stay in the set; the caller has to
        // treat the list as incomplete once false comes back.
        if (c.laterSiblingKeyCount >= 64) return false;
        c.laterSiblingKeys[c.laterSiblingKeyCount++] = key;
        c.laterSiblingKeyMask |= bloomBit(key);
    }
    return true;
}

// Merging only adds: masks and flags are ORed, so 0b0101 and 0b0010 give 0b0111 whatever the order
// of the sheets. Nothing here can take a sheet's bits out again, which is why a removed sheet
// needs a full rebuild.
void addSummary(EngineStyleContext& c, const SelectorSummary& s) {
    c.ancestorClassBloom |= s.ancestorClassBloom, c.ancestorIdBloom |= s.ancestorIdBloom;
    c.ancestorTypeBloom |= s.ancestorTypeBloom;
    c.structuralSubjectClasses |= s.structuralSubjectClasses,
        c.structuralSubjectIds |= s.structuralSubjectIds;
    c.structuralSubjectTypes |= s.structuralSubjectTypes;
    c.combinedSubjectClasses |= s.combinedSubjectClasses, c.combinedSubjectIds |= s.combinedSubjectIds;
    c.combinedSubjectTypes |= s.combinedSubjectTypes;
    c.keylessSubjectContextClasses |= s.keylessSubjectContextClasses;
    c.keylessSubjectContextIds |= s.keylessSubjectContextIds;
    c.keylessSubjectContextTypes |= s.keylessSubjectContextTypes;
    c.siblingSubjectClasses |= s.siblingSubjectClasses, c.siblingSubjectIds |= s.siblingSubjectIds;
    c.siblingSubjectTypes |= s.siblingSubjectTypes;
    c.subjectClassBloom |= s.subjectClassBloom, c.subjectIdBloom |= s.subjectIdBloom;
    c.subjectTypeBloom |= s.subjectTypeBloom;
    c.stateAncestorClasses |= s.stateAncestorClasses, c.stateAncestorIds |= s.stateAncestorIds;
    c.stateAncestorTypes |= s.stateAncestorTypes;
    c.keylessAncestorStates |= s.keylessAncestorStates;
    c.stateSiblingClasses |= s.stateSiblingClasses, c.stateSiblingIds |= s.stateSiblingIds;
    c.stateSiblingTypes |= s.stateSiblingTypes;
    c.subjectHasNthChild |= s.subjectHasNthChild, c.subjectHasNthLastChild |= s.subjectHasNthLastChild;
    c.subjectHasRoot |= s.subjectHasRoot, c.subjectAfterSibling |= s.subjectAfterSibling;
    c.subjectAfterLaterSibling |= s.subjectAfterLaterSibling;
    c.subjectAfterNextSibling |= s.subjectAfterNextSibling;
    // The longest run of any sheet, not a sum: runs of 2 and 3 give 3.
    c.longestSiblingRun = std::max(c.longestSiblingRun, s.longestSiblingRun);
    c.hasInheritRules |= s.hasInheritRules, c.hasKeylessInheritRule |= s.hasKeylessInheritRule;
    c.inheritSubjectClasses |= s.inheritSubjectClasses, c.inheritSubjectIds |= s.inheritSubjectIds;
    c.inheritSubjectTypes |= s.inheritSubjectTypes;
    c.laterSiblingStateKeys |= s.laterSiblingStateKeys;
    // One sheet that is not simple, or one key too many, clears the flag for the whole context,
    // and later sheets cannot set it again. Such a sheet's keys are not added at all, so the key
    // list is complete only while the flag is 1.
    if (!s.simpleLaterSiblings || !addLaterSiblingKeys(c, s.laterSiblingKeys)) c.simpleLaterSiblings = 0;
}

} // namespace

// Starts from empty values and merges the summary stored with each sheet. A field added to
// addSummary must be reset here too, or bits of sheets that are gone would survive the rebuild.
void EngineStyleContext::rebuildSheetIndexes() {
    ancestorClassBloom = ancestorIdBloom = ancestorTypeBloom = 0;
    structuralSubjectClasses = structuralSubjectIds = structuralSubjectTypes = 0;
    combinedSubjectClasses = combinedSubjectIds = combinedSubjectTypes = 0;
    keylessSubjectContextClasses = keylessSubjectContextIds = keylessSubjectContextTypes = 0;
    siblingSubjectClasses = siblingSubjectIds = siblingSubjectTypes = 0;
    subjectClassBloom = subjectIdBloom = subjectTypeBloom = 0;
    stateAncestorClasses = stateAncestorIds = stateAncestorTypes = 0;
    stateSiblingClasses = stateSiblingIds = stateSiblingTypes = 0;
    keylessAncestorStates = 0;
    subjectHasNthChild = subjectHasNthLastChild = subjectHasRoot = 0;
    subjectAfterSibling = subjectAfterLaterSibling = subjectAfterNextSibling = 0;
    longestSiblingRun = 0;
    hasInheritRules = hasKeylessInheritRule = 0;
    inheritSubjectClasses = inheritSubjectIds = inheritSubjectTypes = 0;
    laterSiblingStateKeys = 0;
    // Starts at 1 because merging can only clear it; with no sheets it stays 1 beside an empty key
    // list.
    simpleLaterSiblings = 1;
    // Old keys may stay in the array, since the scan for known keys stops at the count.
    laterSiblingKeyCount = 0;
    laterSiblingKeyMask = 0;
    for (const SheetEntry& e : sheetList())
        if (e.sheet) addSummary(*this, e.sheet->summary);
}

} // namespace qv::css
