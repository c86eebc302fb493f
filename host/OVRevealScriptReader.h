//===- OVRevealScriptReader.h - the only scripts the host's runner carries out ---*- C++ -*-===//
//
// This desktop has no scripting language for applications. The runner therefore knows
// exactly two scripts, the ones that reveal a playlist or a track in the player, and reads
// each whole, byte for byte: any other text, however close, is refused.
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include "host/OVHostExport.h"

#include <optional>
#include <string>
#include <string_view>

/// What one of the two scripts asks for.
struct OV_HOST_EXPORT OVRevealRequest {
    std::string playlistID;                   // an optional '-' and 1 to 19 decimal digits
    std::optional<std::string> persistentID;  // 1 to 16 hexadecimal digits; none: the playlist itself
    friend bool operator==(const OVRevealRequest&, const OVRevealRequest&) = default;
};

/// The request of a script of either form; none for any other text.
[[nodiscard]] OV_HOST_EXPORT std::optional<OVRevealRequest> parseRevealScript(std::string_view script);
