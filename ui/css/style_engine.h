#pragma once
// The CSS engine's style context: the attached sheets by origin, the
// parent and child contexts that borrow sheets, the merged variables under
// the media state, the theme record, the compaction threshold of the
// stores, the variant-slot allocator and the selector masks built from the
// sheets. `installStyleEngine` makes the process environment create these.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/block_allocator.h"
#include "render/bitmap_fragments.h"
#include "ui/css/id_hash_map.h"
#include "ui/css/selector_indexes.h"
#include "ui/css/style_images.h"
#include "ui/style/style_context.h"
#include "ui/style/style_defaults.h"

namespace qv::css {

class StyleSheet;
struct SelectorRecord;
class EngineVariantSet;
struct CascadeState;

// One rule an element matched, in the order the cascade applies them.
struct MatchedRule {
    const StyleSheet* sheet = nullptr;
    uint16_t slot = 0; // position of the sheet in the context's list
    uint16_t origin = 0;
    uint32_t specificity = 0;
    uint16_t order = 0;
    uint16_t rule = 0;
    uint32_t requirement = 0; // widget state bits the rule needs
    uint8_t pseudo = 0;
    uint8_t subjectCombinator = 0; // "+" or "~" when a sibling's states count
    uint32_t siblingStates = 0;    // widget state bits of the sibling source
    uint32_t subjectStates = 0;    // widget state bits of the subject
};

// One attached sheet: its origin, and whether it was borrowed from the parent.
struct SheetEntry {
    StyleSheet* sheet = nullptr;
    uint16_t origin = 0;
    uint8_t borrowed = 0;
};

class EngineStyleContext : public qv::StyleContext {
public:
    EngineStyleContext();
    ~EngineStyleContext() override;

    // ---- sheets ----
    // An own sheet, after the entries whose origin is not above its own;
    // `owned`: the context destroys it with itself.
    void attachSheet(StyleSheet* sheet, uint16_t origin, bool owned);
    // A sheet of the shared list; one use is given back at shutdown or destruction.
    void attachSharedSheet(StyleSheet* sheet, uint16_t origin);
    // The parent's entries as borrowed ones, before the own entries of each origin.
    void attachBorrowedSheets(const SheetEntry* entries, size_t count);
    void detachBorrowedSheets();
    void detachChildrenBorrowedSheets();
    const std::vector<SheetEntry>& sheetList() const { return sheets; }
    // Whether the sheet is one of the context's own (not borrowed) entries.
    bool hasOwnSheet(const StyleSheet* sheet) const;

    // ---- parent and children ----
    void setParent(EngineStyleContext* newParent);
    EngineStyleContext* parentContext() const { return parent; }
    const std::vector<EngineStyleContext*>& childContexts() const { return children; }

    // ---- generations, variables and media state ----
    void bumpGeneration() override;
    bool needsCompaction() override;
    void refreshVariables() override { mergeSheetVariables(); }
    void setColorScheme(uint8_t scheme) override;
    void setContrast(uint8_t contrast) override;
    void setReducedMotion(uint8_t on) override;
    void readThemeVariables() override;
    void shutdown() override;
    // Rebuilds the merged variables from the sheet list (2 generations).
    void mergeSheetVariables();
    void clearStyleCaches(bool releaseNodes);
    // A new generation for a subtree: its styles are dropped and rebuilt.
    void restyleSubtree(CssNode& element);
    void dropSubtreeStyles(CssNode& element);
    // ---- selector indexes (style_indexes.cpp, style_chain_index.cpp) ----
    // The summary unions, the ancestor-state key sets and the chain index
    // of the attached sheets; after every change of the sheet list.
    void rebuildSheetIndexes();
    void collectAncestorStateKeys();
    void addAncestorStateKeys(const ChainKey* keys, size_t count, uint32_t states);
    void buildChainIndex();
    // The entry index of a compound's keys (appended when new), 64 when full.
    uint32_t internChainEntry(const ChainKey* keys, size_t count, uint32_t primaryKey);
    // Whether the codes are stored as a chain (false: no room); `startBit`
    // receives the chain's first position.
    bool internChain(const uint32_t* codes, size_t count, uint32_t* startBit = nullptr);
    void buildChainKeyHash();
    void noteUnindexedSelector(const StyleSheet& sheet, const SelectorRecord& selector);
    // Refills the per-type sensitivity cache for the types the sheets name.
    void buildTypeSensitivityCache();
    // The four sensitivity bits of one type name, uncached.
    uint8_t perTypeSensitivity(uint32_t type) const;
    uint8_t computeStateSensitivity(const CssNode& node) const override;
    // Bit i: the element has name i of the simple later-sibling names.
    uint64_t siblingNameBits(const CssNode& node) const;
    // ORs the entries one key of the element satisfies into `mask`.
    void matchChainEntries(const CssNode& node, uint32_t key, uint64_t& mask) const;
    uint32_t advanceChainState(uint32_t parentState, uint64_t entryMask, uint32_t nameHash);
    uint32_t internChainState(uint64_t low, uint64_t high, uint32_t nameHash);
    // The chain state of an element: its current node's, else worked out
    // from its parent's.
    uint32_t chainStateOf(const CssNode& node);
    // The element's state given its parent's.
    uint32_t chainStateFrom(const CssNode& node, uint32_t parentState);
    // The chain position a rule's ancestors end on, 0xFF when the rule is
    // not in the chain index.
    uint8_t ruleChainEnd(size_t slot, size_t rule) const;

