//===- HttpServer.cpp - ovbrowse serve's HTTP engine, bounded for exposure ---*- C++ -*-===//
#include "app/ovbrowse/serve/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace ov::app::browse {
namespace {

// Serves HTTP on the loopback address through libmicrohttpd, whose single internal thread calls
// Engine::access several times per request: for the header, for each piece of the body, and once
// more at its end. That last stage runs the handler, which gets a Reply that may be answered from
// another thread; until then the connection is suspended, and Reply::State::wake resumes it.
// Streams sleep and wake the same way while they have nothing to send. A second thread, the
// watchdog, shuts down connections that keep a request waiting. Stopping must first wake what is
// suspended, then end the daemon, then the watchdog.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Gives -1 for a character that is no hex digit, which formDecoded relies on to leave a malformed
// escape alone.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in one pass, so "%2541" becomes "%41" and no further. A broken or cut-off escape such as
// "%4" or "%zz" stays as written.
std::string formDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            // For "%41" this is 4 * 16 + 1 = 65, the letter A.
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Keeps the order and repeats of the fields: "a=1&&b&a=x=y" gives a="1", b="" and a="x=y", as
// empty pairs are skipped and only the first '=' splits.
HttpFields formFields(std::string_view body) {
    HttpFields fields;
    while (!body.empty()) {
        const std::size_t end = body.find('&');
        std::string_view pair = body.substr(0, end);
        // Without the test for npos, end + 1 would wrap to 0 and the last pair would be read again
        // forever.
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        fields.emplace_back(formDecoded(pair.substr(0, eq)),
                            eq == std::string_view::npos ? std::string() : formDecoded(pair.substr(eq + 1)));
    }
    return fields;
}

// Copies one header or query argument into the HttpFields behind cls. An argument without '=' has
// a null value and becomes an empty string; MHD_YES asks for the next one.
MHD_Result collect(void* cls, MHD_ValueKind, const char* key, std::size_t keySize, const char* value,
                   std::size_t valueSize) {
    auto& fields = *static_cast<HttpFields*>(cls);
    fields.emplace_back(std::string(key, keySize), value ? std::string(value, valueSize) : std::string());
    return MHD_YES;
}

using Clock = std::chrono::steady_clock;

// What the watchdog knows of a connection: a request it is waiting for since when.
struct ConnectionWatch {
    // Borrowed from the engine, which closes it; the watchdog only shuts it down.
    int fd = -1;
    Clock::time_point since;
    std::chrono::seconds limit = kHeaderTime;
    // True from the connection's opening, or the end of its last request, until the next header
    // has arrived.
    bool awaiting = true;
    // Keeps the watchdog from shutting the socket down again while the entry waits for the
    // engine's closing notice.
    bool cut = false;
};

class StreamState;

}  // namespace

// One request's state, shared by the engine's request context and the Reply made from it. A Reply
// that outlives the request therefore finds gone set here rather than freed memory.
struct Reply::State {
    HttpServer::Engine* engine = nullptr;
    MHD_Connection* connection = nullptr;
    // Taken before the engine decodes the target, since the path that access receives may be
    // shorter; fieldsAreWhole needs the length as sent.
    std::size_t targetBytes = 0;  // the request line's target as sent
    bool started = false;
    HttpRequest request;
    std::string body;
    std::size_t bodyLimit = 0;
    // What completed gives back to bodyBytes. It stays counted when the body is dropped or turned
    // into a form.
    std::size_t bodyCounted = 0;  // of the engine's bodyBytes
    bool tooLarge = false;
    bool tooBusy = false;
    // Access is called again after a resume; this keeps the handler from running twice.
    bool dispatched = false;

    std::mutex lock;  // guards what follows: a reply may come from any thread
    bool suspended = false;
    bool gone = false;  // the request has ended: the connection may no longer exist
    // The first send or stream wins; this stays set after access has taken the answer out.
    bool answered = false;
    std::optional<HttpAnswer> answer;
    std::shared_ptr<StreamState> stream;
    HttpFields streamHeaders;
    std::string streamType;

    /// Wakes the connection for what was just given; under lock.
    void wake() {
        // A handler that replies before returning finds the connection not suspended; the answer
        // is then only stored, and access picks it up itself. Clearing the flag first pairs each
        // suspension with one resume.
        if (suspended) {
            suspended = false;
            MHD_resume_connection(connection);
        }
    }
};

