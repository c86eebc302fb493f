//===- Serve.cpp - ovbrowse serve: the library as a page in the user's browser ---*- C++ -*-===//
//
// The HTTP engine's thread never touches the plug-in and never waits: a question about
// the tree is queued for the main thread, which answers it between the loads and
// publications it drives, and the answer is sent from there; pictures are made on
// ServedArtwork's workers. The main thread keeps its loop running until the engine has
// stopped, and answers what was queued before it returns.
#include <dirent.h>
#include <signal.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/host/BrowseHost.h"
#include "app/ovbrowse/host/CommandArguments.h"
#include "app/ovbrowse/host/StopRequests.h"
#include "app/ovbrowse/serve/HttpServer.h"
#include "app/ovbrowse/serve/ServeSecurity.h"
#include "app/ovbrowse/serve/ServedArtwork.h"
#include "app/ovbrowse/serve/ServedLibrary.h"
#include "app/ovbrowse/serve/ServedMedia.h"
#include "app/ovbrowse/serve/WebAssets.h"
#include "host/OVMediaArtworkProvider.h"
#include "platform/services/Bundle.h"
#include "platform/system/Files.h"
#include "platform/system/FreedMemory.h"
#include "platform/system/Processes.h"
#include "platform/system/RunLoop.h"
#include "platform/system/URL.h"

namespace ov::app::browse {
namespace {

// Form bodies: a copy of up to kMaxTracksPerCopy tracks ("track=ID&" each) fits.
constexpr std::size_t kMaxActionBodyBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxOtherBodyBytes = 4 * 1024;
constexpr std::size_t kMaxHeaderBytes = 8 * 1024;
constexpr std::size_t kMaxTargetChars = 2048;
constexpr std::size_t kMaxQueryChars = 256;
constexpr std::size_t kMaxRowsPerPage = 2000;
constexpr std::size_t kMaxTracksPerCopy = 100000;
constexpr std::size_t kMaxEventStreams = 256;
constexpr std::size_t kArtworkSize = 256;
constexpr std::size_t kMostArtworkSize = 1024;
constexpr std::chrono::seconds kEventKeepAlive{10};
// Covers are asked for again and again as the album grid scrolls: the browser keeps
// them this long, and asks by ETag after.
constexpr int kArtworkMaxAgeSeconds = 3600;

struct ServeArguments {
    std::optional<std::string> library;
    std::optional<int> port;
    bool open = false;
    bool dryRun = false;
};

std::optional<std::string> parse(const CommandOptions& options, ServeArguments& a) {
    const ov::app::CommandLine& line = options.line;
    a.library = options.library;
    a.open = line.has("open");
    a.dryRun = options.line.has("dry-run");
    if (std::optional<std::string> v = line.value("port")) {
        std::optional<long> port = wholeNumber(*v);
        if (!port || *port < 1 || *port > 65535) return "--port needs a port number from 1 to 65535, not '" + *v + "'";
        a.port = static_cast<int>(*port);
    }
    return std::nullopt;
}

// The page's event streams: each is told the current tree when it opens, each new tree
// once, and a keep-alive that names none.
class TreeEvents {
public:
    /// False when there are kMaxEventStreams already.
    bool add(const std::shared_ptr<HttpStream>& stream) {
        std::lock_guard guard(_lock);
        std::erase_if(_streams, [](const std::shared_ptr<HttpStream>& s) { return !s->open(); });
        if (_streams.size() >= kMaxEventStreams) return false;
        stream->write("event: hello\ndata: " + std::to_string(_generation) + "\n\n");
        _streams.push_back(stream);
        return true;
    }
    void announce(std::uint64_t generation) {
        std::lock_guard guard(_lock);
        if (generation == _generation) return;
        _generation = generation;
        writeAll("event: tree\ndata: " + std::to_string(generation) + "\n\n");
    }
    void keepAlive() {
        std::lock_guard guard(_lock);
        writeAll(": still here\n\n");
    }
    void close() {
        std::lock_guard guard(_lock);
        for (const auto& s : _streams) s->close();
        _streams.clear();
    }

private:
    void writeAll(const std::string& event) {
        std::erase_if(_streams, [](const std::shared_ptr<HttpStream>& s) { return !s->open(); });
        for (const auto& s : _streams) s->write(event);
    }

