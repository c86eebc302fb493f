//===- Localization.h - the user's languages, as Linux programs choose them ---*- C++ -*-===//
//
// The locale of messages is the first set of $LC_ALL, $LC_MESSAGES, $LANG; $LANGUAGE,
// a colon-separated list, comes before it unless that locale is "C" or "POSIX" (as
// gettext does). Each "ll_CC.codeset@modifier" gives "ll_CC", then "ll".
//
// Owns: nothing. Threads: any (reads the environment).
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/Bundle.h"
#include "platform/system/Export.h"

namespace ov::platform {

/// The user's languages, most preferred first, each once; empty for the C locale.
[[nodiscard]] OV_PLATFORM_EXPORT std::vector<std::string> preferredLanguages();

/// The locales whose translations a desktop entry's "Key[locale]" offers, in the order
/// GLib tries them: the items of the first set of $LANGUAGE (colon-separated), $LC_ALL,
/// $LC_MESSAGES, $LANG, each "ll_CC.codeset@mod" followed by its variants (ll_CC@mod,
/// ll.codeset@mod, ll@mod, ll_CC.codeset, ll_CC, ll.codeset, ll); "C" and "POSIX" give
/// none. Unlike GLib, locale aliases ("french") are not resolved.
[[nodiscard]] OV_PLATFORM_EXPORT std::vector<std::string> desktopLanguageNames();

/// Resources/LANG.lproj/NAME.TYPE for the first of languages the bundle has, else
/// Resources/NAME.TYPE; none when neither exists.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::string> pathForLocalizedResource(
    const Bundle& bundle, std::string_view name, std::string_view type, const std::vector<std::string>& languages);

}  // namespace ov::platform
