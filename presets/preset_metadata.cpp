// The preset metadata text: tags and fields of every preset by its key,
// written only where they differ from the preset's defaults.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "audio/state_files.h"
#include "base/background_writer.h"
#include "base/disposal.h"
#include "base/logger.h"
#include "presets/preset_files.h"
#include "presets/preset_library.h"

namespace qva {

namespace {

constexpr std::string_view kHeader =
    "# preset metadata: tags and fields, by the preset's path under the preset folder\n";

// A text editor may begin the file with UTF-8's byte-order mark: it is no
// part of the first line.
std::string_view withoutByteOrderMark(std::string_view text) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (text.substr(0, kMark.size()) == kMark) text.remove_prefix(kMark.size());
    return text;
}

std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The tags of a "tags=" value in order, each once; names not yet known are
// added to the vocabulary. seen is all false before and after.
std::vector<uint16_t> collectTags(LibraryData& data, std::string_view value, std::vector<bool>& seen) {
    std::vector<uint16_t> collected;
    size_t from = 0;
    while (from <= value.size()) {
        size_t comma = value.find(',', from);
        if (comma == std::string_view::npos) comma = value.size();
        const int32_t index = data.tagIndex(unescapeMetaText(value.substr(from, comma - from)), true);
        from = comma + 1;
        if (index < 0) continue;
        if (seen.size() <= size_t(index)) seen.resize(data.tagNames.size() + 1);
        if (seen[size_t(index)]) continue;
        seen[size_t(index)] = true;
        collected.push_back(uint16_t(index));
    }
    for (uint16_t t : collected) seen[t] = false;
    return collected;
}

} // namespace

std::string normaliseTag(std::string_view tag) {
    std::string out;
    out.reserve(tag.size());
    for (char c : tag)
        if (c != '\n' && c != '\r' && c != ',' && c != '[' && c != ']') out.push_back(c);
    return std::string(trimSpaces(out));
}

std::string escapeMetaText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out.push_back(c);
    }
    return out;
}

std::string unescapeMetaText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            out.push_back(text[i] == 'n' ? '\n' : text[i]);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string formatTagsLine(const LibraryData& data, const std::vector<uint16_t>& tags) {
    std::string line = "tags=";
    bool first = true;
    for (uint16_t t : tags) {
        if (t >= data.tagNames.size()) continue;
        if (!first) line.push_back(',');
        line += escapeMetaText(data.tagNames[t]);
        first = false;
    }
    line.push_back('\n');
    return line;
}

void writePresetMeta(std::string& out, const LibraryData& data, const std::string& key,
                     const PresetMeta& meta, const PresetMeta& defaults) {
    std::string body;
    if (meta.tags != defaults.tags) body += formatTagsLine(data, meta.tags);
    // Both maps are ordered: walk their union in byte order.
    auto a = meta.fields.begin(), b = defaults.fields.begin();
    static const std::string kEmpty;
    while (a != meta.fields.end() || b != defaults.fields.end()) {
        const bool takeA = b == defaults.fields.end() || (a != meta.fields.end() && a->first <= b->first);
        const bool takeB = a == meta.fields.end() || (b != defaults.fields.end() && b->first <= a->first);
        const std::string& fieldKey = takeA ? a->first : b->first;
        const std::string& value = takeA ? a->second : kEmpty;
        const std::string& fallback = takeB ? b->second : kEmpty;
        if (value != fallback) body += fieldKey + "=" + escapeMetaText(value) + "\n";
        if (takeA) ++a;
        if (takeB) ++b;
    }
    if (body.empty()) return;
    out += "[" + escapeMetaText(key) + "]\n";
    out += body;
}