    std::mutex _lock;  // guards what follows
    std::uint64_t _generation = 0;
    std::vector<std::shared_ptr<HttpStream>> _streams;
};

// The bundle's images, read once: icons are served by name from this table alone.
std::map<std::string, std::string, std::less<>> readIcons(const ov::platform::Bundle* bundle) {
    std::map<std::string, std::string, std::less<>> icons;
    if (!bundle) return icons;
    const std::string folder = bundle->resourcesPath();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return icons;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (!name.ends_with(".png") || name.size() > 128) continue;
        std::string stem(name.substr(0, name.size() - 4));
        if (std::optional<std::string> bytes = ov::platform::readWholeFile(folder + "/" + std::string(name), 1 << 20))
            icons.emplace(std::move(stem), std::move(*bytes));
    }
    ::closedir(dir);
    return icons;
}

// A file name in a header: the quoted name in ASCII for every browser, quotes, backslashes
// and anything else replaced, and the name itself in UTF-8 (RFC 6266) for those that read it.
std::string attachment(std::string_view name) {
    std::string ascii;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        ascii += (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') ? '_' : c;
    }
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" +
           ov::platform::percentEncoded(name, "!#$&+-.^_`|~");
}

HttpAnswer toHttp(ServeAnswer answer) {
    HttpAnswer a;
    a.status = answer.status;
    a.body = std::move(answer.body);
    a.contentType = std::move(answer.contentType);
    if (!answer.downloadName.empty()) a.headers.emplace_back("Content-Disposition", attachment(answer.downloadName));
    return a;
}

HttpAnswer errorHttp(int status, std::string_view why) { return toHttp(errorAnswer(status, why)); }

// The parameter's value, at most most; fallback when absent, none when it is not digits.
// Digits past what a number holds are most: an offset that far is past every row, not 0.
std::optional<std::size_t> numberParam(const HttpRequest& req, const char* name, std::size_t fallback,
                                       std::size_t most) {
    if (!req.hasParam(name)) return fallback;
    const std::string text = req.param(name);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    std::optional<long> v = wholeNumber(text);
    return v ? std::min<std::size_t>(static_cast<std::size_t>(*v), most) : most;
}

// NAME of "PREFIXNAME.png" when NAME is 1 to most letters and digits (for an icon, also
// '_' and a final "@2x"); none otherwise, so that no path can reach anything else.
std::optional<std::string> pngName(std::string_view path, std::string_view prefix, std::size_t most, bool icon) {
    if (!path.starts_with(prefix) || !path.ends_with(".png") || path.size() < prefix.size() + 4) return std::nullopt;
    std::string_view name = path.substr(prefix.size(), path.size() - prefix.size() - 4);
    std::string_view stem = icon && name.ends_with("@2x") ? name.substr(0, name.size() - 3) : name;
    if (stem.empty() || stem.size() > most) return std::nullopt;
    for (char c : stem)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || (icon && c == '_'))) return std::nullopt;
    return std::string(name);
}

// ID of "/media/ID" when ID is 1 to 32 letters and digits; none otherwise.
std::optional<std::string> mediaTrackID(std::string_view path) {
    constexpr std::string_view prefix = "/media/";
    if (!path.starts_with(prefix)) return std::nullopt;
    std::string_view id = path.substr(prefix.size());
    if (id.empty() || id.size() > 32) return std::nullopt;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    return std::string(id);
}

