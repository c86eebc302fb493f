//===- HttpServer.h - ovbrowse serve's HTTP engine, bounded for exposure ---*- C++ -*-===//
//
// One epoll thread serves every connection (libmicrohttpd): a connection holds memory
// only up to kConnectionMemory (request line and headers included: longer headers are
// answered 431 before more is kept), and a thread never. A request whose headers have
// not all come within kHeaderTime, or a kept-alive connection idle that long, is cut off
// by a watchdog. Bodies are read up to the handler's stated limit and answered 413 beyond
// it, and all of them at once up to kMostBodyBytes. An answer may come later from any thread (the connection waits,
// suspended, without a thread); an event stream is written from any thread and sleeps, suspended, between writes.
//
// Owns: the engine, its connections, the watchdog thread.
// Threads: start/stop on one thread; Reply, HttpStream from any thread; the handler is
// called on the engine's thread and must not wait.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Expected.h"
#include "platform/system/Files.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov::app::browse {

inline constexpr std::size_t kConnectionMemory = 32 * 1024;
inline constexpr std::size_t kMaxHeaderFields = 64;
// What the bodies of all requests read at one time may hold; beyond, 503.
inline constexpr std::size_t kMostBodyBytes = 64 * 1024 * 1024;
inline constexpr unsigned kMaxConnections = 1024;
// Every client of a loopback server has the same address: the bound per client keeps one
// program from taking every connection, not the user's other tabs.
inline constexpr unsigned kMaxConnectionsPerClient = 768;
inline constexpr std::chrono::seconds kHeaderTime{10};
inline constexpr std::chrono::seconds kIdleTime{30};

using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;
    std::string path;
    HttpFields headers;  // as received: a value may hold any byte, a name may come twice
    HttpFields query;    // decoded
    HttpFields form;     // an application/x-www-form-urlencoded body, decoded

    /// The first header of that name (any letter case); none when absent.
    [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
    [[nodiscard]] std::size_t headerCount(std::string_view name) const;
    /// The first value of name in the query, else in the form body; "" when absent.
    [[nodiscard]] std::string param(std::string_view name) const;
    [[nodiscard]] bool hasParam(std::string_view name) const;
    /// Every value of name in the form body, in order.
    [[nodiscard]] std::vector<std::string> formValues(std::string_view name) const;
};

struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    HttpFields headers;  // a header here takes the place of a default one of that name
    // When set, the body is fileLength bytes of this file from fileOffset, sent by the
    // engine in pieces as the client takes them.
    std::shared_ptr<const ov::platform::ReadableFile> file;
    std::uint64_t fileOffset = 0;
    std::uint64_t fileLength = 0;
};

/// An event stream's writing end: writes queue bytes for the client and wake its
/// connection. Once the client has gone, writes do nothing and open() is false.
class HttpStream {
public:
    virtual ~HttpStream() = default;
    virtual void write(std::string bytes) = 0;
    /// Ends the stream after what was written.
    virtual void close() = 0;
    [[nodiscard]] virtual bool open() const = 0;
};

/// The answer to one request, given once, from any thread (later answers are dropped);
/// a handler must see that every request gets one.
class Reply {
public:
    struct State;
    explicit Reply(std::shared_ptr<State> state) : _state(std::move(state)) {}
    void send(HttpAnswer answer) const;
    /// Answers with an event stream; contentType and headers as for send.
    [[nodiscard]] std::shared_ptr<HttpStream> stream(std::string contentType, HttpFields headers) const;

private:
    std::shared_ptr<State> _state;
};

class HttpServer {
public:
    using Handler = std::function<void(HttpRequest&, const Reply&)>;
    /// The most body bytes a request to that method and path may bring.
    using BodyLimit = std::function<std::size_t(std::string_view method, std::string_view path)>;

    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// Every answer carries these headers.
    void setDefaultHeaders(HttpFields headers);
    /// A body over its limit, a request with more than kMaxHeaderFields headers: answered
    /// here, with this function's document (status, message).
    void setErrorBody(std::function<HttpAnswer(int status, std::string_view message)> make);

    /// Listens on 127.0.0.1 (port 0: a free one); the port, or why not.
    ov::platform::Expected<int> start(int port, Handler handler, BodyLimit limit);
    /// Answers what waits with 503, ends the streams, closes every connection and ends the
    /// engine's thread.
    void stop();

    struct Engine;

private:
    std::unique_ptr<Engine> _engine;
};

}  // namespace ov::app::browse