std::string writeMetadataText(const LibraryData& data) {
    std::string out(kHeader);
    out += formatTagsLine(data, [&] {
        std::vector<uint16_t> all(data.tagNames.size());
        for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint16_t>(i);
        return all;
    }());
    // Keys in byte order; a key held twice takes the later preset.
    std::map<std::string_view, const PresetRec*> byKey;
    for (const PresetRec& p : data.presets) byKey[p.key] = &p;
    std::map<std::string_view, std::pair<const PresetMeta*, const PresetMeta*>> sections;
    static const PresetMeta kNone;
    for (const auto& [key, p] : byKey) sections[key] = {&p->meta, &p->defaultMeta};
    for (const auto& [key, meta] : data.orphanMeta)
        if (byKey.find(key) == byKey.end()) sections[key] = {&meta, &kNone};
    for (const auto& [key, pair] : sections)
        writePresetMeta(out, data, std::string(key), *pair.first, *pair.second);
    return out;
}

namespace {

// Whether a record can change the metadata text: a user preset with no
// metadata writes no section and hides no orphan of its key. The orphans'
// keys are hashed once, not searched for each record.
class TextShapers {
public:
    explicit TextShapers(const LibraryData& data) {
        orphans_.reserve(data.orphanMeta.size());
        for (const auto& entry : data.orphanMeta) orphans_.insert(entry.first);
    }
    bool operator()(const PresetRec& p) const {
        return p.program >= 0 || !p.meta.empty() || !p.defaultMeta.empty() ||
               (!orphans_.empty() && orphans_.count(p.key) != 0);
    }

private:
    std::unordered_set<std::string_view> orphans_;
};

} // namespace

MetadataSnapshot::MetadataSnapshot(const LibraryData& data) : tagNames_(data.tagNames) {
    const TextShapers shapesText(data);
    for (const PresetRec& p : data.presets) {
        if (!shapesText(p)) continue;
        presets_.push_back({p.program, keep(p.key), keep(p.meta), keep(p.defaultMeta)});
    }
    orphans_.reserve(data.orphanMeta.size());
    for (const auto& [key, meta] : data.orphanMeta) orphans_.emplace_back(keep(key), keep(meta));
}

MetadataSnapshot::Span MetadataSnapshot::keep(std::string_view text) {
    const Span span{text_.size(), text.size()};
    text_.append(text);
    return span;
}

MetadataSnapshot::Meta MetadataSnapshot::keep(const PresetMeta& meta) {
    Meta out;
    out.tags = {tags_.size(), meta.tags.size()};
    tags_.insert(tags_.end(), meta.tags.begin(), meta.tags.end());
    out.fields = {fields_.size(), meta.fields.size()};
    for (const auto& [name, value] : meta.fields) fields_.emplace_back(keep(name), keep(value));
    return out;
}

PresetMeta MetadataSnapshot::unpack(const Meta& meta) const {
    PresetMeta out;
    const auto tags = tags_.begin() + std::ptrdiff_t(meta.tags.at);
    out.tags.assign(tags, tags + std::ptrdiff_t(meta.tags.size));
    for (size_t i = 0; i < meta.fields.size; ++i) {
        const auto& [name, value] = fields_[meta.fields.at + i];
        out.fields.emplace_hint(out.fields.end(), textOf(name), textOf(value));
    }
    return out;
}

bool MetadataSnapshot::matches(const PresetMeta& meta, const Meta& packed) const {
    if (meta.tags.size() != packed.tags.size || meta.fields.size() != packed.fields.size) return false;
    if (!std::equal(meta.tags.begin(), meta.tags.end(), tags_.begin() + std::ptrdiff_t(packed.tags.at)))
        return false;
    size_t i = packed.fields.at;
    for (const auto& [name, value] : meta.fields) {
        if (name != textOf(fields_[i].first) || value != textOf(fields_[i].second)) return false;
        ++i;
    }
    return true;
}

LibraryData MetadataSnapshot::libraryData() const {
    LibraryData out;
    out.tagNames = tagNames_;
    out.presets.reserve(presets_.size());
    for (const Section& s : presets_) {
        PresetRec& to = out.presets.emplace_back();
        to.program = s.program;
        to.key = textOf(s.key);
        to.meta = unpack(s.meta);
        to.defaultMeta = unpack(s.defaultMeta);
    }
    for (const auto& [key, meta] : orphans_)
        out.orphanMeta.emplace_hint(out.orphanMeta.end(), textOf(key), unpack(meta));
    return out;
}

