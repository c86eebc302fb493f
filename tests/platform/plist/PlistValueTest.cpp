//===- PlistValueTest.cpp - values, handles, builder, writer and JSON ---*- C++ -*-===//
#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

namespace ov::plist {
namespace {

// Asks each kind of value for its own type and for wrong ones: a mismatch, a missing key or an
// index out of range gives an empty answer that tests false, so lookups can be chained without
// checks in between.
TEST(PlistValue, TypedAccessorsAnswerOnlyForTheirType) {
    ReadResult r = readMemory(
        "<plist><dict><key>s</key><string>x</string><key>i</key><integer>-1</integer>"
        "<key>u</key><integer>18446744073709551615</integer><key>r</key><real>2.5</real>"
        "<key>b</key><true/><key>a</key><array><integer>1</integer></array></dict></plist>");
    ASSERT_TRUE(r) << r.error.describe();
    Value d = r.root();
    EXPECT_EQ(d.get("s").asString(), "x");
    EXPECT_FALSE(d.get("s").asInteger());
    EXPECT_EQ(d.get("i").asInteger(), -1);
    EXPECT_FALSE(d.get("i").asUnsigned());  // negative
    EXPECT_FALSE(d.get("u").asInteger());   // above INT64_MAX
    EXPECT_EQ(d.get("u").asUnsigned(), UINT64_MAX);
    // 2^64 - 1 has no exact double, so both the literal and the stored value round to 2^64 and
    // compare equal; asNumber may lose low digits that asUnsigned keeps.
    EXPECT_EQ(d.get("u").asNumber(), 18446744073709551615.0);
    EXPECT_EQ(d.get("i").asNumber(), -1.0);
    EXPECT_EQ(d.get("r").asNumber(), 2.5);
    EXPECT_FALSE(d.get("b").asNumber());  // a boolean is not a number
    EXPECT_EQ(d.get("b").asBoolean(), true);
    EXPECT_FALSE(d.get("missing"));
    EXPECT_FALSE(d.at(0));  // not an array
    EXPECT_EQ(d.get("a").size(), 1u);
    EXPECT_FALSE(d.get("a").at(1));
    // The dictionary has six entries, so 99 is past the end: the key comes back as an empty string
    // and the value as an empty Value.
    EXPECT_EQ(d.keyAt(99), "");
    EXPECT_FALSE(d.valueAt(99));
    // A default Value belongs to no document, yet it takes the same calls: size is 0, lookups are
    // empty, and retain gives an empty Handle.
    Value none;
    EXPECT_EQ(none.size(), 0u);
    EXPECT_FALSE(none.asString());
    EXPECT_FALSE(none.get("x"));
    EXPECT_FALSE(none.retain());
}

// A reader of many records matches keys by number: one key, one number, in every dictionary.
TEST(PlistValue, KeyNumbersNameTheSameKeyInEveryDictionary) {
    ReadResult r = readMemory(
        "<plist><array><dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer></dict>"
        "<dict><key>b</key><integer>3</integer><key>c</key><integer>4</integer><key>a</key><integer>5</integer>"
        "</dict></array></plist>");
    ASSERT_TRUE(r) << r.error.describe();
    const Value first = r.root().at(0), second = r.root().at(1);
    // The number found by position must agree with the number found by looking the key up by name.
    for (Value d : {first, second})
        for (std::size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d.keyNumberAt(i), d.keyNumber(d.keyAt(i))) << d.keyAt(i);
    // "a" is entry 0 of the first dictionary and entry 2 of the second, so a key number cannot
    // simply be the entry's position.
    EXPECT_EQ(first.keyNumberAt(0), second.keyNumberAt(2));  // "a"
    EXPECT_EQ(first.keyNumberAt(1), second.keyNumberAt(0));  // "b"
    EXPECT_NE(first.keyNumberAt(0), first.keyNumberAt(1));
    EXPECT_FALSE(first.keyNumber("d"));
    // Out of range, or no dictionary: a number that no key has.
    for (std::uint32_t number : {first.keyNumberAt(2), r.root().keyNumberAt(0), Value{}.keyNumberAt(0)})
        for (std::string_view key : {"a", "b", "c"}) EXPECT_NE(number, first.keyNumber(key));
    EXPECT_FALSE(Value{}.keyNumber("a"));
}

TEST(PlistValue, HandleKeepsItsDocumentAlive) {
    // Declared outside the block so that it outlives the ReadResult it is taken from.
    Handle h;
    {
        ReadResult r =
            readMemory("<plist><dict><key>t</key><dict><key>Name</key><string>Song</string></dict></dict></plist>");
        ASSERT_TRUE(r);
        // retain is called on a nested dictionary, not the root: a handle to any part has to keep
        // the whole document alive.
        h = r.root().get("t").retain();
    }
    ASSERT_TRUE(h);
    EXPECT_EQ(h->get("Name").asString(), "Song");
    // A count of 1 shows that the ReadResult has let go and that this handle is now the sole
    // owner.
    EXPECT_EQ(h.document().use_count(), 1);
}

TEST(PlistValue, DocumentsAreReadFromManyThreads) {
    ReadResult r = readFile(std::string(OV_PLIST_FIXTURES) + "/valid/library.xml");
    ASSERT_TRUE(r);
    Handle root = r.root().retain();
    // Computed before any thread starts, so each thread compares its own output with a string that
    // no longer changes.
    std::string expected = toJson(root.value());
    std::vector<std::thread> threads;
    // One int per thread: each is a separate memory location, so the threads write without a lock.
    // vector<bool> would pack the flags into shared bytes and make those writes a data race.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            Handle mine = root;  // copies share the document
            ok[static_cast<std::size_t>(t)] = toJson(mine.value()) == expected;
        });
    // Joining comes before reading the flags; it is also what makes the threads' writes visible
    // here.
    for (auto& th : threads) th.join();
    for (int v : ok) EXPECT_TRUE(v);
}

