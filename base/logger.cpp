/*
 * Carries log messages to sinks, and report lines to the text output. A Logger filters by level,
 * builds a record and, holding its mutex, hands it to the sinks whose own level admits it. The
 * memory sink queues records under a second mutex and posts one message for a batch; handling that
 * message drains the queue into block storage and signals the views. Report lines bypass the
 * loggers: they go straight to the output, then into a shared bounded list with its own mutex,
 * which also feeds the followers.
 */
#include "base/logger.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <new>

#include "base/backend_use.h"
#include "base/wake_up.h"

namespace jx {

namespace {

constexpr const char* kLevelNames[] = {"Never", "Trace", "Debug", "Info", "Warning", "Error"};
constexpr const char* kResetSuffix = "\x1b[0m";

// Null stands for a level without a colour, which colorizeLogText takes as the sign to leave the
// text unwrapped.
const char* colorPrefix(LogLevel level) {
    switch (level) {
    case kLogTrace:
        return "\x1b[90m";
    case kLogDebug:
        return "\x1b[37m";
    case kLogWarning:
        return "\x1b[33m";
    case kLogError:
        return "\x1b[31;1m";
    default:
        return nullptr;
    }
}

// The text output: the bound back end, or standard error directly while no
// back end is bound (start-up and shutdown reports are not lost).
void writeOut(const char* text) {
    qv::BackendUse use;
    if (qv::BackendI* backend = use.get()) {
        backend->writeText(text);
    } else {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

} // namespace

const char* logLevelName(LogLevel level) {
    // The level is unsigned, so this one comparison covers every value outside the table.
    return level < 6 ? kLevelNames[level] : "";
}

ImmutableString colorizeLogText(StringView text, LogLevel level) {
    const char* prefix = colorPrefix(level);
    if (!prefix) return ImmutableString(text);
    StringBuilder builder;
    // The longest prefix takes 7 bytes and the reset suffix 4, so 12 extra bytes hold both.
    builder.reserve(text.length() + 12);
    builder.appendCString(prefix);
    builder.appendView(text);
    builder.appendCString(kResetSuffix);
    return builder.take();
}

// ---- LogSink / Logger --------------------------------------------------------

LogSink::~LogSink() {
    if (Logger* logger = logger_) {
        std::lock_guard<std::mutex> lock(logger->mutex_);
        for (auto it = logger->sinks_.begin(); it != logger->sinks_.end(); ++it) {
            if (it->sink == this) {
                logger->sinks_.erase(it);
                break;
            }
        }
        logger_ = nullptr;
    }
}

Logger::Logger(ImmutableString name, LogLevel level) : name_(std::move(name)), level_(level) {}

Logger::~Logger() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Must come before the sinks are detached, or an open line would have nobody left to receive
    // its end.
    flushPendingLocked();
    // Every logger pointer is cleared before any owned sink is deleted, so a
    // sink's destructor does not come back for this mutex.
    for (SinkEntry& entry : sinks_) entry.sink->logger_ = nullptr;
    std::vector<SinkEntry> sinks;
    sinks.swap(sinks_);
    for (SinkEntry& entry : sinks) {
        if (entry.owned) delete entry.sink;
    }
}

void Logger::addSink(LogSink* sink, bool owned) {
    if (!sink) return;
    std::lock_guard<std::mutex> lock(mutex_);
    sink->logger_ = this;
    sinks_.push_back({sink, owned});
}

// Only detaches: a sink added as owned is not deleted here, so from now on the caller must see to
// its deletion.
void Logger::removeSink(LogSink* sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->sink == sink) {
            sink->logger_ = nullptr;
            sinks_.erase(it);
            return;
        }
    }
}

size_t Logger::sinkCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sinks_.size();
}

void Logger::log(LogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    logV(level, format, args);
    va_end(args);
}

void Logger::logV(LogLevel level, const char* format, va_list args) {
    // Level 0 on the logger switches it off, and level 0 on a message keeps it from being written.
    // A logger at 3 drops a message at 2 and passes one at 4.
    if (level_ == 0 || level == 0 || level < level_) return;
    LogRecord record;
    record.loggerName = name_;
    ImmutableString::setFormattedV(record.text, format ? format : "", args);
    record.level = level;
    write(record);
}

void Logger::warning(StringView text) {
    // At 0 the logger is off and at 5 only errors pass, so both drop this level-4 message.
    if (level_ < 1 || level_ > 4) return;
    LogRecord record;
    record.loggerName = name_;
    record.text = ImmutableString(text);
    record.level = kLogWarning;
    write(record);
}

