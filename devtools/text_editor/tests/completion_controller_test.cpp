// The completion controller over a StyleEdit in memory, with providers that
// answer at once, later through the UI thread's posted calls, from a
// worker, with nothing or never, and a view that records what it is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/run_loop.h"
#include "base/text_id.h"
#include "devtools/text_editor/completion_controller.h"
#include "ui/text/tests/style_edit_support.h"

namespace qv {
namespace {

// Runs a CompletionController over an in-memory document and checks whom it asks, which rows stay
// visible and what text acceptance leaves behind. Keystrokes go through the fixture's typeText,
// which edits the document and then calls onTextChanged; the controller queries the fake
// providers, and their deliver calls fill the candidates the tests read. Posted answers arrive
// only when the run loop is pumped, so a test can look at the state between request and answer.
// The tests of the candidate store near the end use CompletionCandidates directly, without
// controller or document.
CompletionItem item(const char* label) {
    CompletionItem i;
    i.label = label;
    return i;
}

// Keeps the order of the arguments, so a test can adjust an entry by index before giving the list
// to a provider. The provider takes a copy: later changes have to go to its answer field instead.
CompletionList items(std::initializer_list<const char*> labels) {
    CompletionList list;
    for (const char* l : labels) list.push_back(item(l));
    return list;
}

// Answers from the calling stack.
struct AtOnce : CompletionProvider {
    CompletionList answer;
    std::vector<CompletionRequest> asked;
    explicit AtOnce(CompletionList a = {}) : answer(std::move(a)) {}
    void query(const CompletionRequest& r) override {
        // Recorded before delivering, so the request is already on file while the controller
        // reacts to the answer.
        asked.push_back(r);
        // The answer comes back while the controller's call to query is still on the stack, so the
        // controller has to cope with results arriving before it has finished asking.
        r.deliver(answer);
    }
};

// Keeps the request and answers when the test says (or never).
struct Later : CompletionProvider {
    CompletionList answer;
    std::vector<CompletionRequest> asked;
    // With false nothing is posted: the provider stays pending until the test calls deliver on a
    // stored request.
    bool post = true;
    explicit Later(CompletionList a = {}, bool p = true) : answer(std::move(a)), post(p) {}
    void query(const CompletionRequest& r) override {
        asked.push_back(r);
        // The lambda holds copies of the request and the list, so changing answer affects only
        // queries made afterwards.
        if (post) async::postToUIThread([r, list = answer] { r.deliver(list); });
    }
};

// Answers from a worker thread, which hands the answer to the UI thread.
struct Worker : CompletionProvider {
    CompletionList answer;
    std::vector<std::thread> threads;
    explicit Worker(CompletionList a) : answer(std::move(a)) {}
    // Destroying a std::thread that is still joinable terminates the program, so the threads are
    // joined before the vector goes.
    ~Worker() override { join(); }
    void join() {
        for (std::thread& t : threads) t.join();
        // Emptying the vector lets join be called twice, by the test and again by the destructor;
        // joining the same thread a second time would throw.
        threads.clear();
    }
    void query(const CompletionRequest& r) override {
        threads.emplace_back([r, list = answer] {
            // Checked on the worker, before posting. A request cancelled after this point is still
            // posted, and deliver has to drop it.
            if (r.isCancelled()) return;
            async::postToUIThread([r, list] { r.deliver(list); });
        });
    }
};

// Records what the controller tells its view. Labels are copied to strings because the candidates
// change with the next filter. Both setItems and select append to selections, so its last entry is
// the latest selected row whichever call brought it.
struct RecordingView : ICompletionView {
    std::vector<std::vector<std::string>> lists;
    std::vector<int32_t> selections;
    int32_t shows = 0, hides = 0;
    bool shown = false;
    void setItems(const CompletionCandidates& c, int32_t selected) override {
        std::vector<std::string> labels;
        for (int32_t r = 0; r < c.visibleCount(); ++r) labels.emplace_back(c.row(r).label.sv());
        lists.push_back(labels);
        selections.push_back(selected);
    }
    void select(int32_t row) override { selections.push_back(row); }
    // The flag feeds isShown, while the counter lets a test tell a list that was refilled from one
    // that was shown again.
    void show() override { ++shows, shown = true; }
    void hide() override { ++hides, shown = false; }
    bool isShown() override { return shown; }
    void reposition() override {}
};

class Completion : public test::StyleEditTest {
protected:
    void SetUp() override {
        StyleEditTest::SetUp();
        // A skip in the base SetUp returns only from that function; without this check the setup
        // would carry on and use a document that may not be ready.
        if (IsSkipped()) return;
        // The controller belongs to the UI thread, so the test's own thread is declared to be that
        // thread before the controller exists.
        async::markUIThread();
        adapter.attach(&doc);
        controller = std::make_unique<CompletionController>();
        controller->setDocument(&adapter);
        controller->setView(&view);
    }
    void TearDown() override {
        // The controller goes while document, adapter and view still exist. The providers are
        // locals of the test body and already gone, so its destruction must not call them. The
        // pump afterwards runs answers still queued, which have to find the controller gone; left
        // in the queue they could run during a later test.
        controller.reset();
        pump();
        StyleEditTest::TearDown();
    }
    static void pump() {
        // Several rounds, so that calls posted while an earlier round runs get their turn too.
        for (int i = 0; i < 3; ++i) async::RunLoop::current().pump();
    }
    // Types as the text editor does: commit characters first, then the
    // character, then the controller hears of the change.
    void typeText(const char* text) {
        for (const char* p = text; *p; ++p) {
            // The result is ignored and the character goes in regardless: accepting a candidate
            // does not swallow the key.
            if (controller->isActive()) controller->commitCharacter(uint8_t(*p));
            // Each byte is passed as a code point, which suits ASCII only; a two-byte UTF-8 letter
            // would go in as two characters.
            doc.insertCodepoint(uint8_t(*p), 0);
            changed();
        }
    }
    void backspace() {
        doc.handleKey(kKeyBackspace, 0, 0);
        changed();
    }
    // Has to follow each edit made directly on doc while completion is active, as the controller
    // learns of it only here. The adapter's cache is dropped first, so that the controller reads
    // the new text.
    void changed() {
        adapter.resetCache();
        controller->onTextChanged();
    }
    // Labels of the visible rows, best first. They come from the controller's candidates and not
    // from the view's record, so a result does not depend on whether the list was shown.
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        const CompletionCandidates& c = controller->candidates();
        for (int32_t r = 0; r < c.visibleCount(); ++r) out.emplace_back(c.row(r).label.sv());
        return out;
    }
    // Does not notify the controller, so a test can choose its starting position without starting
    // or closing completion.
    void setCaret(int32_t offset) {
        doc.setCaretOffset(offset, false, true);
        adapter.resetCache();
    }