TEST(PlistBuilder, BuildsEveryTypeAndReplacesKeysInPlace) {
    MutableValue d = MutableValue::dictionary();
    d.set("s", MutableValue::string("text"));
    // INT64_MIN and, on the next line, UINT64_MAX are the two ends of the integer range; both must
    // reach the JSON digit for digit.
    d.set("i", MutableValue::integer(INT64_MIN));
    d.set("u", MutableValue::unsignedInteger(UINT64_MAX));
    d.set("r", MutableValue::real(0.1));
    d.set("b", MutableValue::boolean(false));
    // Dates count seconds from 1970-01-01 UTC, so 86400, one day, prints as 1970-01-02T00:00:00Z.
    d.set("t", MutableValue::date(Date{86400}));
    const std::byte bytes[] = {std::byte{1}, std::byte{2}};
    d.set("d", MutableValue::data(bytes));
    MutableValue a = MutableValue::array();
    a.append(MutableValue::integer(1));
    a.append(MutableValue::array());
    d.set("a", std::move(a));
    // "s" was the first key set. Setting it again last must change its value but leave it first in
    // the output.
    d.set("s", MutableValue::string("replaced"));
    auto doc = build(d);
    ASSERT_TRUE(doc);
    EXPECT_EQ(toJson(doc->root()),
              R"({"s":"replaced","i":-9223372036854775808,"u":18446744073709551615,"r":0.1,"b":false,)"
              R"("t":{"$date":"1970-01-02T00:00:00Z"},"d":{"$data":"AQI="},"a":[1,[]]})");
    // This document was built in memory, not parsed, so it reports no input bytes.
    EXPECT_EQ(doc->inputBytes(), 0u);
}

