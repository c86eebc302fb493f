//===- URL.h - absolute URIs and file URLs ---*- C++ -*-===//
//
// A text parses only as an absolute URI by RFC 3986: a scheme, ":", then only the
// characters the RFC allows, every "%" followed by two hexadecimal digits. A file URL is
// one whose scheme is "file" in any letter case; its path is percent-decoded.
//
// Owns: its text. Threads: any (a value).
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <optional>
#include <string>
#include <string_view>

namespace ov::platform {

/// text with every byte but the ASCII letters and digits and those in kept written as %XX.
[[nodiscard]] OV_PLATFORM_EXPORT std::string percentEncoded(std::string_view text, std::string_view kept);

class OV_PLATFORM_EXPORT URL {
public:
    /// None when text is not an absolute URI.
    [[nodiscard]] static std::optional<URL> parse(std::string_view text);
    /// The length of text's scheme when parse() would accept it; checks without a copy.
    [[nodiscard]] static std::optional<std::size_t> schemeLengthOf(std::string_view text) noexcept;
    /// schemeLengthOf(text), given a text it accepted with that scheme length: the bytes
    /// the two begin with are not checked again (a library's locations share long folders).
    [[nodiscard]] static std::optional<std::size_t> schemeLengthOf(std::string_view text, std::string_view accepted,
                                                                   std::size_t acceptedSchemeLength) noexcept;
    /// True for "file" in any letter case.
    [[nodiscard]] static bool isFileScheme(std::string_view scheme) noexcept;
    /// "file://" followed by the percent-encoded absolute path.
    [[nodiscard]] static URL fileURLWithPath(std::string_view absolutePath);

    [[nodiscard]] const std::string& absoluteString() const noexcept { return _text; }
    [[nodiscard]] std::string_view scheme() const noexcept;
    [[nodiscard]] bool isFileURL() const noexcept;
    /// The path component, percent-decoded; none when the URL has no path (or the
    /// decoded path would hold a NUL byte).
    [[nodiscard]] std::optional<std::string> path() const;

    friend bool operator==(const URL&, const URL&) = default;

private:
    explicit URL(std::string text, std::size_t schemeLength) : _text(std::move(text)), _schemeLength(schemeLength) {}
    std::string _text;
    std::size_t _schemeLength = 0;
};

}  // namespace ov::platform
