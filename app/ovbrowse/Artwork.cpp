//===- Artwork.cpp - ovbrowse artwork: a track's picture as the host would show it ---*- C++ -*-===//
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/common/TerminalText.h"
#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/host/BrowseHost.h"
#include "app/ovbrowse/host/LibraryLookup.h"
#include "app/ovbrowse/host/Output.h"
#include "host/OVFileResolution.h"
#include "host/OVMediaArtworkProvider.h"
#include "platform/image/ImageDecoding.h"
#include "platform/system/Files.h"

namespace ov::app::browse {
namespace {

// Writes one track's picture as PNG to a file or to standard output. It starts a host, waits for
// the library load, finds the track in the published tree and asks the manager for its artwork,
// then scales it if a size was given. Encoding finishes before the output is touched, so a failure
// there leaves an existing file as it was. An early return still cleans up through the host's
// destructor.
int fail(const std::string& why, int status = kExitFailure) {
    std::fprintf(stderr, "ovbrowse artwork: %s\n", why.c_str());
    return status;
}

// The artwork library looks only in the file and its folder: a file that is not here, as
// the library names it or through a mapping, is the usual reason.
std::string whyNoPicture(const OVMediaObject& track) {
    const std::optional<ov::platform::URL> url = track.URL();
    if (!url || !url->isFileURL()) return "not a file URL";
    const std::optional<std::string> path = OVFileResolution::shared().resolvedPathForURL(*url);
    if (!path || !ov::platform::fileExists(*path))
        return "the track's file " + ov::app::terminalSafe(path.value_or(url->absoluteString())) +
               " is not there (see --map)";
    if (track.mediaType() == OVMediaTypeVideo) return "the desktop has no thumbnail of the video and made none";
    return "no picture in the file or beside it";
}

}  // namespace

int runArtwork(const ArtworkOptions& options) {
    // Checked first: a picture must not be poured onto a terminal after a long load.
    if (!options.output && ::isatty(STDOUT_FILENO))
        return fail("standard output is a terminal; name a file with -o FILE.png", kExitUsage);

    BrowseHost host("artwork");
    if (!host.start(options.library, /*showExample=*/true)) return kExitFailure;
    auto* provider = host.manager().artwork();
    if (!provider || !host.description().loadedMelvanoArtworkFramework())
        return fail("no artwork library is bound (ovbrowse info tells where it is looked for)");
    const bool ended = host.loadAndWait();
    if (!host.manager().rootMediaGroup()) return fail(host.noTree(ended).message);

    const OVMediaObjectPtr track = findTrack(host.manager(), options.track);
    if (!track) return fail(noTrack(host.description().dBasePath(), options.track));
    const OVImagePtr image = provider->albumArtworkForTrack(*track);
    if (!image || !image->bitmap()) return fail("track " + options.track + " has no picture: " + whyNoPicture(*track));

    std::shared_ptr<const ov::platform::Bitmap> bitmap = image->bitmap();
    if (options.size) bitmap = ov::platform::scaledToFit(bitmap, static_cast<std::uint32_t>(*options.size));
    const std::optional<std::string> png = ov::platform::encodePNG(*bitmap);
    if (!png) return fail("cannot encode the picture as PNG");

    if (options.output) {
        if (!ov::platform::writeFileAtomically(*options.output, *png))
            return fail("cannot write " + *options.output + ": " + std::strerror(errno));
    } else if (!writeToStdout(*png)) {
        return fail(std::string("cannot write the output: ") + std::strerror(errno));
    }
    return kExitSuccess;
}

}  // namespace ov::app::browse