TEST(PlistBuilder, NewEntriesAppendInOrderAndMixWithSet) {
    MutableValue d = MutableValue::dictionary();
    d.reserve(3);
    d.appendNewEntry("b", MutableValue::integer(1));
    d.appendNewEntry("a", MutableValue::integer(2));
    // set must find a key that appendNewEntry added: "b" becomes 3 and stays ahead of "a", while
    // "c", being new, goes to the end.
    d.set("b", MutableValue::integer(3));
    d.set("c", MutableValue::integer(4));
    // Appending a keyed entry to an array is ignored: the array stays empty.
    MutableValue notADictionary = MutableValue::array();
    notADictionary.appendNewEntry("x", MutableValue::integer(5));
    EXPECT_EQ(notADictionary.size(), 0u);
    auto doc = build(d);
    ASSERT_TRUE(doc);
    EXPECT_EQ(toJson(doc->root()), R"({"b":3,"a":2,"c":4})");
}

TEST(PlistBuilder, CopyOfIsDeepAndKeepsNothingOfItsSource) {
    // A weak pointer watches the source document without keeping it alive, so it expires only if
    // neither the copy nor the built document holds on to the source.
    std::weak_ptr<const Document> source;
    Handle built;
    {
        ReadResult r =
            readMemory("<plist><dict><key>k</key><array><string>v</string><data>AQI=</data></array></dict></plist>");
        ASSERT_TRUE(r);
        source = r.document;
        MutableValue outer = MutableValue::dictionary();
        outer.set("copied", MutableValue::copyOf(r.root()));
        built = buildHandle(outer);
    }
    EXPECT_TRUE(source.expired());
    ASSERT_TRUE(built);
    // Read after the source is gone: the string and the data bytes must have been copied, not
    // referred to.
    EXPECT_EQ(toJson(built.value()), R"({"copied":{"k":["v",{"$data":"AQI="}]}})");
}

// ---- writer ----

