#pragma once
// The records and interfaces of the text editor's completion: candidates
// (CompletionItem, CompletionList), what a provider is asked
// (CompletionRequest) and the three sides the controller talks to: the
// document it completes in, the popup that shows the candidates and the
// widget the popup is placed against. StyleEditDocument is the document
// side over a StyleEdit.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/font_description.h"
#include "base/immutable_string.h"
#include "base/string_builder.h"
#include "ui/core/widget_types.h"

namespace qv {

class QVWidget;
class StyleEdit;
struct TextBlock;
class CompletionCandidates;

enum CompletionKind : int32_t {
    kCompletionText = 0,
    kCompletionKeyword = 1,
    kCompletionProperty = 2,
    kCompletionValue = 3,
    kCompletionEnumMember = 4,
    kCompletionType = 5,
    kCompletionSnippet = 6,
    kCompletionColor = 7,
    kCompletionFile = 8,
    kCompletionReference = 9,
    kCompletionField = 10,
    kCompletionConstant = 11,
};
// The id text of a kind's row icon ("Completion.Keyword"; "Completion.Text" for unknown kinds).
const char* completionKindIconName(int32_t kind);
// The icon's CSS class ("completion-keyword"; "completion-text" for unknown kinds).
const char* completionKindCssClass(int32_t kind);

struct CompletionItem {
    jx::ImmutableString label;
    // Empty: the label.
    jx::ImmutableString insertText;
    jx::ImmutableString filterText;
    jx::ImmutableString sortText;
    jx::ImmutableString detail;
    jx::ImmutableString documentation;
    // ASCII characters that accept this candidate when typed while it is selected.
    jx::ImmutableString commitCharacters;
    int32_t kind = kCompletionText;
    // Replaced on acceptance when start >= 0 and end >= start.
    int64_t replaceStart = -1, replaceEnd = -1;
    // Ranks above every candidate without it.
    bool preselect = false;

    const jx::ImmutableString& insertOrLabel() const { return insertText.empty() ? label : insertText; }
    const jx::ImmutableString& filterOrLabel() const { return filterText.empty() ? label : filterText; }
    const jx::ImmutableString& sortOrLabel() const { return sortText.empty() ? label : sortText; }
    bool hasReplaceRange() const { return replaceStart >= 0 && replaceEnd >= replaceStart; }
};

using CompletionList = std::vector<CompletionItem>;

// Why completion was activated.
enum CompletionTrigger : uint8_t {
    kCompletionInvoked = 0,
    kCompletionTriggerCharacter = 1,
    kCompletionWordTyped = 3,
};

class ICompletionDocument;

using CompletionCancelFlag = std::shared_ptr<std::atomic<bool>>;
using CompletionResultCallback = std::function<void(CompletionList)>;

// What a provider is asked. A provider that answers later keeps a copy:
// the controller's own is gone when query returns. The cancel flag may be
// polled from any thread; the result is delivered once, on the UI thread
// (a worker posts it there with postToUIThread).
struct CompletionRequest {
    uint8_t triggerKind = kCompletionInvoked;
    // The character for a trigger-character activation, else 0.
    uint8_t triggerCharacter = 0;
    int64_t caret = 0;
    // The word before the caret: [wordStart, wordEnd = caret].
    int64_t wordStart = -1, wordEnd = -1;
    ICompletionDocument* document = nullptr;
    CompletionCancelFlag cancelled;
    CompletionResultCallback deliver;

    bool isCancelled() const { return cancelled && cancelled->load(std::memory_order_acquire); }
};

class CompletionProvider {
public:
    virtual ~CompletionProvider() = default;
    // A short name for diagnostics; the controller does not use it.
    virtual const char* name() const { return ""; }
    // Answers through request.deliver, once, now or later.
    virtual void query(const CompletionRequest& request) = 0;
};

class ICompletionDocument {
public:
    virtual ~ICompletionDocument() = default;
    virtual int64_t caretOffset() = 0;
    virtual int64_t length() = 0;
    // The text of [start, end) into out (cleared first).
    virtual void getText(int64_t start, int64_t end, jx::StringBuilder& out) = 0;
    // The byte at an offset; 0 outside the document.
    virtual uint8_t charAt(int64_t offset) = 0;
    // Replaces [start, end) by text; answers the caret offset afterwards.
    virtual int64_t replaceRange(int64_t start, int64_t end, jx::StringView text) = 0;
    virtual void wordRangeAt(int64_t offset, int64_t& start, int64_t& end) = 0;
    virtual bool isWordChar(uint8_t byte) = 0;
};

class ICompletionView {
public:
    virtual ~ICompletionView() = default;
    virtual void setItems(const CompletionCandidates& candidates, int32_t selected) = 0;
    virtual void select(int32_t row) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isShown() = 0;
    // The view's own: follows the anchor.
    virtual void reposition() = 0;
};

struct CompletionViewStyle {
    // Its size is taken as device pixels.
    jx::FontDescription labelFont;
    // Unset: the label font.
    jx::FontDescription detailFont;
    // 0: none.
    uint32_t highlightColour = 0;
    // 0 or less: the view's default.
    int32_t rowHeight = 0;
};

class ICompletionAnchor {
public:
    virtual ~ICompletionAnchor() = default;
    virtual QVWidget* owner() = 0;
    virtual QVWidget* anchorWidget() = 0;
    virtual DpiScale dpi() = 0;
    virtual CompletionViewStyle viewStyle() = 0;
    virtual int32_t availableWidth() = 0;
    // Moves the anchor widget to the caret.
    virtual void updateAnchor() = 0;
};

// The completion document over a StyleEdit (not owned). Offsets are byte
// offsets over the blocks in order. Without a StyleEdit every operation
// answers 0, an empty text or, for replaceRange, the start offset.
class StyleEditDocument : public ICompletionDocument {
public:
    explicit StyleEditDocument(StyleEdit* edit = nullptr) : edit_(edit) {}
    void attach(StyleEdit* edit) {
        edit_ = edit;
        resetCache();
    }
    StyleEdit* edit() const { return edit_; }
    // Forgets the block charAt remembers. An edit of the StyleEdit also
    // makes it forget (the document's revision changes), so a remembered
    // block is never read after it was freed.
    void resetCache() {
        cachedBlock_ = nullptr;
        cachedStart_ = 0;
    }

    int64_t caretOffset() override;
    int64_t length() override;
    void getText(int64_t start, int64_t end, jx::StringBuilder& out) override;
    uint8_t charAt(int64_t offset) override;
    int64_t replaceRange(int64_t start, int64_t end, jx::StringView text) override;
    void wordRangeAt(int64_t offset, int64_t& start, int64_t& end) override;
    bool isWordChar(uint8_t byte) override { return isWordByte(byte); }

    // ASCII letters and digits, "-" and "_": CSS-style identifiers are one word.
    static bool isWordByte(uint8_t byte);

private:
    StyleEdit* edit_ = nullptr;
    TextBlock* cachedBlock_ = nullptr;
    int64_t cachedStart_ = 0;
    uint32_t cachedRevision_ = 0;
};

} // namespace qv