bool MetadataSnapshot::sameAs(const LibraryData& data) const {
    if (data.tagNames != tagNames_ || data.orphanMeta.size() != orphans_.size()) return false;
    size_t at = 0;
    const TextShapers shapesText(data);
    for (const PresetRec& x : data.presets) {
        if (!shapesText(x)) continue;
        if (at >= presets_.size()) return false;
        const Section& y = presets_[at++];
        if (x.key != textOf(y.key) || !matches(x.meta, y.meta) || !matches(x.defaultMeta, y.defaultMeta))
            return false;
    }
    if (at != presets_.size()) return false;
    auto o = orphans_.begin();
    for (const auto& [key, meta] : data.orphanMeta) {
        if (key != textOf(o->first) || !matches(meta, o->second)) return false;
        ++o;
    }
    return true;
}

void LibraryData::readMetadataText(std::string_view text) {
    text = withoutByteOrderMark(text);
    orphanMeta.clear();
    std::unordered_map<std::string_view, int32_t> byKey;
    for (size_t i = 0; i < presets.size(); ++i) byKey[presets[i].key] = static_cast<int32_t>(i);
    PresetMeta* target = nullptr;
    std::vector<bool> seen; // by tag index, clear between lines
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string key = unescapeMetaText(line.substr(1, line.size() - 2));
            if (const auto it = byKey.find(key); it != byKey.end()) {
                PresetRec& p = presets[size_t(it->second)];
                p.meta = p.defaultMeta;
                target = &p.meta;
            } else {
                target = &orphanMeta[key];
                *target = PresetMeta();
            }
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view fieldKey = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (fieldKey == "tags") {
            std::vector<uint16_t> collected = collectTags(*this, value, seen);
            if (target != nullptr) target->tags = std::move(collected);
        } else if (target != nullptr) {
            target->fields[std::string(fieldKey)] = unescapeMetaText(value);
        }
    }
    rebuildSearchTexts();
}

namespace {

size_t metadataSections(std::string_view text) {
    text = withoutByteOrderMark(text);
    size_t n = text.size() > 0 && text.front() == '[' ? 1 : 0;
    for (size_t at = text.find("\n["); at != std::string_view::npos; at = text.find("\n[", at + 2)) ++n;
    return n;
}

} // namespace

std::string PresetLibrary::readMetadataFile() {
    if (runtime == nullptr) return {};
    const std::string path = rootFolder() + "/" + metadataFileName;
    std::vector<uint8_t> bytes;
    std::string why = "could not be read";
    // Larger than the caps, it is left as it is: every scan and save goes
    // through the whole text, and beyond them the manager would no longer
    // open at once.
    if (fileSizeOf(path) > int64_t(kMaxMetadataBytes)) {
        why = "is larger than " + std::to_string(kMaxMetadataBytes >> 20) + " MiB";
    } else if (readFileToVector(path, bytes)) {
        std::string text(bytes.begin(), bytes.end());
        if (metadataSections(text) <= kMaxMetadataSections) {
            metadataBlocked_ = false;
            metadataBase_ = text;
            return text;
        }
        why = "holds more than " + std::to_string(kMaxMetadataSections) + " presets";
    }
    // A file that is there with content but did not read is kept as it is:
    // writing the in-memory state over it would lose every tag and field.
    const bool blocked = isNonEmptyFile(path);
    if (blocked && !metadataBlocked_)
        jx::reportError("the preset metadata file %s; it is left as it is\n", why.c_str());
    metadataBlocked_ = blocked;
    metadataBlockedWhy_ = blocked ? why : std::string();
    return {};
}