TEST(PlistWriter, WritesTheDesktopPlayerForm) {
    // The expected text fixes the layout: a scalar or an empty container sits on its key's line,
    // while a filled container or data starts on the next one. Entries of the root dictionary are
    // indented by one tab, and each nested level adds another.
    MutableValue d = MutableValue::dictionary();
    d.set("Name", MutableValue::string("a & <b>"));
    d.set("Count", MutableValue::integer(3));
    d.set("On", MutableValue::boolean(true));
    MutableValue items = MutableValue::array();
    MutableValue item = MutableValue::dictionary();
    item.set("Track ID", MutableValue::integer(7));
    items.append(std::move(item));
    d.set("Items", std::move(items));
    d.set("Empty", MutableValue::array());
    const std::byte bytes[] = {std::byte{'h'}, std::byte{'i'}};
    d.set("Data", MutableValue::data(bytes));
    EXPECT_EQ(writeXml(build(d)->root()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//OV//DTD PLIST 1.0//EN\" "
              "\"http://www.ovbrowse.example/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>Name</key><string>a &amp; &lt;b&gt;</string>\n"
              "\t<key>Count</key><integer>3</integer>\n"
              "\t<key>On</key><true/>\n"
              "\t<key>Items</key>\n"
              "\t<array>\n"
              "\t\t<dict>\n"
              "\t\t\t<key>Track ID</key><integer>7</integer>\n"
              "\t\t</dict>\n"
              "\t</array>\n"
              "\t<key>Empty</key><array/>\n"
              "\t<key>Data</key>\n"
              "\t<data>\n"
              "\taGk=\n"
              "\t</data>\n"
              "</dict>\n"
              "</plist>\n");
}

// Random trees of every type, including the characters XML cannot hold literally.
class Generator {
public:
    // A failing seed can be replayed, but only with the same toolchain: the standard leaves the
    // distribution's algorithm, and the order of some draws below, to the implementation.
    explicit Generator(unsigned seed) : _rng(seed) {}

    // Kinds 0 to 6 are scalars, 7 is an array and the default a dictionary. Beyond depth 3 only
    // scalars are drawn, which ends the recursion: containers occur at depths 0 to 3 and leaves no
    // deeper than 4. A new scalar kind must come before the containers, with both limits raised.
    MutableValue value(int depth) {
        int kind = static_cast<int>(pick(depth > 3 ? 7 : 9));
        switch (kind) {
        case 0: return MutableValue::string(text());
        case 1: {
            static const std::int64_t edges[] = {0, 1, -1, INT64_MAX, INT64_MIN, 4294967296};
            if (pick(2)) return MutableValue::integer(edges[pick(6)]);
            // One draw has 32 bits, so this gives 0 to 4294967295; negative and larger integers
            // come from the edges above.
            return MutableValue::integer(static_cast<std::int64_t>(_rng()));
        }
        // The result lies within 999 of UINT64_MAX, far above INT64_MAX, so it can be held only as
        // an unsigned integer.
        case 2: return MutableValue::unsignedInteger(UINT64_MAX - pick(1000));
        case 3: {
            // Includes negative zero, the smallest subnormal, NaN and the infinities. The
            // round-trip tests compare with deepEquals, so they rely on it treating a NaN as equal
            // to a NaN read back.
            static const double edges[] = {0.0, -0.0, 0.1, 1e308, 5e-324, NAN, INFINITY, -INFINITY, 1.0 / 3};
            if (pick(2)) return MutableValue::real(edges[pick(9)]);
            // Two 32-bit draws fill all 64 bits, so any double can come up, odd NaN patterns
            // included. memcpy moves the bits without breaking the aliasing rules.
            std::uint64_t bits = (static_cast<std::uint64_t>(_rng()) << 32) | _rng();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return MutableValue::real(d);
        }
        case 4: return MutableValue::boolean(pick(2));
        case 5:
            // Whole seconds from 0001-01-01T00:00:00Z to 9999-12-31T23:59:59Z: the largest draw,
            // 315537897599, less 62135596800 is 253402300799. The inner cast makes the subtraction
            // signed; unsigned, dates before 1970 would wrap round.
            return MutableValue::date(
                Date{static_cast<double>(static_cast<std::int64_t>(pick(315537897600ull)) - 62135596800)});
        case 6: {
            // Lengths run from 0 to 69, which covers empty data and all three base64 paddings.
            std::vector<std::byte> b(pick(70));
            for (auto& x : b) x = static_cast<std::byte>(_rng());
            return MutableValue::data(b);
        }
        case 7: {
            MutableValue a = MutableValue::array();
            for (std::size_t i = 0, n = pick(5); i < n; ++i) a.append(value(depth + 1));
            return a;
        }
        default: {
            MutableValue d = MutableValue::dictionary();
            // text() can return the same key twice, or an empty one, so the dictionary may end up
            // with fewer than n entries.
            for (std::size_t i = 0, n = pick(12); i < n; ++i) d.set(text(), value(depth + 1));
            return d;
        }
        }
    }

private:
    // Gives a number from 0 to n - 1. n must not be 0, since n - 1 would wrap to the largest
    // 64-bit value.
    std::uint64_t pick(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(_rng); }
    std::string text() {
        // Piece 16 stands for a NUL, which a C string cannot hold; it is pushed below.
        static const char* pieces[] = {"a",  " ", "\t", "\n", "\r", "\r\n", "&", "<",     ">",    "]]>",
                                       "\"", "'", "é",  "春", "🎵",  "\x01", "",  "&amp;", "<!--", "  "};
        std::string s;
        for (std::size_t i = 0, n = pick(8); i < n; ++i) {
            // Must equal the number of pieces, 20; a larger limit would read past the table.
            std::size_t k = pick(20);
            if (k == 16) s.push_back('\0');
            else s += pieces[k];
        }
        return s;
    }
    std::mt19937 _rng;
};

TEST(PlistWriter, RoundTripsGeneratedValues) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // Adds the seed to every failure message in this round, so that the failing tree can be
        // generated again.
        SCOPED_TRACE(seed);
        Generator g(seed);
        MutableValue root = g.value(0);
        auto doc = build(root);
        ASSERT_TRUE(doc);
        std::string xml = writeXml(doc->root());
        ReadResult back = readMemory(xml);
        ASSERT_TRUE(back) << back.error.describe() << "\n" << xml;
        EXPECT_TRUE(back.root().deepEquals(doc->root())) << xml;
    }
}

