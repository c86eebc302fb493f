//===- PlistEdgeValuesTest.cpp - values at the edges of the nodes' compact forms ---*- C++ -*-===//
//
// Numbers, dates, texts and containers on either side of what a node holds inline, read
// back through every form (built, XML whole and split, binary, JSON).
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistWriter.h"
#include "platform/plist/PlistXmlRangesInternal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace ov::plist {
namespace {

// Builds one tree of boundary values from the tables below, sends it through the builder, the
// binary, XML and JSON forms and an XML read split into ranges, and checks each result with the
// same function. The builder and the checker walk the same tables in the same order, so a new
// table row is both written and checked. Both take a flag for fractional dates, which must agree
// with the form under test. A separate test covers dictionaries that lose entries to repeated
// keys.
constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
// These limits are held in 64 bits so that kI32Max + 1 and kI32Min - 1 in the tables do not
// overflow.
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// Pairs on either side of the signed and unsigned 32-bit limits, then the ends of the signed
// 64-bit range.
const std::vector<std::int64_t> kIntegers = {0,
                                             1,
                                             -1,
                                             kI32Min - 1,
                                             kI32Min,
                                             kI32Max,
                                             kI32Max + 1,
                                             kU32Max,
                                             kU32Max + 1,
                                             std::numeric_limits<std::int64_t>::min(),
                                             std::numeric_limits<std::int64_t>::max()};
// 2^63 is the first value a signed 64-bit integer cannot hold. These stand apart because the
// checker expects asInteger to give nothing for them.
const std::vector<std::uint64_t> kBigUnsigned = {std::uint64_t{1} << 63, std::numeric_limits<std::uint64_t>::max()};
// Several sit at the edge of what a 32-bit float holds exactly: 16777217 is 2^24 + 1, the first
// whole number a float cannot hold, 0.1 is rounded differently in each width, and 1e300 is out of
// a float's range.
const std::vector<double> kReals = {0.0,
                                    -0.0,
                                    0.5,
                                    0.1,
                                    1e300,
                                    -2.5,
                                    3.4028234663852886e38,
                                    1e-45,
                                    16777217.0,
                                    std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN()};
// Whole seconds, which every form carries: around the 32-bit range and the years 1 and 9999.
const std::vector<double> kDates = {
    0.0,           -1.0, double(kI32Min) - 1, double(kI32Min), double(kI32Max), double(kI32Max) + 1, -62135596800.0,
    253402300799.0};
// 127 and 16383 are the largest lengths that fit in 7 and 14 bits, each followed by the next
// length up.
const std::vector<std::size_t> kTextLengths = {0, 1, 127, 128, 16383, 16384, std::size_t{1} << 20};
// 6 and 7 are also the sizes that the repeated-key test ends on.
const std::vector<std::size_t> kContainerSizes = {0, 1, 6, 7, 1000};

// The letter follows from the length, so neighbouring lengths differ in content too: 127 % 26 = 23
// gives 'x' and 128 gives 'y'. Length 1 is just "Z", and length 0 is empty and skips the write in
// the middle.
std::string textOf(std::size_t n) {
    std::string s(n, static_cast<char>('a' + n % 26));
    if (n) s[n / 2] = 'Z';  // not all one byte
    return s;
}

// Comparing bits tells -0.0 from 0.0, which == takes as equal.
std::uint64_t bitsOf(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// One array per kind of value, in the order of the tables above.
MutableValue edgeList(bool fractions) {
    MutableValue root = MutableValue::dictionary();
    MutableValue ints = MutableValue::array();
    for (std::int64_t v : kIntegers) ints.append(MutableValue::integer(v));
    // The big values follow the 11 signed ones, so 2^63 lands at index 11, where the checker looks
    // for it.
    for (std::uint64_t v : kBigUnsigned) ints.append(MutableValue::unsignedInteger(v));
    root.set("integers", std::move(ints));
    MutableValue reals = MutableValue::array();
    for (double d : kReals) reals.append(MutableValue::real(d));
    root.set("reals", std::move(reals));
    MutableValue dates = MutableValue::array();
    for (double d : kDates) dates.append(MutableValue::date(Date{d}));
    // Only the built and binary forms are checked with these. -0.25 lies before 1970, where
    // cutting off the fraction and rounding down give different seconds.
    if (fractions)
        for (double d : {0.5, -0.25, double(kI32Max) + 0.5}) dates.append(MutableValue::date(Date{d}));
    root.set("dates", std::move(dates));
    MutableValue texts = MutableValue::array();
    for (std::size_t n : kTextLengths) texts.append(MutableValue::string(textOf(n)));
    root.set("texts", std::move(texts));
    MutableValue data = MutableValue::array();
    for (std::size_t n : kTextLengths) {
        // Data reuses the bytes of the texts, so the checker can make both expectations from
        // textOf.
        const std::string s = textOf(n);
        data.append(MutableValue::data(std::as_bytes(std::span(s.data(), s.size()))));
    }
    root.set("data", std::move(data));
    // The same text under one key in dictionary after dictionary, then another as long.
    MutableValue repeated = MutableValue::array();
    // Three texts of 200 r's, then 200 s's: a text taken for the previous one because its key and
    // length match would show in the fourth dictionary.
    for (int i = 0; i < 4; ++i) {
        MutableValue d = MutableValue::dictionary();
        d.set("k", MutableValue::string(i < 3 ? std::string(200, 'r') : std::string(200, 's')));
        repeated.append(std::move(d));
    }
    root.set("repeated", std::move(repeated));
    MutableValue arrays = MutableValue::array(), dicts = MutableValue::array();
    for (std::size_t n : kContainerSizes) {
        MutableValue a = MutableValue::array(), d = MutableValue::dictionary();
        for (std::size_t i = 0; i < n; ++i) {
            // Each index gives a different number, so a misplaced element shows. The largest, 999
            // * 1000003 = 999002997, still fits in 32 bits.
            a.append(MutableValue::integer(static_cast<std::int64_t>(i) * 1000003));
            // The number makes each key new within its dictionary, and entries go in by index, the
            // order that keyAt is checked against.
            d.appendNewEntry("k" + std::to_string(i), MutableValue::string(std::to_string(i)));
        }
        arrays.append(std::move(a));
        dicts.append(std::move(d));
    }
    root.set("arrays", std::move(arrays));
    root.set("dictionaries", std::move(dicts));
    return root;
}

void expectEdgeValues(Value root, bool fractions) {
    ASSERT_TRUE(root.is(Type::Dictionary));
    Value ints = root.get("integers");
    ASSERT_EQ(ints.size(), kIntegers.size() + kBigUnsigned.size());
    for (std::size_t i = 0; i < kIntegers.size(); ++i) {
        SCOPED_TRACE(kIntegers[i]);
        EXPECT_EQ(ints.at(i).asInteger(), kIntegers[i]);
        EXPECT_FALSE(ints.at(i).isBigUnsigned());
        // A negative integer must give no unsigned value at all, not a wrapped one.
        EXPECT_EQ(ints.at(i).asUnsigned().has_value(), kIntegers[i] >= 0);
        // Both sides round alike where a double is too coarse: the largest 64-bit integer becomes
        // 2^63.
        EXPECT_EQ(ints.at(i).asNumber(), static_cast<double>(kIntegers[i]));
    }
    for (std::size_t i = 0; i < kBigUnsigned.size(); ++i) {
        Value v = ints.at(kIntegers.size() + i);
        EXPECT_FALSE(v.asInteger());
        EXPECT_TRUE(v.isBigUnsigned());
        EXPECT_EQ(v.asUnsigned(), kBigUnsigned[i]);
    }
    Value reals = root.get("reals");
    ASSERT_EQ(reals.size(), kReals.size());
    for (std::size_t i = 0; i < kReals.size(); ++i) {
        SCOPED_TRACE(kReals[i]);
        const std::optional<double> d = reals.at(i).asReal();
        ASSERT_TRUE(d);
        // NaN never equals itself, and its sign and payload bits are not held to survive, so being
        // NaN is enough.
        if (std::isnan(kReals[i])) {
            EXPECT_TRUE(std::isnan(*d));
        } else {
            EXPECT_EQ(bitsOf(*d), bitsOf(kReals[i]));
        }
    }
    Value dates = root.get("dates");
    std::vector<double> want = kDates;
    // Must repeat the values and order that edgeList appends, after the whole-second ones.
    if (fractions) want.insert(want.end(), {0.5, -0.25, double(kI32Max) + 0.5});
    ASSERT_EQ(dates.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i]);
        ASSERT_TRUE(dates.at(i).asDate());
        EXPECT_EQ(bitsOf(dates.at(i).asDate()->secondsSince1970), bitsOf(want[i]));
    }
    Value texts = root.get("texts"), data = root.get("data");
    ASSERT_EQ(texts.size(), kTextLengths.size());
    ASSERT_EQ(data.size(), kTextLengths.size());
    for (std::size_t i = 0; i < kTextLengths.size(); ++i) {
        SCOPED_TRACE(kTextLengths[i]);
        const std::string s = textOf(kTextLengths[i]);
        EXPECT_EQ(texts.at(i).asString(), s);
        // Empty data still has to come back as data, so length 0 passes this check with zero
        // bytes.
        ASSERT_TRUE(data.at(i).asData());
        EXPECT_EQ(
            std::string_view(reinterpret_cast<const char*>(data.at(i).asData()->data()), data.at(i).asData()->size()),
            s);
    }
    Value repeated = root.get("repeated");
    ASSERT_EQ(repeated.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(repeated.at(i).get("k").asString(), std::string(200, i < 3 ? 'r' : 's'));
    Value arrays = root.get("arrays"), dicts = root.get("dictionaries");
    ASSERT_EQ(arrays.size(), kContainerSizes.size());
    for (std::size_t c = 0; c < kContainerSizes.size(); ++c) {
        const std::size_t n = kContainerSizes[c];
        SCOPED_TRACE(n);
        Value a = arrays.at(c), d = dicts.at(c);
        ASSERT_EQ(a.size(), n);
        ASSERT_EQ(d.size(), n);
        // One past the end gives an empty Value or an empty key, not a failure. For n = 0 this is
        // all that is checked beyond the sizes.
        EXPECT_FALSE(a.at(n));
        EXPECT_FALSE(d.valueAt(n));
        EXPECT_EQ(d.keyAt(n), "");
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(a.at(i).asInteger(), static_cast<std::int64_t>(i) * 1000003);
            EXPECT_EQ(d.keyAt(i), "k" + std::to_string(i));
            EXPECT_EQ(d.valueAt(i).asString(), std::to_string(i));
        }
        // For n = 0, n - 1 would wrap round to the largest size_t. The lookup goes by name, where
        // the loop above goes by position.
        if (n) {
            EXPECT_EQ(d.get("k" + std::to_string(n - 1)).asString(), std::to_string(n - 1));
        }
    }
}

