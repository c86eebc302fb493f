//===- PlaylistExport.cpp - a group's tracks as a playlist file another player reads ---*- C++ -*-===//
#include "app/ovbrowse/host/PlaylistExport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_set>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "app/ovbrowse/host/CopyOut.h"
#include "app/ovbrowse/host/LibraryPreference.h"
#include "app/ovbrowse/host/TrackFacts.h"
#include "app/ovbrowse/host/TrackKeys.h"
#include "host/OVConstants.h"
#include "host/OVMelvanoMediaManager.h"
#include "platform/services/Pasteboard.h"
#include "platform/system/URL.h"

namespace ov::app::browse {
namespace {

// Writes a group as playlist text and picks the file names for such playlists. For M3U8 and XSPF,
// exportPlaylist reduces each track to an Entry, whose location entryOf has already put in the
// form the format needs, and a writer per format prints the entries in the group's order. The
// property list takes another path: the plug-in's own pasteboard data, turned into a library file.
// playlistsOf tells which groups to export, and playlistFileName keeps their names apart through a
// list that the caller passes to each call.
constexpr std::size_t kMostNameBytes = 180;

struct FormatNames {
    PlaylistFormat format;
    std::string_view name, extension, mimeType;
};
// One row for each format. The M3U8 row must stay first, since namesOf falls back on it.
constexpr FormatNames kFormatNames[] = {
    {PlaylistFormat::M3u8, "m3u8", ".m3u8", "audio/x-mpegurl"},
    {PlaylistFormat::Xspf, "xspf", ".xspf", "application/xspf+xml"},
    {PlaylistFormat::Plist, "plist", ".plist", "application/x-plist"},
};

const FormatNames& namesOf(PlaylistFormat format) {
    for (const FormatNames& names : kFormatNames)
        if (names.format == format) return names;
    return kFormatNames[0];
}

// What both text formats need of a track. Texts are kept raw and escaped by the writer; an empty
// optional means the library has no such fact, and the writer then omits it or writes a
// substitute.
struct Entry {
    std::string location;
    std::string title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<double> seconds;
    std::optional<std::int64_t> trackNumber;
};

std::optional<std::string> factText(const OVMediaObject& object, TrackKey key) {
    if (auto text = trackKeyValue(object, key).asString()) return std::string(*text);
    return std::nullopt;
}

// A path relative to a folder, as a URI reference: each segment percent-encoded, and
// "./" before a first segment with a ':', which would make "AC:DC.mp3" a URI of scheme "ac".
std::string relativeReference(const std::string& relative) {
    std::string reference = ov::platform::percentEncoded(relative, "/-._~!$&'()*+,;=:@");
    // find gives npos, the largest value, for a missing character, so one comparison covers all
    // cases. "AC:DC.mp3" has its colon at 2 and no slash, and gets "./"; "Rock/AC:DC.mp3" has the
    // slash at 4 before the colon at 7 and stays as it is.
    if (reference.find(':') < reference.find('/')) reference.insert(0, "./");
    return reference;
}

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

Entry entryOf(const OVMediaObject& object, PlaylistFormat format, const std::optional<std::string>& relativeTo) {
    Entry entry;
    entry.title = std::string(object.name().value_or(""));
    entry.artist = factText(object, TrackKey::Artist);
    entry.album = factText(object, TrackKey::Album);
    entry.seconds = durationSeconds(object);
    entry.trackNumber = trackKeyValue(object, TrackKey::TrackNumber).asInteger();
    const std::optional<std::string> path = object.aliasResolvedPath();
    if (!path) {
        // Not a file: the URL as the library gives it.
        entry.location = std::string(object.URLText().value_or(""));
        return entry;
    }
    if (relativeTo) {
        // Works on the text of the paths alone, without looking at the disk: "/m/Rock/a.mp3"
        // relative to "/m/lists" becomes "../Rock/a.mp3". The result is empty when no relative
        // path exists, and the file URL below is used then.
        const std::filesystem::path relative =
            std::filesystem::path(*path).lexically_normal().lexically_relative(*relativeTo);
        const std::string text = relative.string();
        // A path with a line break would end the entry in M3U8: a URI it is.
        if (!text.empty() && !(format == PlaylistFormat::M3u8 && hasLineBreak(text))) {
            if (format == PlaylistFormat::Xspf) entry.location = relativeReference(text);
            // An M3U8 line that begins with '#' is a comment: "./" keeps "#1 Hit.mp3" a file.
            else entry.location = text.front() == '#' ? "./" + text : text;
            return entry;
        }
    }
    entry.location = fileURLForPath(*path);
    return entry;
}

// One line of an #EXTINF: a line break in a name would start an entry of its own.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

std::string m3u8(const std::vector<Entry>& entries) {
    std::string out = "#EXTM3U\n";
    for (const Entry& e : entries) {
        out += "#EXTINF:";
        // Players read -1 as an unknown length. Known lengths are rounded to whole seconds, so
        // 215.6 becomes 216.
        out += std::to_string(e.seconds ? static_cast<long long>(std::llround(*e.seconds)) : -1LL);
        out += ',';
        // An empty artist counts as none, or the line would begin with a bare " - ".
        out += oneLine(e.artist && !e.artist->empty() ? *e.artist + " - " + e.title : e.title);
        out += '\n';
        out += e.location;
        out += '\n';
    }
    return out;
}

// Text as XML character data; the characters XML 1.0 cannot hold are left out: one of
// them, and a reader refuses the whole playlist.
void appendXmlText(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        // Near the end of the text substr gives fewer than three bytes, which cannot equal either
        // sequence, so no bounds check is needed.
        const std::string_view three = text.substr(i, 3);
        if (three == "\xEF\xBF\xBE" || three == "\xEF\xBF\xBF") {  // U+FFFE, U+FFFF
            // Two here and one from the loop's own step pass over the three bytes of the
            // character.
            i += 2;
            continue;
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Tested as unsigned: the bytes of a multi-byte UTF-8 character are 0x80 and above,
            // and as a signed char they would be negative and be dropped as control characters.
            if (u >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
        }
    }
}

// Only text is escaped; name is written as it is and must be a plain element name.
void appendElement(std::string& out, std::string_view name, std::string_view text) {
    out += "      <";
    out += name;
    out += '>';
    appendXmlText(out, text);
    out += "</";
    out += name;
    out += ">\n";
}

std::string xspf(const std::string& title, const std::vector<Entry>& entries) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n"
        "  <title>";
    appendXmlText(out, title);
    out += "</title>\n  <trackList>\n";
    for (const Entry& e : entries) {
        out += "    <track>\n";
        appendElement(out, "location", e.location);
        appendElement(out, "title", e.title);
        if (e.artist) appendElement(out, "creator", *e.artist);
        if (e.album) appendElement(out, "album", *e.album);
        // XSPF wants a non-negative whole number of milliseconds, so 215.5 seconds becomes 215500.
        // The finite test also keeps infinity and NaN from llround, which has no defined result
        // for them.
        if (e.seconds && std::isfinite(*e.seconds) && *e.seconds >= 0)
            appendElement(out, "duration", std::to_string(static_cast<long long>(std::llround(*e.seconds * 1000.0))));
        // XSPF counts tracks from 1, so a number of 0 is left out.
        if (e.trackNumber && *e.trackNumber > 0) appendElement(out, "trackNum", std::to_string(*e.trackNumber));
        out += "    </track>\n";
    }
    out += "  </trackList>\n</playlist>\n";
    return out;
}

// A file name as the loosest of the file systems a playlist folder is copied to compares
// it: a player's card (FAT, exFAT) ignores case, a Mac the Unicode form too.
std::string fileNameKey(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    // The instance is shared and belongs to ICU: it must not be deleted.
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    // Without folding the name itself is the key, and only exact duplicates are told apart from
    // then on.
    if (U_FAILURE(status)) return name;
    const icu::UnicodeString folded = fold->normalize(icu::UnicodeString::fromUTF8(name), status);
    if (U_FAILURE(status)) return name;
    std::string key;
    folded.toUTF8String(key);
    return key;
}

}  // namespace