// Binary keeps what XML cannot: dates' fractions, control characters.
TEST(PlistBinaryWriter, RoundTripsGeneratedValues) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        Generator g(seed);
        MutableValue root = MutableValue::array();
        root.append(g.value(0));
        // The generator makes only whole seconds, so a fraction is added here. Quarters are exact
        // in binary, as in 1.25 for seed 1, so equality can be strict.
        root.append(MutableValue::date(Date{0.25 + seed}));
        auto doc = build(root);
        ASSERT_TRUE(doc);
        std::string binary = writeBinary(doc->root());
        ReadResult back = readMemory(binary);
        ASSERT_TRUE(back) << back.error.describe();
        EXPECT_TRUE(back.root().deepEquals(doc->root()));
    }
    // An empty Value still writes a complete document, which reads back as an empty dictionary.
    ReadResult none = readMemory(writeBinary(Value{}));
    ASSERT_TRUE(none) << none.error.describe();
    EXPECT_TRUE(none.root().is(Type::Dictionary));
    EXPECT_EQ(none.root().size(), 0u);
}

TEST(PlistWriter, WriteFileReplacesAtomicallyAndKeepsTheOldFileOnFailure) {
    std::string dir = ::testing::TempDir();
    // The process id keeps test runs going on at the same time from sharing a file.
    std::string path = dir + "/plist-writer-" + std::to_string(::getpid()) + ".plist";
    MutableValue v = MutableValue::dictionary();
    v.set("k", MutableValue::integer(1));
    ov::platform::Expected<void> written = writeXmlFile(build(v)->root(), path);
    ASSERT_TRUE(written) << written.message();
    v.set("k", MutableValue::integer(2));
    // The path now exists, so this write has to replace the file; reading it back must give 2, not
    // 1.
    written = writeXmlFile(build(v)->root(), path);
    ASSERT_TRUE(written) << written.message();
    ReadResult r = readFile(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.root().get("k").asInteger(), 2);
    // The directory does not exist, so the write must fail with an Io error that carries the
    // system's own message.
    written = writeXmlFile(build(v)->root(), dir + "/no-such-dir/x.plist");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, ov::platform::ErrorCode::Io);
    EXPECT_NE(written.message().find("No such file or directory"), std::string::npos) << written.message();
    std::remove(path.c_str());
}

// ---- JSON ----

TEST(PlistJson, EscapesStrings) {
    const struct {
        // A std::string, not a C string, so that one case can hold a NUL; that case passes its
        // length, 3, explicitly.
        std::string in;
        // A slash stays unescaped and valid UTF-8 passes through unchanged. Each byte that cannot
        // be decoded becomes one U+FFFD (EF BF BD): the lone FF gives one, and the two bytes left
        // of a cut three-byte character give two.
        const char* out;
    } cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\n\t\r\b\f", R"("\n\t\r\b\f")"},
        {std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
        {"é春🎵", "\"é春🎵\""},
        {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
        {"cut \xE6\x98", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        std::string out;
        appendJsonString(out, c.in);
        EXPECT_EQ(out, c.out);
    }
}

TEST(PlistJson, RealsAreShortestAndExact) {
    for (double d : {0.1, 1.0 / 3, 1e308, 5e-324, -2.5, 123456789012345678.0}) {
        std::string s = toJson(build(MutableValue::real(d))->root());
        // Parsing the text must give back the very same double, so the comparison is exact, with
        // no tolerance.
        EXPECT_EQ(std::strtod(s.c_str(), nullptr), d) << s;
    }
    EXPECT_EQ(toJson(build(MutableValue::real(0.1))->root()), "0.1");
    // A whole real keeps a sign of being one, so that it reads back as a real.
    const struct {
        double d;
        const char* json;
    } whole[] = {{1000.0, "1000.0"}, {-0.0, "-0.0"}, {0.0, "0.0"}, {1e21, "1e+21"}, {-3.0, "-3.0"}};
    // Compared as text, because -0.0 == 0.0 as doubles. 1e+21 needs no ".0": its exponent already
    // marks it as a real.
    for (const auto& c : whole) EXPECT_EQ(toJson(build(MutableValue::real(c.d))->root()), c.json);
}

TEST(PlistJson, ReadsBackWhatItWrites) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        Generator g(seed);
        auto doc = build(g.value(0));
        for (bool pretty : {false, true}) {
            const std::string json = toJson(doc->root(), pretty);
            ReadResult back = readMemory(json, {.json = true});
            ASSERT_TRUE(back) << back.error.describe() << "\n" << json;
            EXPECT_TRUE(back.root().deepEquals(doc->root())) << json;
            // Writing the value again must give identical text, which also pins the order of keys
            // and the spelling of numbers.
            EXPECT_EQ(toJson(back.root(), pretty), json);
        }
    }
    EXPECT_FALSE(readMemory("{\"a\":1}")) << "JSON only when asked for";
}

