#pragma once
// The property record every reflected attribute shares, compound properties
// with their sub-property lists, the entry lists of class tables, the
// per-class PropertyTable and the PropertyContext each operation acts on.
#include <atomic>
#include <cstdint>

#include "base/immutable_string.h"
#include "base/small_vector.h"
#include "base/typed_object.h"
#include "base/variant.h"

namespace qv {

class QVWidget;
class PropertyBase;
class MultiPropertyBase;
class InflateTargetBase;
struct NumberLimitsRef;

// Value kinds; kindName gives the words editors show.
enum PropertyKind : int32_t {
    kPropertyVoid = 0,
    kPropertyId = 1,
    kPropertyString = 2,
    kPropertyBool = 3,
    kPropertyFloat = 4,
    kPropertyInt = 5,
    kPropertyColor = 6,
    kPropertyEnum = 7,
    kPropertyFlags = 8,
    kPropertyMulti = 9,
};
const char* propertyKindName(int32_t kind);

// Editor hint bits. Editors pick a specialised editor only when the whole
// word equals the hint they registered for.
enum PropertyHint : uint32_t {
    kHintFileName = 0x4,
    kHintDisplayForm = 0x20,
    kHintNotApplicable = 0x80,
    // Set on a stroke's width and colour; nothing reads it.
    kHintStrokePart = 0x100,
    kHintToggleSwitch = 0x200,
    kHintNoInlineEditor = 0x400,
};

// What a property operation acts on.
struct PropertyContext {
    enum : int32_t { kWidgetContext = 2 };

    const PropertyBase* property = nullptr;
    const PropertyBase* parent = nullptr;
    void* widget = nullptr;
    QVWidget* layoutContainer = nullptr;
    void* subValue = nullptr;
    int32_t index = 0;
    int32_t parentIndex = 0;
    int32_t kind = 0;

    void initForWidget(QVWidget* w, QVWidget* container, const PropertyBase* p, int32_t i);
    void init(const PropertyBase* p, void* object, int32_t contextKind, int32_t i);
    // A copy one level down (the current property becomes the parent).
    PropertyContext withProperty(const PropertyBase* p, int32_t i) const;
    // A copy one level up.
    PropertyContext parentContext() const;
    // A copy for a sub-property acting directly on the sub-value.
    PropertyContext forSubProperty(const PropertyBase* p, int32_t i) const;
    void setIndex(int32_t i);
    void bind(const PropertyBase* p, int32_t i) {
        property = p;
        index = i;
    }
    bool isDetachedSubProperty() const;
};

using PropertyPredicate = bool (*)(const PropertyContext&);

// Operations carried down a compound path (transferAlongPath). Get and Set
// use the mapped type of the target's kind: Id a QVID, String an
// ImmutableString, Bool a bool, Float a double, Int an int32_t, Color a
// jx::Color, Enum and Flags an int64_t.
enum PropertyTransferOp : int32_t {
    kTransferCount = 0,       // argument: int32_t*
    kTransferGet = 1,         // argument: PropertyTransferGet*
    kTransferSet = 2,         // argument: the new value
    kTransferToVariant = 3,   // argument: jx::Variant*
    kTransferFromVariant = 4, // argument: const jx::Variant*
};
struct PropertyTransferGet {
    void* destination = nullptr;
    bool display = false;
};

// Entries of a property list. Limits belong to the entry: -1 means the
// property's own limits, any other value indexes the process-wide limits list.
// Each entry carries the property's key hash as it was when appended.
class PropertyList {
public:
    struct Entry {
        const PropertyBase* property = nullptr;
        int32_t limitsIndex = -1;
        uint32_t keyHash = 0;
    };

    explicit PropertyList(MultiPropertyBase* owner = nullptr) : owner_(owner) {}
    // Copies the entries (limits indices included); the copy has no owner.
    PropertyList(const PropertyList& other) : entries_(other.entries_) {}
    PropertyList& operator=(const PropertyList&) = delete;
    void assign(const PropertyList& other);

    // Attaches the property on its first append (parent, index, depth and
    // the list marks); a later append keeps them and marks it recursive when
    // it is met on the owner's chain of parents.
    void append(PropertyBase* property);
    int32_t indexOf(const PropertyBase* property) const;
    // By name (not key); -1 when absent.
    int32_t findByName(jx::StringView name) const;

