//===- ExpectedTest.cpp - results that hold a value or an error ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "platform/system/Expected.h"

namespace {

using ov::platform::Error;
using ov::platform::ErrorCode;
using ov::platform::Exception;
using ov::platform::Expected;
using ov::platform::fail;

// Only fail() makes a result from an error: neither a message nor an Error converts.
static_assert(!std::is_convertible_v<Error, Expected<int>>);
static_assert(!std::is_convertible_v<Error, Expected<void>>);
// A string returned where no value is expected could only be meant as a message, so it must not
// pass for a result.
static_assert(!std::is_convertible_v<std::string, Expected<void>>);
// The counterpart: a value does convert, which lets parse return a plain string.
static_assert(std::is_convertible_v<std::string, Expected<std::string>>);
// The test for success is explicit, so a result cannot slip into arithmetic or a bool parameter;
// hence the static_casts below.
static_assert(!std::is_convertible_v<Expected<int>, bool>);

// Accepts 0 to 99 and fails with a different code on each side, so a test can tell which error it
// got.
Expected<std::string> parse(int n) {
    if (n < 0) return fail(ErrorCode::Unsupported, "negative: " + std::to_string(n));
    if (n > 99) return fail(ErrorCode::TooLarge, "too large");
    return std::to_string(n);
}

Expected<void> check(int n) {
    // For a negative odd number the remainder is -1, which also counts as odd here.
    if (n % 2) return fail(ErrorCode::Failed, "odd");
    // There is no value to return, so success has its own maker beside fail().
    return ov::platform::succeeded();
}

}  // namespace

TEST(Expected, HoldsTheValueOrTheErrorItWasMadeFrom) {
    struct Case {
        int input;
        bool good;
        std::string value;
        ErrorCode code;
        std::string message;
    };
    // 0 and 100 sit at the edges of the range: the first number accepted and the first one too
    // large.
    const Case cases[] = {
        {.input = 7, .good = true, .value = "7", .code = {}, .message = ""},
        {.input = 0, .good = true, .value = "0", .code = {}, .message = ""},
        {.input = -3, .good = false, .value = "", .code = ErrorCode::Unsupported, .message = "negative: -3"},
        {.input = 100, .good = false, .value = "", .code = ErrorCode::TooLarge, .message = "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Expected<std::string> result = parse(c.input);
        // An assertion, because the branches below reach for the value or the error and would
        // throw on the wrong kind.
        ASSERT_EQ(static_cast<bool>(result), c.good);
        ASSERT_EQ(result.hasValue(), c.good);
        // message() may be asked of either kind and is empty on success, whereas error() throws.
        EXPECT_EQ(result.message(), c.message);
        if (c.good) {
            EXPECT_EQ(*result, c.value);
            EXPECT_EQ(result->size(), c.value.size());
            EXPECT_THROW((void)result.error(), Exception);
        } else {
            EXPECT_EQ(result.error().code, c.code);
            EXPECT_EQ(result.error().message, c.message);
            // Taking the value of a failure throws through value() and * alike. The cast to void
            // marks the result as dropped on purpose.
            EXPECT_THROW((void)result.value(), Exception);
            EXPECT_THROW((void)*result, Exception);
        }
    }
}

TEST(Expected, VoidHoldsOnlyAFailure) {
    struct Case {
        int input;
        bool good;
        std::string message;
    };
    const Case cases[] = {{.input = 2, .good = true, .message = ""}, {.input = 3, .good = false, .message = "odd"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const Expected<void> result = check(c.input);
        ASSERT_EQ(static_cast<bool>(result), c.good);
        EXPECT_EQ(result.message(), c.message);
        if (c.good) {
            // With no value to read, asking a success for its error is the one misuse left to
            // check.
            EXPECT_THROW((void)result.error(), Exception);
        } else {
            EXPECT_EQ(result.error().code, ErrorCode::Failed);
        }
    }
}

TEST(Expected, MovesAValueThatCannotBeCopiedOut) {
    // The return type has to be spelled out: the two returns have different types, and each
    // converts to it.
    auto make = [](bool good) -> Expected<std::unique_ptr<int>> {
        if (!good) return fail(ErrorCode::NotFound, "none");
        return std::make_unique<int>(5);
    };
    // The result is a temporary, so value() can move the pointer out; a copy would not compile.
    std::unique_ptr<int> taken = make(true).value();
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 5);
    EXPECT_THROW((void)make(false).value(), Exception);
}
