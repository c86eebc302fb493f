//===- MediaObjectTest.cpp - media object attributes and markers ---*- C++ -*-===//
#include <gtest/gtest.h>

#include "host/OVMediaObject.h"
#include "platform/plist/PlistBuilder.h"

namespace {

using ov::plist::MutableValue;

// Checks how an OVMediaObject answers for a track: its own attributes first, then the property
// list of its source, with the protected flag and the file path derived from what is stored. The
// later tests cover OVText, which either owns its bytes or borrows them, and the common block that
// several objects share until one of them sets a field. This helper builds the source properties
// and leaves the Protected key out entirely when given none, so that an absent key can be told
// from a false one.
ov::plist::Handle track(std::optional<MutableValue> protectedValue) {
    MutableValue dict = MutableValue::dictionary();
    dict.set("Name", MutableValue::string("Song"));
    dict.set("Album", MutableValue::string("Album from the file"));
    dict.set("Total Time", MutableValue::integer(215000));
    if (protectedValue) dict.set("Protected", *protectedValue);
    return ov::plist::buildHandle(dict);
}

TEST(OVMediaObject, OwnAttributesComeBeforeTheSourceProperties) {
    OVMediaObject object(1, "Song");
    object.setSourceProperties(track(std::nullopt));

    auto album = object.attributeForKey("Album");
    // A value from the source arrives as a plist Value, while one set on the object keeps its own
    // type, such as std::string or double. Callers have to check which alternative they hold,
    // because std::get throws on the wrong one.
    ASSERT_TRUE(std::holds_alternative<ov::plist::Value>(album));
    EXPECT_EQ(std::get<ov::plist::Value>(album).asString(), "Album from the file");
    EXPECT_EQ(object.textForKey("Album"), "Album from the file");

    object.setAttribute(std::string("Album set by the plug-in"), "Album");
    object.setAttribute(215.0, "duration");
    object.setAttribute(ov::platform::Size{640, 480}, "resolution");
    EXPECT_EQ(std::get<std::string>(object.attributeForKey("Album")), "Album set by the plug-in");
    EXPECT_EQ(object.textForKey("Album"), "Album set by the plug-in");
    EXPECT_EQ(std::get<double>(object.attributeForKey("duration")), 215.0);
    EXPECT_EQ(std::get<ov::platform::Size>(object.attributeForKey("resolution")), (ov::platform::Size{640, 480}));
    // textForKey answers only for texts and does not format other types: the duration 215.0 gives
    // none although attributeForKey returns it.
    EXPECT_FALSE(object.textForKey("duration"));
    EXPECT_FALSE(object.textForKey("Total Time"));  // a number, not a text

    object.setAttribute(300.0, "duration");  // replaces
    EXPECT_EQ(std::get<double>(object.attributeForKey("duration")), 300.0);

    object.setAttribute(std::monostate{}, "Album");  // removes: the file's value shows again
    EXPECT_EQ(object.textForKey("Album"), "Album from the file");
    // A key found in neither place gives monostate, the same value that removes an attribute when
    // set.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(object.attributeForKey("Composer")));
    EXPECT_FALSE(object.textForKey("Composer"));
}

// With neither a name nor source properties the lookups still have to answer, with no value or
// false.
TEST(OVMediaObject, WithoutSourcePropertiesOnlyAttributesAnswer) {
    OVMediaObject object(3, std::nullopt);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(object.attributeForKey("Album")));
    EXPECT_FALSE(object.isProtected());
    EXPECT_FALSE(object.aliasResolvedPath());
}