    uint32_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& operator[](uint32_t i) const { return entries_[i]; }
    Entry& entryAt(uint32_t i) { return entries_[i]; }
    const PropertyBase* at(uint32_t i) const { return entries_[i].property; }
    MultiPropertyBase* owner() const { return owner_; }
    bool entriesInline() const { return entries_.isInline(); }
    const Entry* begin() const { return entries_.begin(); }
    const Entry* end() const { return entries_.end(); }

private:
    jx::SmallVector<Entry, 8> entries_;
    MultiPropertyBase* owner_ = nullptr;
};

class PropertyBase : public jx::TypedObject {
    QVOBJECT(PropertyBase, jx::TypedObject)

public:
    PropertyBase(const jx::ImmutableString& key, int32_t kind, bool childLayout, bool list, bool optional);
    ~PropertyBase() override;
    PropertyBase(const PropertyBase&) = delete;
    PropertyBase& operator=(const PropertyBase&) = delete;

    // ---- value operations, in their fixed order ----
    virtual void getValueText(const PropertyContext& context, jx::ImmutableString& out,
                              bool display) const = 0;
    virtual void getValueVariant(const PropertyContext& context, jx::Variant& out, bool display) const = 0;
    virtual bool setValueVariant(const PropertyContext& context, const jx::Variant& in) const = 0;
    virtual void commitValue(const PropertyContext& context) const = 0;
    virtual bool isDefaultValue(const PropertyContext& context) const = 0;
    virtual int32_t getElementCount(const PropertyContext& context) const = 0;
    virtual bool appendListItem(const PropertyContext& context) const = 0;
    virtual bool getValueInto(const PropertyContext& context, void* storage, bool display,
                              bool byReference) const = 0;
    virtual void setValueFrom(const PropertyContext& context, const void* value) const = 0;
    virtual bool transferAlongPath(const PropertyContext& context, const PropertyContext* path, int32_t n,
                                   int32_t op, void* argument) const = 0;
    virtual bool transferInParentValue(void* enclosing, const PropertyContext* path, int32_t i, int32_t op,
                                       void* argument) const = 0;
    virtual void* getSubValueAddress(void* enclosing, int32_t index, int32_t elementIndex) const = 0;

    // ---- declaration ----
    // The lookup key (the name at first); the key hash follows it.
    void setKey(const jx::ImmutableString& key);
    void setDisplayName(const jx::ImmutableString& text) { displayName_ = text; }
    void setItemName(const jx::ImmutableString& text) { itemName_ = text; }
    void setDescription(const jx::ImmutableString& text) { description_ = text; }
    // The group an inspector lists the property under (empty: none).
    void setCategory(const jx::ImmutableString& text) { category_ = text; }
    void setOwnerClassName(const jx::ImmutableString& text) { ownerClassName_ = text; }
    void setHints(uint32_t hints) { hints_ = hints; }
    void addHints(uint32_t hints) { hints_ |= hints; }
    void setApplicableByDefault(bool on) { applicableByDefault_ = on; }
    void setApplicabilityPredicate(PropertyPredicate predicate) { predicate_ = predicate; }
    void setInPlaceReadable(bool on) { inPlaceReadable_ = on; }
    void setInPlaceWritable(bool on) { inPlaceWritable_ = on; }

    // The predicate's answer when one is set, else applicableByDefault.
    bool isApplicable(const PropertyContext& context) const {
        return predicate_ ? predicate_(context) : applicableByDefault_;
    }
    // Moves a value of any kind between the context and `storage` by a
    // PropertyTransferOp (the storage each operation takes is given there).
    // Get and Set serve kinds Id to Flags only; Get answers false and
    // leaves the destination as it was when the value is absent. Any other
    // operation code answers false and touches nothing.
    bool transferValue(const PropertyContext& context, int32_t op, void* storage) const;
    // Compound properties: the own sub-properties, or those of the nearest
    // compound ancestor that has some (cached).
    const PropertyList* getSubProperties() const;
    // True when the mapped value is present and shares a bit with mask.
    bool hasFlagBits(const PropertyContext& context, int64_t mask) const;

