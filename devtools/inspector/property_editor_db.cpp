/*
 * Keeps the editor registrations and picks one for a row. Registrations are appended to a list per
 * property kind, with a separate list for single flags, and findRegistration scans the one list
 * that fits the row, ranking matches by key and hint.
 */
#include "devtools/inspector/property_editor_db.h"

#include "devtools/inspector/file_color_editors.h"
#include "devtools/inspector/property_editors.h"
#include "devtools/inspector/property_tree.h"

namespace qv {

void PropertyEditorDb::registerEditorType(int32_t kind, jx::TypeId editorType,
                                          EditorRegistration::Factory factory, const jx::ImmutableString& key,
                                          uint32_t hint) {
    // Kinds outside the table are dropped silently.
    if (kind < 0 || kind > kPropertyMulti) return;
    lists_[size_t(kind) + 1].push_back({kind, hint, key, std::move(factory), editorType});
}

void PropertyEditorDb::registerFlagItemEditorType(jx::TypeId editorType, EditorRegistration::Factory factory,
                                                  const jx::ImmutableString& key, uint32_t hint) {
    // The kind is still kPropertyFlags although the list is 0, because findRegistration compares
    // it with the property's kind.
    lists_[0].push_back({kPropertyFlags, hint, key, std::move(factory), editorType});
}

void PropertyEditorDb::registerDefaults() {
    registerEditor<PropertyEditorBoolCheckbox>(kPropertyBool);
    registerEditor<PropertyEditorBoolToggleSwitch>(kPropertyBool, kHintToggleSwitch);
    registerEditor<PropertyEditorString>(kPropertyString);
    registerEditor<PropertyEditorFile>(kPropertyString, kHintFileName);
    registerEditor<PropertyEditorId>(kPropertyId);
    registerEditor<PropertyEditorFloatingPoint>(kPropertyFloat);
    registerEditor<PropertyEditorInteger>(kPropertyInt);
    registerEditor<PropertyEditorEnumDropdown>(kPropertyEnum);
    registerFlagItemEditorType(PropertyEditorFlagItemCheckbox::staticTypeId(),
                               makeFactory<PropertyEditorFlagItemCheckbox>(), jx::ImmutableString(), 0);
    registerEditor<PropertyEditorColor>(kPropertyColor);
}

// The result points into a vector, so a later registration in the same list can invalidate it.
const EditorRegistration* PropertyEditorDb::findRegistration(const PropertyRow* row) const {
    const PropertyBase* p = row ? row->target.property : nullptr;
    // A list property as a whole has no editor, but a row marked as one of its elements does.
    if (!p || (p->isList() && !row->elementMark)) return nullptr;
    const int32_t kind = p->kind();
    if (kind < 0 || kind > kPropertyMulti) return nullptr;
    const bool flagItem = kind == kPropertyFlags && row->flagItemMark;
    const std::vector<EditorRegistration>& candidates = lists_[flagItem ? 0 : size_t(kind) + 1];
    const EditorRegistration* choice = nullptr;
    for (const EditorRegistration& r : candidates) {
        // The hint word is compared whole, not bit by bit: a property carrying kHintFileName
        // together with another hint does not match the file editor.
        if (r.kind != kind || (r.hint != 0 && r.hint != p->hints())) continue;
        if (!r.key.empty() && r.key.sv() != p->key().sv()) continue;
        const bool keyed = !r.key.empty(), hinted = r.hint != 0;
        const bool choiceKeyed = choice && !choice->key.empty();
        const bool choicePlain = choice && choice->key.empty() && choice->hint == 0;
        // Among registrations with both key and hint the last one wins; in the other ranks the
        // first one stays. For a string property hinted kHintFileName, the plain string editor is
        // chosen first and then replaced by the file editor, and the reverse order of registration
        // would give the same result.
        if (keyed && hinted)
            choice = &r;
        else if (keyed)
            choice = choiceKeyed ? choice : &r;
        else if (hinted)
            choice = !choice || choicePlain ? &r : choice;
        else if (!choice)
            choice = &r;
    }
    return choice;
}

} // namespace qv
