//===- Serve.cpp - ovbrowse serve: the library as a page in the user's browser ---*- C++ -*-===//
//
// The HTTP server's threads never touch the plug-in: each question is handed to the main
// thread, which answers it between the loads and publications it drives, and the server's
// thread waits for the answer. The main thread therefore keeps its loop running until the
// server has stopped and every such thread has ended.
#include <dirent.h>
#include <signal.h>

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "app/ovbrowse/BrowseHost.h"
#include "app/ovbrowse/CommandArguments.h"
#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/ServeSecurity.h"
#include "app/ovbrowse/ServedLibrary.h"
#include "app/ovbrowse/StopRequests.h"
#include "app/ovbrowse/WebAssets.h"
#include "host/OVPluginManager.h"
#include "platform/Files.h"
#include "platform/Processes.h"
#include "platform/RunLoop.h"

namespace ovbrowse {
namespace {

// The limit on a request's body, handed to the HTTP server in configure.
constexpr std::size_t kMaxBodyBytes = 64 * 1024;
constexpr std::size_t kMaxQueryChars = 256;
constexpr std::size_t kMaxRowsPerPage = 2000;
constexpr std::size_t kMaxTracksPerCopy = 100000;
// Streams can hold 4 of the pool's 16 threads, which leaves 12 for other requests. Raise this
// together with kServerThreads, or open pages could starve the rest.
constexpr unsigned kMaxEventStreams = 4;
// Each event stream holds a thread of the pool for as long as its page is open.
constexpr std::size_t kServerThreads = 16;
constexpr std::size_t kMaxHeaders = 64;
// The side used when a request names no size; larger requests are cut to kMostArtworkSize.
constexpr std::size_t kArtworkSize = 256;
constexpr std::size_t kMostArtworkSize = 1024;
// The longest an event stream waits before it writes something, and so roughly how long a closed
// page can go unnoticed.
constexpr std::chrono::seconds kEventKeepAlive{10};
constexpr std::chrono::seconds kReadTimeLimit{5};

struct ServeArguments {
    std::optional<std::string> library;
    std::optional<int> port;
    bool open = false;
    bool dryRun = false;
};

// Port 0 is refused here; leaving --port out is the way to get a free port. After the range check
// the cast to int cannot lose anything.
std::optional<std::string> parse(const Options& options, ServeArguments& a) {
    const ov::app::CommandLine& line = options.line;
    a.library = options.library;
    a.open = line.has("open");
    a.dryRun = options.dryRun;
    if (std::optional<std::string> v = line.value("port")) {
        std::optional<long> port = wholeNumber(*v);
        if (!port || *port < 1 || *port > 65535) return "--port needs a port number from 1 to 65535, not '" + *v + "'";
        a.port = static_cast<int>(*port);
    }
    return std::nullopt;
}

// Publications of a new tree, for the page's event streams.
class TreeEvents {
public:
    // The value changes under the lock, so a waiter between its test and its sleep cannot miss it.
    // The notification comes after the lock is released, so that woken threads need not wait for
    // it again.
    void announce(std::uint64_t generation) {
        {
            std::lock_guard lock(_lock);
            _generation = generation;
        }
        _changed.notify_all();
    }
    // Closing is final. Waking the waiters lets their streams end at once instead of after the
    // rest of kEventKeepAlive, which would hold up the server's stop.
    void close() {
        {
            std::lock_guard lock(_lock);
            _closing = true;
        }
        _changed.notify_all();
    }
    /// The generation once it is past seen, or seen after the wait; none when closing.
    std::optional<std::uint64_t> waitPast(std::uint64_t seen, std::chrono::seconds limit) {
        std::unique_lock lock(_lock);
        // The test runs before the first sleep, so a caller that is behind returns at once: with
        // seen 3 and generation 5 it gets 5. With seen 5 it sleeps until the next announcement,
        // the close or the limit.
        _changed.wait_for(lock, limit, [&] { return _closing || _generation > seen; });
        if (_closing) return std::nullopt;
        return _generation;
    }
    [[nodiscard]] bool closing() {
        std::lock_guard lock(_lock);
        return _closing;
    }
    // Streams now open. The events route adds one before it accepts a stream and takes it back on
    // refusal or when the stream is released.
    std::atomic<unsigned> streams{0};

private:
    std::mutex _lock;
    std::condition_variable _changed;
    std::uint64_t _generation = 0;
    bool _closing = false;
};

// The bundle's images, read once: icons are served by name from this table alone.
std::map<std::string, std::string, std::less<>> readIcons() {
    std::map<std::string, std::string, std::less<>> icons;
    const std::string folder = OVPluginManager::defaultPluginsFolder() + "/OVMBMelvanoPlugin.ovplugin/Resources";
    // A missing folder is no failure: the table stays empty and requests for icons get 404.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return icons;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (!name.ends_with(".png") || name.size() > 128) continue;
        std::string stem(name.substr(0, name.size() - 4));
        // The read is bounded at 1 MiB, and a file that gives no bytes is left out without
        // stopping the others.
        if (std::optional<std::string> bytes = ov::platform::readWholeFile(folder + "/" + std::string(name), 1 << 20))
            icons.emplace(std::move(stem), std::move(*bytes));
    }
    ::closedir(dir);
    return icons;
}

// The answer is taken by value so that its body can be moved into the response. An empty
// downloadName means that the browser may show the content rather than save it.
void send(httplib::Response& res, ServeAnswer answer) {
    res.status = answer.status;
    if (!answer.downloadName.empty())
        res.set_header("Content-Disposition", "attachment; filename=\"" + answer.downloadName + "\"");
    res.set_content(std::move(answer.body), answer.contentType.c_str());
}

// A missing or unreadable number gives the fallback, and one that is too large is cut rather than
// refused: size=5000 with a most of 1024 gives 1024.
std::size_t numberParam(const httplib::Request& req, const char* name, std::size_t fallback, std::size_t most) {
    if (!req.has_param(name)) return fallback;
    std::optional<long> v = wholeNumber(req.get_param_value(name));
    return v ? std::min<std::size_t>(static_cast<std::size_t>(*v), most) : fallback;
}

class Server {
public:
    Server(BrowseHost& host, StopRequests& stop, const ServeArguments& arguments)
        : _host(host), _stop(stop), _arguments(arguments), _library(host, arguments.dryRun), _icons(readIcons()) {}

