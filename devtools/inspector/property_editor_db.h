#pragma once
// PropertyEditorDb: which editor class edits a property, by kind, hint word
// and key. List 0 holds the editors of single flags of a flag set, list
// k + 1 those of kind k. A keyed registration beats a hinted one, which
// beats a plain one; a plain one never displaces an earlier plain one.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/immutable_string.h"
#include "base/typed_object.h"
#include "ui/properties/property_base.h"

namespace qv {

class PropertyEditorBase;
struct PropertyRow;

struct EditorRegistration {
    using Factory = std::function<PropertyEditorBase*(const PropertyBase*, const PropertyContext&)>;

    int32_t kind = 0;
    uint32_t hint = 0;       // 0 matches any hint word, else exactly this one
    jx::ImmutableString key; // empty matches any key
    Factory factory;
    jx::TypeId editorType = nullptr;
};

class PropertyEditorDb {
public:
    static constexpr int32_t kListCount = kPropertyMulti + 2;

    void registerEditorType(int32_t kind, jx::TypeId editorType, EditorRegistration::Factory factory,
                            const jx::ImmutableString& key, uint32_t hint);
    void registerFlagItemEditorType(jx::TypeId editorType, EditorRegistration::Factory factory,
                                    const jx::ImmutableString& key, uint32_t hint);
    template <class E> void registerEditor(int32_t kind, uint32_t hint = 0, const char* key = "") {
        registerEditorType(kind, E::staticTypeId(), makeFactory<E>(), jx::ImmutableString(key), hint);
    }
    // The defaults, one per editable kind (and one for flag items).
    void registerDefaults();

    // The best registration for a row, none for an array row or a row
    // without property.
    const EditorRegistration* findRegistration(const PropertyRow* row) const;
    const std::vector<EditorRegistration>& list(int32_t i) const { return lists_[size_t(i)]; }

    template <class E> static EditorRegistration::Factory makeFactory() {
        return [](const PropertyBase*, const PropertyContext&) -> PropertyEditorBase* { return new E(); };
    }

private:
    std::array<std::vector<EditorRegistration>, kListCount> lists_;
};

} // namespace qv