    StyleEditDocument adapter;
    RecordingView view;
    // Held by pointer so that a test can destroy the controller midway. Declared after the adapter
    // and the view, it is also destroyed before them.
    std::unique_ptr<CompletionController> controller;
};

// ---- starting and closing ---------------------------------------------------------------------

TEST_F(Completion, TypingALetterStartsWithTheWordBeforeTheCaret) {
    AtOnce words(items({"beta", "bravo", "alpha"}));
    controller->addProvider(&words, 0);
    doc.setText("x = ");
    setCaret(4);
    typeText("b");
    ASSERT_TRUE(controller->isActive());
    ASSERT_EQ(words.asked.size(), 1u);
    const CompletionRequest& r = words.asked[0];
    EXPECT_EQ(r.triggerKind, kCompletionWordTyped);
    EXPECT_EQ(r.triggerCharacter, 0);
    // The text before was four bytes long, so the b sits at offset 4 and the caret follows at 5.
    // The space in front of it is not a word byte, which makes 4 the word's start.
    EXPECT_EQ(r.caret, 5);
    EXPECT_EQ(r.wordStart, 4);
    EXPECT_EQ(r.wordEnd, 5);
    EXPECT_EQ(r.document, &adapter);
    // The provider delivered alpha too, but it contains no b and is filtered out by the
    // controller, not by the provider.
    EXPECT_EQ(shown(), (std::vector<std::string>{"beta", "bravo"}));
    EXPECT_EQ(view.shows, 1);
    // Further letters refilter without asking again.
    typeText("r");
    EXPECT_EQ(words.asked.size(), 1u);
    EXPECT_EQ(shown(), (std::vector<std::string>{"bravo"}));
    EXPECT_EQ(view.lists.back(), (std::vector<std::string>{"bravo"}));
    EXPECT_EQ(view.shows, 1) << "already shown";
    // A letter that matches nothing closes.
    typeText("z");
    EXPECT_FALSE(controller->isActive());
    EXPECT_EQ(view.hides, 1);
}

TEST_F(Completion, MinimumWordLengthAndAutoTrigger) {
    AtOnce words(items({"abc"}));
    controller->addProvider(&words, 0);
    // With a minimum of 2, the one-letter word "a" asks nobody; the second letter makes the word
    // long enough and starts completion.
    controller->setMinimumWordLength(2);
    typeText("a");
    EXPECT_FALSE(controller->isActive());
    typeText("b");
    EXPECT_TRUE(controller->isActive());
    controller->close();
    doc.setText("");
    controller->setAutoTrigger(false);
    typeText("ab");
    EXPECT_FALSE(controller->isActive());
    // Still the single request from the first half: with automatic triggering off, a word of
    // sufficient length asks nobody.
    EXPECT_EQ(words.asked.size(), 1u);
}

TEST_F(Completion, InvokeWithoutProvidersStaysOpenUntilTypingOrEscape) {
    // An explicit invoke stays active even with no rows to offer, but the view is not shown for an
    // empty list.
    controller->invoke();
    EXPECT_TRUE(controller->isActive());
    EXPECT_EQ(controller->request().triggerKind, kCompletionInvoked);
    EXPECT_EQ(controller->candidates().visibleCount(), 0);
    EXPECT_EQ(view.shows, 0);
    controller->moveSelection(1);
    controller->moveSelection(-1);
    // With no rows there is nothing to clamp to: the selection has to stay 0 and the view must not
    // be told of a row.
    controller->selectIndex(5);
    EXPECT_TRUE(controller->isActive()) << "Up and Down change nothing";
    EXPECT_EQ(controller->selected(), 0);
    EXPECT_TRUE(view.selections.empty());
    EXPECT_FALSE(controller->accept());
    typeText("q");
    EXPECT_FALSE(controller->isActive()) << "a typed character closes it";
    controller->invoke();
    EXPECT_TRUE(controller->isActive());
    controller->close(); // Escape
    EXPECT_FALSE(controller->isActive());
    EXPECT_EQ(view.shows, 0);
}

TEST_F(Completion, TriggerCharacterStartsKeepingOpen) {
    Later never({}, false);
    controller->addProvider(&never, 0);
    controller->setTriggerCharacters(".");
    doc.setText("obj");
    setCaret(3);
    typeText(".");
    ASSERT_TRUE(controller->isActive());
    ASSERT_EQ(never.asked.size(), 1u);
    EXPECT_EQ(never.asked[0].triggerKind, kCompletionTriggerCharacter);
    EXPECT_EQ(never.asked[0].triggerCharacter, '.');
    // "obj." is four bytes long and the dot is not a word byte, so the word to complete is empty
    // and starts right after the dot.
    EXPECT_EQ(never.asked[0].wordStart, 4);
    EXPECT_EQ(controller->pending(), 1) << "a provider that never answers keeps it pending";
    // While active, another trigger character restarts.
    typeText(".");
    EXPECT_TRUE(controller->isActive());
    EXPECT_EQ(never.asked.size(), 2u);
    // A restart cancels the request of the activation it replaces, so that a late answer to the
    // first dot cannot fill the second dot's list.
    EXPECT_TRUE(never.asked[0].isCancelled());
    EXPECT_FALSE(never.asked[1].isCancelled());
    // Neither a word byte nor a trigger character: closed.
    typeText(" ");
    EXPECT_FALSE(controller->isActive());
    EXPECT_TRUE(never.asked[1].isCancelled());
}

TEST_F(Completion, BackspaceBeforeTheWordStartCloses) {
    AtOnce words(items({"cat", "cow"}));
    controller->addProvider(&words, 0);
    doc.setText("a ");
    setCaret(2);
    typeText("co");
    ASSERT_TRUE(controller->isActive());
    EXPECT_EQ(shown(), (std::vector<std::string>{"cow"}));
    backspace();
    EXPECT_TRUE(controller->isActive()) << "still inside the word";
    EXPECT_EQ(shown(), (std::vector<std::string>{"cat", "cow"}));
    // The word started at 2 and "co" brought the caret to 4. The first backspace leaves it at 3
    // with "c" as the filter, so cat returns; this one takes it to 2, where the word is empty, and
    // that is enough to close.
    backspace();
    EXPECT_FALSE(controller->isActive());
}

// ---- providers and groups ---------------------------------------------------------------------

TEST_F(Completion, ALaterGroupIsAskedOnceTheEarlierOneAnsweredNothing) {
    Later first, second;
    AtOnce fallback(items({"zeta"}));
    // Added first although its group comes last, so the test shows that the group number decides
    // and not the order of adding.
    controller->addProvider(&fallback, 2);
    controller->addProvider(&first, 1);
    controller->addProvider(&second, 1);
    controller->invoke();
    EXPECT_EQ(first.asked.size(), 1u);
    EXPECT_EQ(second.asked.size(), 1u);
    EXPECT_TRUE(fallback.asked.empty()) << "group 1 first";
    EXPECT_EQ(controller->pending(), 2);
    // One round is enough for everything below: it runs both posted empty answers, the second of
    // them completes group 1, and the fallback then answers from within query.
    async::RunLoop::current().pump();
    EXPECT_EQ(fallback.asked.size(), 1u) << "once both answers of group 1 arrived";
    EXPECT_EQ(controller->currentGroup(), 2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"zeta"}));
    EXPECT_TRUE(view.shown);

    // With an answer in group 1, group 2 is not asked.
    controller->close();
    // Set before invoke, because the provider copies its answer when it is asked. The other
    // provider of the group still answers with nothing, so one non-empty answer is enough to hold
    // back group 2.
    first.answer = items({"one"});
    controller->invoke();
    pump();
    EXPECT_EQ(fallback.asked.size(), 1u);
    EXPECT_EQ(shown(), (std::vector<std::string>{"one"}));
}

