//===- TagReader.cpp - the picture in a song's tags, through TagLib ---*- C++ -*-===//
#include "access/TagReader.h"

#include <memory>

#include <taglib/aifffile.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tfilestream.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include "access/BoundedTagStream.h"
#include "access/EmbeddedArtwork.h"

namespace ov::access {

namespace {

// One read holds at most a picture at the limit with the frame and tag headers around it;
// all reads together at most a few such pictures (an Ogg picture is base64, a third
// larger, and comes in pages).
constexpr std::uint64_t kLargestTagRead = kMaximumArtworkBytes + 64 * 1024;
constexpr std::uint64_t kTagReadBudget = 4 * kMaximumArtworkBytes;

std::optional<std::string> bytesOf(const TagLib::ByteVector& data) {
    if (data.isEmpty() || data.size() > kMaximumArtworkBytes) return std::nullopt;
    return std::string(data.data(), data.size());
}

/// Keeps the front cover, else the first picture seen.
class PictureChoice {
public:
    void offer(const TagLib::ByteVector& data, bool front) {
        if (_haveFront || data.isEmpty()) return;
        if (front || !_have) {
            _data = data;
            _have = true;
            _haveFront = front;
        }
    }
    [[nodiscard]] std::optional<std::string> bytes() const { return _have ? bytesOf(_data) : std::nullopt; }

private:
    TagLib::ByteVector _data;
    bool _have = false;
    bool _haveFront = false;
};

void offerID3v2(PictureChoice& choice, TagLib::ID3v2::Tag* tag) {
    if (!tag) return;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC"))
        if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
            choice.offer(picture->picture(), picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover);
}

void offerXiph(PictureChoice& choice, TagLib::Ogg::XiphComment* comment) {
    if (!comment) return;
    for (TagLib::FLAC::Picture* picture : comment->pictureList())
        choice.offer(picture->data(), picture->type() == TagLib::FLAC::Picture::FrontCover);
}

std::optional<std::string> pictureOf(TagLib::File* file) {
    PictureChoice choice;
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
        offerID3v2(choice, mpeg->ID3v2Tag(false));
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        // MP4 cover art carries no picture type: the first is the cover.
        if (TagLib::MP4::Tag* tag = mp4->tag(); tag && tag->contains("covr"))
            for (const TagLib::MP4::CoverArt& art : tag->item("covr").toCoverArtList()) choice.offer(art.data(), false);
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        for (TagLib::FLAC::Picture* picture : flac->pictureList())
            choice.offer(picture->data(), picture->type() == TagLib::FLAC::Picture::FrontCover);
        offerXiph(choice, flac->xiphComment(false));
        offerID3v2(choice, flac->ID3v2Tag(false));
    } else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) {
        offerXiph(choice, vorbis->tag());
    } else if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(file)) {
        offerXiph(choice, opus->tag());
    } else if (auto* oggFlac = dynamic_cast<TagLib::Ogg::FLAC::File*>(file)) {
        offerXiph(choice, oggFlac->tag());
    } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
        offerID3v2(choice, aiff->tag());
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
        offerID3v2(choice, wav->ID3v2Tag());
    } else if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file)) {
        if (TagLib::ASF::Tag* tag = asf->tag(); tag && tag->contains("WM/Picture"))
            for (const TagLib::ASF::Attribute& attribute : tag->attribute("WM/Picture")) {
                const TagLib::ASF::Picture picture = attribute.toPicture();
                if (picture.isValid())
                    choice.offer(picture.picture(), picture.type() == TagLib::ASF::Picture::FrontCover);
            }
    }
    return choice.bytes();
}

}  // namespace

std::optional<std::string> pictureInTags(int fd) {
    if (fd < 0) return std::nullopt;
    // The stream takes (and closes) the descriptor, so TagLib reads the very file examined,
    // never what a second open by name might find.
    auto opened = std::make_unique<TagLib::FileStream>(fd, /*openReadOnly=*/true);
    if (!opened->isOpen()) return std::nullopt;
    BoundedTagStream stream(std::move(opened), kLargestTagRead, kTagReadBudget);
    // The type is told by content: the stream has no name to go by.
    TagLib::FileRef ref(&stream, /*readAudioProperties=*/false);
    if (ref.isNull()) return std::nullopt;
    return pictureOf(ref.file());
}

}  // namespace ov::access