TEST(PlistEdgeValues, EveryFormReadsThemBack) {
    Handle fractional = buildHandle(edgeList(true));
    ASSERT_TRUE(fractional);
    {
        SCOPED_TRACE("built");
        expectEdgeValues(fractional.value(), true);
    }
    {
        SCOPED_TRACE("binary");
        ReadResult r = readMemory(writeBinary(fractional.value()));
        ASSERT_TRUE(r) << r.error.describe();
        expectEdgeValues(r.root(), true);
        // The tree holds a NaN, so deepEquals is expected to take two NaNs as equal.
        EXPECT_TRUE(r.root().deepEquals(fractional.value()));
    }
    // XML and JSON carry whole seconds.
    Handle whole = buildHandle(edgeList(false));
    const std::string xml = writeXml(whole.value());
    for (const auto& [name, text] : {std::pair{"xml", xml}, std::pair{"json", toJson(whole.value())}}) {
        SCOPED_TRACE(name);
        ReadOptions json;
        // The flag admits JSON without forcing it: the XML text is read with the same options.
        json.json = true;
        ReadResult r = readMemory(text, json);
        ASSERT_TRUE(r) << r.error.describe();
        expectEdgeValues(r.root(), false);
        EXPECT_TRUE(r.root().deepEquals(whole.value()));
    }
    // Split between values of each kind, so that ranges move out-of-line numbers and
    // texts: at line starts, not inside the long texts, which a range cannot end in.
    std::vector<std::uint64_t> points;
    // Keys are expected in the order edgeList set them, so the texts and data lie between these
    // two offsets, and no split point is taken there.
    const std::size_t texts = xml.find("<key>texts</key>"), repeated = xml.find("<key>repeated</key>");
    ASSERT_NE(repeated, std::string::npos);
    std::size_t tag = 0;
    // The first point is the integers key itself; after it the loop steps from line end to line
    // end, and npos ends it. tag counts the skipped lines as well. Points come out ascending:
    // every 5th line among the numbers and dates, every 97th in the much longer containers.
    for (std::size_t at = xml.find("<key>integers</key>"); at < xml.size(); at = xml.find('\n', at + 1), ++tag)
        if ((at < texts && tag % 5 == 0) || (at > repeated && tag % 97 == 0)) points.push_back(at);
    detail::RangesOutcome split = detail::readXmlSplitForTesting(xml, points, 4096, 4);
    ASSERT_TRUE(split.result) << split.result.error.describe();
    // Right values alone are not enough: the outcome must also report that the ranges were joined.
    EXPECT_TRUE(split.joined);
    SCOPED_TRACE("split");
    expectEdgeValues(split.result.root(), false);
}