// The sort a page asks of /api/objects; none with *why when it names no column or order.
std::optional<ObjectsQuestion> objectsQuestion(const HttpRequest& req, std::string& why) {
    ObjectsQuestion q;
    q.group = req.param("group");
    q.query = req.param("q");
    q.album = req.param("album");
    const std::optional<std::size_t> offset = numberParam(req, "offset", 0, SIZE_MAX / 2),
                                     limit = numberParam(req, "limit", 200, kMaxRowsPerPage);
    if (!offset || !limit) {
        why = "offset and limit are whole numbers";
        return std::nullopt;
    }
    q.offset = *offset;
    q.limit = *limit;
    if (req.hasParam("sort")) {
        q.sort = sortColumnNamed(req.param("sort"));
        if (!q.sort) {
            why = "no column to sort by of that name";
            return std::nullopt;
        }
    }
    if (req.hasParam("order")) {
        const std::string order = req.param("order");
        if (order != "asc" && order != "desc") {
            why = "the order is asc or desc";
            return std::nullopt;
        }
        q.direction = order == "asc" ? SortDirection::Ascending : SortDirection::Descending;
    }
    return q;
}

class Server {
public:
    Server(BrowseHost& host, StopRequests& stop, const ServeArguments& arguments)
        : _host(host),
          _stop(stop),
          _arguments(arguments),
          _library(host, arguments.dryRun),
          _icons(readIcons(host.manager().pluginBundle().get())) {
        if (auto* provider = host.manager().artwork())
            _artwork = std::make_unique<ServedArtwork>(*provider);
    }

    int run() {
        OVMediaManager& manager = _host.manager();
        const std::uint64_t observer =
            manager.addObserver([this](std::string_view key, ov::platform::ChangePhase phase) {
                if (key != OVRootMediaGroupKey || phase != ov::platform::ChangePhase::Did) return;
                _published.store(true);
                ov::platform::MainRunLoop::standard().wakeUp();
            });
        (void)_host.beginHostingAndWait();
        _published.store(false);
        _library.takePublishedTree();
        // A stream's first event names the tree the page was given, so a page that has it
        // fetches nothing.
        _events.announce(_library.generation());
        manager.setAutoReloadEnabled(true);

        std::optional<std::string> first = randomToken(), pageToken = randomToken();
        if (!first || !pageToken) return failure("serve", "cannot draw a random token");
        configure();
        ov::platform::Expected<int> port = _http.start(
            _arguments.port.value_or(0), [this](HttpRequest& req, const Reply& reply) { answer(req, reply); },
            [](std::string_view method, std::string_view path) {
                return method == "POST" && path.starts_with("/api/") ? kMaxActionBodyBytes : kMaxOtherBodyBytes;
            });
        if (!port) return failure("serve", port.message());
        _access.emplace(std::move(*first), std::move(*pageToken), *port);
        _ready.store(true);

        const std::string address = _access->pageAddress();
        std::printf("%s\n", address.c_str());
        const std::optional<std::string> shown = _host.description().dBasePath();
        std::printf("showing %s; press Ctrl-C to stop\n", shown ? shown->c_str() : "no library");
        std::fflush(stdout);
        PrivateRedirect redirect;
        if (_arguments.open) {
            // The browser gets a file that sends it on: the address stays off command lines.
            ov::platform::Expected<void> opened = redirect.write(address);
            if (opened) opened = ov::platform::startDetached({"xdg-open", redirect.path()}, "");
            if (!opened)
                std::fprintf(stderr, "ovbrowse serve: cannot open the browser: %s\n", opened.message().c_str());
        }

        auto& loop = ov::platform::MainRunLoop::standard();
        auto nextKeepAlive = std::chrono::steady_clock::now() + kEventKeepAlive;
        while (!_stop.stopRequested()) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextKeepAlive - std::chrono::steady_clock::now());
            loop.runUntil([&] { return _stop.stopRequested() || (_published.load() && _host.loadHasEnded()); },
                          std::max(wait, std::chrono::milliseconds(0)));
            if (_published.load() && _host.loadHasEnded()) {
                _published.store(false);
                if (_library.takePublishedTree()) {
                    _events.announce(_library.generation());
                    // The previous tree has just gone: give its pages back.
                    ov::platform::returnFreedMemory();
                }
            }
            if (std::chrono::steady_clock::now() >= nextKeepAlive) {
                _events.keepAlive();
                nextKeepAlive = std::chrono::steady_clock::now() + kEventKeepAlive;
            }
        }

        _events.close();
        _http.stop();
        if (_artwork) _artwork->stop();
        // Questions queued before the engine stopped find their connections gone.
        loop.runPending();
        manager.setAutoReloadEnabled(false);
        _host.stopWatching();
        (void)_host.waitForLoadToEnd(std::chrono::seconds(30));
        manager.removeObserver(observer);
        return kExitSuccess;
    }

