#pragma once
// Notices: what the program says to the user in its window, each once per
// key. The texts not shown yet go into one dialog over the editor's view at
// the next frame that has a view, never while one is open. Notes that come
// on other threads (the graphics driver's, whose device may open on a
// thread of its own) wait in an inbox that a frame empties.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qv {
class QVWidget;
}

namespace qva {

// The dialog the notices show in, and its title.
inline constexpr const char* kNoticeDialogId = "KMOstrel.notice";
inline constexpr const char* kNoticeTitle = "KM-Ostrel: files";
// The key of the graphics driver's note (its shader cache switched off).
inline constexpr const char* kDriverShaderCacheKey = "driver shader cache";

// The driver's report line in the window's words: "GL: the disk is full:
// ..." reads "The disk is full: ... ."
std::string driverNoteForTheWindow(std::string note);

class Notices {
public:
    // Keeps the text for the window unless the key was given one already
    // (the first text stays); true when it was kept.
    bool notify(const std::string& key, const std::string& text);
    bool noticed(const std::string& key) const;
    // Every text kept, in order.
    const std::vector<std::string>& texts() const { return texts_; }

    // The graphics driver's notes go to this inbox from now on (from any
    // thread); a note that came before waits for this. The listener holds
    // the inbox alone: a note on its way when the listener is taken off,
    // or when these notices are gone, reaches no freed owner.
    void listenForDriverNotes();
    static void stopListeningForDriverNotes();
    // The inbox's driver notes kept as notices; the texts newly kept.
    std::vector<std::string> takeDriverNotes();

    // Opens the dialog of the texts not shown yet over the view (nothing
    // without a view, before its window has a size or while the dialog is
    // open). Closed, by its button
    // or with its window, it lets the next texts show.
    void show(qv::QVWidget* view);
    bool dialogOpen() const { return *open_; }

private:
    struct Inbox {
        std::mutex mutex;
        std::vector<std::string> notes;
    };
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    // The dialog's callback holds it: it may run past these notices.
    std::shared_ptr<bool> open_ = std::make_shared<bool>(false);
    std::vector<std::string> texts_;
    std::vector<std::string> keys_;
    size_t shown_ = 0;
};

} // namespace qva
