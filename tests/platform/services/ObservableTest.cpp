//===- ObservableTest.cpp - announcements to observers ---*- C++ -*-===//
#include "platform/services/Observable.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ov::platform {
namespace {

// Checks that an object tells its observers about a key before and after a change, in the order
// they registered. Each observer gets the key and a phase, and the token from addObserver ends its
// registration, even from within a call.
TEST(Observable, ObserversHearInRegistrationOrder) {
    Observable object;
    std::vector<std::string> heard;
    auto record = [&](std::string who) {
        // Captures who by value, because the parameter is gone once record returns; heard outlives
        // the observers' calls and is shared by reference.
        return [&heard, who](std::string_view key, ChangePhase phase) {
            heard.push_back(who + (phase == ChangePhase::Will ? " will " : " did ") + std::string(key));
        };
    };
    const auto first = object.addObserver(record("first"));
    object.addObserver(record("second"));
    object.willChangeValueForKey("movieGroups");
    object.didChangeValueForKey("movieGroups");
    object.removeObserver(first);
    object.removeObserver(12345);  // unknown tokens are ignored
    // A did needs no will before it, and after the removal only the second observer hears it.
    object.didChangeValueForKey("x");
    EXPECT_EQ(heard, (std::vector<std::string>{"first will movieGroups", "second will movieGroups",
                                               "first did movieGroups", "second did movieGroups", "second did x"}));
}

TEST(Observable, AnObserverMayRemoveItselfWhileTold) {
    Observable object;
    int calls = 0;
    std::uint64_t token = 0;
    token = object.addObserver([&](std::string_view, ChangePhase) {
        ++calls;
        // Changes the list of observers while it is being told. The second announcement then finds
        // nobody, so calls stays at 1.
        object.removeObserver(token);
    });
    object.didChangeValueForKey("k");
    object.didChangeValueForKey("k");
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace ov::platform