namespace {

// Bytes written while the client reads slowly wait here up to this much; a stream that
// falls further behind ends.
constexpr std::size_t kMostStreamBacklog = 256 * 1024;

// A byte queue between writers on other threads and the engine's thread, which drains it through
// read. The response and the writer share ownership, so writing after the client has left is
// harmless: _gone turns it into nothing.
class StreamState final : public HttpStream {
public:
    explicit StreamState(MHD_Connection* connection) : _connection(connection) {}

    void write(std::string bytes) override {
        std::lock_guard guard(_lock);
        if (_gone || _closed) return;
        // The piece that would overflow is dropped whole, and what already waits is still sent:
        // with 250,000 bytes waiting, 20,000 more would make 270,000, above 262,144, so the stream
        // closes after the 250,000.
        if (_pending.size() + bytes.size() > kMostStreamBacklog) _closed = true;
        else _pending += bytes;
        wake();
    }
    // Ends the stream only after the waiting bytes are out, because read looks at _pending before
    // _closed.
    void close() override {
        std::lock_guard guard(_lock);
        _closed = true;
        wake();
    }
    [[nodiscard]] bool open() const override {
        std::lock_guard guard(_lock);
        return !_gone && !_closed;
    }

    // The engine's thread, from the response's reader: nothing to send sleeps the connection.
    ssize_t read(char* buffer, std::size_t most) {
        // Held from the look at _pending through the suspension. Otherwise a write could slip in
        // between, find nothing to wake, and leave its bytes lying with the connection asleep.
        std::lock_guard guard(_lock);
        if (!_pending.empty()) {
            const std::size_t n = std::min(most, _pending.size());
            std::memcpy(buffer, _pending.data(), n);
            _pending.erase(0, n);
            return static_cast<ssize_t>(n);
        }
        if (_closed) return MHD_CONTENT_READER_END_OF_STREAM;
        _suspended = true;
        MHD_suspend_connection(_connection);
        // Zero means nothing for now; the engine asks again once wake has resumed the connection.
        return 0;
    }
    // After this the connection pointer is not used again, so a late write or close cannot resume
    // a connection that no longer exists.
    void ended() {
        std::lock_guard guard(_lock);
        _gone = true;
    }

private:
    void wake() {
        if (_suspended && !_gone) {
            _suspended = false;
            MHD_resume_connection(_connection);
        }
    }

    MHD_Connection* const _connection;
    mutable std::mutex _lock;
    std::string _pending;
    bool _closed = false;
    bool _suspended = false;
    bool _gone = false;
};

}  // namespace

// Everything the daemon's callbacks share. Fields below a mutex are guarded by it; those above the
// first belong to the engine's thread once the server runs, except that stop also calls errorBody.
struct HttpServer::Engine {
    MHD_Daemon* daemon = nullptr;
    Handler handler;
    // Asked once per request with its method and path, before the body is read.
    BodyLimit bodyLimit;
    HttpFields defaultHeaders;
    std::function<HttpAnswer(int, std::string_view)> errorBody = [](int status, std::string_view message) {
        HttpAnswer a;
        a.status = status;
        a.contentType = "text/plain; charset=utf-8";
        a.body = std::string(message) + "\n";
        return a;
    };

    // Bytes of the bodies (and the forms made of them) that requests hold now: all the
    // connections at once may not bring kMostBodyBytes. The engine's thread only.
    std::size_t bodyBytes = 0;

    std::mutex lock;  // guards what follows
    bool stopping = false;
    // Weak, so the table does not prolong a request's life; stop uses it to find the ones still
    // waiting for an answer.
    std::unordered_map<Reply::State*, std::weak_ptr<Reply::State>> requests;
    std::vector<std::weak_ptr<StreamState>> streams;

    std::mutex watchLock;  // guards watches and the watchdog's wake-up
    std::condition_variable watchChanged;
    std::unordered_map<MHD_Connection*, ConnectionWatch> watches;
    bool watchdogEnds = false;
    std::thread watchdog;

