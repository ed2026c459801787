#pragma once
// Font faces named by styles: a family key (the name hash) and a style
// byte, interned into 16-bit handles. 0 stands for no face.
#include <cstdint>
#include <utility>
#include <vector>

namespace qv {

class FontFaceTable {
public:
    // The handle of a face; 0 for an empty key or style, or a full table.
    static uint16_t intern(uint32_t familyKey, uint8_t styleByte) {
        if (!familyKey || !styleByte) return 0;
        std::vector<std::pair<uint32_t, uint8_t>>& faces = table();
        for (size_t i = 0; i < faces.size(); ++i)
            if (faces[i].first == familyKey && faces[i].second == styleByte) return uint16_t(i + 1);
        if (faces.size() >= 0xFFFE) return 0;
        faces.emplace_back(familyKey, styleByte);
        return uint16_t(faces.size());
    }

    struct Entry {
        uint64_t key = 0;
        uint8_t style = 0;
    };
    // The face key and style byte of a handle; both 0 for handle 0 or one
    // the table never gave out.
    static Entry lookup(uint16_t handle) {
        const std::vector<std::pair<uint32_t, uint8_t>>& faces = table();
        if (handle == 0 || handle > faces.size()) return {};
        return {faces[handle - 1].first, faces[handle - 1].second};
    }

private:
    static std::vector<std::pair<uint32_t, uint8_t>>& table() {
        static std::vector<std::pair<uint32_t, uint8_t>> faces;
        return faces;
    }
};

} // namespace qv
