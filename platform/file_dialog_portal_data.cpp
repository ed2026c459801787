/*
 * Turns dialog filters into file-type entries and a chooser's numeric answer into a result code
 * with local paths. dialogResultFromAnswer first lets presetDialogPaths check the kind and set the
 * paths, then replaces them only for an accepted choice.
 */
#include "platform/file_dialog_portal_data.h"

#include "platform/drop_data.h"

namespace qv::platform {

std::vector<FileTypeEntry> fileTypeEntries(const std::vector<FileDialogFilter>& filters) {
    std::vector<FileTypeEntry> out;
    out.reserve(filters.size() + 1);
    for (const FileDialogFilter& f : filters) {
        FileTypeEntry e;
        e.name = std::string(f.name.data(), f.name.size());
        for (const jx::ImmutableString& p : f.patterns) {
            // The separator goes before each pattern but the first: "png" and "jpg" give
            // "*.png;*.jpg".
            if (!e.patterns.empty()) e.patterns += ';';
            e.patterns += "*.";
            e.patterns.append(p.data(), p.size());
        }
        out.push_back(std::move(e));
    }
    out.push_back({"", "*.*"});
    return out;
}

bool presetDialogPaths(int32_t kind, std::vector<std::string>& paths) {
    paths.clear();
    if (kind < 0 || kind > 3) return false;
    if (kind != 1) paths.emplace_back();
    return true;
}

int32_t dialogResultFromAnswer(int32_t kind, uint32_t answer, const std::vector<std::string>& uris,
                               std::vector<std::string>& paths) {
    if (!presetDialogPaths(kind, paths)) return kDialogFailed;
    if (answer == 1) return kDialogCancelled;
    if (answer != 0) return kDialogFailed;
    std::vector<std::string> chosen;
    for (const std::string& uri : uris) {
        std::string path;
        if (pathFromFileUri(uri, path)) chosen.push_back(std::move(path));
    }
    // Kind 1 takes the whole list, even an empty one.
    if (kind == 1) {
        paths = std::move(chosen);
        return kDialogAccepted;
    }
    if (chosen.empty()) return kDialogFailed;
    // paths[0] exists here because the preset gave each kind other than 1 one empty entry.
    paths[0] = std::move(chosen[0]);
    return kDialogAccepted;
}

} // namespace qv::platform