// Does not test the logger's own level; callers that want that filter apply it first. Sinks run
// with the mutex held, so a sink's write must not call back into this logger.
void Logger::write(const LogRecord& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (SinkEntry& entry : sinks_) {
        if (passes(*entry.sink, record.level)) entry.sink->write(record);
    }
}

void Logger::appendPending(LogLevel level, StringView text) {
    if (level_ == 0 || level == 0 || level < level_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    pendingText_.appendView(text);
    // The closing record takes the level of the latest piece: a Debug piece followed by an Error
    // piece closes as Error.
    pendingLevel_ = level;
    pendingFlag_ = true;
    // The partial record holds just this piece; the whole text so far stays in pendingText_ until
    // the line is closed.
    LogRecord record{name_, ImmutableString(text), -1, -1, level};
    for (SinkEntry& entry : sinks_) {
        if (passes(*entry.sink, level)) entry.sink->writePartial(record, true);
    }
}

void Logger::endPending() {
    std::lock_guard<std::mutex> lock(mutex_);
    flushPendingLocked();
}

// The caller holds mutex_, which is not recursive. Without an open line this does nothing, so
// endPending may be called at any time.
void Logger::flushPendingLocked() {
    if (!pendingFlag_) return;
    LogRecord record{name_, ImmutableString(pendingText_.view()), -1, -1, pendingLevel_};
    for (SinkEntry& entry : sinks_) {
        if (passes(*entry.sink, record.level)) entry.sink->writeLineEnd(record);
    }
    pendingText_.clear();
    pendingFlag_ = false;
}

// ---- LogSinkDebugOut -----------------------------------------------------------

void LogSinkDebugOut::write(const LogRecord& record) {
    const StringView text = record.text.view();
    bool hasEsc = false;
    for (char c : text) {
        if (c == 27) {
            hasEsc = true;
            break;
        }
    }
    // Text that already ends in a newline and has no escape character goes out as it is, without a
    // copy.
    if (!hasEsc && !text.empty() && text[text.length() - 1] == '\n') {
        writeOut(record.text.c_str());
        return;
    }
    // One buffer per thread, reused from call to call, so that concurrent writers need no lock
    // here.
    thread_local StringBuilder line;
    line.clear();
    line.reserve(text.length() + 1);
    for (size_t i = 0; i < text.length(); ++i) {
        // Skips from ESC "[" through the next "m", so ESC "[33mhi" ESC "[0m" becomes "hi". An ESC
        // without a "[" after it is kept.
        if (text[i] == 27 && i + 1 < text.length() && text[i + 1] == '[') {
            size_t j = i + 2;
            while (j < text.length() && text[j] != 'm') ++j;
            i = j; // past the "m", or the end
            continue;
        }
        line.appendChar(text[i]);
    }
    // An empty record still yields one blank line.
    if (line.empty() || line[line.length() - 1] != '\n') line.appendChar('\n');
    writeOut(line.cString());
}

// ---- LogSinkMemory -------------------------------------------------------------

namespace {

constexpr int64_t kFirstBlock = 256;

// Block sizes run 256, 256, 512, 1024 and so on: from block 2 each block holds as many entries as
// all blocks before it together.
int64_t blockCapacity(int32_t block) {
    return block < 2 ? kFirstBlock : kFirstBlock << (block - 1);
}

// Finds the block and the place in it for a non-negative index. Index 1000 gives q = 3, which has
// 2 bits, so it is block 2 at offset 1000 - 512 = 488. The highest index, kMaxEntries - 1, gives q
// = 32767 with 15 bits, so it lands in block 15, the last one in blocks_.
void locate(int64_t index, int32_t& block, int64_t& offset) {
    if (index < 2 * kFirstBlock) {
        block = static_cast<int32_t>(index / kFirstBlock);
        offset = index % kFirstBlock;
        return;
    }
    uint64_t q = static_cast<uint64_t>(index / kFirstBlock);
    int32_t bits = 0;
    while (q) {
        ++bits;
        q >>= 1;
    }
    block = bits;
    offset = index - (kFirstBlock << (bits - 1));
}

} // namespace

LogSinkMemory::LogSinkMemory(qv::MessageQueue* queue, LogLevel level)
    : LogSink(level), MessageHandler(queue) {}

LogSinkMemory::LogSinkMemory(LogLevel level) : LogSink(level), MessageHandler() {}

LogSinkMemory::~LogSinkMemory() {
    // Stop receiving before the entries go; the base destructors detach the
    // sink from its logger and delete the queued drain message.
    deleteAllMessages();
    destroyEntries();
}

void LogSinkMemory::write(const LogRecord& record) {
    incoming(record, 0);
}

void LogSinkMemory::writePartial(const LogRecord& record, bool flag) {
    incoming(record, flag ? 1 : 2);
}

void LogSinkMemory::writeLineEnd(const LogRecord& record) {
    incoming(record, 3);
}

// Callable from any thread. The kind tells drain what the record is: 0 a whole line, 1 or 2 a
// piece of an open line, 3 the end of one.
void LogSinkMemory::incoming(const LogRecord& record, int32_t kind) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        incoming_.push_back({record, kind});
    }
    // The record is queued before the flag is tested, so a writer that finds the flag set can rely
    // on the message already under way to pick it up.
    if (posted_.exchange(1) == 1) return;
    postMessage(::QVID());
    qv::requestWakeUp();
}

