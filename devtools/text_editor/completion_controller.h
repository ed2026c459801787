#pragma once
// Code completion for one document: when it starts (an explicit request,
// a trigger character, a typed word), asking the providers group by group,
// filtering and ordering the candidates as the user types (fuzzy match,
// preselection, recency of acceptance, sort text), driving the popup and
// inserting the chosen candidate. UI thread only; providers may work on
// other threads and deliver their answer through postToUIThread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/fuzzy_matcher.h"
#include "base/string_builder.h"
#include "devtools/text_editor/completion_model.h"

namespace qv {

// When each label was last accepted: a sequence number per label id.
class CompletionRecency {
public:
    void touch(uint32_t key) { sequence_[key] = ++counter_; }
    // 0 for a label never accepted.
    uint64_t of(uint32_t key) const {
        const auto it = sequence_.find(key);
        return it == sequence_.end() ? 0 : it->second;
    }

private:
    std::unordered_map<uint32_t, uint64_t> sequence_;
    uint64_t counter_ = 0;
};

// The candidates of one activation and the filtered, ordered rows shown.
class CompletionCandidates {
public:
    struct Entry {
        int32_t item = 0;
        int32_t score = 0;
        uint64_t recency = 0;
    };
    static constexpr int32_t kPreselectBonus = 0x100000;
    // The most rows a filter keeps (the popup's rows are built from them).
    static constexpr int32_t kMaxRows = 1000;

    explicit CompletionCandidates(const CompletionRecency* recency = nullptr) : recency_(recency) {}
    void setRecency(const CompletionRecency* recency) { recency_ = recency; }

    void append(const CompletionList& list);
    void clear();
    // Keeps the items whose filter text the text matches, best first, at
    // most kMaxRows of them.
    void setFilter(jx::StringView text);

    int32_t itemCount() const { return int32_t(items_.size()); }
    int32_t visibleCount() const { return int32_t(visible_.size()); }
    const std::vector<Entry>& visible() const { return visible_; }
    const CompletionItem& item(int32_t index) const { return items_[size_t(index)]; }
    // The candidate of a visible row.
    const CompletionItem& row(int32_t r) const { return items_[size_t(visible_[size_t(r)].item)]; }
    jx::StringView query() const { return query_.view(); }

private:
    bool before(const Entry& a, const Entry& b) const;

    std::vector<CompletionItem> items_;
    // The filter text of each item with "A" to "Z" lowered.
    std::vector<jx::ImmutableString> lowered_;
    // Per item, made on arrival: the QVID of its label and the first bytes
    // of its sort key (ordering most equal scores without reading the key).
    std::vector<uint32_t> labelIds_;
    std::vector<uint64_t> keyPrefixes_;
    std::vector<Entry> visible_;
    jx::StringBuilder query_;
    jx::StringBuilder loweredQuery_;
    jx::FuzzyMatcher matcher_;
    jx::FuzzyMatcher::Workspace workspace_;
    const CompletionRecency* recency_ = nullptr;
};

class CompletionController {
public:
    CompletionController();
    ~CompletionController();
    CompletionController(const CompletionController&) = delete;
    CompletionController& operator=(const CompletionController&) = delete;

    // ---- set-up: none of these are owned ----
    void setDocument(ICompletionDocument* document);
    void setView(ICompletionView* view);
    void addProvider(CompletionProvider* provider, int32_t group);
    void removeProvider(CompletionProvider* provider);
    void setTriggerCharacters(jx::StringView characters);
    void setAutoTrigger(bool on) { autoTrigger_ = on; }
    void setMinimumWordLength(int32_t n) { minimumWordLength_ = n; }
    // 1: an accepted candidate replaces up to the end of the word at the
    // caret; any other value: up to the caret.
    void setReplaceMode(uint8_t mode) { replaceMode_ = mode; }

    // ---- the owner's calls ----
    void start(uint8_t triggerKind, uint8_t triggerCharacter, bool keepOpen);
    // The explicit request (Ctrl+Space).
    void invoke() { start(kCompletionInvoked, 0, true); }
    // After a character was inserted or deleted.
    void onTextChanged();
    // Before a typed ASCII character is inserted while active: accepts the
    // selected candidate when the character is one of its commit
    // characters. Always false, so the character is inserted after it.
    bool commitCharacter(uint8_t ch);
    bool accept();
    void close();
    void moveSelection(int32_t step);
    void selectIndex(int32_t row);
    void queryGroup(int32_t group);
    void refilter();

    bool isActive() const { return active_; }
    int32_t pending() const { return pending_; }
    int32_t selected() const { return selected_; }
    int32_t currentGroup() const { return currentGroup_; }
    int64_t wordStart() const { return wordStart_; }
    const CompletionRequest& request() const { return request_; }
    const CompletionCandidates& candidates() const { return candidates_; }
    const CompletionRecency& recency() const { return recency_; }
    bool isTriggerCharacter(uint8_t ch) const;

private:
    struct Registered {
        CompletionProvider* provider;
        int32_t group;
    };
    void deliverResults(const CompletionCancelFlag& flag, CompletionList list);
    void insert(const CompletionItem& item);
    void cancelQueries();

    ICompletionDocument* document_ = nullptr;
    ICompletionView* view_ = nullptr;
    std::vector<Registered> providers_;
    std::vector<uint8_t> triggerCharacters_;
    CompletionRecency recency_;
    CompletionCandidates candidates_;
    bool active_ = false;
    int32_t pending_ = 0;
    int32_t selected_ = 0;
    int32_t currentGroup_ = 0;
    bool gotResults_ = false;
    int64_t wordStart_ = -1;
    int64_t requestCaret_ = -1;
    // The core of every request of the activation (no flag, no callback).
    CompletionRequest request_;
    CompletionCancelFlag cancel_;
    // While a chosen candidate goes in, the document's notifications are not typing.
    bool inserting_ = false;
    bool autoTrigger_ = true;
    int32_t minimumWordLength_ = 1;
    uint8_t replaceMode_ = 1;
    jx::StringBuilder filterText_;
    std::shared_ptr<int32_t> alive_;
};

} // namespace qv
