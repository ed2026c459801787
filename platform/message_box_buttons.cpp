#include "platform/message_box_buttons.h"

namespace qv::platform {

std::vector<MessageBoxButton> messageBoxButtons(int32_t kind) {
    const MessageBoxButton ok{1001, "OK", kAnswerOk}, cancel{1002, "Cancel", kAnswerCancel},
        yes{1003, "Yes", kAnswerYes}, no{1004, "No", kAnswerNo}, save{1005, "Save", kAnswerSave},
        dontSave{1006, "Don't Save", kAnswerDontSave};
    switch (kind) {
    case 0:
        return {ok};
    case 1:
        return {ok, cancel};
    case 2:
        return {yes, no};
    case 3:
        return {yes, no, cancel};
    case 4:
        return {save, dontSave, cancel};
    default:
        return {};
    }
}

int32_t defaultButtonPosition(const std::vector<MessageBoxButton>& buttons, int32_t wanted) {
    if (buttons.empty()) return -1;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].answer == wanted) return int32_t(i);
    return 0;
}

int32_t messageBoxCancelAnswer(int32_t kind) {
    for (const MessageBoxButton& b : messageBoxButtons(kind))
        if (b.answer == kAnswerCancel) return kAnswerCancel;
    return kAnswerNone;
}

} // namespace qv::platform
