// The completion controller and its candidate store.
#include "devtools/text_editor/completion_controller.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>

#include "base/run_loop.h"
#include "base/text_id.h"

namespace qv {

namespace {

char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

uint32_t labelId(const CompletionItem& item) {
    return QVID(item.label.view()).value;
}

// The first eight bytes of a sort key, big-endian, zero-padded: when two
// of these differ they order the keys as the byte-wise comparison does.
uint64_t keyPrefix(jx::StringView key) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = (v << 8) | (i < key.length() ? uint8_t(key[i]) : 0);
    return v;
}

} // namespace

// ---- candidates ----------------------------------------------------------------------------------

void CompletionCandidates::append(const CompletionList& list) {
    items_.reserve(items_.size() + list.size());
    for (const CompletionItem& item : list) items_.push_back(item);
    lowered_.resize(items_.size());
    labelIds_.resize(items_.size());
    keyPrefixes_.resize(items_.size());
    for (size_t i = items_.size() - list.size(); i < items_.size(); ++i) {
        jx::FuzzyMatcher::lowerAscii(items_[i].filterOrLabel().view(), lowered_[i]);
        labelIds_[i] = labelId(items_[i]);
        keyPrefixes_[i] = keyPrefix(items_[i].sortOrLabel().view());
    }
}

void CompletionCandidates::clear() {
    items_.clear();
    lowered_.clear();
    labelIds_.clear();
    keyPrefixes_.clear();
    visible_.clear();
    query_.clear();
    loweredQuery_.clear();
}

void CompletionCandidates::setFilter(jx::StringView text) {
    query_.assignView(text);
    loweredQuery_.clear();
    loweredQuery_.reserve(text.length());
    for (size_t i = 0; i < text.length(); ++i) loweredQuery_.appendChar(lowered(text[i]));
    visible_.clear();
    const jx::StringView q = loweredQuery_.view();
    // A label shorter than the query or longer than the matcher takes
    // cannot match: it is passed over, and takes no room in the workspace.
    const auto mayMatch = [&](const jx::ImmutableString& l) {
        return l.length() >= q.length() && l.length() <= jx::FuzzyMatcher::kMaxCandidateLength;
    };
    if (!q.empty()) {
        // Exact-case points compare against the query as typed.
        matcher_.setPattern(text);
        size_t longest = 0;
        for (const jx::ImmutableString& l : lowered_)
            if (mayMatch(l)) longest = std::max(longest, l.length());
        workspace_.reserve(q.length(), longest);
    }
    for (size_t i = 0; i < items_.size(); ++i) {
        const CompletionItem& item = items_[i];
        int32_t score = 0;
        if (!q.empty()) {
            if (!mayMatch(lowered_[i]) || !jx::FuzzyMatcher::isSubsequence(q, lowered_[i].view())) continue;
            score = matcher_.match(q, item.filterOrLabel().view(), lowered_[i].view(), workspace_);
            if (score <= 0) continue;
        }
        if (item.preselect) score = std::min(score, INT32_MAX - kPreselectBonus) + kPreselectBonus;
        visible_.push_back({int32_t(i), score, recency_ ? recency_->of(labelIds_[i]) : 0});
    }
    // The popup offers the best rows only: the rest wait for a narrower query.
    const auto shown = visible_.begin() + std::min<ptrdiff_t>(ptrdiff_t(visible_.size()), kMaxRows);
    std::partial_sort(visible_.begin(), shown, visible_.end(),
                      [this](const Entry& a, const Entry& b) { return before(a, b); });
    visible_.erase(shown, visible_.end());
}

bool CompletionCandidates::before(const Entry& a, const Entry& b) const {
    if (a.score != b.score) return a.score > b.score;
    if (a.recency != b.recency) return a.recency > b.recency;
    const uint64_t pa = keyPrefixes_[size_t(a.item)], pb = keyPrefixes_[size_t(b.item)];
    if (pa != pb) return pa < pb;
    const jx::StringView ka = items_[size_t(a.item)].sortOrLabel().view();
    const jx::StringView kb = items_[size_t(b.item)].sortOrLabel().view();
    const size_t n = std::min(ka.length(), kb.length());
    if (n > 0)
        if (const int c = std::memcmp(ka.data(), kb.data(), n); c != 0) return c < 0;
    if (ka.length() != kb.length()) return ka.length() < kb.length();
    return a.item < b.item;
}

