//===- ServeSecurity.h - who may ask ovbrowse serve anything ---*- C++ -*-===//
//
// The page is for the user who started the server, in that user's browser, and nobody
// else. The address printed carries a one-time token: its first use is traded for the
// page itself, which holds the page's token and sends it in a header on every request for
// anything but its own files. No cookie is set: browsers send cookies for 127.0.0.1 to
// every port, so a server on another port the user visits would receive it. A Host header
// must name the loopback address and our port (a rebound DNS name does not), once and
// without a NUL; the page's documents are kept from being framed, sniffed or extended by
// other origins. A media element cannot send a header: a track's file is streamed from an
// address whose key is an HMAC of the track's ID under the page's token, which the page is
// given with the track's details (over the header); a key opens that one file only, and
// says nothing of the token.
//
// Owns: both tokens. Threads: any thread; the one-time token's use is atomic.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Expected.h"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace ov::app::browse {

inline constexpr std::string_view kServeTokenHeader = "X-OVBrowse-Token";
// Pictures are fetched with the token header and shown from blob: addresses.
inline constexpr std::string_view kServeContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; media-src 'self'; "
    "connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

class ServeAccess {
public:
    /// Both tokens: 32 random bytes as hex (randomToken()), different ones.
    ServeAccess(std::string firstToken, std::string pageToken, int port);

    /// "http://127.0.0.1:PORT/?token=FIRST"
    [[nodiscard]] std::string pageAddress() const;
    [[nodiscard]] const std::string& pageToken() const noexcept { return _pageToken; }

    /// True once: for the first candidate that is the one-time token.
    [[nodiscard]] bool tradeFirstToken(std::string_view candidate) noexcept;
    /// The page's token, as a request's header carries it.
    [[nodiscard]] bool tokenMatches(std::string_view candidate) const noexcept;
    /// "/media/ID?key=KEY": the address the track's file is streamed from.
    [[nodiscard]] std::string mediaAddress(std::string_view trackID) const;
    /// The key of that address, as a request's key parameter carries it.
    [[nodiscard]] bool mediaKeyMatches(std::string_view trackID, std::string_view candidate) const;

    [[nodiscard]] bool hostAllowed(std::string_view host) const noexcept;
    /// An Origin header, when a browser sends one, must be ours.
    [[nodiscard]] bool originAllowed(std::string_view origin) const noexcept;

private:
    [[nodiscard]] std::string mediaKey(std::string_view trackID) const;

    std::string _firstToken;
    std::string _pageToken;
    int _port;
    std::atomic<bool> _firstUsed{false};
};

/// 32 bytes from the kernel's random source as 64 hex digits; none when it fails.
[[nodiscard]] std::optional<std::string> randomToken();

/// A page that sends the browser on to an address, in a folder only the user may enter
/// (0700, file 0600): the browser is handed the file, so the address never appears on a
/// command line that every local user can read in /proc. Removed with the object.
class PrivateRedirect {
public:
    PrivateRedirect() = default;
    PrivateRedirect(const PrivateRedirect&) = delete;
    PrivateRedirect& operator=(const PrivateRedirect&) = delete;
    ~PrivateRedirect();

    /// Writes the page; an error when it cannot.
    ov::platform::Expected<void> write(std::string_view address);
    [[nodiscard]] const std::string& path() const noexcept { return _file; }

private:
    std::string _folder;
    std::string _file;
};

}  // namespace ov::app::browse