    int run() {
        OVMediaManager& manager = _host.manager();
        const std::uint64_t observer =
            manager.addObserver([this](std::string_view key, ov::platform::ChangePhase phase) {
                if (key != "rootMediaGroup" || phase != ov::platform::ChangePhase::Did) return;
                _published.store(true);
                ov::platform::MainRunLoop::standard().wakeUp();
            });
        (void)_host.loadAndWait();
        // Reloads on a change of the library wait for the load lock to be demanded.
        (void)manager.loadDataLock(true);
        _published.store(false);
        _library.takePublishedTree();
        // A stream's first event names the tree the page was given, so a page that has it
        // fetches nothing.
        _events.announce(_library.generation());
        manager.setAutoReloadEnabled(true);

        std::optional<std::string> token = randomToken();
        if (!token) return failure("serve", "cannot draw a random token");
        const int port = _arguments.port ? (_http.bind_to_port("127.0.0.1", *_arguments.port) ? *_arguments.port : -1)
                                         : _http.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            return failure("serve", "cannot listen on 127.0.0.1" +
                                        (_arguments.port ? ":" + std::to_string(*_arguments.port) : std::string()));
        _access.emplace(std::move(*token), port);
        configure();
        std::thread listener([this] { _http.listen_after_bind(); });

        const std::string address = _access->pageAddress();
        std::printf("%s\n", address.c_str());
        const std::optional<std::string> shown = _host.description().dBasePath();
        std::printf("showing %s; press Ctrl-C to stop\n", shown ? shown->c_str() : "no library");
        std::fflush(stdout);
        if (_arguments.open) {
            std::string error;
            if (!ov::platform::startDetached({"xdg-open", address}, "", &error))
                std::fprintf(stderr, "ovbrowse serve: cannot open the browser: %s\n", error.c_str());
        }

        auto& loop = ov::platform::MainRunLoop::standard();
        while (!_stop.stopRequested()) {
            loop.runUntil([&] { return _stop.stopRequested() || (_published.load() && _host.loadHasEnded()); },
                          std::chrono::hours(24));
            if (_published.load() && _host.loadHasEnded()) {
                _published.store(false);
                if (_library.takePublishedTree()) _events.announce(_library.generation());
            }
        }

        // Questions still waiting for this thread are answered while the server stops.
        _events.close();
        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            _http.stop();
            listener.join();
            stopped.store(true);
            loop.wakeUp();
        });
        loop.runUntil([&] { return stopped.load(); }, std::chrono::minutes(1));
        stopper.join();
        manager.setAutoReloadEnabled(false);
        _host.stopWatching();
        (void)_host.waitForLoadToEnd(std::chrono::seconds(30));
        manager.removeObserver(observer);
        return kExitSuccess;
    }

