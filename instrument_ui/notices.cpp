#include "instrument_ui/notices.h"

#include <algorithm>

#include "base/text_id.h"
#include "render/gl/driver_shader_cache.h"
#include "ui/core/widget.h"
#include "ui/widgets/windows/message_dialog.h"

namespace qva {

std::string driverNoteForTheWindow(std::string note) {
    if (note.rfind("GL: ", 0) == 0) note.erase(0, 4);
    if (!note.empty() && note[0] >= 'a' && note[0] <= 'z') note[0] = char(note[0] - 'a' + 'A');
    if (!note.empty() && note.back() != '.') note += '.';
    return note;
}

bool Notices::notify(const std::string& key, const std::string& text) {
    if (noticed(key)) return false;
    keys_.push_back(key);
    texts_.push_back(text);
    return true;
}

bool Notices::noticed(const std::string& key) const {
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

void Notices::listenForDriverNotes() {
    qv::gl::setDriverShaderCacheListener([inbox = inbox_](const std::string& note) {
        std::lock_guard<std::mutex> lock(inbox->mutex);
        inbox->notes.push_back(note);
    });
}

void Notices::stopListeningForDriverNotes() {
    qv::gl::setDriverShaderCacheListener(nullptr);
}

std::vector<std::string> Notices::takeDriverNotes() {
    std::vector<std::string> notes;
    {
        std::lock_guard<std::mutex> lock(inbox_->mutex);
        notes.swap(inbox_->notes);
    }
    std::vector<std::string> kept;
    for (const std::string& note : notes)
        if (std::string text = driverNoteForTheWindow(note); notify(kDriverShaderCacheKey, text))
            kept.push_back(std::move(text));
    return kept;
}

void Notices::show(qv::QVWidget* view) {
    if (*open_ || shown_ >= texts_.size() || !view) return;
    // The dialog is centred on the window as it is laid out: not before
    // the window has its size (a plug-in's editor takes its host's after
    // its first frames).
    const qv::QVWidget* root = view->getRoot();
    if (!root || root->getRect().width <= 0 || root->getRect().height <= 0) return;
    std::string text;
    for (; shown_ < texts_.size(); ++shown_) text += (text.empty() ? "" : "\n\n") + texts_[shown_];
    qv::MessageDialog d(qv::MessageDialog::kOk, QVID());
    d.title = jx::ImmutableString(kNoticeTitle);
    d.message = jx::ImmutableString(text);
    // Framed as the file dialog's own notices are.
    d.windowClass = QVID("file-dialog");
    d.callback = [open = open_](QVID, qv::QVMessageDialog*) { *open = false; };
    *open_ = true;
    d.show(view, QVID(kNoticeDialogId));
}

} // namespace qva