std::optional<PlaylistFormat> playlistFormatNamed(std::string_view name) {
    for (const FormatNames& names : kFormatNames)
        if (names.name == name) return names.format;
    return std::nullopt;
}

std::string_view playlistExtension(PlaylistFormat format) { return namesOf(format).extension; }

std::string_view playlistMimeType(PlaylistFormat format) { return namesOf(format).mimeType; }

// The group must not be null. relativeTo has no effect on the property list, whose content comes
// from the plug-in.
ov::platform::Expected<std::string> exportPlaylist(OVMediaManager& manager, const OVMediaGroupPtr& group,
                                                   PlaylistFormat format,
                                                   const std::optional<std::string>& relativeTo) {
    if (format == PlaylistFormat::Plist) {
        auto* melvano = dynamic_cast<OVMelvanoMediaManager*>(&manager);
        if (!melvano)
            return ov::platform::fail(ov::platform::ErrorCode::Unsupported, "the plug-in writes no playlists");
        ov::platform::Pasteboard pasteboard{"ovbrowse export"};
        (void)melvano->writeMediaGroups({group}, pasteboard);
        const std::optional<std::string> flavor = pasteboard.dataForType(OVMelvanoPasteboardFlavorType);
        if (!flavor)
            return ov::platform::fail(ov::platform::ErrorCode::Unsupported,
                                      "the plug-in wrote none of the player's data");
        return asLibraryFile(*flavor);
    }
    std::vector<Entry> entries;
    entries.reserve(group->mediaObjects().size());
    for (const OVMediaObjectPtr& object : group->mediaObjects())
        if (object) entries.push_back(entryOf(*object, format, relativeTo));
    if (format == PlaylistFormat::M3u8) return m3u8(entries);
    return xspf(std::string(group->name().value_or("")), entries);
}

