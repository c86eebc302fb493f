//===- Thumbnails.cpp - the desktop's thumbnail of a file ---*- C++ -*-===//
#include "platform/desktop/Thumbnails.h"

#include <nettle/md5.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/desktop/ContentType.h"
#include "platform/desktop/Thumbnailers.h"
#include "platform/image/ImageDecoding.h"
#include "platform/image/PNGText.h"
#include "platform/system/ChildProcess.h"
#include "platform/system/Files.h"
#include "platform/system/HexText.h"
#include "platform/system/SystemLibrary.h"
#include "platform/system/URL.h"

namespace ov::platform {

namespace {

// Gives a picture of a file from the thumbnail cache, or runs a thumbnailer and stores what it
// makes. thumbnailForFile leads through it all: the path becomes a URI, the URI's MD5 digest names
// the cache file, the size folders are searched, then the fail folder, and only then is a child
// process started. The FileFacts read at the start tie the steps together: a cached entry counts
// only if its text entries match them, and a new picture is stored only if they still hold
// afterwards. Storing is best effort, and its failure does not change the result.
constexpr std::string_view kSoftware = "ovbrowse " OV_VERSION_TEXT;
// With the version in the folder's name, a failure recorded by one version does not stop another
// from trying.
constexpr std::string_view kFailFolder = "fail/ovbrowse-" OV_VERSION_TEXT;
// Must agree with the side of "x-large" below, the folder new thumbnails are stored in.
constexpr std::uint32_t kXLargeSide = 512;
// 32 << 20 is 33554432 bytes; the limit holds for cache files and for a thumbnailer's output.
constexpr std::uint64_t kMaximumThumbnailBytes = std::uint64_t{32} << 20;

/// The cache folders and the size of their thumbnails, in the order they are searched.
struct CacheFolder {
    std::string_view name;
    std::uint32_t side;
};
// A normal (128 px) one, scaled, is better than none.
constexpr CacheFolder kSearchOrder[] = {{"x-large", 512}, {"xx-large", 1024}, {"large", 256}, {"normal", 128}};

// The modification time is kept in whole seconds, the form in which Thumb::MTime is written and
// compared.
struct FileFacts {
    std::int64_t modifiedSeconds = 0;
    std::uint64_t size = 0;
};

// stat follows symbolic links, so a link gives the facts of its target. Folders, devices and
// missing files give none.
std::optional<FileFacts> factsOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileFacts{static_cast<std::int64_t>(status.st_mtim.tv_sec), static_cast<std::uint64_t>(status.st_size)};
}

// nettle, loaded with the first digest.
#define OV_NETTLE_MD5(X) X(nettle_md5_init) X(nettle_md5_update) X(nettle_md5_digest)
struct NettleMd5 {
    OV_NETTLE_MD5(OV_SYSTEM_FUNCTION)
};

// None when nettle cannot be loaded; thumbnailForFile then gives up, having no file name to look
// for.
std::optional<std::string> md5Hex(std::string_view text) {
    const Expected<NettleMd5>& md5 =
        systemFunctions<NettleMd5>("libnettle.so.8", [](void* library, NettleMd5& table, std::string& missing) {
            return true OV_NETTLE_MD5(OV_BIND_SYSTEM_FUNCTION);
        });
    if (!md5) return std::nullopt;
    md5_ctx context;
    md5->nettle_md5_init(&context);
    md5->nettle_md5_update(&context, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5->nettle_md5_digest(&context, sizeof digest, digest);
    return hexText(digest);
}

// The pointer leads into entries and is good only as long as they are. The first of several equal
// keys wins.
const std::string* textEntry(const PNGTextEntries& entries, std::string_view key) {
    for (const auto& [k, v] : entries)
        if (k == key) return &v;
    return nullptr;
}

/// True when the PNG's facts are those of the file now.
bool describesFile(const PNGTextEntries& entries, const std::string& uri, const FileFacts& facts) {
    const std::string* entryURI = textEntry(entries, "Thumb::URI");
    const std::string* mtime = textEntry(entries, "Thumb::MTime");
    // The time is compared as text, so it must be written just as std::to_string writes it:
    // "1700000000" matches, "1700000000.0" does not.
    if (!entryURI || !mtime || *entryURI != uri || *mtime != std::to_string(facts.modifiedSeconds)) return false;
    const std::string* size = textEntry(entries, "Thumb::Size");
    // The size may be left out, but one that is present must match.
    return !size || *size == std::to_string(facts.size);
}

/// The bytes of the thumbnail file at path when its text entries describe the file as it is now.
std::optional<std::string> describingThumbnail(const std::string& path, const std::string& uri,
                                               const FileFacts& facts) {
    std::optional<std::string> bytes = readWholeFile(path, kMaximumThumbnailBytes);
    if (!bytes) return std::nullopt;
    const std::optional<PNGTextEntries> entries = pngTextEntries(*bytes);
    if (!entries || !describesFile(*entries, uri, facts)) return std::nullopt;
    return bytes;
}

std::shared_ptr<const Bitmap> validThumbnail(const std::string& path, const std::string& uri, const FileFacts& facts,
                                             std::uint32_t maxSide) {
    // The facts are checked before decoding, so a stale entry costs no decoding. Null sends the
    // caller to the next folder, where a smaller entry may still be current.
    const std::optional<std::string> bytes = describingThumbnail(path, uri, facts);
    return bytes ? scaledToFit(decodeImage(*bytes), maxSide) : nullptr;
}

// Only the marker's text entries matter, not its picture. Once the file changes they no longer
// match, and the thumbnailer gets another try.
bool hasFailMarker(const std::string& path, const std::string& uri, const FileFacts& facts) {
    return describingThumbnail(path, uri, facts).has_value();
}

/// Makes folder and the missing folders above it (up to root's parent) private.
bool makePrivateFolders(const std::string& folder) {
    std::filesystem::path built;
    for (const std::filesystem::path& part : std::filesystem::path(folder)) {
        built /= part;
        // Each leading part is tried in turn, for "/a/b" first "/", then "/a", then "/a/b".
        // Folders that exist already keep their mode.
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also the answer when something other than a folder has the name, so the end result
    // is checked.
    return isDirectory(folder);
}

// describesFile compares these same texts, so the two must change together. The MIME type and the
// software are not compared.
PNGTextEntries factsEntries(const std::string& uri, const FileFacts& facts, std::optional<std::string> mimeType) {
    PNGTextEntries entries = {{"Thumb::URI", uri},
                              {"Thumb::MTime", std::to_string(facts.modifiedSeconds)},
                              {"Thumb::Size", std::to_string(facts.size)}};
    if (mimeType) entries.emplace_back("Thumb::Mimetype", std::move(*mimeType));
    entries.emplace_back("Software", std::string(kSoftware));
    return entries;
}

bool storeEntry(const std::string& folder, const std::string& name, const Bitmap& bitmap,
                const PNGTextEntries& entries) {
    // Entries are read far more often than written.
    const std::optional<std::string> png = encodePNG(bitmap, PNGEncoding::FastToRead);
    if (!png) return false;
    const std::optional<std::string> withFacts = pngWithTextEntries(*png, entries);
    // The folders are made only once the PNG is ready. The atomic write keeps other readers of the
    // cache from seeing half a file.
    return withFacts && makePrivateFolders(folder) && writeFileAtomically(folder + "/" + name, *withFacts, 0600);
}

/// A private temporary folder, removed with what the thumbnailer left in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "ovbrowse-thumbnail-XXXXXX").string();
        if (ec) pattern = "/tmp/ovbrowse-thumbnail-XXXXXX";
        // mkdtemp replaces the X's in pattern itself, so the path is kept only after it succeeds;
        // an empty path() tells the user of the class that there is no folder.
        if (::mkdtemp(pattern.data())) _path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The overload with ec reports a failed removal there instead of throwing out of the
        // destructor.
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    [[nodiscard]] const std::string& path() const noexcept { return _path; }

private:
    std::string _path;
};

// Failed is remembered with a marker in the fail folder, NoThumbnailer is not, so a thumbnailer
// installed later is used at once.
enum class Made { Thumbnail, Failed, NoThumbnailer };

/// Runs the thumbnailer for the file's type; a picture at most kXLargeSide a side.
std::pair<Made, std::shared_ptr<const Bitmap>> makeThumbnail(const std::string& path, const std::string& uri,
                                                             const std::optional<std::string>& mimeType,
                                                             std::chrono::milliseconds timeLimit) {
    if (!mimeType) return {Made::NoThumbnailer, nullptr};
    const std::optional<std::string> exec = thumbnailerCommandFor(*mimeType);
    if (!exec) return {Made::NoThumbnailer, nullptr};
    // Has to live until the output is read; the folder goes away when this function returns.
    ScratchFolder scratch;
    // A missing scratch folder says nothing about the file, so it is not reported as Failed, which
    // would leave a marker.
    if (scratch.path().empty()) return {Made::NoThumbnailer, nullptr};
    const std::string output = scratch.path() + "/thumbnail.png";
    const auto argv = thumbnailerArguments(*exec, path, uri, output, kXLargeSide);
    if (!argv) return {Made::Failed, nullptr};
    ChildOptions options;
    options.timeLimit = timeLimit;
    if (!runChildProcess(*argv, options).succeeded()) return {Made::Failed, nullptr};
    const std::optional<std::string> bytes = readWholeFile(output, kMaximumThumbnailBytes);
    if (!bytes) return {Made::Failed, nullptr};
    // The size put into the command is only a request; a larger picture is scaled down here.
    std::shared_ptr<const Bitmap> bitmap = scaledToFit(decodeImage(*bytes, kXLargeSide), kXLargeSide);
    if (!bitmap) return {Made::Failed, nullptr};
    return {Made::Thumbnail, std::move(bitmap)};
}

}  // namespace

std::string thumbnailURIForPath(std::string_view absolutePath) {
    // As GLib escapes a file name for a URI: unreserved characters, the sub-delimiters
    // but ";", and ":", "@", "/" stay; every other byte becomes %XX.
    return "file://" + percentEncoded(absolutePath, "-._~!$&'()*+,=:@/");
}

std::optional<std::string> thumbnailCacheRoot() {
    // A relative $XDG_CACHE_HOME is invalid by the base-directory rules.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        return std::string(cache) + "/thumbnails";
    const std::string home = homeDirectory();
    // Without an absolute home there is no cache, and thumbnailForFile then gives no picture at
    // all.
    if (home.empty() || home[0] != '/') return std::nullopt;
    return home + "/.cache/thumbnails";
}

std::shared_ptr<const Bitmap> thumbnailForFile(const std::string& path, std::uint32_t maxSide,
                                               const ThumbnailSettings& settings) {
    if (path.empty() || path[0] != '/' || maxSide == 0) return nullptr;
    // Spellings of one path must share one entry: "/a/./b" and "/a/x/../b" both become "/a/b".
    // This works on the text alone and resolves no symbolic links.
    const std::string absolute = std::filesystem::path(path).lexically_normal().string();
    const std::optional<std::string> root = thumbnailCacheRoot();
    if (!root) return nullptr;
    // A thumbnail of a thumbnail would feed the cache with itself.
    if (absolute.starts_with(*root + "/")) return nullptr;
    const std::optional<FileFacts> facts = factsOf(absolute);
    if (!facts) return nullptr;

    const std::string uri = thumbnailURIForPath(absolute);
    const std::optional<std::string> digest = md5Hex(uri);
    if (!digest) return nullptr;  // the cache's names cannot be made
    const std::string name = *digest + ".png";
    for (const CacheFolder& folder : kSearchOrder)
        if (auto bitmap = validThumbnail(*root + "/" + std::string(folder.name) + "/" + name, uri, *facts, maxSide))
            return bitmap;

    const std::string failFolder = *root + "/" + std::string(kFailFolder);
    // Looked at only after the size folders, so a current thumbnail there wins over a recorded
    // failure.
    if (hasFailMarker(failFolder + "/" + name, uri, *facts)) return nullptr;

    const std::optional<std::string> mimeType = mimeTypeForFile(absolute);
    auto [made, bitmap] = makeThumbnail(absolute, uri, mimeType, settings.timeLimit);
    if (made == Made::NoThumbnailer) return nullptr;
    if (made == Made::Failed) {
        // One transparent pixel, four RGBA bytes, because a PNG needs a picture to carry the text
        // entries.
        Bitmap marker;
        marker.width = marker.height = 1;
        marker.rgba.assign(4, 0);
        (void)storeEntry(failFolder, name, marker, factsEntries(uri, *facts, mimeType));
        return nullptr;
    }
    // The file may have changed while it was thumbnailed: such an entry would lie.
    if (const std::optional<FileFacts> after = factsOf(absolute);
        after && after->modifiedSeconds == facts->modifiedSeconds && after->size == facts->size)
        (void)storeEntry(*root + "/x-large", name, *bitmap, factsEntries(uri, *facts, mimeType));
    // The cache gets the picture of up to 512 pixels a side, the caller one that fits maxSide, so
    // a later request for a larger size can use the stored one.
    return scaledToFit(bitmap, maxSide);
}

}  // namespace ov::platform