void LogSinkMemory::onMessageReceived(qv::Message&) {
    // Cleared before draining: a record that arrives after the swap in drain then posts a new
    // message. Cleared afterwards, such a record could sit in the queue with no message to fetch
    // it.
    posted_.store(0);
    drain();
}

LogRecord* LogSinkMemory::slotOf(int64_t index) const {
    int32_t block = 0;
    int64_t offset = 0;
    locate(index, block, offset);
    return blocks_[block] ? blocks_[block] + offset : nullptr;
}

const LogRecord* LogSinkMemory::entry(int64_t index) const {
    if (index < 0 || index >= count_) return nullptr;
    return slotOf(index);
}

// Colour is applied when text is stored, so switching it on or off does not touch entries already
// kept.
void LogSinkMemory::colorInPlace(ImmutableString& text, LogLevel level) const {
    if (color_) text = colorizeLogText(text.view(), level);
}

// Returns the new index, or -1 when the sink is full, in which case the record is dropped. Blocks
// are allocated raw on first use and a full block is never reallocated, which keeps pointers from
// entry valid until the entries are destroyed.
int64_t LogSinkMemory::appendEntry(LogRecord record) {
    if (count_ > kMaxEntries - 1) return -1;
    const int64_t index = count_;
    int32_t block = 0;
    int64_t offset = 0;
    locate(index, block, offset);
    if (!blocks_[block]) {
        blocks_[block] = static_cast<LogRecord*>(
            ::operator new(sizeof(LogRecord) * static_cast<size_t>(blockCapacity(block))));
    }
    LogRecord* slot = new (blocks_[block] + offset) LogRecord(std::move(record));
    colorInPlace(slot->text, slot->level);
    // Counted only after construction, because destroyEntries runs a destructor for each index
    // below count_.
    ++count_;
    return index;
}

// The blocks are raw memory, so the records are destroyed by hand before the memory is released.
// Blocks that were never allocated are null, which operator delete accepts.
void LogSinkMemory::destroyEntries() {
    for (int64_t i = 0; i < count_; ++i) slotOf(i)->~LogRecord();
    for (LogRecord*& block : blocks_) {
        ::operator delete(block);
        block = nullptr;
    }
    count_ = 0;
}

void LogSinkMemory::drain() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping keeps the lock short: writers continue on the other vector while this batch is
        // worked through.
        incoming_.swap(drainList_);
    }
    bool appended = false;
    int64_t lastOpened = -1;
    int64_t changed = -1;
    bool grew = false;
    for (Incoming& item : drainList_) {
        switch (item.kind) {
        case 0:
            if (appendEntry(std::move(item.record)) >= 0) appended = true;
            break;
        case 3:
            if (openIndex_ < 0) {
                if (appendEntry(std::move(item.record)) >= 0) appended = true;
            } else if (LogRecord* open = slotOf(openIndex_)) {
                // The line end carries the complete text, so it replaces the pieces shown so far.
                open->text = item.record.text;
                colorInPlace(open->text, item.record.level);
                changed = openIndex_;
            }
            openIndex_ = -1;
            openLine_.clear();
            // The entry now has its final text, so the step after the loop must not overwrite it.
            grew = false;
            break;
        case 1:
        case 2:
            // Collected first, because the record may be moved away just below.
            openLine_.appendString(item.record.text);
            if (openIndex_ < 0) {
                const int64_t index = appendEntry(std::move(item.record));
                openIndex_ = index;
                if (index >= 0) {
                    appended = true;
                    lastOpened = index;
                }
            }
            grew = true;
            break;
        default:
            break;
        }
    }
    // Pieces are put into the entry once per batch, not once per piece, so a line built from many
    // pieces is rebuilt a single time.
    if (grew && openIndex_ >= 0) {
        if (LogRecord* open = slotOf(openIndex_)) {
            open->text = ImmutableString(openLine_.view());
            colorInPlace(open->text, open->level);
            changed = openIndex_;
        }
    }
    drainList_.clear();
    if (appended) updateSignal.emit(kAppended, -1);
    // An entry opened in this batch was already announced by kAppended and gets no separate
    // kChanged.
    if (changed != -1 && changed != lastOpened) updateSignal.emit(kChanged, static_cast<int32_t>(changed));
}

