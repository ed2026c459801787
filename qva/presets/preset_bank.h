#pragma once
// The preset menu's flat list: the factory programs, then every user preset
// file under the preset folder with a display name and a group label; it
// loads an entry by row and saves new numbered presets.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qva {

class PluginRuntime;

class PresetBank {
public:
    std::function<bool(uint32_t)> keepParameter;
    std::function<uint32_t()> programCount;
    std::function<std::string(uint32_t)> programGroup;
    // From a file base name and the folder's label: the label and the name.
    std::function<void(const std::string& baseName, const std::string& folderLabel, std::string& label,
                       std::string& name)>
        splitPresetName;
    std::function<void(int32_t)> onPresetChosen;
    std::function<void()> beforePresetLoad;
    std::function<void()> afterPresetLoad;
    std::function<int32_t(const std::string&)> presetSortKey;
    // Brings the preset menu's display up to date with the loaded row.
    std::function<void(int32_t)> onDisplayChanged;
    std::string presetExtension = ".preset";
    int32_t maxFolderDepth = 0;
    PluginRuntime* runtime = nullptr;
    std::vector<std::string> userPresetPaths;
    std::vector<std::string> userPresetNames;
    std::vector<std::string> userPresetGroups;

    void scanUserPresets();
    int32_t presetCount() const;
    std::string presetGroup(int32_t row) const;
    void selectPreset(int32_t row);
    bool selectPresetPath(const std::string& path);
    int32_t currentUserPath(std::string& out) const;
    void saveNewUserPreset();
    std::string presetFolder() const;

private:
    uint32_t factoryCount() const;
    void walkFolder(const std::string& folder, const std::string& label, int32_t depth);
    void addFolderPresets(const std::string& folder, const std::string& label);
};

class PresetLibrary;
// The library preset the preset menu has loaded, -1 for none.
int32_t loadedLibraryPreset(const PresetBank& bank, const PresetLibrary& library);

} // namespace qva
