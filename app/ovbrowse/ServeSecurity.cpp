//===- ServeSecurity.cpp - who may ask ovbrowse serve anything ---*- C++ -*-===//
#include "app/ovbrowse/ServeSecurity.h"

#include <sys/random.h>

#include <array>
#include <cerrno>

namespace ovbrowse {

// On port 8080 the cookie is ovbrowse_8080; setCookie writes this name and tokenInCookies looks
// for it.
ServeAccess::ServeAccess(std::string token, int port)
    : _token(std::move(token)), _port(port), _cookieName("ovbrowse_" + std::to_string(port)) {}

std::string ServeAccess::pageAddress() const {
    return "http://127.0.0.1:" + std::to_string(_port) + "/?token=" + _token;
}

std::string ServeAccess::setCookie() const {
    return _cookieName + "=" + _token + "; Path=/; HttpOnly; SameSite=Strict";
}

// The match is exact, port included: on port 8080 "localhost:8080" passes, "localhost" alone does
// not.
bool ServeAccess::hostAllowed(std::string_view host) const noexcept {
    const std::string port = ":" + std::to_string(_port);
    return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool ServeAccess::originAllowed(std::string_view origin) const noexcept {
    // An https origin or the literal "null" ends here; substr(7) below then drops exactly the
    // scheme.
    if (!origin.starts_with("http://")) return false;
    return hostAllowed(origin.substr(7));
}

bool ServeAccess::tokenMatches(std::string_view candidate) const noexcept {
    // The same time whatever the first differing digit: the token cannot be guessed a
    // digit at a time.
    if (candidate.size() != _token.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < _token.size(); ++i) diff |= static_cast<unsigned char>(candidate[i] ^ _token[i]);
    return diff == 0;
}

// The view returned points into header and lives no longer than that text. The first cookie with
// our name wins: on port 8080, "a=1; ovbrowse_8080=7f" gives "7f".
std::optional<std::string_view> ServeAccess::tokenInCookies(std::string_view header) const noexcept {
    while (!header.empty()) {
        std::size_t end = header.find(';');
        std::string_view pair = header.substr(0, end);
        // After the last pair header must become empty to end the loop; npos + 1 would wrap to 0
        // and read the same text forever.
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == _cookieName) return pair.substr(eq + 1);
    }
    return std::nullopt;
}

std::optional<std::string> randomToken() {
    std::array<unsigned char, 32> bytes{};
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked, so the loop asks for the rest until all 32 are
    // there.
    while (got < bytes.size()) {
        ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        // High digit first, and two digits even for a small byte: 0xA7 gives "a7", 0x05 gives
        // "05".
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

}  // namespace ovbrowse