TEST_F(Completion, AnAnswerFromAWorkerArrivesThroughTheUIThread) {
    Worker worker(items({"remote"}));
    controller->addProvider(&worker, 0);
    controller->invoke();
    // After the join the answer has certainly been posted, so the empty list below shows that it
    // waits for the pump and not that the worker was slow.
    worker.join();
    EXPECT_EQ(controller->candidates().itemCount(), 0) << "not before the UI thread runs it";
    pump();
    EXPECT_EQ(shown(), (std::vector<std::string>{"remote"}));
}

TEST_F(Completion, LateResultsAfterCloseOrDestructionAreDropped) {
    Later held({}, false);
    held.answer = items({"late"});
    controller->addProvider(&held, 0);
    controller->invoke();
    controller->close();
    controller->invoke();
    ASSERT_EQ(held.asked.size(), 2u);
    // This request belongs to the activation that was closed. Its answer must neither add rows nor
    // count as the answer the second activation waits for, hence pending stays 1.
    held.asked[0].deliver(items({"stale"}));
    EXPECT_EQ(controller->candidates().itemCount(), 0) << "an earlier activation's answer";
    EXPECT_EQ(controller->pending(), 1);
    held.asked[1].deliver(items({"fresh"}));
    EXPECT_EQ(shown(), (std::vector<std::string>{"fresh"}));
    controller->close();
    held.asked[1].deliver(items({"again"}));
    // The one item is "fresh", which closing leaves in the store; "again" would have made it two
    // or replaced it.
    EXPECT_EQ(controller->candidates().itemCount(), 1) << "after close";

    controller->invoke();
    // A request may outlive its controller: it then reports itself cancelled, and deliver must not
    // reach for the destroyed object.
    const CompletionRequest kept = held.asked.back();
    controller.reset();
    EXPECT_TRUE(kept.isCancelled());
    kept.deliver(items({"orphan"})); // does nothing, touches nothing
}