    // Engine's thread only. A file range of length zero takes the string path below. MHD_NO tells
    // the engine that no response was queued, and it closes the connection.
    MHD_Result queue(MHD_Connection* connection, HttpAnswer answer) {
        if (answer.file && answer.fileLength) return queueFile(connection, answer);
        // The text moves to the heap because the engine sends from it after this method has
        // returned; the callback deletes it when the response is freed.
        auto* body = new std::string(std::move(answer.body));
        MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
            body->size(), body->data(), [](void* cls) { delete static_cast<std::string*>(cls); }, body);
        if (!response) {
            // No response exists to run the callback, so the string is deleted by hand.
            delete body;
            return MHD_NO;
        }
        addHeaders(response, answer.contentType, answer.headers);
        const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
        // Drops only this method's reference; a queued response lives on until it has been sent.
        MHD_destroy_response(response);
        return queued;
    }

    // The engine closes the descriptor it is given: it gets one of its own.
    MHD_Result queueFile(MHD_Connection* connection, const HttpAnswer& answer) {
        const int fd = ::fcntl(answer.file->fd(), F_DUPFD_CLOEXEC, 0);
        // Reports the shortage through queue again; an error answer without a file does not come
        // back here.
        if (fd < 0) return queue(connection, errorBody(503, "too many open files; ask again"));
        MHD_Response* response = MHD_create_response_from_fd_at_offset64(answer.fileLength, fd,
                                                                         static_cast<std::uint64_t>(answer.fileOffset));
        if (!response) {
            ::close(fd);
            return MHD_NO;
        }
        addHeaders(response, answer.contentType, answer.headers);
        const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
        MHD_destroy_response(response);
        return queued;
    }

    // The answer's own headers replace defaults of the same name whatever the case: a default
    // "cache-control" is left out if the answer has "Cache-Control". Content-Type comes from its
    // own field and is added last.
    void addHeaders(MHD_Response* response, const std::string& contentType, const HttpFields& headers) {
        for (const auto& header : defaultHeaders) {
            const bool replaced = std::any_of(headers.begin(), headers.end(),
                                              [&](const auto& ours) { return sameName(ours.first, header.first); });
            if (!replaced) MHD_add_response_header(response, header.first.c_str(), header.second.c_str());
        }
        for (const auto& [name, value] : headers) MHD_add_response_header(response, name.c_str(), value.c_str());
        MHD_add_response_header(response, "Content-Type", contentType.c_str());
    }

    // The length is unknown in advance, so the body runs until read reports its end. The status is
    // fixed at 200 when the stream starts; later trouble can only end it.
    MHD_Result queueStream(MHD_Connection* connection, const std::shared_ptr<StreamState>& stream,
                           const std::string& contentType, const HttpFields& headers) {
        // A shared_ptr on the heap, because the callbacks carry one plain pointer; it keeps the
        // stream alive as long as the response.
        auto* holder = new std::shared_ptr<StreamState>(stream);
        MHD_Response* response = MHD_create_response_from_callback(
            MHD_SIZE_UNKNOWN, 4096,
            [](void* cls, std::uint64_t, char* buffer, std::size_t most) {
                return (*static_cast<std::shared_ptr<StreamState>*>(cls))->read(buffer, most);
            },
            holder,
            [](void* cls) {
                auto* h = static_cast<std::shared_ptr<StreamState>*>(cls);
                (*h)->ended();
                delete h;
            });
        if (!response) {
            delete holder;
            return MHD_NO;
        }
        addHeaders(response, contentType, headers);
        const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
        MHD_destroy_response(response);
        return queued;
    }

    // Restarts the clock as well as changing the state. A connection already removed from watches
    // is left alone.
    void watch(MHD_Connection* connection, bool awaiting, std::chrono::seconds limit) {
        std::lock_guard guard(watchLock);
        auto it = watches.find(connection);
        if (it == watches.end()) return;
        it->second.awaiting = awaiting;
        it->second.since = Clock::now();
        it->second.limit = limit;
    }

    // Cuts off connections that have kept a request waiting too long: shutting the socket
    // down makes the engine see its end and free it.
    void runWatchdog() {
        std::unique_lock guard(watchLock);
        while (!watchdogEnds) {
            // Releases watchLock while it sleeps. The half-second step means a connection may be
            // cut that much after its limit; an early wake-up only costs another scan.
            watchChanged.wait_for(guard, std::chrono::milliseconds(500));
            const Clock::time_point now = Clock::now();
            for (auto& [connection, w] : watches)
                if (w.awaiting && !w.cut && now - w.since > w.limit) {
                    // The entry stays until connectionEvent removes it, since the socket is still
                    // the engine's to close.
                    w.cut = true;
                    ::shutdown(w.fd, SHUT_RDWR);
                }
        }
    }

    // The engine keeps a header's value only up to a NUL in it: the header's bytes, as
    // counted, must be exactly those of the fields it kept, so that nothing it dropped
    // could be read by anybody else as part of the request.
    static bool fieldsAreWhole(MHD_Connection* connection, const Reply::State& state, const char* version) {
        const MHD_ConnectionInfo* size = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
        if (!size) return false;
        // Needs request.headers filled first. "GET /a HTTP/1.1" with "Host: x" counts
        // 3+1+2+1+8+2+2 = 19 plus 4+2+1+2 = 9, so 28 bytes. Written "Host:x" it is one byte
        // shorter and refused.
        std::size_t expected = state.request.method.size() + 1 + state.targetBytes + 1 + std::strlen(version) + 2 + 2;
        for (const auto& [name, value] : state.request.headers) expected += name.size() + 2 + value.size() + 2;
        return size->header_size == expected;
    }

    MHD_Result access(MHD_Connection* connection, const char* url, const char* method, const char* version,
                      const char* upload, std::size_t* uploadSize, void** context) {
        auto* holder = static_cast<std::shared_ptr<Reply::State>*>(*context);
        if (!holder) return MHD_NO;  // made when the request line came
        // First call: only the header is here, so a refusal now spares reading the body.
        if (!(*holder)->started) {
            (*holder)->started = true;
            watch(connection, false, kHeaderTime);
            const std::shared_ptr<Reply::State>& state = *holder;
            // Set before the request is entered in requests, where stop can find it from another
            // thread.
            state->engine = this;
            state->connection = connection;
            {
                // Testing stopping and entering the request under one lock leaves no gap: either
                // stop finds this request, or this request sees that the server is stopping.
                std::lock_guard guard(lock);
                if (stopping) return queue(connection, errorBody(503, "the server is stopping"));
                requests.emplace(state.get(), state);
            }
            HttpRequest& r = state->request;
            r.method = method;
            r.path = url;
            MHD_get_connection_values_n(connection, MHD_HEADER_KIND, collect, &r.headers);
            MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, collect, &r.query);
            if (r.headers.size() > kMaxHeaderFields) return queue(connection, errorBody(431, "too many header fields"));
            if (!fieldsAreWhole(connection, *state, version))
                return queue(connection, errorBody(400, "a header field holds a NUL or is not of the usual form"));
            state->bodyLimit = bodyLimit(r.method, r.path);
            // The whole value must be digits: "12abc" stops early, and an empty or overflowing one
            // sets ec. A body sent without this header is measured as it arrives, below.
            if (std::optional<std::string_view> length = r.header("Content-Length")) {
                std::uint64_t n = 0;
                auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), n);
                if (ec != std::errc{} || end != length->data() + length->size())
                    return queue(connection, errorBody(400, "a Content-Length that is not a number"));
                // Answered before the body is read: the engine then drops the connection.
                if (n > state->bodyLimit) return queue(connection, errorBody(413, "the request's body is too large"));
            }
            return MHD_YES;
        }
        Reply::State& s = **holder;
        if (*uploadSize) {
            // Once refused, the remaining pieces are read and thrown away; the error is queued by
            // the call that follows the last one.
            if (!s.tooLarge && !s.tooBusy) {
                // A body of exactly the limit passes: with a limit of 100 and 60 held, a piece of
                // 40 is kept and one of 41 is refused.
                if (s.body.size() + *uploadSize > s.bodyLimit) {
                    s.tooLarge = true;
                    // Swapping with an empty string frees the memory, which clear() need not do.
                    std::string().swap(s.body);
                } else if (bodyBytes + *uploadSize > kMostBodyBytes) {
                    s.tooBusy = true;
                    std::string().swap(s.body);
                } else {
                    s.body.append(upload, *uploadSize);
                    bodyBytes += *uploadSize;
                    s.bodyCounted += *uploadSize;
                }
            }
            *uploadSize = 0;
            return MHD_YES;
        }
        if (!s.dispatched) {
            s.dispatched = true;
            if (s.tooLarge) return queue(connection, errorBody(413, "the request's body is too large"));
            if (s.tooBusy)
                return queue(connection, errorBody(503, "too many requests bring bodies at once; ask again"));
            std::optional<std::string_view> type = s.request.header("Content-Type");
            // Parameters after the type, such as a charset, are allowed. A body of another type is
            // discarded below, and the handler sees an empty form.
            if (type && type->starts_with("application/x-www-form-urlencoded")) s.request.form = formFields(s.body);
            std::string().swap(s.body);
            // Runs without s.lock, since a handler that answers at once takes that lock in
            // Reply::send.
            handler(s.request, Reply(*holder));
        }
        // Held until the connection is suspended, so a reply from another thread either is found
        // here or comes after the suspension and resumes it.
        std::unique_lock guard(s.lock);
        if (s.answer) {
            HttpAnswer answer = std::move(*s.answer);
            s.answer.reset();
            guard.unlock();
            return queue(connection, std::move(answer));
        }
        if (s.stream) {
            std::shared_ptr<StreamState> stream = s.stream;
            guard.unlock();
            return queueStream(connection, stream, s.streamType, s.streamHeaders);
        }
        s.suspended = true;
        MHD_suspend_connection(connection);
        return MHD_YES;
    }

    // Runs at the end of a request, answered or broken off, and undoes what access set up. A Reply
    // still held elsewhere keeps the state itself alive.
    void completed(MHD_Connection* connection, void** context) {
        auto* holder = static_cast<std::shared_ptr<Reply::State>*>(*context);
        if (holder) {
            bodyBytes -= (*holder)->bodyCounted;
            {
                // Waits for a send in progress, so its resume is over before the connection can go
                // away; later replies see gone.
                std::lock_guard guard((*holder)->lock);
                (*holder)->gone = true;
            }
            {
                std::lock_guard guard(lock);
                requests.erase(holder->get());
            }
            delete holder;
            *context = nullptr;
        }
        // A connection kept open now has kIdleTime to bring its next request.
        watch(connection, true, kIdleTime);
    }

    void connectionEvent(MHD_Connection* connection, MHD_ConnectionNotificationCode code) {
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            const int fd = info ? info->connect_fd : -1;
            // Small answers go out at once rather than after the peer's delayed ACK.
            const int on = 1;
            if (fd >= 0) (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            std::lock_guard guard(watchLock);
            // The first request gets kHeaderTime, counted from the connection's opening.
            watches[connection] = ConnectionWatch{.fd = fd, .since = Clock::now(), .limit = kHeaderTime};
        } else {
            std::lock_guard guard(watchLock);
            // Under watchLock, so the watchdog cannot shut down a descriptor number that has since
            // been given to another socket.
            watches.erase(connection);
        }
    }
};

