//===- MediaObjectFieldsTest.cpp - the duration and resolution fields behind setAttribute ---*- C++ -*-===//
#include <gtest/gtest.h>

#include "host/OVConstants.h"
#include "host/OVMediaObject.h"
#include "platform/plist/PlistBuilder.h"

namespace {

using ov::plist::MutableValue;

ov::plist::Handle sourceWithOwnKeys() {
    MutableValue dict = MutableValue::dictionary();
    dict.set("duration", MutableValue::string("from the file"));
    dict.set("resolution", MutableValue::integer(7));
    return ov::plist::buildHandle(dict);
}

}  // namespace

// The two keys live in fields when their value has the usual type, in the attribute list
// otherwise; whichever was set last answers, and removing it shows the source again.
TEST(OVMediaObjectFields, EitherPlaceAnswersAsOneAttribute) {
    OVMediaObject object(1, "Song");
    object.setSourceProperties(sourceWithOwnKeys());
    EXPECT_EQ(object.textForKey(OVMediaObjectDurationKey), "from the file");

    object.setAttribute(std::string("a text"), OVMediaObjectDurationKey);
    EXPECT_EQ(std::get<std::string>(object.attributeForKey(OVMediaObjectDurationKey)), "a text");
    EXPECT_EQ(object.textForKey(OVMediaObjectDurationKey), "a text");

    object.setAttribute(12.5, OVMediaObjectDurationKey);  // replaces the text
    EXPECT_EQ(std::get<double>(object.attributeForKey(OVMediaObjectDurationKey)), 12.5);
    EXPECT_FALSE(object.textForKey(OVMediaObjectDurationKey));

    object.setAttribute(std::string("again a text"), OVMediaObjectDurationKey);  // replaces the number
    EXPECT_EQ(std::get<std::string>(object.attributeForKey(OVMediaObjectDurationKey)), "again a text");

    object.setAttribute(3.0, OVMediaObjectDurationKey);
    object.setAttribute(std::monostate{}, OVMediaObjectDurationKey);
    EXPECT_EQ(object.textForKey(OVMediaObjectDurationKey), "from the file");

    object.setAttribute(ov::platform::Size{4, 3}, OVMediaObjectResolutionKey);
    EXPECT_EQ(std::get<ov::platform::Size>(object.attributeForKey(OVMediaObjectResolutionKey)),
              (ov::platform::Size{4, 3}));
    object.setAttribute(2.0, OVMediaObjectResolutionKey);  // a number under "resolution" is an ordinary attribute
    EXPECT_EQ(std::get<double>(object.attributeForKey(OVMediaObjectResolutionKey)), 2.0);
    object.setAttribute(std::monostate{}, OVMediaObjectResolutionKey);
    EXPECT_EQ(std::get<ov::plist::Value>(object.attributeForKey(OVMediaObjectResolutionKey)).asInteger(), 7);

    object.setAttribute(ov::platform::Size{1, 1}, "Other");  // only the two keys have fields
    EXPECT_EQ(std::get<ov::platform::Size>(object.attributeForKey("Other")), (ov::platform::Size{1, 1}));
}