    // ---- the cascade ----
    void updateWidgetStyle(CssNode& node, const ComputedStyle* inheritedStyle) override;
    void releaseWidgetStyle(CssNode& node) override;
    void resetMatchCache() override;
    // Every rule of every attached sheet whose media condition holds and
    // whose selector matches the element, in cascade order.
    void collectMatchingRules(const CssNode& node, std::vector<MatchedRule>& out);
    // The record of one state combination (reference count 0), or null
    // when the record store is full.
    ComputedStyle* cascadeVariant(const MatchedRule* const* rules, size_t count, uint32_t stateBits,
                                  const ComputedStyle* parent, const CssNode* element);
    // var(), calc() and units other than px and percent; `valueSheet`
    // receives the sheet whose pools a list id of the result refers to.
    StyleValue resolveValue(const StyleSheet* sheet, StyleValue value,
                            const StyleSheet** valueSheet = nullptr);
    StyleValue evaluateCalc(uint16_t id, const StyleSheet* sheet);
    // The resolved value of one declaration, kept for the generation.
    StyleValue cachedValue(uint16_t slot, size_t declaration, const StyleSheet* sheet, StyleValue value);
    void resetValueCache();
    float convertLength(float n, uint8_t unit) const;
    // The record and node stores: a cleared slot (a record with the
    // initial values and its handle as `poolIndex`; a node with its handle,
    // this context and the current generation), null when the store is
    // full. Freeing clears the slot; the handle is the next one handed out.
    ComputedStyle* allocateComputedStyle();
    EngineVariantSet* allocateStyleNode();
    void freeComputedStyle(uint16_t handle);
    void freeStyleNode(uint16_t handle);
    // Drops one reference to a node of this context; at none, its
    // pseudo-element nodes, its records' references (a record without
    // references gives back its transition and animation lists) and its
    // extension go, and its slot is freed.
    void releaseStyleNode(EngineVariantSet* set);
    void releaseRecordOf(ComputedStyle* record);
    uint32_t liveStyleRecords() const;
    uint32_t liveStyleNodes() const;
    // Shutdown: both stores emptied in place, every slot zeroed (a node
    // keeps no context, so an element still pointing at one releases
    // nothing), the counts 0 and the handles handed out from 0 again.
    void emptyStyleStores();
    void noteStateDependents(EngineVariantSet& set, const CssNode& node,
                             const std::vector<const MatchedRule*>& own);
    EngineVariantSet* buildVariantSet(const std::vector<const MatchedRule*>& rules,
                                      const ComputedStyle* parent, const CssNode* element);
    // The permanent node of initial values, used when a store is full.
    EngineVariantSet* fallbackNode();
    // The element's own state bits that rules of its descendants, and of
    // its following siblings, look at (`later`: some through "~").
    uint32_t descendantStateBits(const CssNode& node) const;
    uint32_t siblingStateBits(const CssNode& node, bool& later) const;
    // The sharing key of an element (its parent's and its own chain state
    // given); clears `cacheable` when the key cannot stand for its matches.
    uint64_t sharingKeyOf(const CssNode& node, uint32_t parentState, uint32_t chainState, bool& cacheable);
    // Matches and cascades one element into a new node; null when a store
    // is full.
    EngineVariantSet* cascadeElement(CssNode& node, const ComputedStyle* inheritedStyle);
    // The key's part for the element's preceding siblings.
    uint64_t precedingSiblingsKey(const CssNode& node);
    void cascadeSiblingScanReset();
    // Lowers the handles the record and node stores hand out.
    void limitStoresForTesting(uint32_t handles);
    // The full-store warning is written once per process; a test run again
    // in the same process arms it afresh.
    static void rearmStoreFullWarningForTesting();

