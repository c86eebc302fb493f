//===- Bundle.cpp - bundles on disk and loaded libraries ---*- C++ -*-===//
#include "platform/services/Bundle.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/plist/PlistReader.h"
#include "platform/system/Files.h"

namespace ov::platform {

namespace {

std::string withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

}  // namespace

std::optional<std::string> folderOfLoadedObject(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return std::nullopt;
    std::error_code ec;
    std::filesystem::path object = std::filesystem::absolute(info.dli_fname, ec);
    if (ec) return std::nullopt;
    return object.lexically_normal().parent_path().string();
}

// The library is never closed. Its functions end up in process-wide slots, threads it
// started or callbacks it registered may still run its code, and a plug-in's objects may
// outlive the last reference to the handle; unmapping the code under any of them would
// crash far from the cause. The loader keeps one mapping per file, so reopening is cheap.
LoadedLibrary::~LoadedLibrary() = default;

Expected<std::shared_ptr<LoadedLibrary>> LoadedLibrary::open(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return fail(ErrorCode::NotFound, "no library path");
    // A name without a slash would make the loader search its library folders; we load
    // the file at this path and nothing else.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    ::dlerror();
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        return fail(ErrorCode::Failed, reason ? reason : "cannot load " + path);
    }
    return std::shared_ptr<LoadedLibrary>(new LoadedLibrary(handle, path));
}

Expected<std::shared_ptr<LoadedLibrary>> LoadedLibrary::openFrameworkBundle(const std::string& bundlePath) {
    const std::string folder = withoutTrailingSlashes(bundlePath);
    const auto slash = folder.rfind('/');
    std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    constexpr std::string_view suffix = ".framework";
    if (name.size() <= suffix.size() || !name.ends_with(suffix))
        return fail(ErrorCode::Unsupported, bundlePath + " is not a NAME.framework folder");
    name.resize(name.size() - suffix.size());
    const std::string library = folder + "/" + name + ".so";
    if (!isDirectory(folder) || !fileExists(library)) return fail(ErrorCode::NotFound, library + " does not exist");
    return open(library);
}

void* LoadedLibrary::symbol(const char* name) const noexcept {
    if (!_handle || !name) return nullptr;
    return ::dlsym(_handle, name);
}

std::shared_ptr<Bundle> Bundle::atPath(const std::string& path) {
    if (!isDirectory(path)) return nullptr;
    const std::string folder = withoutTrailingSlashes(path);
    plist::ReadResult info = plist::readFile(folder + "/Info.plist");
    plist::Handle root;
    if (info.root().is(plist::Type::Dictionary)) root = plist::Handle(info.document, info.root());
    return std::make_shared<Bundle>(folder, std::move(root));
}

std::string Bundle::resourcesPath() const { return _path + "/Resources"; }

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type) const {
    if (name.empty()) return std::nullopt;
    std::string path = resourcesPath() + "/" + std::string(name);
    if (!type.empty()) {
        path += '.';
        path += type;
    }
    if (!fileExists(path)) return std::nullopt;
    return path;
}

std::optional<std::string> Bundle::infoString(std::string_view key) const {
    const auto text = _info.value().get(key).asString();
    if (!text) return std::nullopt;
    return std::string(*text);
}

Expected<std::shared_ptr<LoadedLibrary>> Bundle::loadExecutable() {
    std::lock_guard lock(_libraryLock);
    if (_library) return _library;
    const auto executable = infoString("OVExecutable");
    if (!executable || executable->empty())
        return fail(ErrorCode::NotFound, _path + "/Info.plist names no OVExecutable");
    Expected<std::shared_ptr<LoadedLibrary>> opened = LoadedLibrary::open(_path + "/" + *executable);
    if (opened) _library = *opened;
    return opened;
}

}  // namespace ov::platform