// Repeated keys can bring a dictionary across the size a node holds its count for.
TEST(PlistEdgeValues, RepeatedKeysShrinkADictionaryBelowItsHead) {
    // Seven entries are written but only six keys: k0 to k5 hold 0 to 5, then k0 comes again with
    // 6. There is no k6.
    std::string entries;
    for (int i = 0; i < 7; ++i)
        entries += "<key>" + std::string(i == 6 ? "k0" : "k" + std::to_string(i)) + "</key><integer>" +
                   std::to_string(i) + "</integer>";
    // The first dictionary goes from seven entries to six. The second is written with eight, as k7
    // is added, and ends with seven.
    ReadResult r = readMemory("<plist><array><dict>" + entries + "</dict><dict>" + entries +
                              "<key>k7</key><true/></dict></array></plist>");
    ASSERT_TRUE(r) << r.error.describe();
    Value six = r.root().at(0), seven = r.root().at(1);
    ASSERT_EQ(six.size(), 6u);
    EXPECT_EQ(six.get("k0").asInteger(), 6);  // the later value, in the earlier place
    EXPECT_EQ(six.keyAt(0), "k0");
    // k5 keeps index 5, so the merged entry leaves no gap.
    EXPECT_EQ(six.valueAt(5).asInteger(), 5);
    ASSERT_EQ(seven.size(), 7u);
    // k7 was written eighth but sits at index 6, as the second k0 took no place of its own.
    EXPECT_EQ(seven.keyAt(6), "k7");
    EXPECT_EQ(seven.valueAt(6).asBoolean(), true);
}

}  // namespace
}  // namespace ov::plist