namespace {

// A metadata text cut in its parts: the tag vocabulary (escaped names in
// order) and each preset's section body by its key line.
struct MetaSections {
    std::vector<std::string> vocabulary;
    std::map<std::string, std::string> bodies;
};

MetaSections splitSections(std::string_view text) {
    text = withoutByteOrderMark(text);
    MetaSections out;
    std::string* body = nullptr;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            body = &out.bodies[std::string(line)];
        } else if (body != nullptr) {
            *body += std::string(line) + "\n";
        } else if (line.substr(0, 5) == "tags=") {
            for (size_t from = 5; from <= line.size();) {
                size_t comma = line.find(',', from);
                if (comma == std::string_view::npos) comma = line.size();
                std::string_view tag = line.substr(from, comma - from);
                // As the line's end, so each name's: a name written last is read
                // again as the line's end.
                while (!tag.empty() && tag.back() == '\r') tag.remove_suffix(1);
                if (!tag.empty()) out.vocabulary.emplace_back(tag);
                from = comma + 1;
            }
        }
    }
    return out;
}

const std::string* bodyOf(const MetaSections& s, const std::string& key) {
    const auto it = s.bodies.find(key);
    return it == s.bodies.end() ? nullptr : &it->second;
}

bool sameBody(const std::string* a, const std::string* b) {
    return a == b || (a != nullptr && b != nullptr && *a == *b);
}

} // namespace

std::string mergeMetadataText(std::string_view base, std::string_view mine, std::string_view theirs) {
    const MetaSections b = splitSections(base), m = splitSections(mine), t = splitSections(theirs);
    const std::set<std::string> inBase(b.vocabulary.begin(), b.vocabulary.end()),
        inMine(m.vocabulary.begin(), m.vocabulary.end()), inTheirs(t.vocabulary.begin(), t.vocabulary.end());
    std::vector<std::string> vocabulary;
    for (const std::string& tag : t.vocabulary)
        if (!inBase.count(tag) || inMine.count(tag)) vocabulary.push_back(tag);
    for (const std::string& tag : m.vocabulary)
        if (!inTheirs.count(tag)) vocabulary.push_back(tag);
    std::string out(kHeader);
    out += "tags=";
    for (size_t i = 0; i < vocabulary.size(); ++i) out += (i ? "," : "") + vocabulary[i];
    out += "\n";
    std::set<std::string> keys;
    for (const MetaSections* s : {&m, &t})
        for (const auto& [key, body] : s->bodies) keys.insert(key);
    for (const std::string& key : keys) {
        const std::string* own = bodyOf(m, key);
        const std::string* chosen = sameBody(own, bodyOf(b, key)) ? bodyOf(t, key) : own;
        if (chosen != nullptr && !chosen->empty()) out += key + "\n" + *chosen;
    }
    return out;
}