// The controller's state is the UI thread's: a provider that calls back
// from its worker instead of posting the answer is caught in debug builds.
TEST(CompletionDeathTest, AnswersOffTheUIThreadAreCaught) {
    // In this style the child process runs the test anew instead of continuing from a fork, which
    // suits a statement that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Where debug checks are compiled out, the statement simply runs in this process and has to
    // finish normally, so it joins its worker before the controller and the provider go out of
    // scope.
    EXPECT_DEBUG_DEATH(
        {
            async::markUIThread();
            StyleEditDocument detached;
            Later held({}, false);
            CompletionController controller;
            controller.setDocument(&detached);
            controller.addProvider(&held, 0);
            controller.invoke();
            std::thread worker([&] { held.asked.front().deliver(items({"x"})); });
            worker.join();
        },
        "UI thread");
}

// ---- ranking --------------------------------------------------------------------------------------

TEST_F(Completion, PreselectionRanksAboveEveryScore) {
    CompletionList list = items({"print", "printf", "pxrxixnxt"});
    list[2].preselect = true;
    AtOnce words(list);
    controller->addProvider(&words, 0);
    // The letters p, r, i, n, t occur in this order in "pxrxixnxt", so the preselected item passes
    // the filter; preselection only lifts its rank.
    typeText("print");
    EXPECT_EQ(shown(), (std::vector<std::string>{"pxrxixnxt", "print", "printf"}));
    const auto& v = controller->candidates().visible();
    EXPECT_GE(v[0].score, CompletionCandidates::kPreselectBonus);
    // Taking the bonus off leaves the item's own match score, which is below that of "print"; the
    // first place is therefore due to the bonus alone.
    EXPECT_GT(v[1].score, v[0].score - CompletionCandidates::kPreselectBonus) << "its own score is poorer";
}

