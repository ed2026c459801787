#pragma once
// Loggers and log sinks, and report lines.
//
// A Logger has a name, a minimum level and an ordered list of sinks; a
// message is formatted once into a LogRecord and handed to every sink whose
// own minimum level lets it through. LogSinkDebugOut writes lines to the
// back end's text output (standard error); LogSinkMemory keeps every record
// for the log view and tells it about new entries on the UI thread.
// reportError writes a printf-style report line straight to the text output
// and keeps the latest lines for the log views that open later.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/immutable_string.h"
#include "base/message_queue.h"
#include "base/slot.h"
#include "base/string_builder.h"

namespace jx {

using LogLevel = uint32_t;
enum : LogLevel {
    kLogNever = 0,
    kLogTrace = 1,
    kLogDebug = 2,
    kLogInfo = 3,
    kLogWarning = 4,
    kLogError = 5,
};

// "Never", "Trace", "Debug", "Info", "Warning", "Error"; "" past the table.
const char* logLevelName(LogLevel level);

// Levels 1, 2, 4 and 5 wrap the text in the level's ANSI colour prefix and
// the reset suffix ESC "[0m"; other levels leave it unchanged.
ImmutableString colorizeLogText(StringView text, LogLevel level);

struct LogRecord {
    ImmutableString loggerName;
    ImmutableString text; // without a trailing newline as a rule
    int64_t reserved64 = -1;
    int32_t reserved32 = -1;
    LogLevel level = kLogNever;
};

class Logger;

class LogSink {
public:
    explicit LogSink(LogLevel level) : level_(level) {}
    // Detaches from the logger it is attached to.
    virtual ~LogSink();
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

    virtual void write(const LogRecord& record) = 0;
    // A piece of an unfinished line.
    virtual void writePartial(const LogRecord& /*record*/, bool /*flag*/) {}
    // The end of an unfinished line.
    virtual void writeLineEnd(const LogRecord& record) { write(record); }

    LogLevel level() const { return level_; }
    void setLevel(LogLevel level) { level_ = level; }
    Logger* logger() const { return logger_; }

private:
    friend class Logger;
    LogLevel level_;
    Logger* logger_ = nullptr;
};

class Logger {
public:
    Logger(ImmutableString name, LogLevel level);
    // Flushes the pending text, detaches every sink and deletes the owned ones.
    virtual ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void addSink(LogSink* sink, bool owned);
    void removeSink(LogSink* sink);

    // Written when the logger's level is not 0 and not above the message's.
    void log(LogLevel level, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    void logV(LogLevel level, const char* format, va_list args);
    // A level-4 message, written when the logger's level is 1 to 4.
    void warning(StringView text);
    void write(const LogRecord& record);

    // Unfinished lines: appendPending adds a piece (handed to the sinks as a
    // partial record), endPending closes the line with its whole text. The
    // destructor closes a line that is still open.
    void appendPending(LogLevel level, StringView text);
    void endPending();

    const ImmutableString& name() const {
        return name_;
    }
    LogLevel level() const {
        return level_;
    }
    void setLevel(LogLevel level) {
        level_ = level;
    }
    size_t sinkCount() const;

private:
    friend class LogSink;
    struct SinkEntry {
        LogSink* sink;
        bool owned;
    };
    static bool passes(const LogSink& sink, LogLevel level) {
        return sink.level() != 0 && level != 0 && level >= sink.level();
    }
    void flushPendingLocked();

    ImmutableString name_;
    LogLevel level_;
    mutable std::mutex mutex_;
    StringBuilder pendingText_;
    LogLevel pendingLevel_ = kLogInfo;
    bool pendingFlag_ = false;
    std::vector<SinkEntry> sinks_;
};

// Writes each record as one line to the back end's text output, leaving out
// ANSI colour sequences.
class LogSinkDebugOut : public LogSink {
public:
    explicit LogSinkDebugOut(LogLevel level) : LogSink(level) {}
    void write(const LogRecord& record) override;
};

// Keeps every record for the log view. Writers on any thread append to an
// incoming list; the records are moved into the entries on the UI thread of
// the sink's message queue, which then raises the update slot. Entries never
// move once stored.
class LogSinkMemory : public LogSink, public qv::MessageHandler {
public:
    enum Update : int32_t {
        kAppended = 0,     // index -1
        kChanged = 1,      // the entry at the index changed
        kAboutToClear = 2, // index -1
        kCleared = 3,      // index -1
    };
    static constexpr int64_t kMaxEntries = 8388607;

    LogSinkMemory(qv::MessageQueue* queue, LogLevel level);
    explicit LogSinkMemory(LogLevel level);
    ~LogSinkMemory() override;

    void write(const LogRecord& record) override;
    void writePartial(const LogRecord& record, bool flag) override;
    void writeLineEnd(const LogRecord& record) override;

    // UI thread.
    void clear();
    int64_t count() const { return count_; }
    const LogRecord* entry(int64_t index) const;
    bool colorEnabled() const { return color_; }
    void setColorEnabled(bool on) { color_ = on; }

    // Every connected view hears the updates, in connection order; a
    // connection may disconnect itself while it is called.
    jx::SlotList<Update, int32_t> updateSignal;

protected:
    void onMessageReceived(qv::Message& message) override;

private:
    struct Incoming {
        LogRecord record;
        int32_t kind;
    };
    void incoming(const LogRecord& record, int32_t kind);
    void drain();
    int64_t appendEntry(LogRecord record);
    LogRecord* slotOf(int64_t index) const;
    void colorInPlace(ImmutableString& text, LogLevel level) const;
    void destroyEntries();

    std::mutex mutex_;
    std::vector<Incoming> incoming_;
    std::atomic<uint8_t> posted_{0};
    int64_t count_ = 0;
    LogRecord* blocks_[16] = {};
    std::vector<Incoming> drainList_;
    StringBuilder openLine_;
    int64_t openIndex_ = -1;
    bool color_ = false;
};

// Report lines: printf-style text to the back end's text output (standard
// error when no back end is bound). Never fatal.
void reportError(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void outputText(StringView text);
void outputText(const char* text);

// The report lines are kept too, the latest kKeptReportLines of them, each
// cut at kKeptReportLineBytes, so a log view that opens later still shows
// what the process reported at its start. A sink that follows them hears
// the kept lines at once, oldest first, then each new one as it comes, as
// records of the logger "report" at the warning level (one record a line).
// Its write may be called from any thread that reports.
constexpr size_t kKeptReportLines = 256;
constexpr size_t kKeptReportLineBytes = 1024;
void followReportLines(LogSink* sink);
// Safe for a sink that does not follow them.
void unfollowReportLines(LogSink* sink);

} // namespace jx
