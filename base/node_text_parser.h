#pragma once
// The node-tree text parser. A text is a sequence of lines; each line gives
// a node with a name and an optional value, and tabs at the start of a line
// make the node a child of the node above. The parser turns a byte stream
// into events (token, enter a child level, leave it, comment, error)
// delivered to a ParserTarget; building nodes from them is the reader's job.
//
// Line forms (after the leading tabs):
//     name value text        plain form: the rest typed by Variant::parse
//     name: value, k: v ...  colon form: a quoted, numeric, colour, "[" or
//                            "@" value, then inline pairs as children
//     # comment
// A quoted value followed by a lone backslash continues on the next line.
#include <cstdint>

#include "base/byte_buffer.h"
#include "base/immutable_string.h"
#include "base/variant.h"
#include "base/virtual_file_system.h"

namespace jx {

struct TextPosition {
    int32_t line = 0;      // the first line is 1
    int32_t lineStart = 0; // offset of the line's first byte in the stream
    int32_t nameOffset = 0;
    int32_t nameLength = 0;
    int32_t valueOffset = 0; // just behind the name for a line without value
    int32_t valueLength = 0;
    uint8_t colon = 0; // 1 for a value given in the colon form

    int32_t nameColumn() const { return nameOffset - lineStart; }
};

class ParserStream {
public:
    virtual ~ParserStream() = default;
    // Bytes delivered, 0 at the end of the stream.
    virtual int32_t read(void* buffer, int32_t maximum) = 0;
};

class FileParserStream : public ParserStream {
public:
    explicit FileParserStream(const FilePath& path) { handle_.open(path); }
    bool isOpen() const { return handle_.isOpen(); }
    int32_t read(void* buffer, int32_t maximum) override;

private:
    FileHandle handle_;
};

class DataParserStream : public ParserStream {
public:
    DataParserStream(const void* data, int32_t size)
        : next_(static_cast<const char*>(data)), left_(size < 0 ? 0 : size) {}
    explicit DataParserStream(StringView text) : DataParserStream(text.data(), int32_t(text.length())) {}
    int32_t read(void* buffer, int32_t maximum) override;

private:
    const char* next_;
    int32_t left_;
};

class ParserTarget {
public:
    virtual ~ParserTarget() = default;
    virtual void onError(const TextPosition& position, StringView message) = 0;
    virtual void onComment(const TextPosition& position, StringView comment) = 0;
    // The target may take the value over.
    virtual void onToken(const TextPosition& position, StringView name, Variant& value) = 0;
    // The following tokens are children of the last token delivered.
    virtual void enter() = 0;
    // The following tokens belong to the parent level again.
    virtual void leave() = 0;
};

class NodeTextParser {
public:
    static constexpr int32_t kChunkSize = 1024;

    // 0 on success, 1 when a line buffer cannot be allocated or grown.
    int parseStream(ParserStream& stream, ParserTarget& target);

private:
    struct Value {
        Variant value;
        char* end = nullptr;   // where the text after the value starts
        char* start = nullptr; // first byte of the value
        char* stop = nullptr;  // one behind its last byte
        bool continued = false;
    };

    void parseLine(char* line, ParserTarget& target);
    void parseValue(char* start, Value& out);
    void parseInlinePairs(char* text, char* line, ParserTarget& target);
    void continueValue(char* text, char* line, ParserTarget& target);
    void holdToken(StringView name, const TextPosition& position, Value& value, bool inlinePair);
    TextPosition positionAt(const char* line, const char* name, size_t nameLength, const char* value,
                            size_t valueLength, bool colon) const;

    ImmutableString heldName_;
    ByteBuffer heldText_;
    bool heldInlinePair_ = false;
    int32_t depth_ = 0;
    int32_t lineNumber_ = 1;
    int64_t lineStart_ = 0; // stream offset of the current line
    bool continuing_ = false;
    TextPosition heldPosition_;
};

// Decodes backslash escapes of a NUL-terminated text in place.
void unescapeInPlace(char* text);

} // namespace jx
