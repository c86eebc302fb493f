//===- Bundle.h - bundles on disk and loaded libraries ---*- C++ -*-===//
//
// A bundle is a folder with Info.plist, a shared object and Resources/. A plug-in bundle
// (NAME.ovplugin/) names its shared object under "OVExecutable" in Info.plist; a library
// bundle (NAME.framework/) holds NAME.so. Loading uses the system's dynamic loader.
//
// Owns: a loaded library stays loaded for the rest of the process (its code may outlive it).
// Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"
#include "platform/system/Expected.h"
#include "platform/system/Export.h"

namespace ov::platform {

/// The folder of the shared object (or the program) whose code or data holds address, as
/// the dynamic loader knows it; none when the loader does not know the address.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::string> folderOfLoadedObject(const void* address);

class OV_PLATFORM_EXPORT LoadedLibrary {
public:
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    /// Loads the shared object at path; the loader's reason when it cannot be loaded.
    static Expected<std::shared_ptr<LoadedLibrary>> open(const std::string& path);
    /// Loads a library bundle: the folder NAME.framework/ whose shared object is NAME.so.
    static Expected<std::shared_ptr<LoadedLibrary>> openFrameworkBundle(const std::string& bundlePath);
    /// The address of the function or variable named name, or nullptr.
    [[nodiscard]] void* symbol(const char* name) const noexcept;
    [[nodiscard]] const std::string& path() const noexcept { return _path; }

private:
    LoadedLibrary(void* handle, std::string path) : _handle(handle), _path(std::move(path)) {}
    void* _handle;
    std::string _path;
};

class OV_PLATFORM_EXPORT Bundle {
public:
    /// None when path is not a folder.
    [[nodiscard]] static std::shared_ptr<Bundle> atPath(const std::string& path);

    [[nodiscard]] const std::string& bundlePath() const noexcept { return _path; }
    [[nodiscard]] std::string resourcesPath() const;
    /// The path of resource NAME.TYPE in Resources/, or none when it is not there.
    [[nodiscard]] std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const;
    /// Info.plist's top-level dictionary (none when missing or malformed).
    [[nodiscard]] plist::Value infoDictionary() const noexcept { return _info.value(); }
    [[nodiscard]] std::optional<std::string> infoString(std::string_view key) const;
    /// Loads the shared object named in Info.plist (once; later calls return the same).
    Expected<std::shared_ptr<LoadedLibrary>> loadExecutable();

    explicit Bundle(std::string path, plist::Handle info) : _path(std::move(path)), _info(std::move(info)) {}

private:
    std::string _path;
    plist::Handle _info;
    std::mutex _libraryLock;  // guards _library
    std::shared_ptr<LoadedLibrary> _library;
};

}  // namespace ov::platform