// Gives the first match, ignoring case; the view points into headers and lasts only as long as
// they are unchanged. A header with an empty value is still found.
std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (sameName(n, name)) return std::string_view(v);
    return std::nullopt;
}

// Shows repeats, which header() hides by returning the first.
std::size_t HttpRequest::headerCount(std::string_view name) const {
    std::size_t count = 0;
    for (const auto& [n, v] : headers) count += sameName(n, name) ? 1 : 0;
    return count;
}

// The query wins over the form, and names match by exact case. Absent and empty both give an empty
// string; hasParam tells them apart.
std::string HttpRequest::param(std::string_view name) const {
    for (const HttpFields* fields : {&query, &form})
        for (const auto& [n, v] : *fields)
            if (n == name) return v;
    return {};
}

bool HttpRequest::hasParam(std::string_view name) const {
    for (const HttpFields* fields : {&query, &form})
        for (const auto& [n, v] : *fields)
            if (n == name) return true;
    return false;
}

// Looks at the form only and keeps repeats in order: "id=1&id=2" gives "1" and "2".
std::vector<std::string> HttpRequest::formValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [n, v] : form)
        if (n == name) values.push_back(v);
    return values;
}

// Only stores the answer and wakes the connection; access queues it on the engine's thread. A
// second answer, or one after the request's end, is dropped.
void Reply::send(HttpAnswer answer) const {
    std::lock_guard guard(_state->lock);
    if (_state->gone || _state->answered) return;
    _state->answered = true;
    _state->answer = std::move(answer);
    _state->wake();
}

