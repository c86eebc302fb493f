//===- FakeServices.cpp - a file manager, media players and an application on the test bus ---*- C++ -*-===//
#include "FakeServices.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace desktoptest {
namespace {

std::string listOf(char** strv) {
    std::string out = "[";
    for (char** s = strv; s && *s; ++s) {
        if (s != strv) out += ", ";
        out += *s;
    }
    return out + "]";
}

// The array and its strings are heap copies that the reader of the message must free. A null array
// passes through harmlessly.
void freeList(char** strv) {
    for (char** s = strv; s && *s; ++s) std::free(*s);
    std::free(strv);
}

// The pointer is the `this` that start() gave to sd_bus_add_object_vtable.
FakeService& self(void* userdata) { return *static_cast<FakeService*>(userdata); }

int onShowItems(sd_bus_message* m, void* userdata, sd_bus_error*) {
    char** uris = nullptr;
    const char* startup = nullptr;
    // Arguments are read in signature order: "ass" is an array of strings, then one string.
    // startup points into the message, so it isn't freed and is used before the handler returns.
    int r = sd_bus_message_read_strv(m, &uris);
    if (r >= 0) r = sd_bus_message_read(m, "s", &startup);
    if (r < 0) return r;
    self(userdata).record("ShowItems " + listOf(uris) + " '" + startup + "'");
    freeList(uris);
    return sd_bus_reply_method_return(m, "");
}

// Serves both Raise and Quit, so the member name tells them apart in the record.
int onRaise(sd_bus_message* m, void* userdata, sd_bus_error*) {
    self(userdata).record(sd_bus_message_get_member(m));
    return sd_bus_reply_method_return(m, "");
}

// One getter for both string properties: any name but Identity yields desktopEntry.
int getText(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* userdata,
            sd_bus_error*) {
    const FakeService& s = self(userdata);
    return sd_bus_message_append(reply, "s",
                                 std::string(property) == "Identity" ? s.identity.c_str() : s.desktopEntry.c_str());
}

int getCanRaise(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata, sd_bus_error*) {
    return sd_bus_message_append(reply, "b", self(userdata).canRaise ? 1 : 0);
}

int onActivate(sd_bus_message* m, void* userdata, sd_bus_error*) {
    self(userdata).record("Activate");
    return sd_bus_reply_method_return(m, "");
}

// Only the URIs are read; the trailing a{sv} is left in the message.
int onOpen(sd_bus_message* m, void* userdata, sd_bus_error*) {
    char** uris = nullptr;
    const int r = sd_bus_message_read_strv(m, &uris);
    if (r < 0) return r;
    self(userdata).record("Open " + listOf(uris));
    freeList(uris);
    return sd_bus_reply_method_return(m, "");
}

const sd_bus_vtable kFileManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("ShowItems", "ass", "", onShowItems, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ShowFolders", "ass", "", onShowItems, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// The 0 in each property is an offset that sd-bus adds to userdata, so the getters receive the
// FakeService itself.
const sd_bus_vtable kPlayer[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", onRaise, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", onRaise, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Identity", "s", getText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("DesktopEntry", "s", getText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanRaise", "b", getCanRaise, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kApplication[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Activate", "a{sv}", "", onActivate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Open", "asa{sv}", "", onOpen, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

// Any failed step returns early with _ready false and no thread. The object is registered before
// the name is requested, so whoever finds the name also finds the object.
void FakeService::start(const std::string& name, const std::string& path, const std::string& interface,
                        const sd_bus_vtable* vtable) {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || sd_bus_new(&_bus) < 0) return;
    if (sd_bus_set_address(_bus, address) < 0 || sd_bus_set_bus_client(_bus, 1) < 0 || sd_bus_start(_bus) < 0) return;
    if (sd_bus_add_object_vtable(_bus, &_slot, path.c_str(), interface.c_str(), vtable, this) < 0) return;
    // Flags of 0 neither queue for nor replace an owner: a name already taken is a failure.
    if (sd_bus_request_name(_bus, name.c_str(), 0) < 0) return;
    _stop = ::eventfd(0, EFD_CLOEXEC);
    if (_stop < 0) return;
    _ready = true;
    _thread = std::thread([this] { serve(); });
}

void FakeService::serve() {
    while (true) {
        int r;
        // Each call handles at most one step, and messages already read into sd-bus's buffer would
        // not wake poll, so the queue is drained before sleeping.
        while ((r = sd_bus_process(_bus, nullptr)) > 0) {
        }
        if (r < 0) return;
        std::uint64_t usec = 0;
        // -1 lets poll wait without limit when sd-bus has no deadline.
        int timeout = -1;
        if (sd_bus_get_timeout(_bus, &usec) > 0 && usec != UINT64_MAX) {
            // An absolute time on the monotonic clock.
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const std::uint64_t nowUsec =
                static_cast<std::uint64_t>(now.tv_sec) * 1000000U + static_cast<std::uint64_t>(now.tv_nsec) / 1000U;
            // Rounded up, so that poll does not wake early and spin: 1500 µs left gives (1500 +
            // 999) / 1000 = 2 ms. A deadline already past gives 0.
            timeout = usec > nowUsec ? static_cast<int>((usec - nowUsec + 999) / 1000) : 0;
        }
        pollfd fds[2] = {{sd_bus_get_fd(_bus), static_cast<short>(sd_bus_get_events(_bus)), 0}, {_stop, POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0) return;
        if (fds[1].revents & POLLIN) return;
    }
}

// Writing to the eventfd makes it readable, which ends serve(). The join must come before the slot
// and the connection are released, as the thread uses both.
FakeService::~FakeService() {
    if (_thread.joinable()) {
        const std::uint64_t one = 1;
        (void)::write(_stop, &one, sizeof one);
        _thread.join();
    }
    if (_stop >= 0) ::close(_stop);
    sd_bus_slot_unref(_slot);
    // Flushing first sends replies still queued, so a caller gets its answer even if the fake ends
    // right after.
    sd_bus_flush_close_unref(_bus);
}

std::vector<std::string> FakeService::calls() const {
    std::lock_guard guard(_lock);
    return _calls;
}

// The lock is dropped before notifying, so a woken waiter need not block on it.
void FakeService::record(std::string call) {
    {
        std::lock_guard guard(_lock);
        _calls.push_back(std::move(call));
    }
    _called.notify_all();
}

// The predicate makes a call recorded earlier return at once and ignores spurious wake-ups.
bool FakeService::waitForCall(std::chrono::milliseconds limit) const {
    std::unique_lock guard(_lock);
    return _called.wait_for(guard, limit, [this] { return !_calls.empty(); });
}

FakeFileManager::FakeFileManager() {
    start("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
          kFileManager);
}

// The properties are set before start(), because the service thread may read them as soon as it
// runs.
FakeMprisPlayer::FakeMprisPlayer(const std::string& suffix, std::string id, std::string entry, bool raises) {
    identity = std::move(id);
    desktopEntry = std::move(entry);
    canRaise = raises;
    start("org.mpris.MediaPlayer2." + suffix, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2", kPlayer);
}

FakeApplication::FakeApplication(const std::string& busName, const std::string& objectPath) {
    start(busName, objectPath, "org.freedesktop.Application", kApplication);
}

}  // namespace desktoptest