TEST_F(Completion, AnAcceptedLabelSortsFirstAmongEqualScores) {
    AtOnce words(items({"item1", "item2", "other"}));
    controller->addProvider(&words, 0);
    // Types "item", notes the order and accepts the given row. The order is read before accepting,
    // since accepting closes completion and changes the recency that the next round is ranked by.
    auto complete = [&](int32_t pick) {
        doc.setText("");
        adapter.resetCache();
        typeText("item");
        const std::vector<std::string> order = shown();
        controller->selectIndex(pick);
        EXPECT_TRUE(controller->accept());
        return order;
    };
    // Row 1 is item2, so that is accepted and leads the second round. There row 1 is item1, which
    // leads the third round in turn.
    EXPECT_EQ(complete(1), (std::vector<std::string>{"item1", "item2"}));
    EXPECT_EQ(doc.getText(), "item2");
    EXPECT_EQ(complete(1), (std::vector<std::string>{"item2", "item1"})) << "item2 was accepted";
    EXPECT_EQ(doc.getText(), "item1");
    EXPECT_EQ(complete(0), (std::vector<std::string>{"item1", "item2"})) << "then item1, later";
    EXPECT_GT(controller->recency().of(QVID("item1")), controller->recency().of(QVID("item2")));
}

// ---- acceptance -----------------------------------------------------------------------------------