    // ---- images (style_images.cpp) ----
    // Registers a url: one registration per url text, keyed by the hash of
    // the key text. With deferLoad false a raster file is loaded at once;
    // the fragment when it is loaded, else null.
    BitmapFragment* registerImage(std::string_view keyText, std::string_view url, uint32_t mode,
                                  bool warnIfMissing, bool deferLoad);
    // A size hint in CSS px (not above 0 or not-a-number: natural); the next
    // load uses it.
    ImageRegistration* setImageSize(uint32_t key, float size);
    float imageSize(uint32_t key);
    uint32_t imageMode(uint32_t key);
    void requestImage(uint32_t key);
    void promoteImageToTexture(uint32_t key, bool deferred, bool force);
    void decodePendingImages();
    void decodeImages(const uint32_t* indices, size_t count);
    bool setRasterScale(float scale) override;
    // The newest registration of a key, or null.
    ImageRegistration* findImage(uint32_t key);
    int32_t imageRasterSize(const ImageRegistration& registration) const;
    BitmapFragment* loadImageNow(ImageRegistration& registration);
    void startImageRaster(ImageRegistration& registration);
    // The table's resolver and pixel loader.
    BitmapFragment* resolveImage(uint32_t key);
    bool loadImagePixels(uint32_t key, ImageBuffer& out);
    // Empties the bitmap cache's entries and the fragments; every image is
    // loaded again on demand.
    void releaseImageTable();
    ImageFragmentTable* imageTable() override { return &images; }
    // The fragment of an image key (resolved on first use), or null.
    const void* imageEntryFor(uint32_t imageKey) override { return images.find(imageKey); }
    const std::vector<ImageRegistration>& imageRegistrationList() const { return imageRegistrations; }
    uint32_t rasterJobsInFlightCount() const { return rasterJobsInFlight; }
    // What raster jobs reach the context through (null before the first).
    std::shared_ptr<ImageLoadHub> loadHub() const { return imageLoadHub; }
    uint32_t imageGenerationCount() const { return imageGeneration; }
    static void completeImageRaster(ImageRasterJob* job);

    // ---- services ----
    // Room for n extra variant pointers (zeroed), null for 0.
    const ComputedStyle** allocVariantSlots(size_t n);
    void freeVariantSlots(const ComputedStyle** slots);
    // Transition and animation records of computed styles.
    void* allocRecordList(size_t bytes, size_t alignment);
    void recordListAllocatorFree(void* list);
    // The style's colour when it specifies one, else the nearest current
    // ancestor's that does, else the theme's default text colour.
    uint32_t resolveInheritedColor(const ComputedStyle* style, const CssNode* element) const;

