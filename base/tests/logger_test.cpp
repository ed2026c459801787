/*
 * Checks how log text travels from a logger to its sinks, and how report lines reach the output
 * and their followers. A record must pass the logger's level and then the sink's level before the
 * sink sees it. Some sinks act at once, while the memory sink holds records back until its message
 * queue is processed, so its tests call processMessages before they look at entries. Ownership is
 * given when a sink is added: owned sinks die with the logger, the others only get detached.
 */
#include "base/logger.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/string_format.h"
#include "base/tests/test_backend.h"

namespace {

using jx::Logger;
using jx::LogRecord;
using jx::LogSink;
using jx::LogSinkDebugOut;
using jx::LogSinkMemory;
using kmo_test::BoundBackend;

// Keeps the text of what arrives, in order of arrival. Pieces of an open line carry a "~" in
// front, so a test can tell them from a whole line, which comes through write and has no mark.
struct CollectingSink : LogSink {
    explicit CollectingSink(jx::LogLevel level) : LogSink(level) {}
    void write(const LogRecord& record) override { texts.push_back(std::string(record.text.sv())); }
    void writePartial(const LogRecord& record, bool) override {
        texts.push_back("~" + std::string(record.text.sv()));
    }
    std::vector<std::string> texts;
};

TEST(Logger, LevelsOfLoggerAndSinks) {
    struct Case {
        jx::LogLevel loggerLevel;
        jx::LogLevel sinkLevel;
        std::vector<std::string> expected; // of messages at levels 0..5
    };
    // Both levels have to let a message through. With the logger at 3 and the sink at 4, m3 passes
    // the logger and stops at the sink, which leaves m4 and m5. With both at 1, m0 is still
    // dropped, since 0 is not a level a message can be heard at.
    const std::vector<Case> cases = {
        {3, 1, {"m3", "m4", "m5"}},
        {3, 4, {"m4", "m5"}},
        {1, 1, {"m1", "m2", "m3", "m4", "m5"}},
        {5, 0, {}}, // a sink at level 0 receives nothing
        {0, 1, {}}, // a logger at level 0 writes nothing
    };
    for (const Case& c : cases) {
        Logger logger(jx::ImmutableString("Debug"), c.loggerLevel);
        CollectingSink sink(c.sinkLevel);
        // The false leaves ownership with the test, as the sink lives on the stack.
        logger.addSink(&sink, false);
        for (jx::LogLevel level = 0; level <= 5; ++level) logger.log(level, "m%u", level);
        EXPECT_EQ(sink.texts, c.expected) << "logger " << c.loggerLevel << " sink " << c.sinkLevel;
        // The sink is declared after the logger and dies before it. Removing it must also clear
        // its pointer back to the logger, which the next line checks.
        logger.removeSink(&sink);
        EXPECT_EQ(sink.logger(), nullptr);
    }
}

TEST(Logger, WarningHonoursTheLoggerLevel) {
    for (jx::LogLevel level : {0u, 1u, 4u, 5u}) {
        Logger logger(jx::ImmutableString("w"), level);
        CollectingSink sink(1);
        logger.addSink(&sink, false);
        logger.warning("careful");
        // A warning has level 4, so a logger at 5 drops it and a logger at 0 is off. The sink at
        // level 1 plays no part in the result.
        const bool expected = level >= 1 && level <= 4;
        EXPECT_EQ(sink.texts.size(), expected ? 1u : 0u) << "logger level " << level;
    }
}

TEST(Logger, SinksDetachFromEitherSide) {
    int deleted = 0;
    struct Owned : CollectingSink {
        // Counts its own deletion through a pointer, because the object is gone by the time the
        // test looks.
        explicit Owned(int* d) : CollectingSink(1), d(d) {}
        ~Owned() override { ++*d; }
        int* d;
    };
    auto* unowned = new CollectingSink(1);
    {
        Logger logger(jx::ImmutableString("L"), 1);
        logger.addSink(new Owned(&deleted), true);
        // Placed between the two owned sinks, so its removal has to close a gap in the middle of
        // the list.
        logger.addSink(unowned, false);
        logger.addSink(new Owned(&deleted), true);
        EXPECT_EQ(logger.sinkCount(), 3u);
        delete unowned; // removes itself, order of the others kept
        EXPECT_EQ(logger.sinkCount(), 2u);
        // Reaches the two remaining sinks. A pointer to the deleted one, if still held, would be
        // used here.
        logger.log(3, "x");
    } // deletes the owned sinks without coming back for its own mutex
    EXPECT_EQ(deleted, 2);

    // Declared outside the logger's scope, so this time the logger goes first and has to detach
    // the sink.
    CollectingSink survivor(1);
    {
        Logger logger(jx::ImmutableString("L"), 1);
        logger.addSink(&survivor, false);
        // Each piece goes to the sink as soon as it is appended, and the joined text follows once
        // the line closes. Two pieces therefore give three texts.
        logger.appendPending(3, "unfinished ");
        logger.appendPending(3, "line");
    } // the destructor closes the open line
    EXPECT_EQ(survivor.logger(), nullptr);
    EXPECT_EQ(survivor.texts, (std::vector<std::string>{"~unfinished ", "~line", "unfinished line"}));
}

TEST(LogSinkDebugOut, WritesPlainLinesWithoutColourSequences) {
    BoundBackend bound;
    struct Case {
        const char* text;
        const char* written;
    };
    // A newline is added only where the text doesn't end in one: "ready\n" stays as it is, and the
    // empty text becomes a single "\n". In the last case "\x1b[33" has no closing "m", so the rest
    // of the text is dropped before the newline is added.
    const std::vector<Case> cases = {
        {"ready\n", "ready\n"},
        {"\x1b[31;1mword\x1b[0m", "word\n"},
        {"no newline", "no newline\n"},
        {"", "\n"},
        {"keep \x1b"
         "x and \x1b[33",
         "keep \x1bx and \n"}, // a bare ESC stays; an open sequence runs to the end
    };
    Logger logger(jx::ImmutableString("Debug"), 1);
    logger.addSink(new LogSinkDebugOut(1), true);
    for (const Case& c : cases) {
        LogRecord record{jx::ImmutableString("Debug"), jx::ImmutableString(c.text), -1, -1, 3};
        logger.write(record);
        // Taking the output also empties it, so each case is compared with its own text only.
        EXPECT_EQ(bound.backend.takeOutput(), c.written) << c.text;
    }
}

// Levels 5 and 1 put a sequence in front and a reset behind. Levels 3 and 0 have no sequence and
// get no reset either, so their text comes back unchanged.
TEST(LogSinkDebugOut, ColorizedTextHasTheLevelPrefixes) {
    EXPECT_EQ(jx::colorizeLogText("word", 5).sv(), "\x1b[31;1mword\x1b[0m");
    EXPECT_EQ(jx::colorizeLogText("word", 1).sv(), "\x1b[90mword\x1b[0m");
    EXPECT_EQ(jx::colorizeLogText("word", 3).sv(), "word");
    EXPECT_EQ(jx::colorizeLogText("word", 0).sv(), "word");
    EXPECT_STREQ(jx::logLevelName(4), "Warning");
}

TEST(ReportLines, ReachTheTextOutputOrStandardError) {
    {
        // The inner scope decides where the text goes. While the back end is bound it receives the
        // lines, and once the scope ends they fall through to standard error.
        BoundBackend bound;
        jx::reportError("qv2: %s failed (%lu)\n", "RegisterClassExW", 5ul);
        jx::outputText(jx::StringView("tail\n", 5));
        EXPECT_EQ(bound.backend.takeOutput(), "qv2: RegisterClassExW failed (5)\ntail\n");
    }
    testing::internal::CaptureStderr();
    jx::reportError("qv2: no back end %d\n", 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qv2: no back end 7\n");
}

// The kept report lines are shared by the whole program: each case looks
// only at the lines it wrote, by a mark of its own.
std::vector<std::string> marked(const std::vector<std::string>& texts, const std::string& mark) {
    // Keeps the order of the input, so callers may rely on the first and last elements.
    std::vector<std::string> out;
    for (const std::string& t : texts)
        if (t.find(mark) != std::string::npos) out.push_back(t);
    return out;
}

TEST(ReportLines, AFollowerHearsTheKeptLinesFirstThenEachNewOne) {
    BoundBackend bound;
    // One call may hold several lines. They are kept apart and without their newlines, so this
    // call and the next one make three lines.
    jx::reportError("early-1: no sequencer\nearly-1: second line\n");
    jx::reportError("early-1: a third\n");
    CollectingSink sink(1);
    jx::followReportLines(&sink);
    jx::followReportLines(&sink); // a second call adds nothing
    EXPECT_EQ(
        marked(sink.texts, "early-1"),
        (std::vector<std::string>{"early-1: no sequencer", "early-1: second line", "early-1: a third"}));
    jx::reportError("early-1: later\n");
    // Three kept lines and one new one. A sink registered twice would have heard the new line
    // twice and made this five.
    EXPECT_EQ(marked(sink.texts, "early-1").size(), 4u);
    // The sink is a local variable, so it has to stop following before it goes out of scope.
    jx::unfollowReportLines(&sink);
    jx::reportError("early-1: unheard\n");
    EXPECT_EQ(marked(sink.texts, "early-1").back(), "early-1: later");
    jx::unfollowReportLines(&sink); // not following: nothing happens
    EXPECT_NE(bound.backend.takeOutput().find("early-1: unheard\n"), std::string::npos)
        << "the text output still gets every line";
}

TEST(ReportLines, OnlyTheLatestAreKeptAndLongLinesAreCut) {
    BoundBackend bound;
    // These lines and the two long ones below come to 42 more than are kept. Numbers 0 to 41 fall
    // out, and "kept-2 42" becomes the oldest line left.
    const size_t n = jx::kKeptReportLines + 40;
    for (size_t i = 0; i < n; ++i) jx::reportError("kept-2 %zu\n", i);
    // A line of two-byte characters, cut where no character is split.
    const std::string longLine = "kept-2 " + std::string(jx::kKeptReportLineBytes, 'x') + "\n";
    std::string wide = "kept-2 ";
    while (wide.size() < jx::kKeptReportLineBytes + 8) wide += "\xd0\x96"; // Ж
    jx::reportError("%s", longLine.c_str());
    jx::reportError("%s\n", wide.c_str());
    bound.backend.takeOutput();
    CollectingSink sink(1);
    // Following replays the kept lines at once, so the sink can stop right away and still hold
    // them all.
    jx::followReportLines(&sink);
    jx::unfollowReportLines(&sink);
    const std::vector<std::string> got = marked(sink.texts, "kept-2");
    ASSERT_EQ(got.size(), jx::kKeptReportLines);
    EXPECT_EQ(got.front(), "kept-2 42") << "the oldest lines went first";
    EXPECT_EQ(got[got.size() - 2], longLine.substr(0, jx::kKeptReportLineBytes));
    EXPECT_LE(got.back().size(), jx::kKeptReportLineBytes);
    // Backing off from the middle of a two-byte character costs one byte at most, so the cut line
    // is either full or one byte short.
    EXPECT_GE(got.back().size(), jx::kKeptReportLineBytes - 1);
    EXPECT_EQ(wide.compare(0, got.back().size(), got.back()), 0);
    // The 7 bytes of the mark are taken off first. What remains must be an even count, as each
    // character fills two bytes.
    EXPECT_EQ((got.back().size() - 7) % 2, 0u) << "no character is cut in two";
}

// Gives each test a bound back end, a queue and a record of the update signals. The back end is
// declared first, so it exists before the queue and outlives it. Sinks made in a test body die
// before the queue they post to.
class LogSinkMemoryTest : public testing::Test {
protected:
    BoundBackend bound;
    qv::MessageQueue queue;
    std::vector<std::pair<int32_t, int32_t>> updates;
    jx::Slot<LogSinkMemory::Update, int32_t> watcher;

    // Stores each signal as a pair of update and index. The tests see 0 for an added entry, 1 for
    // a changed one, and 2 and 3 before and after a clear. The index is -1 where no single entry
    // is meant.
    void watch(LogSinkMemory& sink) {
        watcher.setCallback([this](LogSinkMemory::Update u, int32_t index) {
            updates.push_back({u, index});
        });
        sink.updateSignal.connect(watcher);
    }
    // Uses the entry without a null check, so the index must be below count().
    static std::string textAt(const LogSinkMemory& sink, int64_t i) {
        return std::string(sink.entry(i)->text.sv());
    }
};

TEST_F(LogSinkMemoryTest, PartialPiecesBecomeOneEntryWithUpdates) {
    LogSinkMemory sink(&queue, 1);
    watch(sink);
    LogRecord piece{jx::ImmutableString("L"), jx::ImmutableString("a"), -1, -1, 3};
    sink.writePartial(piece, true);
    piece.text = "b";
    sink.writePartial(piece, false);
    EXPECT_EQ(sink.count(), 0); // nothing before the UI thread drains
    queue.processMessages();
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(textAt(sink, 0), "ab");
    // Both pieces arrived before the queue was processed, so they were joined first and the
    // watcher heard of one new entry only.
    EXPECT_EQ(updates, (std::vector<std::pair<int32_t, int32_t>>{{0, -1}}));

    piece.text = "c";
    // The line is still open, so this piece extends entry 0 and is signalled as a change of index
    // 0.
    sink.writePartial(piece, true);
    queue.processMessages();
    EXPECT_EQ(textAt(sink, 0), "abc");
    piece.text = "final";
    // Ending the line replaces the collected text: the entry becomes "final", not "abcfinal". It
    // also closes the entry, so the next record starts a new one.
    sink.writeLineEnd(piece);
    sink.write(LogRecord{jx::ImmutableString("L"), jx::ImmutableString("next"), -1, -1, 3});
    queue.processMessages();
    ASSERT_EQ(sink.count(), 2);
    EXPECT_EQ(textAt(sink, 0), "final");
    EXPECT_EQ(textAt(sink, 1), "next");
    // The last two pairs come from one pass. The new entry "next" is signalled before the change
    // to entry 0, although the change was written first.
    EXPECT_EQ(updates, (std::vector<std::pair<int32_t, int32_t>>{{0, -1}, {1, 0}, {0, -1}, {1, 0}}));
}

TEST_F(LogSinkMemoryTest, ColoursOnlyWhenTheFlagIsSet) {
    LogSinkMemory sink(&queue, 1);
    Logger logger(jx::ImmutableString("Debug"), 1);
    logger.addSink(&sink, false);
    logger.log(5, "plain");
    // The first record becomes an entry before the flag is set. Turning colours on later doesn't
    // touch entries that already exist.
    queue.processMessages();
    sink.setColorEnabled(true);
    logger.log(5, "red");
    logger.log(3, "info");
    queue.processMessages();
    ASSERT_EQ(sink.count(), 3);
    EXPECT_EQ(textAt(sink, 0), "plain");
    EXPECT_EQ(textAt(sink, 1), "\x1b[31;1mred\x1b[0m");
    EXPECT_EQ(textAt(sink, 2), "info");
    EXPECT_EQ(sink.entry(1)->loggerName.sv(), "Debug");
    EXPECT_EQ(sink.entry(1)->level, 5u);
    logger.removeSink(&sink);
}

TEST_F(LogSinkMemoryTest, ClearSignalsAroundRemovingEverything) {
    LogSinkMemory sink(&queue, 1);
    watch(sink);
    for (int i = 0; i < 3; ++i) sink.write(LogRecord{{}, jx::ImmutableString("x"), -1, -1, 3});
    queue.processMessages();
    // Still waiting in the queue when clear runs. The clear has to drop it along with its posted
    // message, or it would turn up as an entry afterwards.
    sink.write(LogRecord{{}, jx::ImmutableString("undelivered"), -1, -1, 3});
    updates.clear();
    sink.clear();
    EXPECT_EQ(sink.count(), 0);
    EXPECT_EQ(queue.messageCount(), 0u);
    // Both signals come from inside clear, with no pass over the queue in between.
    EXPECT_EQ(updates, (std::vector<std::pair<int32_t, int32_t>>{{2, -1}, {3, -1}}));
    // The sink takes records again after a clear.
    sink.write(LogRecord{{}, jx::ImmutableString("again"), -1, -1, 3});
    queue.processMessages();
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(textAt(sink, 0), "again");
}

TEST_F(LogSinkMemoryTest, EveryConnectedViewHearsTheUpdatesInOrder) {
    LogSinkMemory sink(&queue, 1);
    watch(sink);
    std::vector<int32_t> second;
    jx::Slot<LogSinkMemory::Update, int32_t> other([&](LogSinkMemory::Update u, int32_t) {
        // Packs the update and the number of pairs the first watcher holds into one value. Being
        // called second gives 0 + 10 * 1 = 10, and being called first would give 0.
        second.push_back(int32_t(u) + 10 * int32_t(updates.size()));
    });
    sink.updateSignal.connect(other);
    sink.write(LogRecord{{}, jx::ImmutableString("x"), -1, -1, 3});
    queue.processMessages();
    EXPECT_EQ(updates, (std::vector<std::pair<int32_t, int32_t>>{{0, -1}}));
    EXPECT_EQ(second, std::vector<int32_t>{10}) << "the second view is called after the first";
    other.disconnect();
    sink.clear();
    EXPECT_EQ(second.size(), 1u);
    // One pair for the added entry and two from the clear. The disconnected view stays at its
    // single value.
    EXPECT_EQ(updates.size(), 3u);
}

TEST_F(LogSinkMemoryTest, EntriesKeepTheirAddressesAcrossBlocks) {
    LogSinkMemory sink(&queue, 1);
    sink.write(LogRecord{{}, jx::ImmutableString("first"), -1, -1, 3});
    queue.processMessages();
    const LogRecord* first = sink.entry(0);
    for (int i = 1; i < 3000; ++i) {
        sink.write(LogRecord{{}, jx::formatImmutable("{}", i), -1, -1, 3});
        // Processing after every 700 records makes the storage grow over several passes, not in
        // one.
        if (i % 700 == 0) queue.processMessages();
    }
    queue.processMessages();
    ASSERT_EQ(sink.count(), 3000);
    // Views may hold on to an entry's pointer, so growth must not move entries that are already
    // stored.
    EXPECT_EQ(sink.entry(0), first);
    // Record i has the text of i, so a wrong position shows at once. The indexes sit on both sides
    // of powers of two and at the very end.
    for (int i : {255, 256, 511, 512, 1023, 1024, 2047, 2048, 2999})
        EXPECT_EQ(textAt(sink, i), std::to_string(i));
    EXPECT_EQ(sink.entry(3000), nullptr);
    EXPECT_EQ(sink.entry(-1), nullptr);
}

// Adds nothing to the fixture. TEST_F uses the class name as the suite name, so a separate suite
// needs a class of its own.
class LogSinkMemoryConcurrency : public LogSinkMemoryTest {};

TEST_F(LogSinkMemoryConcurrency, WritersOnManyThreadsPostOneDrainAtATime) {
    LogSinkMemory sink(&queue, 1);
    Logger logger(jx::ImmutableString("Debug"), 1);
    logger.addSink(&sink, false);
    constexpr int kThreads = 4, kEach = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is copied because the loop changes it. The rest is taken by reference,
        // so the threads must be joined before these locals go.
        threads.emplace_back([&, t]() {
            for (int i = 0; i < kEach; ++i) logger.log(3, "t%d-%d", t, i);
        });
    }
    int drains = 0;
    while (sink.count() < kThreads * kEach) {
        // However many records are waiting, at most one message stands in the queue for them.
        EXPECT_LE(queue.messageCount(), 1u);
        if (queue.messageCount() == 1) ++drains;
        queue.processMessages();
        std::this_thread::yield();
    }
    for (std::thread& t : threads) t.join();
    queue.processMessages();
    EXPECT_EQ(sink.count(), kThreads * kEach);
    EXPECT_GE(drains, 1);
    // Ties the wakes to the passes over the queue, not to the 1600 records written.
    EXPECT_LE(bound.backend.wakes.load(), drains + 1);
    logger.removeSink(&sink);
}

} // namespace