TEST_F(Completion, ReplaceModeDecidesWhereTheReplacedWordEnds) {
    AtOnce words(items({"preamble"}));
    controller->addProvider(&words, 0);
    const struct {
        uint8_t mode;
        const char* result;
        int64_t caret;
    } cases[] = {{1, "a preamble b", 10}, {0, "a preamblefix b", 10}, {2, "a preamblefix b", 10}};
    for (const auto& c : cases) {
        doc.setText("a prefix b");
        setCaret(5); // after "pre"
        controller->setReplaceMode(c.mode);
        controller->invoke();
        EXPECT_EQ(controller->wordStart(), 2);
        EXPECT_EQ(shown(), (std::vector<std::string>{"preamble"})) << int(c.mode);
        EXPECT_TRUE(controller->accept());
        EXPECT_EQ(doc.getText(), c.result) << int(c.mode);
        EXPECT_EQ(doc.caretOffset(), c.caret);
        EXPECT_FALSE(controller->isActive());
    }
}

TEST_F(Completion, AnItemsOwnRangeAndInsertTextWin) {
    CompletionList list = items({"label"});
    list[0].insertText = "<inserted>";
    list[0].replaceStart = 0;
    list[0].replaceEnd = 3;
    AtOnce words(list);
    controller->addProvider(&words, 0);
    doc.setText("ab lab");
    setCaret(6);
    controller->invoke();
    ASSERT_TRUE(controller->accept());
    // The item's range 0 to 3 covers "ab ", so that part is replaced and the typed "lab" stays.
    // The label is still what "lab" is matched against, although something else is inserted.
    EXPECT_EQ(doc.getText(), "<inserted>lab");
    // An invalid range (end before start) is not used.
    words.answer[0].replaceStart = 4;
    words.answer[0].replaceEnd = 1;
    doc.setText("ab lab");
    setCaret(6);
    controller->invoke();
    ASSERT_TRUE(controller->accept());
    // With the range 4 to 1 rejected, the word before the caret, 3 to 6, is replaced as for an
    // item without a range.
    EXPECT_EQ(doc.getText(), "ab <inserted>");
}

TEST_F(Completion, ACommitCharacterInsertsTheCandidateThenItself) {
    CompletionList list = items({"function"});
    list[0].commitCharacters = "(";
    AtOnce words(list);
    controller->addProvider(&words, 0);
    typeText("fun");
    ASSERT_TRUE(controller->isActive());
    EXPECT_FALSE(controller->commitCharacter('x')) << "not one of its commit characters";
    EXPECT_TRUE(controller->isActive());
    EXPECT_FALSE(controller->commitCharacter('(')) << "the character itself still goes in";
    EXPECT_EQ(doc.getText(), "function") << "the candidate first";
    EXPECT_FALSE(controller->isActive());
    // The caller's half of the exchange: commitCharacter has inserted only the candidate, so the
    // bracket is typed here, as typeText would do.
    doc.insertCodepoint('(', 0);
    changed();
    EXPECT_EQ(doc.getText(), "function(");
    EXPECT_FALSE(controller->isActive());
    // The first label accepted in a fresh controller gets 1; typing the bracket afterwards does
    // not count as another acceptance.
    EXPECT_EQ(controller->recency().of(QVID("function")), 1u);
}

TEST_F(Completion, SelectionWrapsAndClamps) {
    AtOnce words(items({"a1", "a2", "a3"}));
    controller->addProvider(&words, 0);
    typeText("a");
    ASSERT_EQ(controller->candidates().visibleCount(), 3);
    const struct {
        bool move;
        int32_t arg, want;
    } steps[] = {{true, -1, 2}, {true, 1, 0},  {true, 1, 1},   {true, 1, 2},
                 {true, 1, 0},  {false, 8, 2}, {false, -8, 0}, {false, 1, 1}};
    // The steps build on each other, starting from row 0 of three. Moving wraps, from 0 by -1 to 2
    // and from 2 by 1 to 0, while choosing an index clamps, 8 to 2 and -8 to 0. The last step
    // leaves row 1, which is what gets accepted.
    for (const auto& s : steps) {
        s.move ? controller->moveSelection(s.arg) : controller->selectIndex(s.arg);
        EXPECT_EQ(controller->selected(), s.want) << s.move << " " << s.arg;
        EXPECT_EQ(view.selections.back(), s.want);
    }
    ASSERT_TRUE(controller->accept());
    EXPECT_EQ(doc.getText(), "a2");
}

