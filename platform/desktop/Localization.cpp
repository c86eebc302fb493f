//===- Localization.cpp - the user's languages, as Linux programs choose them ---*- C++ -*-===//
#include "platform/desktop/Localization.h"

#include <algorithm>
#include <cstdlib>

#include "platform/desktop/KeyFile.h"
#include "platform/system/Files.h"

namespace ov::platform {
namespace {

// Turns the locale variables of the environment into ordered language lists and finds a bundle's
// files by them. The two lists are built separately: preferredLanguages gives names cut down to
// language and territory, fit for the folder names pathForLocalizedResource tries, while
// desktopLanguageNames keeps codeset and modifier in its variants. A variable that is set but
// empty counts as unset, so the search goes on to the next one. Nothing is cached: the environment
// is read again on each call.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// npos is the largest size_t, so the minimum picks whichever mark comes first, or the whole text
// when there is none. Names already listed keep their earlier place: "de_AT:de_DE" ends up as
// de_AT, de, de_DE.
void addLocale(std::vector<std::string>& languages, std::string_view locale) {
    locale = locale.substr(0, std::min(locale.find('.'), locale.find('@')));
    if (locale.empty() || locale == "C" || locale == "POSIX") return;
    auto add = [&](std::string_view l) {
        if (std::find(languages.begin(), languages.end(), l) == languages.end()) languages.emplace_back(l);
    };
    add(locale);
    if (const std::size_t underscore = locale.find('_'); underscore != std::string_view::npos)
        add(locale.substr(0, underscore));
}

/// "ll_CC.codeset@mod" and the variants with some of its parts left out, most specific first.
void addLocaleVariants(std::vector<std::string>& names, std::string_view locale) {
    // The parts are cut from the end, modifier first, and each keeps its leading mark, so the loop
    // can glue them back as they are.
    const std::size_t at = locale.find('@');
    const std::string_view modifier = at == std::string_view::npos ? std::string_view() : locale.substr(at);
    locale = locale.substr(0, at);
    const std::size_t dot = locale.find('.');
    const std::string_view codeset = dot == std::string_view::npos ? std::string_view() : locale.substr(dot);
    locale = locale.substr(0, dot);
    const std::size_t underscore = locale.find('_');
    const std::string_view territory =
        underscore == std::string_view::npos ? std::string_view() : locale.substr(underscore);
    const std::string_view language = locale.substr(0, underscore);
    // Tested after the cuts, so "C.UTF-8" is dropped like "C".
    if (language.empty() || language == "C" || language == "POSIX") return;
    // The bits of i say which parts stay: 4 the modifier, 2 the territory, 1 the codeset.
    for (int i = 7; i >= 0; --i) {
        // Without this, a missing part would only repeat a shorter name; "de_AT" passes for i = 2
        // and i = 0 alone.
        if (((i & 4) && modifier.empty()) || ((i & 2) && territory.empty()) || ((i & 1) && codeset.empty())) continue;
        std::string name(language);
        if (i & 2) name += territory;
        if (i & 1) name += codeset;
        if (i & 4) name += modifier;
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
}

}  // namespace

std::vector<std::string> desktopLanguageNames() {
    std::string_view value;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = environment(name);
        if (!value.empty()) break;
    }
    std::vector<std::string> names;
    for (const std::string& item : splitList(value, ':')) addLocaleVariants(names, item);
    return names;
}

std::vector<std::string> preferredLanguages() {
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment(name);
        if (!locale.empty()) break;
    }
    std::vector<std::string> languages;
    // Returns before $LANGUAGE is read, which the C locale overrules.
    if (locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return languages;
    std::string_view list = environment("LANGUAGE");
    if (!locale.empty()) {
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            addLocale(languages, list.substr(0, colon));
            // Going on would add 1 to npos, which wraps to 0: nothing would be removed and the
            // loop would not end.
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    // Last, so $LANGUAGE goes first: "fr:de" with de_AT.UTF-8 gives fr, de, de_AT.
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
