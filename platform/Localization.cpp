//===- Localization.cpp - the user's languages, as Linux programs choose them ---*- C++ -*-===//
#include "platform/Localization.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Files.h"

namespace ov::platform {
namespace {

// Builds an ordered language list from the environment and uses such a list to find a bundle's
// translated resource. preferredLanguages settles the locale, then feeds $LANGUAGE and the locale
// itself through addLocale, which strips, expands and removes duplicates. The views returned here
// point into the environment, so they hold only while it is unchanged; the finished list owns its
// strings.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

void addLocale(std::vector<std::string>& languages, std::string_view locale) {
    // An absent mark gives npos, the largest value, so the minimum is the first mark present, or
    // the whole text.
    locale = locale.substr(0, std::min(locale.find('.'), locale.find('@')));
    if (locale.empty() || locale == "C" || locale == "POSIX") return;
    auto add = [&](std::string_view l) {
        // The first occurrence keeps its place: "fr_CA:fr_FR" gives fr_CA, fr, fr_FR.
        if (std::find(languages.begin(), languages.end(), l) == languages.end()) languages.emplace_back(l);
    };
    add(locale);
    if (const std::size_t underscore = locale.find('_'); underscore != std::string_view::npos)
        add(locale.substr(0, underscore));
}

}  // namespace

std::vector<std::string> preferredLanguages() {
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment(name);
        if (!locale.empty()) break;
    }
    std::vector<std::string> languages;
    if (locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return languages;
    std::string_view list = environment("LANGUAGE");
    // Without a locale $LANGUAGE is not consulted and the list stays empty.
    if (!locale.empty()) {
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            addLocale(languages, list.substr(0, colon));
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    // The locale comes last, as a fallback: LANGUAGE=fr_CA:en with LANG=de_DE.UTF-8 gives fr_CA,
    // fr, en, de_DE, de.
    addLocale(languages, locale);
    return languages;
}

std::optional<std::string> pathForLocalizedResource(const Bundle& bundle, std::string_view name, std::string_view type,
                                                    const std::vector<std::string>& languages) {
    const std::string file = std::string(name) + "." + std::string(type);
    for (const std::string& language : languages) {
        // A language is a file name component only: "../x" never leaves Resources/.
        if (language.find('/') != std::string::npos || language == "..") continue;
        std::string path = bundle.resourcesPath() + "/" + language + ".lproj/" + file;
        if (fileExists(path)) return path;
    }
    return bundle.pathForResource(name, type);
}

}  // namespace ov::platform
