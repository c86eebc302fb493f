//===- TreeOutputTest.cpp - the JSON writer's strings ---*- C++ -*-===//
#include "app/ovbrowse/host/TreeOutput.h"

#include <gtest/gtest.h>

#include <string>

#include "host/OVConstants.h"
#include "platform/plist/PlistJson.h"

namespace ov::app::browse {
namespace {

/// The object's JSON with its name and URL text, as the general escaper writes them.
std::string expectedJson(std::string_view name, std::string_view url) {
    OVMediaObject marked(OVMediaTypeAudio, OVText("N"));
    marked.setURLText(OVText("U"));
    std::string text;
    appendMediaObjectJson(text, marked);
    std::string quotedName, quotedURL;
    ov::plist::appendJsonString(quotedName, name);
    ov::plist::appendJsonString(quotedURL, url);
    text.replace(text.find("\"N\""), 3, quotedName);
    text.replace(text.find("\"U\""), 3, quotedURL);
    return text;
}

// Plain texts are copied in runs of eight bytes, the last run overlapping; any byte that
// needs escaping, wherever it falls, must leave the text to the general escaper, and a
// text too long for the writer's buffer must come out the same.
TEST(TreeOutput, TextsAreWrittenAsTheEscaperWritesThem) {
    std::vector<std::string> texts;
    for (std::size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 23, 4040, 4060, 4094, 4095, 4096, 4100, 9000}) {
        const std::string plain(length, 'a');
        texts.push_back(plain);
        for (std::size_t at : {std::size_t{0}, length / 2, length ? length - 1 : 0}) {
            if (at >= length) continue;
            for (char bad : {'"', '\\', '\n', '\x1F', '\x7F', '\xC3'}) {
                std::string t = plain;
                t[at] = bad;
                texts.push_back(t);
            }
        }
    }
    texts.push_back("caf\xC3\xA9 \xE2\x80\x94 the song");
    texts.push_back("file:///Music/Some%20Artist/01%20A%20Song.mp3");
    for (const std::string& t : texts) {
        SCOPED_TRACE("length " + std::to_string(t.size()));
        OVMediaObject object(OVMediaTypeAudio, OVText(t));
        object.setURLText(OVText(t));
        std::string text;
        appendMediaObjectJson(text, object);
        EXPECT_EQ(text, expectedJson(t, t));
    }
}

}  // namespace
}  // namespace ov::app::browse
