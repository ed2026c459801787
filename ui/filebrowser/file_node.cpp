#include "ui/filebrowser/file_node.h"

#include <algorithm>
#include <new>

#include "base/text_functions.h"

namespace qv {

namespace {
// ASCII letters only: a file name's case rules do not follow the user's
// locale (in a Turkish one 'I' would not lower to 'i').
bool equalWithoutCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (jx::asciiToLower(a[i]) != jx::asciiToLower(b[i])) return false;
    return true;
}
} // namespace

bool FileVisibility::fileNameMatches(std::string_view name) const {
    if (patterns.empty()) return true;
    const size_t dot = name.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    for (const std::string& p : patterns)
        if (p == "*" || (dot != std::string_view::npos && equalWithoutCase(p, extension))) return true;
    return false;
}

int32_t ItemNodeFileBrowser::rowOf(const ItemNodeFileBrowser* child) const {
    if (!child) return -1;
    if (child->isFolder()) return folders.indexOf(child);
    const int32_t row = files.indexOf(child);
    return row < 0 ? -1 : folders.count() + row;
}

ItemNodeFileBrowser* ItemNodeFileBrowser::make(const jx::StatInfo& info, jx::ImmutableString name,
                                               jx::ImmutableString label, const jx::FilePath& path,
                                               FileNodeReserve* reserve) {
    // A record from the reserve is the pool's too: delete gives it back.
    auto* node = reserve ? ::new (reserve->take())
                               ItemNodeFileBrowser(info, std::move(name), std::move(label), path)
                         : new ItemNodeFileBrowser(info, std::move(name), std::move(label), path);
    if (info.isDirectory()) {
        node->path.withTrailingSlash();
        node->entry.size = -1;
    }
    return node;
}

ItemNodeFileBrowser::ItemNodeFileBrowser(const jx::StatInfo& info, jx::ImmutableString&& name,
                                         jx::ImmutableString&& label, const jx::FilePath& path)
    : name(std::move(name)), label(std::move(label)), path(path), entry(info),
      flags(info.isDirectory() ? FileNodeFlags::Unloaded : FileNodeFlags::Empty) {}

void ItemNodeFileBrowser::setPath(ItemNodeFileBrowser* node, const jx::FilePath& path) {
    node->path = path;
    for (ItemNodeFileBrowser* folder : node->folders) {
        jx::FilePath p = path;
        p.appendView(folder->name);
        p.withTrailingSlash();
        setPath(folder, p);
    }
    for (ItemNodeFileBrowser* file : node->files) {
        jx::FilePath p = path;
        p.appendView(file->name);
        setPath(file, p);
    }
}

void* ItemNodeFileBrowser::operator new(size_t size) {
    if (size != sizeof(ItemNodeFileBrowser)) return ::operator new(size);
    return FileNodePool::instance().allocate();
}

void ItemNodeFileBrowser::operator delete(void* memory) {
    if (memory) FileNodePool::instance().release(memory);
}

void ItemNodeFileBrowser::deleteAll(std::vector<ItemNodeFileBrowser*>& nodes, size_t from) {
    // A list in order of names holds records (and path texts) in no order
    // of addresses: each is fetched a few nodes ahead, its path's text
    // once the record is in.
    constexpr size_t kRecordsAhead = 4, kTextAhead = 2;
    void* records[FileNodeReserve::kBatch];
    size_t count = 0;
    for (size_t i = from; i < nodes.size(); ++i) {
        if (i + kRecordsAhead < nodes.size()) FileNodePool::prefetch(nodes[i + kRecordsAhead]);
        if (i + kTextAhead < nodes.size()) __builtin_prefetch(nodes[i + kTextAhead]->path.text().block(), 1);
        nodes[i]->~ItemNodeFileBrowser();
        records[count++] = nodes[i];
        if (count == FileNodeReserve::kBatch || i + 1 == nodes.size()) {
            FileNodePool::instance().releaseMany(records, count);
            count = 0;
        }
    }
    nodes.clear();
}