TEST(PlistJson, RepeatedKeysKeepTheirPlaceAndTakeTheLaterValue) {
    // Short dictionaries and long ones (searched another way) alike, as the other readers do.
    for (std::size_t n : {std::size_t{3}, std::size_t{100}}) {
        SCOPED_TRACE(n);
        // For n = 3 the input is {"k0":0,"k1":1,"k2":2,"k1":-1} and the expected output
        // {"k0":0,"k1":-1,"k2":2}.
        std::string json = "{", expected = "{";
        for (std::size_t i = 0; i < n; ++i) {
            json += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
            expected += "\"k" + std::to_string(i) + "\":" + (i == 1 ? std::string("-1") : std::to_string(i)) + ",";
        }
        json += "\"k1\":-1}";
        // Turns the trailing comma into the closing brace; json keeps its comma because the
        // repeated "k1" follows.
        expected.back() = '}';
        ReadResult r = readMemory(json, {.json = true});
        ASSERT_TRUE(r) << r.error.describe();
        EXPECT_EQ(toJson(r.root()), expected);
    }
}

TEST(PlistWriter, CharactersXmlCannotCarryAreFoundAndWrittenAsReferences) {
    MutableValue root;
    MutableValue list = MutableValue::array();
    // U+FFFD is a legal XML character, so this first item must not be reported.
    list.append(MutableValue::string("fine \xEF\xBF\xBD"));
    // U+FFFE and U+FFFF lie outside the characters XML allows; in decimal they are the 65534 and
    // 65535 of the references below.
    list.append(MutableValue::string("a\xEF\xBF\xBE b\xEF\xBF\xBF"));
    root.set("List", std::move(list));
    auto doc = build(root);
    // The result is a path to the first such text: the key, then the index counted from zero.
    EXPECT_EQ(findTextXmlCannotCarry(doc->root()), "List[1]");
    const std::string xml = writeXml(doc->root());
    EXPECT_NE(xml.find("<string>a&#65534; b&#65535;</string>"), std::string::npos) << xml;
    ReadResult back = readMemory(xml);
    ASSERT_TRUE(back) << back.error.describe();
    EXPECT_TRUE(back.root().deepEquals(doc->root()));
}

TEST(PlistJson, FormatsDates) {
    const struct {
        // Covers a leap day in a century year, both ends of the four-digit years, and 1e300, which
        // is held at the last second of 9999.
        double secs;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {-0.5, "1969-12-31T23:59:59Z"},  // truncated toward minus infinity
        {1.9, "1970-01-01T00:00:01Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {-62135596800, "0001-01-01T00:00:00Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
        {1e300, "9999-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatDate(Date{c.secs}), c.text) << c.secs;
}

TEST(PlistJson, PrettyOutputIndents) {
    ReadResult r =
        readMemory("<plist><dict><key>a</key><array><integer>1</integer></array><key>b</key><dict/></dict></plist>");
    ASSERT_TRUE(r);
    // Two spaces per level, an empty dictionary kept on its key's line, and no newline at the end.
    EXPECT_EQ(toJson(r.root(), true), "{\n  \"a\": [\n    1\n  ],\n  \"b\": {}\n}");
}

}  // namespace
}  // namespace ov::plist