// The result is not null even when the request is over or already answered; such a stream is
// simply not open, and its writes are dropped.
std::shared_ptr<HttpStream> Reply::stream(std::string contentType, HttpFields headers) const {
    auto stream = std::make_shared<StreamState>(_state->connection);
    HttpServer::Engine& engine = *_state->engine;
    {
        // Registered before the engine gets it: either stop finds it in the list, or stopping is
        // already set and it is closed here, so it cannot sleep through the shutdown.
        std::lock_guard guard(engine.lock);
        if (engine.stopping) stream->close();
        std::erase_if(engine.streams, [](const std::weak_ptr<StreamState>& s) { return s.expired(); });
        engine.streams.push_back(stream);
    }
    std::lock_guard guard(_state->lock);
    if (_state->gone || _state->answered) {
        stream->ended();
        return stream;
    }
    _state->answered = true;
    _state->stream = stream;
    _state->streamType = std::move(contentType);
    _state->streamHeaders = std::move(headers);
    _state->wake();
    return stream;
}

HttpServer::HttpServer() : _engine(std::make_unique<Engine>()) {}

HttpServer::~HttpServer() { stop(); }

// No lock covers these headers, which the engine's thread reads for each answer, so set them
// before start.
void HttpServer::setDefaultHeaders(HttpFields headers) { _engine->defaultHeaders = std::move(headers); }

