//===- ServeSecurity.h - who may ask ovbrowse serve anything ---*- C++ -*-===//
//
// The page is for the user who started the server, in that user's browser, and nobody
// else: a random token (in the address printed, then an HttpOnly, SameSite=Strict cookie,
// and a header on every API call), a Host header that names the loopback address and our
// port (a rebound DNS name does not), and headers that keep the page's own documents from
// being framed, sniffed or extended by other origins.
//
// Owns: the token. Threads: immutable after construction; any thread reads it.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovbrowse {

inline constexpr std::string_view kServeTokenHeader = "X-OVBrowse-Token";
inline constexpr std::string_view kServeContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

class ServeAccess {
public:
    /// token: 32 random bytes as hex (randomToken()).
    ServeAccess(std::string token, int port);

    [[nodiscard]] const std::string& token() const noexcept { return _token; }
    /// The cookie's name carries the port: two servers on one machine keep their cookies apart.
    [[nodiscard]] const std::string& cookieName() const noexcept { return _cookieName; }
    /// "http://127.0.0.1:PORT/?token=TOKEN"
    [[nodiscard]] std::string pageAddress() const;
    /// The Set-Cookie value that hands the token to the page.
    [[nodiscard]] std::string setCookie() const;

    [[nodiscard]] bool hostAllowed(std::string_view host) const noexcept;
    /// An Origin header, when a browser sends one, must be ours.
    [[nodiscard]] bool originAllowed(std::string_view origin) const noexcept;
    [[nodiscard]] bool tokenMatches(std::string_view candidate) const noexcept;
    /// The token in a Cookie header, under our name; none when absent.
    [[nodiscard]] std::optional<std::string_view> tokenInCookies(std::string_view cookieHeader) const noexcept;

private:
    std::string _token;
    int _port;
    std::string _cookieName;
};

/// 32 bytes from the kernel's random source as 64 hex digits; none when it fails.
[[nodiscard]] std::optional<std::string> randomToken();

}  // namespace ovbrowse