// ---- the candidate store ----------------------------------------------------------------------

std::vector<std::string> filtered(CompletionCandidates& c, const char* query) {
    // A new filter replaces the previous one and works on all appended items, so one store can be
    // queried repeatedly, with a longer or a shorter query.
    c.setFilter(query);
    std::vector<std::string> out;
    for (int32_t r = 0; r < c.visibleCount(); ++r) out.emplace_back(c.row(r).label.sv());
    return out;
}

TEST(CompletionCandidatesTest, LoweredSubsequenceThenFuzzyScore) {
    CompletionCandidates c;
    CompletionList list = items({"BackgroundColor", "border", "color", "bgc-x"});
    list[2].filterText = "Colour";
    c.append(list);
    EXPECT_EQ(filtered(c, "bgc"), (std::vector<std::string>{"bgc-x", "BackgroundColor"}));
    EXPECT_EQ(filtered(c, "BGC").size(), 2u) << "case does not decide what matches";
    // The label "color" has no u after its second o, so this match can only come from the filter
    // text "Colour"; the label is still what the row shows.
    EXPECT_EQ(filtered(c, "colou"), (std::vector<std::string>{"color"})) << "its filter text is matched";
    EXPECT_TRUE(filtered(c, "xyz").empty());
    EXPECT_EQ(filtered(c, "").size(), 4u);
    for (const auto& e : c.visible()) EXPECT_EQ(e.score, 0);
    EXPECT_EQ(c.query(), jx::StringView(""));

    // The exact-case point: "Foo" typed ranks "Foo" above "foo".
    CompletionCandidates cases;
    cases.append(items({"foo", "Foo"}));
    cases.setFilter("Foo");
    ASSERT_EQ(cases.visibleCount(), 2);
    EXPECT_EQ(std::string(cases.row(0).label.sv()), "Foo");
    EXPECT_GT(cases.visible()[0].score, cases.visible()[1].score);
    EXPECT_EQ(filtered(cases, "foo"), (std::vector<std::string>{"foo", "Foo"}));
}

// Many matches keep only the best kMaxRows, in the order a full sort gives
// them; labels that cannot match (longer than the matcher takes, or shorter
// than the query) are passed over without harm to the others.
TEST(CompletionCandidatesTest, TheBestRowsOnlyAndUnmatchableLabelsPassedOver) {
    CompletionList list;
    // A quarter of the labels begin with "ab_", which is three quarters of kMaxRows. They all fit
    // and leave room at the bottom for the weaker "xaxb" rows, so both ends of the kept list can
    // be checked.
    const int32_t n = 3 * CompletionCandidates::kMaxRows;
    for (int32_t i = 0; i < n; ++i) {
        const std::string label = (i % 4 == 0 ? "ab_" : "xaxb") + std::to_string(i);
        list.push_back(item(label.c_str()));
    }
    CompletionItem huge;
    // Eight MiB of a followed by b: it does contain "ab" in order, so only its length keeps it
    // out.
    const std::string hugeLabel = std::string(8u << 20, 'a') + "b";
    huge.label = jx::ImmutableString(jx::StringView(hugeLabel.data(), hugeLabel.size()));
    list.push_back(huge);
    list.push_back(item("a"));
    CompletionCandidates c;
    c.append(list);
    c.setFilter("ab");
    ASSERT_EQ(c.visibleCount(), CompletionCandidates::kMaxRows);
    // The kept rows are the best ones, best first: every "ab_" row (the
    // stronger match) comes before any "xaxb" one.
    for (int32_t r = 1; r < c.visibleCount(); ++r) {
        const auto &a = c.visible()[size_t(r - 1)], &b = c.visible()[size_t(r)];
        EXPECT_GE(a.score, b.score) << r;
    }
    EXPECT_EQ(c.row(0).label.sv().substr(0, 3), "ab_");
    EXPECT_EQ(c.row(CompletionCandidates::kMaxRows - 1).label.sv().substr(0, 3), "xax");
    for (int32_t r = 0; r < c.visibleCount(); ++r) EXPECT_LT(c.row(r).label.length(), 20u) << r;
    // Few matches are all kept.
    c.setFilter("ab_1");
    // Only "ab_" labels with a 1 in their number match now, and there are fewer "ab_" labels than
    // kMaxRows, so no row is cut off.
    EXPECT_GT(c.visibleCount(), 100);
    EXPECT_LT(c.visibleCount(), CompletionCandidates::kMaxRows);
}