// ---- the controller: set-up ----------------------------------------------------------------------

CompletionController::CompletionController()
    : candidates_(&recency_), cancel_(std::make_shared<std::atomic<bool>>(false)),
      alive_(std::make_shared<int32_t>(0)) {}

CompletionController::~CompletionController() {
    // Queries still running drop their answers; late callbacks find the token gone.
    cancel_->store(true, std::memory_order_release);
    alive_.reset();
}

void CompletionController::setDocument(ICompletionDocument* document) {
    if (document == document_) return;
    close();
    document_ = document;
}

void CompletionController::setView(ICompletionView* view) {
    if (view_ && view_ != view && active_) view_->hide();
    view_ = view;
}

void CompletionController::addProvider(CompletionProvider* provider, int32_t group) {
    if (!provider) return;
    removeProvider(provider);
    providers_.push_back({provider, group});
}

void CompletionController::removeProvider(CompletionProvider* provider) {
    std::erase_if(providers_, [provider](const Registered& r) { return r.provider == provider; });
}

void CompletionController::setTriggerCharacters(jx::StringView characters) {
    triggerCharacters_.assign(characters.data(), characters.data() + characters.length());
    std::erase(triggerCharacters_, uint8_t(0));
}

bool CompletionController::isTriggerCharacter(uint8_t ch) const {
    return ch != 0 &&
           std::find(triggerCharacters_.begin(), triggerCharacters_.end(), ch) != triggerCharacters_.end();
}

// ---- activation and the providers ----------------------------------------------------------------

void CompletionController::cancelQueries() {
    cancel_->store(true, std::memory_order_release);
    cancel_ = std::make_shared<std::atomic<bool>>(false);
}

void CompletionController::start(uint8_t triggerKind, uint8_t triggerCharacter, bool keepOpen) {
    if (!document_) return;
    cancelQueries();
    const int64_t c = document_->caretOffset();
    int64_t start = c, end = c;
    document_->wordRangeAt(c, start, end);
    wordStart_ = std::min(start, c);
    requestCaret_ = c;
    pending_ = 0;
    selected_ = 0;
    active_ = true;
    candidates_.clear();
    request_ = CompletionRequest();
    request_.triggerKind = triggerKind;
    request_.triggerCharacter = triggerKind == kCompletionTriggerCharacter ? triggerCharacter : 0;
    request_.caret = c;
    request_.wordStart = wordStart_;
    request_.wordEnd = c;
    request_.document = document_;
    if (!providers_.empty()) {
        int32_t lowest = providers_.front().group;
        for (const Registered& r : providers_) lowest = std::min(lowest, r.group);
        queryGroup(lowest);
    }
    if (active_ && pending_ == 0 && candidates_.visibleCount() == 0 && !keepOpen) close();
}

void CompletionController::queryGroup(int32_t group) {
    currentGroup_ = group;
    gotResults_ = false;
    // A provider may change the registrations while it is asked.
    std::vector<CompletionProvider*> asked;
    for (const Registered& r : providers_)
        if (r.group == group) asked.push_back(r.provider);
    if (asked.empty()) return;
    pending_ += int32_t(asked.size());
    const CompletionCancelFlag flag = cancel_;
    const std::weak_ptr<int32_t> alive = alive_;
    for (CompletionProvider* p : asked) {
        CompletionRequest r = request_;
        r.cancelled = flag;
        r.deliver = [this, alive, flag](CompletionList list) {
            if (alive.expired()) return;
            deliverResults(flag, std::move(list));
        };
        p->query(r);
    }
}

