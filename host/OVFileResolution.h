//===- OVFileResolution.h - where the file a library names lives on this machine ---*- C++ -*-===//
//
// A library names its files by file URL, as they were on the machine and the file
// system that wrote it. The resolver turns such a path into the one that exists here:
// the path itself; else the path in the other Unicode normalisation (a library written
// where names are stored decomposed names files held composed here, and the reverse);
// else the path with a mapped prefix (the host's preference "PathMappings", an array of
// dictionaries with "From" and "To", after the mappings given for this run), taken from
// the first mapping whose "From" covers whole leading components, then that mapped path
// in the other normalisation.
//
// Owns: the run's mappings. Threads: any; the run's mappings are copied under a short lock.
//===----------------------------------------------------------------------------===//
#pragma once

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/OVHostExport.h"
#include "platform/system/URL.h"

/// Paths under From are looked for under To.
struct OV_HOST_EXPORT OVPathMapping {
    std::string from;
    std::string to;
    friend bool operator==(const OVPathMapping&, const OVPathMapping&) = default;
};

/// The host's preference key of the path mappings.
inline constexpr std::string_view OVPathMappingsKey = "PathMappings";

class OV_HOST_EXPORT OVFileResolution {
public:
    [[nodiscard]] static OVFileResolution& shared();

    /// Mappings for this run only (ovbrowse --map), tried before the preferences' ones.
    void setRunMappings(std::vector<OVPathMapping> mappings);
    /// The run's mappings, then the valid entries of the host's "PathMappings".
    [[nodiscard]] std::vector<OVPathMapping> pathMappings() const;

    /// The existing file a path names (see the file comment); the path unchanged when
    /// nothing exists under any of its forms.
    [[nodiscard]] std::string resolvedPath(std::string_view path) const;
    /// resolvedPath of a file URL's decoded path; none for another URL, no path or a relative one.
    [[nodiscard]] std::optional<std::string> resolvedPathForURL(const ov::platform::URL& url) const;

private:
    mutable std::mutex _lock;  // guards _runMappings
    std::vector<OVPathMapping> _runMappings;
};

/// The resolution itself over given mappings; the path unchanged when nothing exists.
[[nodiscard]] OV_HOST_EXPORT std::string OVResolveFilePath(std::string_view path,
                                                           std::span<const OVPathMapping> mappings);

/// path with mapping.from replaced by mapping.to, when from covers whole leading
/// components of path ("/Music" covers "/Music/a.mp3", not "/Music2/a.mp3").
[[nodiscard]] OV_HOST_EXPORT std::optional<std::string> OVApplyPathMapping(std::string_view path,
                                                                           const OVPathMapping& mapping);

/// "FROM=TO" as given on a command line; none without "=" or with an empty side.
[[nodiscard]] OV_HOST_EXPORT std::optional<OVPathMapping> OVPathMappingFromText(std::string_view text);
