//===- SessionBus.h - method calls on the D-Bus session bus ---*- C++ -*-===//
//
// A connection to the bus named by $DBUS_SESSION_BUS_ADDRESS (else the user's bus), made
// with sd-bus, which needs no main loop: every call blocks for at most the connection's
// time limit. libsystemd, and the compression and cryptography libraries it brings, is
// loaded with the first connection: most runs of a program never reach the bus.
//
// Owns: the connection, closed with the object. Threads: one thread at a time.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Expected.h"
#include "platform/system/Export.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sd_bus;

namespace ov::platform {

/// An empty dictionary of variants (a{sv}), as the options of a call that has none.
struct BusNoOptions {};
/// An argument of a call: a text (s), a list of texts (as), or no options (a{sv}).
using BusArgument = std::variant<std::string, std::vector<std::string>, BusNoOptions>;

class OV_PLATFORM_EXPORT SessionBus {
public:
    /// The reason when no session bus can be reached.
    static Expected<std::unique_ptr<SessionBus>> open(std::chrono::milliseconds callLimit);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    /// Calls member and waits for its answer; the bus's error name and message when there
    /// is no answer, an error answer, or the limit passes. Without autoStart a service that
    /// is not running counts as absent (the bus starts none).
    Expected<void> call(const std::string& destination, const std::string& path, const std::string& interface,
                        const std::string& member, const std::vector<BusArgument>& arguments, bool autoStart = false);
    /// The names on the bus (org.freedesktop.DBus.ListNames); empty on failure.
    [[nodiscard]] std::vector<std::string> listNames();
    /// A text property (org.freedesktop.DBus.Properties.Get); none when absent or not a text.
    [[nodiscard]] std::optional<std::string> textProperty(const std::string& destination, const std::string& path,
                                                          const std::string& interface, const std::string& name);
    /// A boolean property; none when absent or not a boolean.
    [[nodiscard]] std::optional<bool> boolProperty(const std::string& destination, const std::string& path,
                                                   const std::string& interface, const std::string& name);

private:
    explicit SessionBus(sd_bus* bus) : _bus(bus) {}
    sd_bus* _bus;
};

}  // namespace ov::platform