private:
    // Runs a question on the main thread and blocks the calling server thread until the answer is
    // there. That wait is what lets questions capture a handler's locals by reference. Once
    // closing has begun new questions get 503; one that passed the test just before is still
    // answered by the loop in run.
    ServeAnswer ask(const std::function<ServeAnswer(ServedLibrary&)>& question) {
        if (_events.closing()) return errorAnswer(503, "the server is stopping");
        ServeAnswer answer;
        ov::platform::MainRunLoop::standard().performAndWait([&] { answer = question(_library); });
        return answer;
    }

    // Refuses what is not ours before any route sees it.
    httplib::Server::HandlerResponse admit(const httplib::Request& req, httplib::Response& res) {
        // The checks go from general to particular: header count, host name, sign-in by token,
        // cookie, and for the API the header and origin. Handled ends the request with the
        // response set here, and Unhandled passes it on to the routes.
        const ServeAccess& access = *_access;
        auto refuse = [&](int status, std::string_view why) {
            send(res, errorAnswer(status, why));
            return httplib::Server::HandlerResponse::Handled;
        };
        // A page of another site can point a name of its own at 127.0.0.1; the browser
        // then sends that name here.
        if (req.headers.size() > kMaxHeaders) return refuse(431, "too many header fields");
        if (!access.hostAllowed(req.get_header_value("Host"))) return refuse(421, "not a name of this server");
        // The one request that needs no cookie yet. A matching token is exchanged for the cookie,
        // and the redirect to "/" takes the token out of the browser's address bar.
        if (req.method == "GET" && req.path == "/" && req.has_param("token")) {
            if (!access.tokenMatches(req.get_param_value("token"))) return refuse(403, "wrong token");
            res.status = 303;
            res.set_header("Set-Cookie", access.setCookie());
            res.set_header("Location", "/");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The text stays in a local because the token found below is a view into it.
        const std::string cookies = req.get_header_value("Cookie");
        std::optional<std::string_view> cookie = access.tokenInCookies(cookies);
        if (!cookie || !access.tokenMatches(*cookie)) return refuse(403, "open the address ovbrowse serve printed");
        // Assets, icons and artwork get by with the cookie, since the browser's own requests for
        // them cannot add a header. API calls come from the page's scripts, which can.
        if (req.path.starts_with("/api/")) {
            if (!access.tokenMatches(req.get_header_value(std::string(kServeTokenHeader).c_str())))
                return refuse(403, "an API call needs the page's token header");
            // A missing Origin is accepted because browsers leave it out of ordinary same-origin
            // GET requests.
            if (req.has_header("Origin") && !access.originAllowed(req.get_header_value("Origin")))
                return refuse(403, "not this server's page");
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }

    void configure() {
        _http.set_default_headers({
            {"Content-Security-Policy", std::string(kServeContentSecurityPolicy)},
            {"X-Content-Type-Options", "nosniff"},
            {"X-Frame-Options", "DENY"},
            {"Referrer-Policy", "no-referrer"},
            {"Cross-Origin-Resource-Policy", "same-origin"},
            {"Cross-Origin-Opener-Policy", "same-origin"},
            {"Cache-Control", "no-store"},
        });
        _http.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
        _http.set_payload_max_length(kMaxBodyBytes);
        _http.set_read_timeout(kReadTimeLimit);
        _http.set_keep_alive_timeout(2);
        _http.set_pre_routing_handler(
            [this](const httplib::Request& req, httplib::Response& res) { return admit(req, res); });

        _http.Get("/", [this](const httplib::Request&, httplib::Response& res) {
            // The page's scripts read the token for their API calls from here; the cookie
            // alone would let a request that a browser attaches it to act.
            std::string page(webAsset("index.html")->bytes);
            const std::string placeholder = "@OVBROWSE_TOKEN@";
            if (std::size_t at = page.find(placeholder); at != std::string::npos)
                page.replace(at, placeholder.size(), _access->token());
            res.set_content(std::move(page), "text/html; charset=utf-8");
        });
        for (const WebAsset& asset : webAssets()) {
            if (asset.name == "index.html") continue;
            // Routes are patterns: the dots of a file name match only dots.
            std::string route = "/";
            for (char c : asset.name) {
                if (c == '.') route += '\\';
                route += c;
            }
            _http.Get(route, [&asset](const httplib::Request&, httplib::Response& res) {
                res.set_content(std::string(asset.bytes), std::string(asset.contentType).c_str());
            });
        }
        _http.Get(R"(/icons/([A-Za-z0-9_]{1,100}(?:@2x)?)\.png)",
                  [this](const httplib::Request& req, httplib::Response& res) {
                      auto it = _icons.find(req.matches[1].str());
                      if (it == _icons.end()) return send(res, errorAnswer(404, "no such icon"));
                      res.set_content(it->second, "image/png");
                  });

        // Pictures by Track ID alone, scaled here: an <img> sends the cookie, not the header,
        // and the answer is only an image.
        _http.Get(R"(/artwork/([0-9A-Za-z]{1,32})\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string track = req.matches[1].str();
            const auto size = static_cast<std::uint32_t>(numberParam(req, "size", kArtworkSize, kMostArtworkSize));
            send(res, ask([&](ServedLibrary& l) { return l.artwork(track, std::max<std::uint32_t>(size, 16)); }));
        });
        _http.Get("/api/tree", [this](const httplib::Request&, httplib::Response& res) {
            send(res, ask([](ServedLibrary& l) { return l.tree(); }));
        });
        _http.Get("/api/objects", [this](const httplib::Request& req, httplib::Response& res) {
            std::string group = req.get_param_value("group");
            std::string query = req.get_param_value("q");
            if (query.size() > kMaxQueryChars) return send(res, errorAnswer(414, "the query is too long"));
            const std::size_t offset = numberParam(req, "offset", 0, SIZE_MAX / 2);
            const std::size_t limit = numberParam(req, "limit", 200, kMaxRowsPerPage);
            send(res, ask([&](ServedLibrary& l) { return l.objects(group, query, offset, limit); }));
        });
        _http.Get("/api/menu", [this](const httplib::Request& req, httplib::Response& res) {
            std::string group = req.get_param_value("group"), track = req.get_param_value("track");
            send(res, ask([&](ServedLibrary& l) { return l.menu(group, track); }));
        });
        _http.Get("/api/events", [this](const httplib::Request&, httplib::Response& res) {
            if (_events.streams.fetch_add(1) >= kMaxEventStreams) {
                _events.streams.fetch_sub(1);
                return send(res, errorAnswer(503, "too many event streams"));
            }
            auto seen = std::make_shared<std::uint64_t>(0);
            res.set_chunked_content_provider(
                "text/event-stream",
                [this, seen](std::size_t, httplib::DataSink& sink) {
                    std::optional<std::uint64_t> generation = _events.waitPast(*seen, kEventKeepAlive);
                    if (!generation) return false;
                    // A keep-alive is a comment: it names no tree, so the page reloads nothing.
                    std::string event = ": still here\n\n";
                    if (!*seen) event = "event: hello\ndata: " + std::to_string(*generation) + "\n\n";
                    else if (*generation > *seen) event = "event: tree\ndata: " + std::to_string(*generation) + "\n\n";
                    *seen = *generation;
                    return sink.write(event.data(), event.size());
                },
                [this](bool) { _events.streams.fetch_sub(1); });
        });

        // Actions change things outside the page: POST only, with the token header.
        for (const char* action : {"/api/perform", "/api/copy"})
            _http.Get(action, [](const httplib::Request&, httplib::Response& res) {
                res.set_header("Allow", "POST");
                send(res, errorAnswer(405, "an action needs POST"));
            });
        _http.Post("/api/perform", [this](const httplib::Request& req, httplib::Response& res) {
            std::string group = req.get_param_value("group"), track = req.get_param_value("track");
            std::optional<long> index = wholeNumber(req.get_param_value("index"));
            if (!index) return send(res, errorAnswer(400, "needs the item's index"));
            send(res, ask([&](ServedLibrary& l) { return l.perform(group, track, static_cast<std::size_t>(*index)); }));
        });
        _http.Post("/api/copy", [this](const httplib::Request& req, httplib::Response& res) {
            std::string group = req.get_param_value("group");
            std::vector<std::string> tracks;
            const std::size_t n = req.get_param_value_count("track");
            if (n > kMaxTracksPerCopy) return send(res, errorAnswer(413, "too many tracks"));
            for (std::size_t i = 0; i < n; ++i) tracks.push_back(req.get_param_value("track", i));
            const bool libraryFile = req.get_param_value("format") == "library";
            send(res, ask([&](ServedLibrary& l) { return l.copy(group, tracks, libraryFile); }));
        });
    }

    BrowseHost& _host;
    StopRequests& _stop;
    const ServeArguments& _arguments;
    ServedLibrary _library;  // main thread only
    const std::map<std::string, std::string, std::less<>> _icons;
    httplib::Server _http;
    std::optional<ServeAccess> _access;  // set before the first request
    TreeEvents _events;
    // Atomic because the observer sets it from the manager's notification while run tests and
    // clears it.
    std::atomic<bool> _published{false};
};

}  // namespace

int runServe(const Options& options) {
    ServeArguments a;
    if (std::optional<std::string> error = parse(options, a)) return usageError("serve", *error);
    ::signal(SIGPIPE, SIG_IGN);
    StopRequests stop;  // first: before any thread starts
    std::string error;
    if (!stop.start(&error)) return failure("serve", error);
    BrowseHost host("serve");
    // The private preferences stay while the server runs: the plug-in reads them again at
    // each reload, and the artwork library at each new library file.
    if (!host.start(a.library, /*showExample=*/true, /*keepPreferences=*/true)) return kExitFailure;
    // The server is a temporary that is destroyed when this statement ends, before the host, the
    // stop requests and the arguments it refers to.
    return Server(host, stop, a).run();
}

}  // namespace ovbrowse