// Also to be set before start. The function may be called on the engine's thread and on the one
// that calls stop.
void HttpServer::setErrorBody(std::function<HttpAnswer(int, std::string_view)> make) {
    _engine->errorBody = std::move(make);
}

// Returns the port in use; port 0 lets the system choose one. The handler is stored before the
// daemon starts, since a request may arrive at once.
ov::platform::Expected<int> HttpServer::start(int port, Handler handler, BodyLimit limit) {
    Engine& e = *_engine;
    e.handler = std::move(handler);
    e.bodyLimit = std::move(limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // One internal thread serves the connections, so a handler that blocks holds up the others;
    // the second flag is what permits suspending them.
    const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
    e.daemon = MHD_start_daemon(
        flags, static_cast<std::uint16_t>(port), nullptr, nullptr,
        [](void* cls, MHD_Connection* connection, const char* url, const char* method, const char* version,
           const char* upload, std::size_t* uploadSize, void** context) {
            return static_cast<Engine*>(cls)->access(connection, url, method, version, upload, uploadSize, context);
        },
        &e, MHD_OPTION_URI_LOG_CALLBACK,
        +[](void*, const char* uri, MHD_Connection*) -> void* {
            // Runs when the request line arrives, before access; the returned pointer becomes the
            // request's context, which completed deletes.
            auto state = std::make_shared<Reply::State>();
            state->targetBytes = std::strlen(uri);
            return new std::shared_ptr<Reply::State>(std::move(state));
        },
        nullptr, MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        kConnectionMemory, MHD_OPTION_CONNECTION_LIMIT, kMaxConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        kMaxConnectionsPerClient, MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(kIdleTime.count()),
        MHD_OPTION_STRICT_FOR_CLIENT, 1, MHD_OPTION_NOTIFY_COMPLETED,
        +[](void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
            static_cast<Engine*>(cls)->completed(connection, context);
        },
        &e, MHD_OPTION_NOTIFY_CONNECTION,
        +[](void* cls, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
            static_cast<Engine*>(cls)->connectionEvent(connection, code);
        },
        &e, MHD_OPTION_END);
    if (!e.daemon)
        return ov::platform::fail(ov::platform::ErrorCode::Failed,
                                  "cannot listen on 127.0.0.1" + (port ? ":" + std::to_string(port) : std::string()));
    const MHD_DaemonInfo* info = MHD_get_daemon_info(e.daemon, MHD_DAEMON_INFO_BIND_PORT);
    // Started only once the daemon runs, so a failed start leaves no thread to join.
    e.watchdog = std::thread([&e] { e.runWatchdog(); });
    return info ? int{info->port} : port;
}

// Does nothing before a successful start or when called again. Not for the engine's own thread,
// which MHD_stop_daemon waits for.
void HttpServer::stop() {
    Engine& e = *_engine;
    if (!e.daemon) return;
    // Strong references are gathered under the lock and used after it, because the resumed
    // requests need that same lock in completed.
    std::vector<std::shared_ptr<Reply::State>> waiting;
    std::vector<std::shared_ptr<StreamState>> streams;
    {
        std::lock_guard guard(e.lock);
        e.stopping = true;
        for (auto& [raw, weak] : e.requests)
            if (std::shared_ptr<Reply::State> s = weak.lock()) waiting.push_back(std::move(s));
        for (auto& weak : e.streams)
            if (std::shared_ptr<StreamState> s = weak.lock()) streams.push_back(std::move(s));
    }
    // No connection may stay suspended when the engine stops.
    for (const auto& s : streams) s->close();
    // Requests already answered ignore this; the others wake up and get the 503.
    for (const auto& s : waiting) Reply(s).send(e.errorBody(503, "the server is stopping"));
    MHD_stop_daemon(e.daemon);
    e.daemon = nullptr;
    {
        // The flag changes under watchLock, so the watchdog cannot miss it between its test and
        // its wait.
        std::lock_guard guard(e.watchLock);
        e.watchdogEnds = true;
    }
    e.watchChanged.notify_all();
    // The watchdog works on the Engine, so it must have ended before the destructor frees that.
    if (e.watchdog.joinable()) e.watchdog.join();
}

}  // namespace ov::app::browse
