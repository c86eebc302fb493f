//===- SessionBus.cpp - method calls on the D-Bus session bus ---*- C++ -*-===//
#include "platform/desktop/SessionBus.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>

#include "platform/system/SystemLibrary.h"

namespace ov::platform {
namespace {

// The part of sd-bus used here, from libsystemd loaded with the first connection.
#define OV_SD_BUS(X)                  \
    X(sd_bus_open_user)               \
    X(sd_bus_set_method_call_timeout) \
    X(sd_bus_flush_close_unref)       \
    X(sd_bus_message_new_method_call) \
    X(sd_bus_message_append_basic)    \
    X(sd_bus_message_append_strv)     \
    X(sd_bus_message_open_container)  \
    X(sd_bus_message_close_container) \
    X(sd_bus_message_set_auto_start)  \
    X(sd_bus_message_read_basic)      \
    X(sd_bus_message_read_strv)       \
    X(sd_bus_message_unref)           \
    X(sd_bus_call)                    \
    X(sd_bus_get_property)            \
    X(sd_bus_get_property_string)     \
    X(sd_bus_error_free)
// Makes blocking D-Bus calls through sd-bus, whose functions are reached through a table of
// pointers filled at run time. SessionBus::open fails when that table cannot be loaded, so the
// other methods and the destructor use sdBus() without testing it. They share one pattern:
// pointers start out null, a negative result (a negated errno) ends the work, and whatever was
// made is released before the method returns.
struct SdBus {
    OV_SD_BUS(OV_SYSTEM_FUNCTION)
};

const Expected<SdBus>& sdBus() {
    // OV_SD_BUS is expanded twice, to declare the members above and to fill them here, so a
    // function added to the list is both declared and bound.
    return systemFunctions<SdBus>("libsystemd.so.0", [](void* library, SdBus& table, std::string& missing) {
        return true OV_SD_BUS(OV_BIND_SYSTEM_FUNCTION);
    });
}

// The error has a name only if the call itself set it; a failure while the message was still being
// built leaves it null, and the text then comes from the errno in r.
std::string describe(const sd_bus_error& e, int r) {
    if (e.name) return std::string(e.name) + (e.message ? std::string(": ") + e.message : std::string());
    return std::strerror(-r);
}

int appendArgument(const SdBus& f, sd_bus_message* m, const BusArgument& argument) {
    if (const auto* text = std::get_if<std::string>(&argument))
        return f.sd_bus_message_append_basic(m, 's', text->c_str());
    if (const auto* texts = std::get_if<std::vector<std::string>>(&argument)) {
        // sd-bus wants a null-terminated array of char*, hence the cast. The pointers borrow from
        // the argument and are needed only during the append, which copies the texts into the
        // message.
        std::vector<char*> list;
        for (const std::string& t : *texts) list.push_back(const_cast<char*>(t.c_str()));
        list.push_back(nullptr);
        return f.sd_bus_message_append_strv(m, list.data());
    }
    // What remains is BusNoOptions. Opening and closing the array with nothing between still puts
    // its type into the message's signature, which the called method expects.
    const int r = f.sd_bus_message_open_container(m, 'a', "{sv}");
    return r < 0 ? r : f.sd_bus_message_close_container(m);
}

}  // namespace

Expected<std::unique_ptr<SessionBus>> SessionBus::open(std::chrono::milliseconds callLimit) {
    const Expected<SdBus>& loaded = sdBus();
    if (!loaded) return fail(ErrorCode::NotFound, "no session bus: " + loaded.message());
    const SdBus& f = *loaded;
    sd_bus* bus = nullptr;
    const int r = f.sd_bus_open_user(&bus);
    if (r < 0) return fail(ErrorCode::NotFound, std::string("no session bus: ") + std::strerror(-r));
    // sd-bus counts in microseconds: 1500 ms becomes 1500000. Calls that pass 0 as their own
    // limit, as those below do, use this one.
    f.sd_bus_set_method_call_timeout(bus, static_cast<std::uint64_t>(callLimit.count()) * 1000U);
    return std::unique_ptr<SessionBus>(new SessionBus(bus));
}

// A SessionBus exists only once the library is loaded.
SessionBus::~SessionBus() { sdBus()->sd_bus_flush_close_unref(_bus); }

Expected<void> SessionBus::call(const std::string& destination, const std::string& path, const std::string& interface,
                                const std::string& member, const std::vector<BusArgument>& arguments, bool autoStart) {
    const SdBus& f = *sdBus();
    sd_bus_message* message = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error e = SD_BUS_ERROR_NULL;
    int r = f.sd_bus_message_new_method_call(_bus, &message, destination.c_str(), path.c_str(), interface.c_str(),
                                             member.c_str());
    // Once r is negative the remaining arguments are skipped, so r keeps the first failure.
    for (const BusArgument& argument : arguments)
        if (r >= 0) r = appendArgument(f, message, argument);
    // Set in both cases, because a new sd-bus message allows starting the service by default. It
    // has to come before the call, which seals the message.
    if (r >= 0) r = f.sd_bus_message_set_auto_start(message, autoStart ? 1 : 0);
    if (r >= 0) r = f.sd_bus_call(_bus, message, 0, &e, &reply);
    Expected<void> answered = succeeded();
    // describe copies the texts out of e, so it must run before e is freed.
    if (r < 0) answered = fail(ErrorCode::Failed, describe(e, r));
    f.sd_bus_error_free(&e);
    f.sd_bus_message_unref(reply);
    f.sd_bus_message_unref(message);
    return answered;
}

std::vector<std::string> SessionBus::listNames() {
    const SdBus& f = *sdBus();
    std::vector<std::string> names;
    sd_bus_message* message = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error e = SD_BUS_ERROR_NULL;
    char** list = nullptr;
    // A failure at any step skips the block and leaves names empty; the releases below accept what
    // is still null.
    if (f.sd_bus_message_new_method_call(_bus, &message, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", "ListNames") >= 0 &&
        f.sd_bus_call(_bus, message, 0, &e, &reply) >= 0 && f.sd_bus_message_read_strv(reply, &list) >= 0 && list) {
        // The array and each string in it belong to the caller and come from malloc, so each
        // string is freed once copied, and the array last.
        for (char** n = list; *n; ++n) {
            names.emplace_back(*n);
            std::free(*n);
        }
        std::free(list);
    }
    f.sd_bus_error_free(&e);
    f.sd_bus_message_unref(reply);
    f.sd_bus_message_unref(message);
    return names;
}

std::optional<std::string> SessionBus::textProperty(const std::string& destination, const std::string& path,
                                                    const std::string& interface, const std::string& name) {
    const SdBus& f = *sdBus();
    sd_bus_error e = SD_BUS_ERROR_NULL;
    char* value = nullptr;
    // sd-bus checks that the property is a string and hands over a malloc'ed copy, which is freed
    // once it is in text.
    const int r = f.sd_bus_get_property_string(_bus, destination.c_str(), path.c_str(), interface.c_str(), name.c_str(),
                                               &e, &value);
    f.sd_bus_error_free(&e);
    if (r < 0 || !value) return std::nullopt;
    std::string text(value);
    std::free(value);
    return text;
}

std::optional<bool> SessionBus::boolProperty(const std::string& destination, const std::string& path,
                                             const std::string& interface, const std::string& name) {
    const SdBus& f = *sdBus();
    sd_bus_error e = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // An int, not a bool: sd-bus stores a D-Bus boolean as an int and would write past a smaller
    // variable.
    int value = 0;
    int r = f.sd_bus_get_property(_bus, destination.c_str(), path.c_str(), interface.c_str(), name.c_str(), &e, &reply,
                                  "b");
    // The reply comes positioned inside the variant.
    if (r >= 0) r = f.sd_bus_message_read_basic(reply, 'b', &value);
    f.sd_bus_error_free(&e);
    f.sd_bus_message_unref(reply);
    if (r < 0) return std::nullopt;
    return value != 0;
}

}  // namespace ov::platform