    const jx::ImmutableString& displayName() const { return displayName_; }
    const jx::ImmutableString& itemName() const { return itemName_; }
    const jx::ImmutableString& description() const { return description_; }
    const jx::ImmutableString& category() const { return category_; }
    const jx::ImmutableString& ownerClassName() const { return ownerClassName_; }
    const jx::ImmutableString& name() const { return name_; }
    const jx::ImmutableString& key() const { return key_; }
    // 32-bit FNV-1a of the key (the QVID of its text), 0 for an empty key.
    uint32_t keyHash() const { return keyHash_; }
    // 1 in a class table's list, one more per enclosing compound; 0 before
    // the first append.
    int32_t depth() const { return depth_; }
    // A list property in no list: the top of an item tree.
    bool isTopLevelList() const { return isTopLevelList_; }
    // Appended first under a list property or under something inside one.
    bool isInsideList() const { return isInsideList_; }
    MultiPropertyBase* parent() const { return parent_; }
    uint32_t hints() const { return hints_; }
    int32_t indexInParent() const { return indexInParent_; }
    bool inPlaceReadable() const { return inPlaceReadable_; }
    bool inPlaceWritable() const { return inPlaceWritable_; }
    int32_t kind() const { return kind_; }
    bool isChildLayout() const { return isChildLayout_; }
    bool isList() const { return isList_; }
    bool isRecursive() const { return isRecursive_; }
    bool isOptional() const { return isOptional_; }
    bool applicableByDefault() const { return applicableByDefault_; }
    PropertyPredicate applicabilityPredicate() const { return predicate_; }

    // Releases the strings (shared by every destructor of the family).
    void destroyFields();

private:
    friend class PropertyList;

    jx::ImmutableString displayName_;
    jx::ImmutableString itemName_;
    jx::ImmutableString description_;
    jx::ImmutableString category_;
    jx::ImmutableString ownerClassName_;
    MultiPropertyBase* parent_ = nullptr;
    uint32_t hints_ = 0;
    int32_t indexInParent_ = -1;
    bool inPlaceReadable_ = true;
    bool inPlaceWritable_ = true;
    jx::ImmutableString name_;
    jx::ImmutableString key_;
    uint32_t keyHash_ = 0;
    int32_t kind_;
    int32_t depth_ = 0;
    bool isChildLayout_;
    bool isList_;
    bool isRecursive_ = false;
    bool isTopLevelList_ = false;
    bool isInsideList_ = false;
    bool isOptional_;
    bool applicableByDefault_ = true;
    PropertyPredicate predicate_ = nullptr;
};

class MultiPropertyBase : public PropertyBase {
    QVOBJECT(MultiPropertyBase, PropertyBase)

public:
    // The kind is always kPropertyMulti; the argument keeps one constructor
    // shape across the family.
    MultiPropertyBase(const jx::ImmutableString& key, int32_t /*kind*/, bool childLayout, bool list,
                      bool optional)
        : PropertyBase(key, kPropertyMulti, childLayout, list, optional), subProperties_(this) {}

    // Appends a sub-property; it loses in-place access this compound lacks.
    void appendSubProperty(PropertyBase* property);
    const PropertyList& ownSubProperties() const { return subProperties_; }
    PropertyList& ownSubProperties() { return subProperties_; }

private:
    friend class PropertyBase;
    friend class PropertyList;

    PropertyList subProperties_;
    // Filled on first read; reads may come from several threads.
    mutable std::atomic<const PropertyList*> effectiveSubProperties_{nullptr};
};

// One widget class's reflected description.
class PropertyTable {
public:
    // category: 0 none, 1 on/off, 2 choice index, 3 continuous number, 4 text.
    enum : int32_t {
        kCategoryNone = 0,
        kCategoryOnOff = 1,
        kCategoryChoice = 2,
        kCategoryNumber = 3,
        kCategoryText = 4
    };

    PropertyTable() = default;
    // A derived class's table starts as a copy of its base class's table.
    explicit PropertyTable(const PropertyTable* base) {
        if (base) copyFromBase(*base);
    }
    PropertyTable(const PropertyTable&) = delete;
    PropertyTable& operator=(const PropertyTable&) = delete;

    // Category, both lists (limits indices included) and the inflate targets.
    void copyFromBase(const PropertyTable& base);

    void addProperty(PropertyBase* property);
    void addInflateTarget(const InflateTargetBase* target) { inflateTargets_.push_back(target); }
    // Gives the entry of that name (own list first, then the child-layout
    // list) a new limits record that starts as a copy of its current limits;
    // an unknown name gives a reference with index -1 (number_limits.h).
    NumberLimitsRef editLimits(jx::StringView name);

    int32_t category() const { return category_; }
    void setCategory(int32_t category) { category_ = category; }
    const PropertyList& ownProperties() const { return ownProperties_; }
    PropertyList& ownProperties() { return ownProperties_; }
    const PropertyList& childLayoutProperties() const { return childLayoutProperties_; }
    PropertyList& childLayoutProperties() { return childLayoutProperties_; }
    const jx::SmallVector<const InflateTargetBase*, 4>& inflateTargets() const { return inflateTargets_; }

private:
    int32_t category_ = 0;
    PropertyList ownProperties_;
    PropertyList childLayoutProperties_;
    jx::SmallVector<const InflateTargetBase*, 4> inflateTargets_;
};

} // namespace qv