void LogSinkMemory::clear() {
    // Views hear this while the entries still exist, so they can let go of any pointers into them.
    updateSignal.emit(kAboutToClear, -1);
    deleteAllMessages();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        incoming_.clear();
        // The message that would have reset the flag has been deleted; left at 1, the flag would
        // stop later records from posting.
        posted_.store(0);
    }
    destroyEntries();
    openLine_.clear();
    openIndex_ = -1;
    updateSignal.emit(kCleared, -1);
}

// ---- report lines --------------------------------------------------------------

namespace {

// The kept report lines and the sinks that follow them. Made once and never
// destroyed: a thread may report while the process exits.
struct ReportLog {
    ImmutableString name = ImmutableString::fromStaticCString("report");
    std::mutex mutex;
    std::deque<LogRecord> kept;
    std::vector<LogSink*> followers;
};

ReportLog& reportLog() {
    static ReportLog* log = new ReportLog;
    return *log;
}

// A sink at level 0 receives nothing, the same rule that Logger::passes applies.
void handTo(LogSink& sink, const LogRecord& record) {
    if (sink.level() != 0 && record.level >= sink.level()) sink.write(record);
}

// Each line of the text becomes one record; empty lines are left out.
void keepReportText(StringView text) {
    ReportLog& log = reportLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    size_t start = 0;
    while (start < text.length()) {
        size_t end = start;
        while (end < text.length() && text[end] != '\n') ++end;
        // The rest of an overlong line is dropped. If a three-byte character starts at byte 1023,
        // the cut at 1024 falls inside it and moves back to 1023.
        size_t length = std::min(end - start, kKeptReportLineBytes);
        // A cut line ends before the cut character, not inside it.
        if (length < end - start)
            while (length > 0 && (uint8_t(text[start + length]) & 0xC0) == 0x80) --length;
        if (length > 0) {
            LogRecord record{log.name, ImmutableString(StringView(text.data() + start, length)), -1, -1,
                             kLogWarning};
            // Followers are called with the list locked, so their write must not report an error
            // or change the followers.
            for (LogSink* sink : log.followers) handTo(*sink, record);
            if (log.kept.size() == kKeptReportLines) log.kept.pop_front();
            log.kept.push_back(std::move(record));
        }
        start = end + 1;
    }
}

} // namespace

void reportError(const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    StringBuilder line;
    const bool ok = line.appendFormattedV(format, args);
    va_end(args);
    if (!ok) return;
    // The text goes out exactly as formatted, with no newline added; only the kept copy is split
    // into lines.
    writeOut(line.cString());
    keepReportText(line.view());
}

void followReportLines(LogSink* sink) {
    if (!sink) return;
    ReportLog& log = reportLog();
    // Replay and registration share one lock, so the sink neither misses nor repeats a line
    // reported meanwhile. The list holds plain pointers, so a sink must unfollow before it is
    // destroyed.
    std::lock_guard<std::mutex> lock(log.mutex);
    if (std::find(log.followers.begin(), log.followers.end(), sink) != log.followers.end()) return;
    for (const LogRecord& record : log.kept) handTo(*sink, record);
    log.followers.push_back(sink);
}

void unfollowReportLines(LogSink* sink) {
    ReportLog& log = reportLog();
    // Lines are handed out under this same mutex, so once this returns no report line is being
    // written to the sink.
    std::lock_guard<std::mutex> lock(log.mutex);
    log.followers.erase(std::remove(log.followers.begin(), log.followers.end(), sink), log.followers.end());
}

void outputText(StringView text) {
    // The view need not end in a null character, so a terminated copy is made. This text is not
    // kept for followers.
    StringBuilder copy(text);
    writeOut(copy.cString());
}

void outputText(const char* text) {
    if (text) writeOut(text);
}

} // namespace jx
