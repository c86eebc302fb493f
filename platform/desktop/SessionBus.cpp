//===- SessionBus.cpp - method calls on the D-Bus session bus ---*- C++ -*-===//
#include "platform/desktop/SessionBus.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace ov::platform {
namespace {

std::string describe(const sd_bus_error& e, int r) {
    if (e.name) return std::string(e.name) + (e.message ? std::string(": ") + e.message : std::string());
    return std::strerror(-r);
}

}  // namespace

Expected<std::unique_ptr<SessionBus>> SessionBus::open(std::chrono::milliseconds callLimit) {
    sd_bus* bus = nullptr;
    const int r = sd_bus_open_user(&bus);
    if (r < 0) return fail(ErrorCode::NotFound, std::string("no session bus: ") + std::strerror(-r));
    sd_bus_set_method_call_timeout(bus, static_cast<std::uint64_t>(callLimit.count()) * 1000U);
    return std::unique_ptr<SessionBus>(new SessionBus(bus));
}

SessionBus::~SessionBus() { sd_bus_flush_close_unref(_bus); }

Expected<void> SessionBus::call(const std::string& destination, const std::string& path, const std::string& interface,
                                const std::string& member, const Arguments& arguments, bool autoStart) {
    sd_bus_message* message = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error e = SD_BUS_ERROR_NULL;
    int r = sd_bus_message_new_method_call(_bus, &message, destination.c_str(), path.c_str(), interface.c_str(),
                                           member.c_str());
    if (r >= 0 && arguments) r = arguments(message);
    if (r >= 0) r = sd_bus_message_set_auto_start(message, autoStart ? 1 : 0);
    if (r >= 0) r = sd_bus_call(_bus, message, 0, &e, &reply);
    Expected<void> answered = succeeded();
    if (r < 0) answered = fail(ErrorCode::Failed, describe(e, r));
    sd_bus_error_free(&e);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(message);
    return answered;
}

std::vector<std::string> SessionBus::listNames() {
    std::vector<std::string> names;
    sd_bus_message* reply = nullptr;
    sd_bus_error e = SD_BUS_ERROR_NULL;
    char** list = nullptr;
    if (sd_bus_call_method(_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                           &e, &reply, "") >= 0 &&
        sd_bus_message_read_strv(reply, &list) >= 0 && list) {
        for (char** n = list; *n; ++n) {
            names.emplace_back(*n);
            std::free(*n);
        }
        std::free(list);
    }
    sd_bus_error_free(&e);
    sd_bus_message_unref(reply);
    return names;
}

std::optional<std::string> SessionBus::textProperty(const std::string& destination, const std::string& path,
                                                    const std::string& interface, const std::string& name) {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    char* value = nullptr;
    const int r = sd_bus_get_property_string(_bus, destination.c_str(), path.c_str(), interface.c_str(), name.c_str(),
                                             &e, &value);
    sd_bus_error_free(&e);
    if (r < 0 || !value) return std::nullopt;
    std::string text(value);
    std::free(value);
    return text;
}

std::optional<bool> SessionBus::boolProperty(const std::string& destination, const std::string& path,
                                             const std::string& interface, const std::string& name) {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int value = 0;
    int r =
        sd_bus_get_property(_bus, destination.c_str(), path.c_str(), interface.c_str(), name.c_str(), &e, &reply, "b");
    // The reply comes positioned inside the variant.
    if (r >= 0) r = sd_bus_message_read(reply, "b", &value);
    sd_bus_error_free(&e);
    sd_bus_message_unref(reply);
    if (r < 0) return std::nullopt;
    return value != 0;
}

}  // namespace ov::platform
