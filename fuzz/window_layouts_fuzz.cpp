// A layouts file of any bytes, loaded as the user loads one: through the
// window manager's file reader, up to one byte past its size limit. The
// manager keeps at most its number of sets, learns at most its number of
// names from one file, and the file it saves it loads again set for set: a
// save whose file would pass the size limit is refused and writes nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/node_tree.h"
#include "base/virtual_file_system.h"
#include "docking/window_manager.h"

namespace {

// The input and the saved document go to files of the fuzzer's own folder.
const std::string& folder() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string made = std::string(tmp && *tmp ? tmp : "/tmp") + "/kmo-layouts-fuzz-XXXXXX";
        if (!mkdtemp(made.data())) std::abort();
        return made;
    }();
    return path;
}

const std::string& inputPath() {
    static const std::string path = folder() + "/input.layouts";
    return path;
}

const std::string& savedPath() {
    static const std::string path = folder() + "/saved.layouts";
    return path;
}

bool writeInput(const uint8_t* data, size_t size) {
    const int fd = ::open(inputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    return ::close(fd) == 0 && done == size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > qv::WindowManager::kMaxLayoutsFileSize + 1) return 0;
    jx::VirtualFileSystem vfs = jx::virtualFileSystem();
    if (!vfs.memoryFileSystem()) vfs.mountDefaults();
    if (!writeInput(data, size)) std::abort();
    qv::WindowManager manager;
    manager.registerWindowType(jx::ImmutableString("WindowA"), nullptr, 0, 0);
    if (!manager.loadLayoutsFile(inputPath())) return 0;
    if (manager.windowSetCount() > qv::WindowManager::kMaxLayoutsSets) std::abort();
    if (manager.registry().learnedNames().size() > size_t(qv::WindowManager::kMaxLearnedNamesPerDocument))
        std::abort();
    const int32_t count = manager.windowSetCount();
    // A save never writes what a load refuses: it is refused only when
    // its text would pass the size limit, and then writes nothing.
    ::unlink(savedPath().c_str());
    if (!manager.saveLayoutsFile(savedPath())) {
        std::unique_ptr<qv::QVNode> document(qv::QVNode::create("layouts_document"));
        jx::ImmutableString text;
        manager.saveLayouts(document.get());
        if (!document->writeString(text, qv::QVNode::kWriteNumberLists)) std::abort();
        if (text.length() <= qv::WindowManager::kMaxLayoutsFileSize ||
            ::access(savedPath().c_str(), F_OK) == 0)
            std::abort();
        return 0;
    }
    if (!manager.loadLayoutsFile(savedPath()) || manager.windowSetCount() != count) std::abort();
    return 0;
}
