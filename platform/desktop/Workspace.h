//===- Workspace.h - launching applications and showing files, as the desktop does ---*- C++ -*-===//
//
// The shared workspace is what the host's actions go through: start an application by
// name, open a file with it, show a file in the file manager. The desktop's workspace finds
// applications through the application registry (an entry's optional "Desktop Entry"
// names its desktop entry file) and else the desktop entries; it starts them from their
// Exec line, detached and never through a shell, or activates them over D-Bus when their
// entry says so; it asks the file manager over D-Bus to show a file, and when none
// answers opens the file's folder with the default application for folders.
//
// Owns: the settings (report function). Threads: the host's thread; the shared slot may
// be read and replaced from any thread (a short lock).
//===----------------------------------------------------------------------------===//
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/DesktopEntry.h"
#include "platform/system/Export.h"

namespace ov::platform {

class OV_PLATFORM_EXPORT Workspace {
public:
    virtual ~Workspace() = default;
    [[nodiscard]] static std::shared_ptr<Workspace> shared();
    /// Replaces the shared workspace; none restores the desktop's, with default settings.
    static void setShared(std::shared_ptr<Workspace> workspace);

    /// Starts the application named name (a running one is brought forward by its own
    /// single-instance handling); false when it is not found or cannot be started.
    virtual bool launchApplication(std::string_view name) = 0;
    /// Opens the file at path with the application named application.
    virtual bool openFile(const std::string& path, std::string_view application) = 0;
    /// Shows the file at path selected in the file manager; rootFolder is a hint (may be empty).
    virtual bool selectFile(const std::string& path, const std::string& rootFolder) = 0;
};

struct OV_PLATFORM_EXPORT DesktopSettings {
    /// Told, as one line, each request before it is made (or instead of it in a dry run):
    /// the argument vector started, the D-Bus call made.
    std::function<void(const std::string&)> report;
    bool dryRun = false;
    /// How long a D-Bus call may take to be answered.
    std::chrono::milliseconds busLimit{3000};
};

class OV_PLATFORM_EXPORT DesktopWorkspace final : public Workspace {
public:
    explicit DesktopWorkspace(DesktopSettings settings = {}) : _settings(std::move(settings)) {}

    bool launchApplication(std::string_view name) override;
    bool openFile(const std::string& path, std::string_view application) override;
    bool selectFile(const std::string& path, const std::string& rootFolder) override;

    /// The desktop entry of the application named name: the registry's, else the first
    /// launchable one of the application folders whose Name is name.
    [[nodiscard]] static std::optional<DesktopEntry> applicationEntry(std::string_view name);
    /// Starts entry with files (absolute paths), by D-Bus activation or its Exec line (one
    /// process per file for %f and %u; in the user's terminal for Terminal=true); true
    /// when something was started.
    bool launchEntry(const DesktopEntry& entry, const std::vector<std::string>& files);

    [[nodiscard]] const DesktopSettings& settings() const noexcept { return _settings; }
    /// One line for the report: a list of texts as a JSON array.
    [[nodiscard]] static std::string describeList(const std::vector<std::string>& texts);

private:
    void report(const std::string& line) const;
    DesktopSettings _settings;
};

}  // namespace ov::platform