namespace {

// The system's text for an error number, in the lower case of the
// library's messages.
std::string systemReason(int code) {
    std::string said = std::strerror(code);
    if (!said.empty() && said[0] >= 'A' && said[0] <= 'Z') said[0] = char(said[0] - 'A' + 'a');
    return said;
}

// Makes the folder and every folder above it that is missing, as a write
// into it would; on failure why names the part that stopped it and the
// system's reason.
bool makeFolders(const std::string& folder, std::string& why) {
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') continue;
        const std::string part = folder.substr(0, i);
        struct stat st {};
        if (::stat(part.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            why = part + " is a file, not a folder";
            return false;
        }
        const int code = errno;
        if (::lstat(part.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            why = part + " is a link to a place that is not there";
            return false;
        }
        if (code != ENOENT) {
            why = part + ": " + systemReason(code);
            return false;
        }
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            why = "the folder " + part + " cannot be made: " + systemReason(errno);
            return false;
        }
    }
    return true;
}

// An exclusive lock on the lock file beside the metadata file, held while
// the file is read, merged and replaced. A peer that holds it longer than
// the bound makes the save fail instead of wait; why() says what stopped
// it otherwise.
class MetadataLock {
public:
    explicit MetadataLock(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0) {
            why_ = systemReason(errno);
            return;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            if (std::chrono::steady_clock::now() >= until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
        if (!held_) why_ = errno == EWOULDBLOCK ? "another program holds its lock" : systemReason(errno);
    }
    ~MetadataLock() {
        if (fd_ >= 0) ::close(fd_); // closing gives the lock up
    }
    MetadataLock(const MetadataLock&) = delete;
    MetadataLock& operator=(const MetadataLock&) = delete;
    bool held() const { return held_; }
    const std::string& why() const { return why_; }

private:
    int fd_ = -1;
    bool held_ = false;
    std::string why_;
};

} // namespace

std::string PresetLibrary::metadataBlockedReason() const {
    if (!metadataBlocked_) return {};
    return "the metadata file " + metadataFileName + " " + metadataBlockedWhy_ + "; it is left as it is";
}

// The file is read again under the lock and this program's changes merged
// into it, so that another program on the same folder keeps its own; the
// library then holds what the file holds. Never called on the audio
// thread (the lock may be waited for). A file left as it is (one that did
// not read) is never written, and the save says so.
bool PresetLibrary::saveMetadata(std::string* error) {
    saveDeferred_ = false;
    if (runtime == nullptr) return true;
    if (metadataBlocked_) {
        if (error != nullptr) *error = metadataBlockedReason();
        return false;
    }
    if (metadataWriter != nullptr) return queueMetadataWrite();
    const std::string path = rootFolder() + "/" + metadataFileName;
    std::string why;
    if (!makeFolders(rootFolder(), why)) {
        metadataUnsaved_ = true;
        if (error != nullptr) *error = "could not write " + path + ": " + why;
        return false;
    }
    MetadataLock lock(path + ".lock");
    if (!lock.held()) {
        metadataUnsaved_ = true;
        if (error != nullptr) *error = "could not write " + path + ": " + lock.why();
        return false;
    }
    const std::string mine = writeMetadataText(data);
    std::vector<uint8_t> bytes;
    const bool there = fileSizeOf(path) <= int64_t(kMaxMetadataBytes) && readFileToVector(path, bytes);
    const std::string theirs(bytes.begin(), bytes.end());
    const std::string text =
        there && theirs != metadataBase_ ? mergeMetadataText(metadataBase_, mine, theirs) : mine;
    metadataUnsaved_ =
        !writeFileInTree(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &why);
    if (metadataUnsaved_) {
        if (error != nullptr) *error = "could not write " + path + ": " + why;
        return false;
    }
    metadataBase_ = text;
    if (text != mine) {
        for (PresetRec& p : data.presets) p.meta = p.defaultMeta;
        data.readMetadataText(text);
        settleTrashed();
    }
    noteIdentities();
    return true;
}

// The writer's thread saves a copy of the metadata as saveMetadata saves
// it in place (the lock, the merge with the file as it is, the write);
// the copy is made here, so later edits never reach a write under way.
// Only what the text is made of is copied here (each preset's key and
// metadata, the orphans, the tags); the text itself is made on the
// writer's thread.
bool PresetLibrary::queueMetadataWrite() {
    auto snapshot = std::make_shared<const MetadataSnapshot>(data);
    auto copy = std::make_shared<PresetLibrary>();
    copy->runtime = runtime;
    copy->folderOverride = rootFolder();
    copy->metadataFileName = metadataFileName;
    copy->metadataBase_ = metadataBase_;
    auto text = std::make_shared<std::string>();
    auto mine = std::make_shared<std::string>();
    const std::string path = rootFolder() + "/" + metadataFileName;
    const uint64_t ticket = metadataWriter->run(path, [copy, snapshot, text, mine](std::string& why) {
        copy->data = snapshot->libraryData();
        *mine = writeMetadataText(copy->data);
        if (!copy->saveMetadata(&why)) return false;
        *text = copy->metadataBase_;
        return true;
    });
    metadataWrites_.push_back({ticket, mine, snapshot, text});
    return true;
}

// The metadata write's result, when the ticket is the next metadata write.
bool PresetLibrary::takeMetadataDone(const jx::BackgroundWriter::Done& done) {
    if (metadataWrites_.empty() || metadataWrites_.front().ticket != done.ticket) return false;
    QueuedMetadataWrite write = std::move(metadataWrites_.front());
    metadataWrites_.pop_front();
    takeMetadataWritten(write, done);
    // The snapshot is the size of the library's metadata.
    jx::disposeElsewhere(std::move(write.snapshot));
    return true;
}

void PresetLibrary::takeMetadataWritten(const QueuedMetadataWrite& write,
                                        const jx::BackgroundWriter::Done& done) {
    MetadataWrites& out = taken_;
    out.finished = true;
    if (!done.ok) {
        metadataUnsaved_ = true;
        out.failed = true;
        out.error = done.why;
        return;
    }
    metadataBase_ = *write.text;
    // A later edit is this program's own change over what was written
    // (one whose save is still to come among them). Told by what the text
    // is made of, not by the text: making that is the library's size in
    // the frame.
    if (!metadataWrites_.empty() || saveDeferred_ || !write.snapshot->sameAs(data)) return;
    metadataUnsaved_ = false;
    if (*write.text != *write.mine) {
        for (PresetRec& p : data.presets) p.meta = p.defaultMeta;
        data.readMetadataText(*write.text);
        settleTrashed();
        data.rebuildBankLists();
        data.rebuildSearchTexts();
    }
}

void PresetLibrary::absorbWrites() {
    if (metadataWriter == nullptr) return;
    for (const jx::BackgroundWriter::Done& done : metadataWriter->takeDone())
        if (!takeMetadataDone(done)) takeFileDone(done);
}

PresetLibrary::MetadataWrites PresetLibrary::takeMetadataWrites() {
    absorbWrites();
    settleFailedMoves();
    settleRemovals();
    return std::exchange(taken_, MetadataWrites{});
}

namespace {

// What a reload can change that the lists show: the banks, the presets and
// their metadata.
std::string librarySignature(const LibraryData& data) {
    std::string out = writeMetadataText(data);
    for (const BankRec& b : data.banks) out.append(b.id).append(1, '\n');
    out.append(1, '\0');
    for (const PresetRec& p : data.presets) out.append(p.path).append(1, '\n');
    return out;
}

} // namespace

// What the file holds now is taken as the base of this program's next
// save; what this program changed since it last read or wrote the file
// stays as its own change.
bool PresetLibrary::reloadFromDisk() {
    if (runtime == nullptr) return false;
    // The writes finished are taken in first: a change that was this
    // program's own then shows as the library holds it, and nothing is
    // scanned.
    absorbWrites();
    if (matchesDisk()) return false;
    return reloadAfterMismatch();
}

bool PresetLibrary::reloadAfterMismatch() {
    const bool carried = !data.presets.empty() && !metadataBlocked_;
    const std::string before = librarySignature(data);
    rescan();
    const std::string path = rootFolder() + "/" + metadataFileName;
    if (carried && fileSizeOf(path) >= 0) {
        const std::string base = metadataBase_;
        const std::string mine = writeMetadataText(data);
        const std::string theirs = readMetadataFile();
        // While a text this program handed to its writer is still on its
        // way, the file may hold it: that is no other program's change
        // (and the write merges theirs under the file's lock).
        const bool own = !metadataWrites_.empty();
        if (!metadataBlocked_ && theirs != base && !own) {
            const std::string text = mergeMetadataText(base, mine, theirs);
            for (PresetRec& p : data.presets) p.meta = p.defaultMeta;
            data.readMetadataText(text);
            settleTrashed();
            data.rebuildBankLists();
            data.rebuildSearchTexts();
        }
    }
    // Metadata that followed a file renamed outside is written under its
    // new name at once (the next reload finds nothing more to follow).
    if (followedRenames_ > 0) saveMetadata();
    if (librarySignature(data) == before) return false;
    if (onChanged) onChanged();
    return true;
}

} // namespace qva
