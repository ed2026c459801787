#pragma once
// The buttons of a message box of each kind, its default button and what
// closing it without a button answers.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::platform {

// Answers of a message box.
enum MessageBoxAnswer : int32_t {
    kAnswerNone = 0,
    kAnswerOk = 1,
    kAnswerCancel = 2,
    kAnswerYes = 3,
    kAnswerNo = 4,
    kAnswerSave = 5,
    kAnswerDontSave = 6,
};

struct MessageBoxButton {
    int32_t id;
    const char* text;
    int32_t answer;
};

// The buttons of a kind in the order shown (none for an unknown kind).
std::vector<MessageBoxButton> messageBoxButtons(int32_t kind);
// The position of the button whose answer is wanted; the first when none
// matches; -1 without buttons.
int32_t defaultButtonPosition(const std::vector<MessageBoxButton>& buttons, int32_t wanted);
// Esc or the close box: Cancel where the kind has a Cancel button, else none.
int32_t messageBoxCancelAnswer(int32_t kind);

} // namespace qv::platform
