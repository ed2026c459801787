#pragma once
// A test tree source whose items have editable text (or a bool value),
// with optional read-only first column, and an editor that reports a
// chosen value type; shared by the editing and end-to-end tests.
#include <functional>
#include <map>
#include <string>

#include "tree_engine_fixture.h"

namespace qv::test {

// An editor that reports a chosen value type (a number editor is 2).
class TypedEditor : public QVWidget {
public:
    explicit TypedEditor(uint32_t type) : type_(type) {}
    uint32_t getValueType(QVID) const override { return type_; }
    jx::ImmutableString getText() const override { return jx::ImmutableString("typed"); }

private:
    uint32_t type_;
};

// Items with editable text (bool for items whose value is set), two
// columns of which the first can be made read-only.
class EditableTreeSource : public SizedTreeSource {
public:
    jx::Variant getItemValue(ItemIndex index, int32_t column) override {
        Node* n = nodeOf(index);
        jx::Variant v;
        if (n && bools.count(n)) {
            v.setBool(bools[n]);
            return v;
        }
        if (n && names.count({n, column})) {
            v.setString(jx::ImmutableString(names[{n, column}]));
            return v;
        }
        return SizedTreeSource::getItemValue(index, column);
    }
    int32_t getColumnCount() override { return columns; }
    void describeColumn(int32_t column, ColumnInfo& out) override {
        out.setReadOnly(column == 0 && firstReadOnly);
    }
    uint32_t getItemCapabilities(ItemIndex, int32_t) override { return editable ? 1 : 0; }
    QVWidget* createInlineEditor(ItemIndex index, int32_t column) override {
        if (editorType >= 0) return new TypedEditor(uint32_t(editorType));
        return SizedTreeSource::createInlineEditor(index, column);
    }
    bool setItemValue(ItemIndex index, int32_t column, const jx::Variant& value) override {
        ++writes;
        Node* n = nodeOf(index);
        if (!n) return false;
        if (value.type() == jx::kVariantString) names[{n, column}] = std::string(value.stringRef().sv());
        if (onWrite) onWrite();
        return true;
    }

    std::map<std::pair<Node*, int32_t>, std::string> names;
    std::map<Node*, bool> bools;
    int32_t columns = 1;
    bool firstReadOnly = false;
    bool editable = true;
    int32_t editorType = -1; // -1: the value's own editor
    int32_t writes = 0;
    std::function<void()> onWrite;
};

} // namespace qv::test
