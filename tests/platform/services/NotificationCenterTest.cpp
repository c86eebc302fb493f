//===- NotificationCenterTest.cpp - observers by name, delivered on the posting thread ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <thread>

#include "platform/services/NotificationCenter.h"

using ov::platform::Notification;
using ov::platform::NotificationCenter;

// Exercises a center that calls the observers registered under a name when that name is posted.
// Adding an observer yields a token, and the tests hand that token back to end the observation.
// They go from plain delivery, through an observer that changes the center from inside its own
// call, to removal while other threads are posting.
TEST(NotificationCenter, PostsReachObserversOfTheNameInOrderOnThePostingThread) {
    NotificationCenter center;
    std::vector<std::string> seen;
    // Only its address matters: the observer recognises the sender by comparing pointers.
    const int sender = 0;
    const auto a = center.addObserver("n", [&](const Notification& n) {
        seen.push_back("a " + n.name + (n.sender == &sender ? " from sender" : ""));
    });
    const auto b = center.addObserver("n", [&](const Notification&) { seen.push_back("b"); });
    const auto other = center.addObserver("other", [&](const Notification&) { seen.push_back("other"); });
    center.postNotification("n", &sender);
    EXPECT_EQ(seen, (std::vector<std::string>{"a n from sender", "b"}));

    seen.clear();
    center.removeObserver(a);
    center.removeObserver(a);  // twice is harmless
    center.postNotification("n", nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"b"});

    // Delivered before post returns, on the thread that posts.
    std::thread::id deliveredOn;
    center.removeObserver(b);
    const auto c = center.addObserver("n", [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread poster([&] { center.postNotification("n", nullptr); });
    // Taken before the join, because a joined std::thread no longer has the id of the thread it
    // ran.
    const std::thread::id posterID = poster.get_id();
    poster.join();
    // Reading deliveredOn needs no lock: the join orders the poster's write before it.
    EXPECT_EQ(deliveredOn, posterID);
    center.removeObserver(c);
    center.removeObserver(other);
}

TEST(NotificationCenter, AnObserverMayRemoveItselfAndPostAgain) {
    NotificationCenter center;
    int calls = 0;
    // Declared ahead and captured by reference, since the token is known only once addObserver has
    // returned.
    std::uint64_t self = 0;
    self = center.addObserver("n", [&](const Notification&) {
        ++calls;
        // Removal must come before the nested post, or the observer would call itself without end.
        // Both calls re-enter the center during delivery, so it cannot hold a plain mutex while it
        // calls out.
        center.removeObserver(self);
        center.postNotification("n", nullptr);  // no longer observed: not called again
    });
    center.postNotification("n", nullptr);
    center.postNotification("n", nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ThreadsMayPostAndRemoveAtOnce) {
    NotificationCenter center;
    // Atomic because four threads may run the same observer at once.
    std::atomic<int> calls{0};
    const auto token = center.addObserver("n", [&](const Notification&) { calls.fetch_add(1); });
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 200; ++i) center.postNotification("n", nullptr);
        });
    // Races with up to 800 posts on purpose. How many get through is left open, so no exact count
    // is expected.
    center.removeObserver(token);
    for (auto& p : posters) p.join();
    // Read only after the joins, so a call still under way at removal cannot change the count
    // later.
    const int after = calls.load();
    center.postNotification("n", nullptr);
    EXPECT_EQ(calls.load(), after);
}
