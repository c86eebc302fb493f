//===- ServeSecurity.cpp - who may ask ovbrowse serve anything ---*- C++ -*-===//
#include "app/ovbrowse/serve/ServeSecurity.h"

#include <fcntl.h>
#include <nettle/hmac.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/system/HexText.h"

namespace ov::app::browse {
namespace {

// The same time whatever the first differing digit: a token cannot be guessed a digit
// at a time.
bool sameToken(std::string_view candidate, std::string_view token) noexcept {
    // The lengths may differ openly, since only the digits are secret. An empty token matches
    // nothing, not even an empty candidate.
    if (candidate.size() != token.size() || token.empty()) return false;
    unsigned char diff = 0;
    // Differences pile up in diff and no later character can clear them: 'a' (0x61) against 'c'
    // (0x63) sets bit 0x02, which stays set to the end of the loop.
    for (std::size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(candidate[i] ^ token[i]);
    return diff == 0;
}

}  // namespace

ServeAccess::ServeAccess(std::string firstToken, std::string pageToken, int port)
    : _firstToken(std::move(firstToken)), _pageToken(std::move(pageToken)), _port(port) {}

std::string ServeAccess::pageAddress() const {
    return "http://127.0.0.1:" + std::to_string(_port) + "/?token=" + _firstToken;
}

bool ServeAccess::tradeFirstToken(std::string_view candidate) noexcept {
    // A wrong candidate returns before the exchange, so a bad guess does not use up the token.
    if (!sameToken(candidate, _firstToken)) return false;
    // exchange() returns the value before it: false for one caller, true from then on. Two threads
    // that bring the right token at once cannot both get true.
    return !_firstUsed.exchange(true);
}

bool ServeAccess::tokenMatches(std::string_view candidate) const noexcept { return sameToken(candidate, _pageToken); }

std::string ServeAccess::mediaKey(std::string_view trackID) const {
    hmac_sha256_ctx context;
    hmac_sha256_set_key(&context, _pageToken.size(), reinterpret_cast<const std::uint8_t*>(_pageToken.data()));
    // The fixed prefix goes into the HMAC ahead of the ID, so for track 1A the text signed is
    // "media 1A" and not the bare ID. Changing it changes the keys of the addresses already given
    // out.
    static constexpr std::string_view kPurpose = "media ";
    hmac_sha256_update(&context, kPurpose.size(), reinterpret_cast<const std::uint8_t*>(kPurpose.data()));
    hmac_sha256_update(&context, trackID.size(), reinterpret_cast<const std::uint8_t*>(trackID.data()));
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    hmac_sha256_digest(&context, digest.size(), digest.data());
    return ov::platform::hexText(digest);
}

std::string ServeAccess::mediaAddress(std::string_view trackID) const {
    return "/media/" + std::string(trackID) + "?key=" + mediaKey(trackID);
}

bool ServeAccess::mediaKeyMatches(std::string_view trackID, std::string_view candidate) const {
    return sameToken(candidate, mediaKey(trackID));
}

bool ServeAccess::hostAllowed(std::string_view host) const noexcept {
    const std::string port = ":" + std::to_string(_port);
    return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool ServeAccess::originAllowed(std::string_view origin) const noexcept {
    if (!origin.starts_with("http://")) return false;
    return hostAllowed(origin.substr(7));
}

std::optional<std::string> randomToken() {
    std::array<std::uint8_t, 32> bytes{};
    std::size_t got = 0;
    // getrandom() may be interrupted by a signal or give fewer bytes than asked: got counts what
    // has arrived and the next call fills the rest. A token is made from a full array or not at
    // all.
    while (got < bytes.size()) {
        ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    return ov::platform::hexText(bytes);
}

PrivateRedirect::~PrivateRedirect() {
    // The file goes first, because rmdir() removes only an empty folder. An empty name means
    // write() did not get as far as making that one.
    if (!_file.empty()) ::unlink(_file.c_str());
    if (!_folder.empty()) ::rmdir(_folder.c_str());
}

ov::platform::Expected<void> PrivateRedirect::write(std::string_view address) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative XDG_RUNTIME_DIR falls back to /tmp.
    std::string pattern = std::string(runtime && *runtime == '/' ? runtime : "/tmp") + "/ovbrowse-serve-XXXXXX";
    if (!::mkdtemp(pattern.data())) {  // mode 0700
        return ov::platform::fail(ov::platform::ErrorCode::Io,
                                  "cannot make a private folder: " + std::string(std::strerror(errno)));
    }
    // mkdtemp() has replaced the X's in pattern with the real name. It is stored before the file
    // is opened, so that the destructor removes the folder even when open() fails.
    _folder = pattern;
    const std::string file = _folder + "/open.html";
    // O_EXCL makes this fail when something already has the name, rather than write into it, and
    // O_CLOEXEC closes the descriptor in a program started by exec.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return ov::platform::fail(ov::platform::ErrorCode::Io, "cannot write " + file + ": " + std::strerror(errno));
    _file = file;
    // The address is ours (digits and hex): nothing in it needs escaping in the markup.
    const std::string a(address);
    const std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<meta http-equiv=\"refresh\" "
        "content=\"0;url=" +
        a + "\">\n<title>ovbrowse</title></head>\n<body><a href=\"" + a +
        "\">Open the library's page</a></body></html>\n";
    std::size_t done = 0;
    while (done < page.size()) {
        ssize_t n = ::write(fd, page.data() + done, page.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The message is built before close(), which may change errno.
            ov::platform::Unexpected failure =
                ov::platform::fail(ov::platform::ErrorCode::Io, "cannot write " + file + ": " + std::strerror(errno));
            ::close(fd);
            return failure;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close(), so its result counts too.
    if (::close(fd) != 0)
        return ov::platform::fail(ov::platform::ErrorCode::Io, "cannot write " + file + ": " + std::strerror(errno));
    return ov::platform::succeeded();
}

}  // namespace ov::app::browse