private:
    void ask(const Reply& reply, std::function<ServeAnswer(ServedLibrary&)> question) {
        ov::platform::MainRunLoop::standard().perform(
            [this, reply, question = std::move(question)] { reply.send(toHttp(question(_library))); });
    }

    // Refuses what is not ours before any route sees it; none when the request may go on.
    std::optional<HttpAnswer> admit(const HttpRequest& req, bool& public_) {
        const ServeAccess& access = *_access;
        std::size_t headerBytes = 0;
        for (const auto& [name, value] : req.headers) headerBytes += name.size() + value.size() + 4;
        if (headerBytes > kMaxHeaderBytes) return errorHttp(431, "the header fields are too large");
        std::size_t target = req.path.size();
        for (const auto& [name, value] : req.query) target += name.size() + value.size() + 2;
        if (target > kMaxTargetChars) return errorHttp(414, "the address is too long");
        // A page of another site can point a name of its own at 127.0.0.1; the browser
        // then sends that name here. Two Host fields, or one with a NUL, could be read as
        // different names by different readers.
        std::optional<std::string_view> host = req.header("Host");
        if (req.headerCount("Host") != 1 || host->find('\0') != std::string_view::npos)
            return errorHttp(400, "one Host header field, without NUL, is needed");
        if (!access.hostAllowed(*host)) return errorHttp(421, "not a name of this server");
        if (std::optional<std::string_view> origin = req.header("Origin"); origin && !access.originAllowed(*origin))
            return errorHttp(403, "not this server's page");
        // The page's own files hold nothing of the library's; all else needs the page's token.
        public_ = req.path == "/" || (req.path != "/index.html" && webAsset(req.path.substr(1)));
        if (public_) return std::nullopt;
        if (std::optional<std::string> track = mediaTrackID(req.path);
            track && req.hasParam("key") && access.mediaKeyMatches(*track, req.param("key")))
            return std::nullopt;
        if (!access.tokenMatches(req.header(kServeTokenHeader).value_or("")))
            return errorHttp(403, "open the address ovbrowse serve printed");
        return std::nullopt;
    }

    void configure() {
        _http.setDefaultHeaders({
            {"Content-Security-Policy", std::string(kServeContentSecurityPolicy)},
            {"X-Content-Type-Options", "nosniff"},
            {"X-Frame-Options", "DENY"},
            {"Referrer-Policy", "no-referrer"},
            {"Cross-Origin-Resource-Policy", "same-origin"},
            {"Cross-Origin-Opener-Policy", "same-origin"},
            {"Cache-Control", "no-store"},
        });
        _http.setErrorBody(errorHttp);
    }

    HttpAnswer page(const std::string& token) const {
        std::string page(webAsset("index.html")->bytes);
        const std::string placeholder = "@OVBROWSE_TOKEN@";
        if (std::size_t at = page.find(placeholder); at != std::string::npos)
            page.replace(at, placeholder.size(), token);
        HttpAnswer a;
        a.body = std::move(page);
        a.contentType = "text/html; charset=utf-8";
        return a;
    }

    // The page and its files; true when the path is one of them.
    bool answerPage(const HttpRequest& req, const Reply& reply, bool isPublic) {
        const std::string& path = req.path;
        if (path == "/") {
            // The address's one-time token is traded for the page, which alone holds the
            // page's token; without one, the page finds its token in the tab's storage.
            // Only a GET spends it: a HEAD would take the token and give no page.
            if (!req.hasParam("token") || req.method != "GET") reply.send(page(""));
            else if (!_access->tradeFirstToken(req.param("token")))
                reply.send(errorHttp(403, "this address was used already: it opens the page once"));
            else reply.send(page(_access->pageToken()));
            return true;
        }
        if (!isPublic) return false;
        const WebAsset* asset = webAsset(path.substr(1));
        HttpAnswer a;
        a.body = std::string(asset->bytes);
        a.contentType = std::string(asset->contentType);
        reply.send(std::move(a));
        return true;
    }

    // The bundle's icons and the tracks' artwork; true when the path names one.
    bool answerImage(const HttpRequest& req, const Reply& reply) {
        const std::string& path = req.path;
        if (std::optional<std::string> name = pngName(path, "/icons/", 100, true)) {
            auto it = _icons.find(*name);
            if (it == _icons.end()) {
                reply.send(errorHttp(404, "no such icon"));
                return true;
            }
            HttpAnswer a;
            a.body = it->second;
            a.contentType = "image/png";
            reply.send(std::move(a));
            return true;
        }
        std::optional<std::string> track = pngName(path, "/artwork/", 32, false);
        if (!track) return false;
        const std::optional<std::size_t> asked = numberParam(req, "size", kArtworkSize, kMostArtworkSize);
        if (!asked) {
            reply.send(errorHttp(400, "the size is a whole number"));
            return true;
        }
        const auto size = static_cast<std::uint32_t>(std::max<std::size_t>(*asked, 16));
        if (!_artwork) {
            reply.send(errorHttp(404, "no artwork library is bound"));
            return true;
        }
        std::string seen(req.header("If-None-Match").value_or(""));
        ov::platform::MainRunLoop::standard().perform(
            [this, reply, track = std::move(*track), size, seen = std::move(seen)] {
                ServeAnswer refusal;
                OVMediaObjectPtr object = _library.artworkTrack(track, refusal);
                if (!object) return reply.send(toHttp(std::move(refusal)));
                // A new tree may bring other pictures: the tag names the tree it was made from.
                HttpFields cache{{"Cache-Control", "private, max-age=" + std::to_string(kArtworkMaxAgeSeconds)},
                                 {"ETag", "\"" + std::to_string(_library.generation()) + "-" + track + "-" +
                                              std::to_string(size) + "\""}};
                if (seen == cache[1].second) {
                    HttpAnswer unchanged;
                    unchanged.status = 304;
                    unchanged.headers = std::move(cache);
                    return reply.send(std::move(unchanged));
                }
                _artwork->request(std::move(object), size, [reply, cache = std::move(cache)](ServeAnswer a) {
                    HttpAnswer h = toHttp(std::move(a));
                    if (h.status == 200) h.headers = cache;
                    reply.send(std::move(h));
                });
            });
        return true;
    }

    // A track's own file; true when the path names one.
    bool answerMedia(const HttpRequest& req, const Reply& reply) {
        std::optional<std::string> track = mediaTrackID(req.path);
        if (!track) return false;
        // The file's answers carry no validator: a Range under a condition on one gets the
        // whole file, which is always right.
        std::optional<std::string> range;
        if (std::optional<std::string_view> r = req.header("Range"); r && !req.header("If-Range")) range.emplace(*r);
        ov::platform::MainRunLoop::standard().perform([this, reply, track = std::move(*track), range] {
            OVMediaObjectPtr object = _library.trackNamed(track);
            if (!object) return reply.send(errorHttp(404, "no such track"));
            reply.send(mediaAnswer(*object, range, errorHttp));
        });
        return true;
    }

    // The page's questions and actions under /api/; true when the path is one of them.
    bool answerApi(HttpRequest& req, const Reply& reply) {
        const std::string& path = req.path;
        if (path == "/api/tree") {
            ask(reply, [](ServedLibrary& l) { return l.tree(); });
        } else if (path == "/api/objects") {
            std::string why;
            std::optional<ObjectsQuestion> question = objectsQuestion(req, why);
            if (!question) {
                reply.send(errorHttp(400, why));
                return true;
            }
            if (question->query.size() > kMaxQueryChars) {
                reply.send(errorHttp(414, "the query is too long"));
                return true;
            }
            ask(reply, [question = std::move(*question)](ServedLibrary& l) { return l.objects(question); });
        } else if (path == "/api/albums") {
            ask(reply, [group = req.param("group")](ServedLibrary& l) { return l.albums(group); });
        } else if (path == "/api/track") {
            ask(reply, [this, id = req.param("id")](ServedLibrary& l) {
                return l.track(id, [this](std::string_view track) { return _access->mediaAddress(track); });
            });
        } else if (path == "/api/menu") {
            std::string group = req.param("group"), track = req.param("track");
            ask(reply, [group, track](ServedLibrary& l) { return l.menu(group, track); });
        } else if (path == "/api/export") {
            std::string group = req.param("group"), format = req.param("format");
            ask(reply, [group, format](ServedLibrary& l) { return l.exportPlaylist(group, format); });
        } else if (path == "/api/events") {
            std::shared_ptr<HttpStream> stream = reply.stream("text/event-stream", {});
            if (!_events.add(stream)) {
                stream->write(": too many event streams\n\n");
                stream->close();
            }
        } else if (path == "/api/perform") {
            std::string group = req.param("group"), track = req.param("track");
            std::optional<long> index = wholeNumber(req.param("index"));
            if (!index) {
                reply.send(errorHttp(400, "needs the item's index"));
                return true;
            }
            ask(reply, [group, track, index = static_cast<std::size_t>(*index)](ServedLibrary& l) {
                return l.perform(group, track, index);
            });
        } else if (path == "/api/copy") {
            std::string group = req.param("group");
            std::vector<std::string> tracks = req.formValues("track");
            if (tracks.size() > kMaxTracksPerCopy) {
                reply.send(errorHttp(413, "too many tracks"));
                return true;
            }
            const bool libraryFile = req.param("format") == "library";
            ask(reply, [group, tracks = std::move(tracks), libraryFile](ServedLibrary& l) {
                return l.copy(group, tracks, libraryFile);
            });
        } else {
            return false;
        }
        return true;
    }

    void answer(HttpRequest& req, const Reply& reply) {
        if (!_ready.load()) return reply.send(errorHttp(503, "the server is starting"));
        bool isPublic = false;
        if (std::optional<HttpAnswer> refusal = admit(req, isPublic)) return reply.send(std::move(*refusal));
        const std::string& path = req.path;
        const bool get = req.method == "GET" || req.method == "HEAD";
        if (path == "/api/perform" || path == "/api/copy") {
            if (req.method != "POST") {
                HttpAnswer a = errorHttp(405, "an action needs POST");
                a.headers.emplace_back("Allow", "POST");
                return reply.send(std::move(a));
            }
        } else if (!get) {
            HttpAnswer a = errorHttp(405, "only GET here");
            a.headers.emplace_back("Allow", "GET");
            return reply.send(std::move(a));
        }

        if (answerPage(req, reply, isPublic) || answerImage(req, reply) || answerMedia(req, reply) ||
            answerApi(req, reply))
            return;
        reply.send(errorHttp(404, "nothing here"));
    }

    BrowseHost& _host;
    StopRequests& _stop;
    const ServeArguments& _arguments;
    ServedLibrary _library;  // main thread only
    const std::map<std::string, std::string, std::less<>> _icons;
    std::unique_ptr<ServedArtwork> _artwork;
    HttpServer _http;
    std::optional<ServeAccess> _access;  // set before _ready
    std::atomic<bool> _ready{false};
    TreeEvents _events;
    std::atomic<bool> _published{false};
};

}  // namespace

int runServe(const CommandOptions& options) {
    ServeArguments a;
    if (std::optional<std::string> error = parse(options, a)) return usageError("serve", *error);
    ::signal(SIGPIPE, SIG_IGN);
    StopRequests stop;  // first: before any thread starts
    if (ov::platform::Expected<void> started = stop.start(); !started) return failure("serve", started.message());
    BrowseHost host("serve", HostLifetime::Lasting);
    // The private preferences stay while the server runs: the plug-in reads them again at
    // each reload, and the artwork library at each new library file.
    if (!host.start(a.library, /*showExample=*/true, /*keepPreferences=*/true)) return kExitFailure;
    return Server(host, stop, a).run();
}

}  // namespace ov::app::browse