TEST(CompletionCandidatesTest, EqualScoresFollowTheSortKeyBytes) {
    // Keys that share long prefixes, hold NUL and bytes above 0x7F, or are
    // prefixes of one another: smaller bytes first, then the shorter key.
    const std::string keys[] = {"abcdefgh1", std::string("ab\0x", 4),
                                "abcdefgh",  "\xC3\xA9t\xC3\xA9",
                                "ab",        std::string("ab\0", 3),
                                "z",         "abcdefgh0",
                                "abcdefg",   "\x7F",
                                "abcdefghi", "A"};
    CompletionList list;
    for (const std::string& k : keys) {
        CompletionItem i;
        // Equal labels and an empty filter give equal scores, which leaves the order to the sort
        // text.
        i.label = "same";
        // The length is passed explicitly because some keys contain a NUL, where a plain C string
        // would end.
        i.sortText = jx::ImmutableString(jx::StringView(k.data(), k.size()));
        list.push_back(i);
    }
    CompletionCandidates c;
    c.append(list);
    c.setFilter("");
    std::vector<std::string> want(std::begin(keys), std::end(keys));
    // std::string compares bytes as unsigned values, so it gives the wanted order: "ab" comes
    // before "ab" with a NUL, "z" before 0x7F, and the key starting with 0xC3 last.
    std::sort(want.begin(), want.end());
    std::vector<std::string> got;
    for (int32_t r = 0; r < c.visibleCount(); ++r) got.emplace_back(c.row(r).sortText.sv());
    EXPECT_EQ(got, want);
}

TEST(CompletionCandidatesTest, TheOrderDoesNotDependOnArrival) {
    CompletionList list = items({"ab", "abc", "a_b", "ab", "Ab", "abd", "zab", "xaxb"});
    list[1].sortText = "0";
    list[3].detail = "second ab";
    CompletionRecency recency;
    recency.touch(QVID("zab"));
    std::vector<std::string> first;
    std::vector<size_t> order(list.size());
    // Starts from the sorted order, from which next_permutation steps through the arrangements one
    // after another. Eight items have 40320 of them, so the loop stops at 400.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    int permutations = 0;
    do {
        CompletionList shuffled;
        for (size_t i : order) shuffled.push_back(list[i]);
        // A new store for each arrangement, so nothing carries over but the shared recency, which
        // is not changed inside the loop.
        CompletionCandidates c(&recency);
        c.append(shuffled);
        c.setFilter("ab");
        std::vector<std::string> got;
        for (int32_t r = 0; r < c.visibleCount(); ++r)
            got.push_back(std::string(c.row(r).label.sv()) + "|" + std::string(c.row(r).detail.sv()));
        // The two items labelled "ab" are equal but for their place: they may swap.
        if (first.empty()) first = got;
        // Works on copies cut down to the labels, so that the two "ab" items compare equal
        // whichever comes first; got and first keep their details.
        std::vector<std::string> a = got, b = first;
        for (auto* v : {&a, &b})
            for (std::string& s : *v) s = s.substr(0, s.find('|'));
        EXPECT_EQ(a, b);
        ++permutations;
    } while (std::next_permutation(order.begin(), order.end()) && permutations < 400);
    // Score first; among "ab"-equal scores the sort key decides ("0" < "ab").
    CompletionCandidates c(&recency);
    c.append(list);
    c.setFilter("ab");
    ASSERT_GT(c.visibleCount(), 3);
    for (int32_t r = 1; r < c.visibleCount(); ++r)
        EXPECT_GE(c.visible()[size_t(r - 1)].score, c.visible()[size_t(r)].score);
}

} // namespace
} // namespace qv
