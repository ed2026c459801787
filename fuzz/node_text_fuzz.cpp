// Node-tree text of any bytes: the parser must not crash, must never leave
// a level it did not enter, and must report positions inside the text.
#include <cstdint>
#include <cstdlib>

#include "base/node_text_parser.h"

namespace {

class CheckingTarget : public jx::ParserTarget {
public:
    explicit CheckingTarget(size_t size) : size_(int64_t(size)) {}
    void onError(const jx::TextPosition& p, jx::StringView) override { check(p); }
    void onComment(const jx::TextPosition& p, jx::StringView) override { check(p); }
    void onToken(const jx::TextPosition& p, jx::StringView name, jx::Variant& value) override {
        check(p);
        if (p.nameOffset + int64_t(name.length()) > size_) std::abort();
        (void)value.convertToString();
    }
    void enter() override { ++depth_; }
    void leave() override {
        if (--depth_ < 0) std::abort();
    }

private:
    void check(const jx::TextPosition& p) const {
        if (p.line < 1 || p.lineStart < 0 || p.lineStart > size_ || p.nameOffset < p.lineStart ||
            p.nameOffset > size_ || p.valueOffset < 0 || p.valueOffset > size_)
            std::abort();
    }
    int64_t size_;
    int64_t depth_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    jx::DataParserStream stream(data, int32_t(size));
    CheckingTarget target(size);
    jx::NodeTextParser parser;
    if (parser.parseStream(stream, target) != 0) std::abort();
    return 0;
}
