#pragma once
// QVPropertyTextFieldMultiline: the text cell of every property row without
// an editor (names, group rows, flag sets, arrays). A name cell's tooltip
// explains the property: its description and, when it has one, its key.
#include "base/immutable_string.h"
#include "ui/text/text_area.h"

namespace qv {

class QVPropertyTextFieldMultiline : public QVTextArea {
    QVOBJECT(QVPropertyTextFieldMultiline, QVTextArea)

public:
    QVPropertyTextFieldMultiline();
    ~QVPropertyTextFieldMultiline() override;
    bool getTooltipText(jx::ImmutableString& out, QVWidget** ownWindow = nullptr) override;

    jx::ImmutableString description;
    jx::ImmutableString keyword;
};

} // namespace qv