FileNodePool& FileNodePool::instance() {
    // Never destroyed: nodes may still be freed while the process ends.
    static FileNodePool* pool = new FileNodePool;
    return *pool;
}

void* FileNodePool::allocate() {
    void* record = nullptr;
    allocateMany(&record, 1);
    return record;
}

void FileNodePool::release(void* record) {
    releaseMany(&record, 1);
}

size_t FileNodePool::allocateMany(void** records, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty() && n > 0) {
        blocks_.push_back(std::make_unique<Slot[]>(kBlockNodes));
        free_.reserve(blocks_.size() * kBlockNodes);
        Slot* block = blocks_.back().get();
        for (size_t i = kBlockNodes; i-- > 0;) free_.push_back(block[i].bytes);
    }
    const size_t taken = std::min(n, free_.size());
    std::copy(free_.end() - ptrdiff_t(taken), free_.end(), records);
    free_.resize(free_.size() - taken);
    return taken;
}

void FileNodePool::releaseMany(void* const* records, size_t n) {
    if (n == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    free_.insert(free_.end(), records, records + n);
}

size_t FileNodePool::blockCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.size();
}

size_t FileNodePool::freeCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return free_.size();
}

namespace {

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

unsigned char foldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Compares the digit runs starting at i and j and moves both past them;
// 0 when they are equal in value and in leading zeros.
int32_t compareDigitRuns(jx::StringView a, size_t& i, jx::StringView b, size_t& j) {
    size_t za = 0, zb = 0;
    while (i < a.size() && a[i] == '0') ++i, ++za;
    while (j < b.size() && b[j] == '0') ++j, ++zb;
    const size_t sa = i, sb = j;
    while (i < a.size() && isDigit(static_cast<unsigned char>(a[i]))) ++i;
    while (j < b.size() && isDigit(static_cast<unsigned char>(b[j]))) ++j;
    const size_t la = i - sa, lb = j - sb;
    if (la != lb) return la < lb ? -1 : 1;
    for (size_t k = 0; k < la; ++k) {
        if (a[sa + k] != b[sb + k]) return a[sa + k] < b[sb + k] ? -1 : 1;
    }
    if (za != zb) return za < zb ? -1 : 1;
    return 0;
}

} // namespace

int32_t naturalCompare(jx::StringView a, jx::StringView b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (isDigit(ca) && isDigit(cb)) {
            if (const int32_t c = compareDigitRuns(a, i, b, j)) return c;
            continue;
        }
        const unsigned char fa = foldAscii(ca), fb = foldAscii(cb);
        if (fa != fb) return fa < fb ? -1 : 1;
        ++i, ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

void appendNaturalKey(jx::StringView name, std::string& key) {
    auto putCount = [&](size_t n) {
        n = std::min<size_t>(n, 0xFFFF);
        key.push_back(char(n >> 8));
        key.push_back(char(n & 0xFF));
    };
    for (size_t i = 0; i < name.size();) {
        // A run of other bytes, folded in place once appended.
        size_t end = i;
        while (end < name.size() && !isDigit(static_cast<unsigned char>(name[end]))) ++end;
        if (end > i) {
            const size_t at = key.size();
            key.append(name.data() + i, end - i);
            for (char* c = key.data() + at; c != key.data() + key.size(); ++c)
                *c = char(foldAscii(static_cast<unsigned char>(*c)));
            i = end;
            continue;
        }
        size_t zeros = 0;
        while (i < name.size() && name[i] == '0') ++i, ++zeros;
        const size_t start = i;
        while (i < name.size() && isDigit(static_cast<unsigned char>(name[i]))) ++i;
        key.push_back('0');
        putCount(i - start);
        key.append(name.data() + start, i - start);
        putCount(zeros);
    }
}

jx::StringView nameExtension(jx::StringView name) {
    const int64_t dot = name.findLastChar('.');
    if (dot <= 0) return jx::StringView();
    return jx::StringView(name.data() + dot, name.size() - size_t(dot));
}

} // namespace qv