    // Store fill levels the compaction threshold follows (the record and
    // node stores report them).
    uint32_t styleRecordCount = 0;
    uint32_t styleNodeCount = 0;
    uint16_t compactionThreshold = 40000;
    uint8_t compactionThresholdStale = 0;
    uint32_t typeSensitivityGeneration = 0xFFFFFFFFu;
    uint64_t unindexedAncestorClasses = 0, unindexedAncestorIds = 0, unindexedAncestorTypes = 0;
    uint64_t subjectClassBloom = 0, subjectIdBloom = 0, subjectTypeBloom = 0;
    uint64_t stateSiblingClasses = 0, stateSiblingIds = 0, stateSiblingTypes = 0;
    uint32_t keylessAncestorStates = 0;
    uint8_t subjectHasRoot = 0;
    uint8_t subjectAfterNextSibling = 0, longestSiblingRun = 0;
    uint8_t hasInheritRules = 0, hasKeylessInheritRule = 0;
    uint64_t inheritSubjectClasses = 0, inheritSubjectIds = 0, inheritSubjectTypes = 0;
    uint64_t laterSiblingStateKeys = 0;
    uint8_t simpleLaterSiblings = 1;
    uint8_t laterSiblingKeyCount = 0;
    uint64_t laterSiblingKeyMask = 0;
    uint32_t laterSiblingKeys[64] = {};
    // The summaries' key and state vectors merged over the sheets.
    std::vector<uint32_t> stateAncestorClassKeys, stateAncestorIdKeys, stateAncestorTypeKeys;
    std::vector<uint32_t> stateAncestorClassStates, stateAncestorIdStates, stateAncestorTypeStates;
    std::vector<uint32_t> stateSiblingClassKeys, stateSiblingIdKeys, stateSiblingTypeKeys;
    std::vector<uint32_t> stateSiblingClassStates, stateSiblingIdStates, stateSiblingTypeStates;
    std::vector<AncestorStateKeySet> ancestorStateKeySets;
    std::vector<ChainKey> ancestorStateKeys;
    // Selectors the chain index cannot express.
    uint8_t hasDependentSelectors = 0, hasKeylessDependentSubject = 0, unindexedChildCombinator = 0;
    uint64_t dependentSubjectClasses = 0, dependentSubjectIds = 0, dependentSubjectTypes = 0;
    mutable IdHashMap<uint32_t, uint8_t> typeSensitivity;
    // The ancestor chain index.
    std::vector<ChainEntry> chainEntries;
    std::vector<ChainKey> chainEntryKeys;
    std::vector<uint32_t> chainPrimaryKeys;
    std::vector<ChainRange> chains;
    std::vector<uint8_t> chainStartBits; // parallel to chains
    std::vector<uint32_t> chainCodes;
    std::vector<ChainState> chainStates{ChainState{}};
    std::vector<uint32_t> chainStateIndex;
    uint64_t chainPrimaryMask = 0;
    uint64_t chainKeepMask[2] = {};
    uint32_t chainBitCount = 0;
    std::vector<uint32_t> chainKeyTable;
    std::vector<uint64_t> chainKeyEntries;
    // Per sheet slot and rule: the chain position its ancestors end on.
    std::vector<std::vector<uint8_t>> ruleChainEnds;
    // The last element chainStateOf answered, and its state.
    const CssNode* chainStateCacheElement = nullptr;
    uint32_t chainStateCacheState = 0;

private:
    void rebuildImageIndex();
    void reloadImagesForScale();
    void flushDecodeBatch(DecodeJob* jobs, const uint32_t* owners, uint32_t& count);
    void bindImageTable();

    ImageFragmentTable images;
    std::vector<ImageRegistration> imageRegistrations;
    IdHashMap<uint32_t, int32_t> imageIndex;
    std::vector<std::pair<uint32_t, uint32_t>> imageSortedKeys;
    uint8_t imageSortedKeysDirty = 0;
    std::shared_ptr<ImageLoadHub> imageLoadHub;
    uint32_t imageGeneration = 0;
    uint32_t rasterJobsInFlight = 0;

    void insertEntry(SheetEntry entry);
    void resetTheme();
    void syncDefaults();
    void releaseSheets();

    std::vector<SheetEntry> sheets;
    std::vector<uint32_t> valueCacheBases;
    std::vector<StyleValue> valueCache;
    std::vector<uint64_t> valueCacheValid;
    int64_t valueCacheGeneration = -1;
    std::vector<StyleSheet*> ownedSheets;
    std::vector<StyleSheet*> sharedSheets;
    EngineStyleContext* parent = nullptr;
    std::vector<EngineStyleContext*> children;
    jx::BlockAllocator variantAllocator{8192};
    jx::BlockAllocator recordListAllocator{16384};
    css::StyleDefaults defaultsBlock_;
    std::unique_ptr<CascadeState> cascade_;
};

// The splitmix64 finaliser the sharing key mixes its parts with.
constexpr uint64_t sharingMix(uint64_t z) {
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Makes the process environment create engine contexts; called once at
// start by the programs and by every CSS test fixture.
void installStyleEngine();
// Gives keyframe animations the engine's sheets and value application.
void installKeyframeStyleAccess();

// Copies "--focus-border" (a colour) and "--disabled-opacity" (a number,
// clamped to 0..1) of a map into a theme record.
void readThemeVariables(StyleContextTheme& theme, CustomPropertyMap& map);

} // namespace qv::css
