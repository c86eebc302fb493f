//===- OVFileResolution.cpp - where the file a library names lives on this machine ---*- C++ -*-===//
#include "host/OVFileResolution.h"

#include <array>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "platform/services/Preferences.h"
#include "platform/system/Files.h"

namespace {

bool isValidUTF8(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || status == U_ZERO_ERROR || status == U_STRING_NOT_TERMINATED_WARNING;
}

// The other forms under which a file system may hold the same name: "/" is the same in
// every form, so normalising the whole path normalises each component.
std::vector<std::string> otherNormalisations(std::string_view path) {
    std::vector<std::string> forms;
    // Invalid UTF-8 would come back with replacement characters: a name no file has.
    if (path.size() > INT32_MAX || !isValidUTF8(path)) return forms;
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(path.data(), static_cast<int32_t>(path.size())));
    // ICU makes each normaliser once behind a lock of its own, which the thread sanitizer
    // cannot see into: fetched once behind a static's guard, which it does see, threads
    // resolving paths at once (a request and an artwork worker) are not told apart from a race.
    static const std::array<const icu::Normalizer2*, 2> normalizers = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::array<const icu::Normalizer2*, 2> made{icu::Normalizer2::getNFCInstance(status),
                                                    icu::Normalizer2::getNFDInstance(status)};
        if (U_FAILURE(status)) made = {nullptr, nullptr};
        return made;
    }();
    if (!normalizers[0] || !normalizers[1]) return forms;
    for (const icu::Normalizer2* normalizer : normalizers) {
        UErrorCode normalStatus = U_ZERO_ERROR;
        const icu::UnicodeString normal = normalizer->normalize(text, normalStatus);
        if (U_FAILURE(normalStatus)) continue;
        std::string form;
        normal.toUTF8String(form);
        if (form != path && (forms.empty() || forms.front() != form)) forms.push_back(std::move(form));
    }
    return forms;
}

std::optional<std::string> existingForm(std::string_view path) {
    if (ov::platform::fileExists(path)) return std::string(path);
    for (std::string& form : otherNormalisations(path))
        if (ov::platform::fileExists(form)) return std::move(form);
    return std::nullopt;
}

std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// The path as the first mapping that covers it makes it, if that is there (found or not,
// that mapping decides).
std::optional<std::string> mappedExistingForm(std::string_view path, std::span<const OVPathMapping> mappings) {
    for (const OVPathMapping& mapping : mappings)
        if (std::optional<std::string> mapped = OVApplyPathMapping(path, mapping)) return existingForm(*mapped);
    return std::nullopt;
}
}  // namespace

std::optional<std::string> OVApplyPathMapping(std::string_view path, const OVPathMapping& mapping) {
    const std::string_view from = withoutTrailingSlashes(mapping.from);
    if (from.empty() || !path.starts_with(from)) return std::nullopt;
    const std::string_view rest = path.substr(from.size());
    // "/Music" must not take "/Music2/a.mp3".
    if (from != "/" && !rest.empty() && rest.front() != '/') return std::nullopt;
    std::string mapped(withoutTrailingSlashes(mapping.to));
    if (mapped == "/" && !rest.empty() && rest.front() == '/') mapped.clear();
    if (from == "/" && !rest.empty() && mapped != "/") mapped += '/';
    mapped += rest;
    return mapped;
}

std::string OVResolveFilePath(std::string_view path, std::span<const OVPathMapping> mappings) {
    if (auto found = existingForm(path)) return std::move(*found);
    if (auto found = mappedExistingForm(path, mappings)) return std::move(*found);
    return std::string(path);
}

std::optional<OVPathMapping> OVPathMappingFromText(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size()) return std::nullopt;
    return OVPathMapping{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

OVFileResolution& OVFileResolution::shared() {
    static OVFileResolution resolution;
    return resolution;
}

void OVFileResolution::setRunMappings(std::vector<OVPathMapping> mappings) {
    std::lock_guard guard(_lock);
    _runMappings = std::move(mappings);
}

std::vector<OVPathMapping> OVFileResolution::pathMappings() const {
    std::vector<OVPathMapping> mappings;
    {
        std::lock_guard guard(_lock);
        mappings = _runMappings;
    }
    const ov::plist::Handle handle =
        ov::platform::PreferencesStore::standard().applicationValueForKey(OVPathMappingsKey);
    const ov::plist::Value list = handle.value();
    // An entry of another shape is skipped, not fatal: the others still apply.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ov::plist::Value entry = list.at(i);
        const auto from = entry.get("From").asString();
        const auto to = entry.get("To").asString();
        if (from && to && !from->empty() && !to->empty()) mappings.push_back({std::string(*from), std::string(*to)});
    }
    return mappings;
}

std::string OVFileResolution::resolvedPath(std::string_view path) const {
    // The mappings are read only when the path is not there as it stands.
    if (auto found = existingForm(path)) return std::move(*found);
    if (auto found = mappedExistingForm(path, pathMappings())) return std::move(*found);
    return std::string(path);
}

std::optional<std::string> OVFileResolution::resolvedPathForURL(const ov::platform::URL& url) const {
    if (!url.isFileURL()) return std::nullopt;
    std::optional<std::string> path = url.path();
    // "file:a.mp3" names no folder: it would be found below whatever folder the host runs in.
    if (!path || !path->starts_with('/')) return std::nullopt;
    return resolvedPath(*path);
}