TEST(OVMediaObject, IsProtectedTable) {
    struct Case {
        const char* what;
        std::optional<MutableValue> value;
        bool expected;
    };
    // A number counts as protected when it is not zero, so -3 and 2.5 do and 0.0 does not; a test
    // for greater than zero would get -3 wrong. Texts and containers never count, whatever they
    // say: "yes" gives false.
    const Case cases[] = {
        {.what = "absent", .value = std::nullopt, .expected = false},
        {.what = "true", .value = MutableValue::boolean(true), .expected = true},
        {.what = "false", .value = MutableValue::boolean(false), .expected = false},
        {.what = "1", .value = MutableValue::integer(1), .expected = true},
        {.what = "0", .value = MutableValue::integer(0), .expected = false},
        {.what = "-3", .value = MutableValue::integer(-3), .expected = true},
        {.what = "0.0", .value = MutableValue::real(0.0), .expected = false},
        {.what = "2.5", .value = MutableValue::real(2.5), .expected = true},
        {.what = "\"yes\"", .value = MutableValue::string("yes"), .expected = false},
        {.what = "a dictionary", .value = MutableValue::dictionary(), .expected = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OVMediaObject object(1, "Song");
        object.setSourceProperties(track(c.value));
        EXPECT_EQ(object.isProtected(), c.expected);
    }
}

TEST(OVMediaObject, AliasResolvedPathIsTheFileURLsPath) {
    OVMediaObject object(1, "Song");
    object.setURL(ov::platform::URL::parse("file:///Music/A%20Song.mp3"));
    // The path is decoded, so %20 becomes a space and the result can be handed to file calls.
    EXPECT_EQ(object.aliasResolvedPath(), "/Music/A Song.mp3");
    // Only file URLs have a path on disk. For another scheme the answer is none, not the path part
    // /a.mp3.
    object.setURL(ov::platform::URL::parse("http://example.invalid/a.mp3"));
    EXPECT_FALSE(object.aliasResolvedPath());
    object.setURL(std::nullopt);
    EXPECT_FALSE(object.aliasResolvedPath());
}

// Copies own their text, so that a copy outlives the bytes a view pointed at (ASan
// builds see any read of the freed buffer).
TEST(OVText, FormsAndCopies) {
    struct TextCase {
        const char* what;
        std::optional<std::string> text;
    };
    // The lengths 15 and 16 stand on both sides of the limit for text kept inside the object, so
    // each storage form is copied and moved. The NUL case needs its explicit length 3, as a plain
    // literal would end after the first letter.
    const TextCase cases[] = {
        {"none", std::nullopt},
        {"empty", ""},
        {"short, kept inside", "12345"},
        {"15 bytes, the most kept inside", std::string(15, 'a')},
        {"16 bytes, on the heap", std::string(16, 'b')},
        {"with a NUL byte", std::string("a\0b", 3)},
        {"long", std::string(1000, 'c')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Points into the case table, not into the buffer, so it stays valid for the comparisons
        // made after the buffer is freed.
        const std::optional<std::string_view> expected = c.text;
        // A separate heap string, so that resetting it really frees the bytes the view refers to,
        // including short texts stored inside the string object itself.
        auto buffer = c.text ? std::make_unique<std::string>(*c.text) : nullptr;
        const OVText owned(c.text);
        const OVText view = buffer ? OVText::borrowed(*buffer) : OVText();
        EXPECT_EQ(owned.get(), expected);
        EXPECT_EQ(view.get(), expected);
        // Truth tells whether there is a text at all and does not depend on its length.
        EXPECT_EQ(static_cast<bool>(owned), static_cast<bool>(c.text));

        OVText copyOfView = view;
        // Starts out with a heap text, so the assignment has to replace owned storage in every
        // case, including by none.
        OVText assigned("something else, long enough for the heap");
        assigned = view;
        // Moves from a temporary copy, which leaves owned untouched.
        OVText moved = OVText(owned);
        OVText movedInto("x");
        movedInto = std::move(moved);
        // From here on view dangles and must not be read; only the copies made from it are
        // checked.
        buffer.reset();
        EXPECT_EQ(copyOfView.get(), expected);
        EXPECT_EQ(assigned.get(), expected);
        EXPECT_EQ(movedInto.get(), expected);
        EXPECT_FALSE(moved.get());  // NOLINT(bugprone-use-after-move): a moved-from text is none
    }
}

// The text stays as it was written, escapes included, so %20 is still there; decoding happens only
// when a path is asked for. Clearing the URL clears both forms.
TEST(OVMediaObject, URLIsKeptAsItsText) {
    OVMediaObject object(1, "Song");
    object.setURL(ov::platform::URL::parse("file:///Music/A%20Song.mp3"));
    EXPECT_EQ(object.URLText(), "file:///Music/A%20Song.mp3");
    EXPECT_EQ(object.URL(), ov::platform::URL::parse("file:///Music/A%20Song.mp3"));
    object.setURL(std::nullopt);
    EXPECT_FALSE(object.URLText());
    EXPECT_FALSE(object.URL());
}

TEST(OVMediaObject, CommonFieldsAreSharedUntilOneObjectSetsItsOwn) {
    auto identifier = std::make_shared<const std::string>("org.example.plugin");
    auto shared = std::make_shared<const OVMediaObjectCommon>(
        OVMediaObjectCommon{std::make_shared<ov::platform::Image>("track", nullptr), identifier});
    OVMediaObject a(1, OVText("a")), b(1, OVText("b"));
    // Without a common block both getters answer null, so an object can be used before setCommon.
    EXPECT_FALSE(a.icon());
    EXPECT_FALSE(a.sourcePluginIdentifier());
    a.setCommon(shared);
    b.setCommon(shared);
    EXPECT_EQ(a.common(), b.common());

    // Each setter changes its own object alone, and keeps the other field.
    a.setIcon(std::make_shared<ov::platform::Image>("own", nullptr));
    EXPECT_EQ(a.icon()->name(), "own");
    // Setting the icon gives a its own block: the new icon plus the identifier carried over from
    // the shared one. Writing into the shared block instead would have changed b's icon to "own"
    // as well.
    EXPECT_EQ(a.sourcePluginIdentifier(), identifier);
    EXPECT_EQ(b.icon()->name(), "track");
    // Null is a value like any other here: b loses its identifier, keeps the icon "track", and the
    // shared block still holds both fields.
    b.setSourcePluginIdentifier(nullptr);
    EXPECT_FALSE(b.sourcePluginIdentifier());
    EXPECT_EQ(b.icon()->name(), "track");
    EXPECT_EQ(shared->icon->name(), "track");
    EXPECT_EQ(shared->sourcePluginIdentifier, identifier);
}

}  // namespace
