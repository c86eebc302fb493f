//===- ContentType.cpp - a file's MIME type, as the desktop guesses it ---*- C++ -*-===//
#include "platform/desktop/ContentType.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/desktop/BaseFolders.h"
#include "platform/system/SystemLibrary.h"

namespace ov::platform {
namespace {

// GIO, loaded with the first guess: a program that guesses no type maps none of it.
#define OV_GIO(X) X(g_content_type_set_mime_dirs) X(g_content_type_guess) X(g_content_type_get_mime_type) X(g_free)
struct Gio {
    OV_GIO(OV_SYSTEM_FUNCTION)
};

Expected<Gio> loadGio() {
    return loadSystemFunctions<Gio>("libgio-2.0.so.0", [](void* library, Gio& table, std::string& missing) {
        return true OV_GIO(OV_BIND_SYSTEM_FUNCTION);
    });
}

/// GIO's MIME database is one per process and not made for concurrent re-pointing: every
/// call into it goes under this lock, with the folders it was last pointed at.
struct GioDatabase {
    std::mutex lock;
    std::vector<std::string> folders;
    const Expected<Gio> gio = loadGio();  // its reason when GIO cannot be loaded
};

GioDatabase& database() {
    static GioDatabase instance;
    return instance;
}

}  // namespace

std::string mimeTypeForData(std::string_view name, std::optional<std::string_view> data) {
    std::vector<std::string> folders;
    for (const std::string& folder : dataFolders()) folders.push_back(folder + "/mime");
    const std::string fileName(name);
    GioDatabase& gio = database();
    if (!gio.gio) return "application/octet-stream";
    const Gio& f = *gio.gio;
    std::lock_guard guard(gio.lock);
    // GIO reads the data folders once per process; ours follow the environment.
    if (folders != gio.folders) {
        std::vector<const gchar*> list;
        for (const std::string& folder : folders) list.push_back(folder.c_str());
        list.push_back(nullptr);
        f.g_content_type_set_mime_dirs(list.data());
        gio.folders = std::move(folders);
    }
    gboolean uncertain = FALSE;
    gchar* type = f.g_content_type_guess(fileName.empty() ? nullptr : fileName.c_str(),
                                         data ? reinterpret_cast<const guchar*>(data->data()) : nullptr,
                                         data ? data->size() : 0, &uncertain);
    gchar* mime = type ? f.g_content_type_get_mime_type(type) : nullptr;
    std::string result = mime ? mime : type ? type : "application/octet-stream";
    f.g_free(mime);
    f.g_free(type);
    return result;
}

std::string mimeTypeForFile(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name =
        slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return mimeTypeForData(name, std::nullopt);
    std::string head(kContentSniffLength, '\0');
    std::size_t filled = 0;
    while (filled < head.size()) {
        const ssize_t n = ::read(fd, head.data() + filled, head.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    head.resize(filled);
    return mimeTypeForData(name, std::string_view(head));
}

}  // namespace ov::platform