std::vector<OVMediaGroupPtr> playlistsOf(const OVMediaGroupPtr& group) {
    // A group without children stands for itself, even when it has no tracks.
    if (group->childGroups().empty()) return {group};
    std::vector<OVMediaGroupPtr> all;
    std::unordered_set<const OVMediaGroup*> seen;
    appendWithDescendants(group, all, seen);
    // The test is for children, not for the kind: groups that contain others go.
    std::erase_if(all, [](const OVMediaGroupPtr& g) { return !g->childGroups().empty(); });
    return all;
}

// The steps depend on their order: clean the name, shorten it, replace an empty one, and only then
// add the number and the extension, so that neither is cut off.
std::string playlistFileName(std::string_view name, std::string_view extension, std::vector<std::string>& taken) {
    std::string base;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Replaced, not removed, so "AC/DC" becomes "AC_DC".
        base += (c == '/' || u < 0x20 || u == 0x7f) ? '_' : c;
    }
    while (!base.empty() && (base.front() == '.' || base.front() == ' ')) base.erase(0, 1);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    // Leaves room for what follows: 180 bytes with " (2)" and ".m3u8" make 189, below the 255 that
    // common file systems allow.
    if (base.size() > kMostNameBytes) {
        std::size_t cut = kMostNameBytes;
        // Not inside a character: back up over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        // With a three-byte character at 179 to 181, the cut moves from 180 back to its first byte
        // at 179, and the whole character goes.
        base.resize(cut);
    }
    // Reached by an empty name and by one of dots and spaces alone, such as "...".
    if (base.empty()) base = "Playlist";
    std::string file = base + std::string(extension);
    std::string key = fileNameKey(file);
    // With "mix.m3u8" taken, "MIX" folds to the same key and becomes "MIX (2).m3u8". Each new
    // candidate is folded again before it is compared.
    for (int n = 2; std::find(taken.begin(), taken.end(), key) != taken.end(); ++n) {
        file = base + " (" + std::to_string(n) + ")" + std::string(extension);
        key = fileNameKey(file);
    }
    // Stores the key, not the file name, because later calls compare folded forms.
    taken.push_back(std::move(key));
    return file;
}

}  // namespace ov::app::browse