void CompletionController::deliverResults(const CompletionCancelFlag& flag, CompletionList list) {
    // The controller's state is the UI thread's: a worker posts its answer there.
    assert(async::onUIThread() && "completion results are delivered on the UI thread");
    if (flag->load(std::memory_order_acquire) || !active_) return;
    pending_ = std::max(0, pending_ - 1);
    if (!list.empty()) gotResults_ = true;
    candidates_.append(list);
    if (pending_ == 0 && !gotResults_) {
        bool found = false;
        int32_t next = 0;
        for (const Registered& r : providers_)
            if (r.group > currentGroup_ && (!found || r.group < next)) next = r.group, found = true;
        if (found) queryGroup(next);
    }
    // A later group's synchronous answers may have closed or restarted it.
    if (flag->load(std::memory_order_acquire)) return;
    refilter();
}

// ---- filtering and the popup ---------------------------------------------------------------------

void CompletionController::refilter() {
    if (!document_) return;
    const int64_t a = document_->caretOffset();
    if (a < wordStart_) {
        if (active_) close();
        return;
    }
    document_->getText(wordStart_, a, filterText_);
    candidates_.setFilter(filterText_.view());
    if (candidates_.visibleCount() == 0) {
        if (pending_ > 0 || !active_) return;
        close();
        return;
    }
    selected_ = 0;
    if (active_ && view_) {
        view_->setItems(candidates_, 0);
        if (!view_->isShown()) view_->show();
    }
}

void CompletionController::onTextChanged() {
    if (!document_ || inserting_) return;
    const int64_t a = document_->caretOffset();
    const uint8_t b = a >= 1 ? document_->charAt(a - 1) : 0;
    if (active_) {
        if (a < wordStart_ || b == 0)
            close();
        else if (document_->isWordChar(b))
            refilter();
        else if (isTriggerCharacter(b))
            start(kCompletionTriggerCharacter, b, true);
        else
            close();
        return;
    }
    if (isTriggerCharacter(b)) {
        start(kCompletionTriggerCharacter, b, true);
    } else if (autoTrigger_ && document_->isWordChar(b)) {
        int64_t start = a, end = a;
        document_->wordRangeAt(a, start, end);
        if (a - start >= minimumWordLength_) this->start(kCompletionWordTyped, 0, false);
    }
}

void CompletionController::moveSelection(int32_t step) {
    const int32_t n = candidates_.visibleCount();
    if (!active_ || n <= 0) return;
    selected_ = (n + (selected_ + step) % n) % n;
    if (view_) view_->select(selected_);
}

void CompletionController::selectIndex(int32_t row) {
    const int32_t n = candidates_.visibleCount();
    if (!active_ || n <= 0) return;
    selected_ = std::clamp(row, 0, n - 1);
    if (view_) view_->select(selected_);
}

void CompletionController::close() {
    if (!active_) return;
    active_ = false;
    pending_ = 0;
    selected_ = 0;
    cancel_->store(true, std::memory_order_release);
    if (view_) view_->hide();
}

// ---- acceptance ----------------------------------------------------------------------------------

bool CompletionController::accept() {
    if (!active_ || candidates_.visibleCount() == 0 || !document_ || selected_ < 0 ||
        selected_ >= candidates_.visibleCount())
        return false;
    insert(candidates_.row(selected_));
    return true;
}

bool CompletionController::commitCharacter(uint8_t ch) {
    if (!active_ || !document_ || ch == 0 || selected_ < 0 || selected_ >= candidates_.visibleCount())
        return false;
    const CompletionItem& item = candidates_.row(selected_);
    if (item.commitCharacters.sv().find(char(ch)) != std::string_view::npos) insert(item);
    return false;
}

void CompletionController::insert(const CompletionItem& chosen) {
    // A copy: the document's change notifications may reach this controller.
    const CompletionItem item = chosen;
    const int64_t caret = document_->caretOffset();
    int64_t start = wordStart_, end = caret;
    if (replaceMode_ == 1) {
        int64_t wordBegin = caret;
        document_->wordRangeAt(caret, wordBegin, end);
    }
    if (item.hasReplaceRange()) start = item.replaceStart, end = item.replaceEnd;
    inserting_ = true;
    document_->replaceRange(start, std::max(start, end), item.insertOrLabel().view());
    inserting_ = false;
    recency_.touch(labelId(item));
    close();
}

} // namespace qv
