//===- Workspace.cpp - launching applications and showing files, as the desktop does ---*- C++ -*-===//
#include "platform/desktop/Workspace.h"

#include <filesystem>

#include "platform/desktop/ApplicationRegistry.h"
#include "platform/desktop/DesktopExec.h"
#include "platform/desktop/FileManager.h"
#include "platform/desktop/SessionBus.h"
#include "platform/plist/PlistJson.h"
#include "platform/system/Files.h"
#include "platform/system/Processes.h"
#include "platform/system/SharedSlot.h"
#include "platform/system/URL.h"

namespace ov::platform {
namespace {

using WorkspaceSlot = SharedSlot<Workspace, DesktopWorkspace>;

// The slot is a function-local static, so it is constructed on the first call, and the language
// makes that construction happen once even when threads race for it. shared() and setShared() both
// reach it through here, so they work on the same instance.
WorkspaceSlot& slot() {
    static WorkspaceSlot instance;
    return instance;
}

std::string uriOf(const std::string& path) { return URL::fileURLWithPath(path).absoluteString(); }

// The MIME type of folders, under which the desktop records its file manager.
constexpr std::string_view kFolderType = "inode/directory";

}  // namespace

std::shared_ptr<Workspace> Workspace::shared() { return slot().get(); }

void Workspace::setShared(std::shared_ptr<Workspace> workspace) { slot().set(std::move(workspace)); }

// Quoting each text keeps argument boundaries visible in the report: the two arguments "a b" and
// "c" read as ["a b", "c"], not as three words. An empty list gives [].
std::string DesktopWorkspace::describeList(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) out += ", ";
        plist::appendJsonString(out, texts[i]);
    }
    return out + "]";
}

// The report function is optional, and calling an empty std::function would throw, hence the test.
void DesktopWorkspace::report(const std::string& line) const {
    if (_settings.report) _settings.report(line);
}

// A registered desktop entry that cannot be read or is not launchable does not end the search: it
// falls through to the lookup by name, as if nothing had been registered.
std::optional<DesktopEntry> DesktopWorkspace::applicationEntry(std::string_view name) {
    if (std::optional<std::string> file = registeredDesktopEntry(name)) {
        std::optional<DesktopEntry> entry = readDesktopEntry(*file, std::filesystem::path(*file).filename().string());
        if (entry && isLaunchable(*entry)) return entry;
    }
    return findApplicationNamed(name);
}

// D-Bus activation is tried first when the entry asks for it, and the Exec line serves both as the
// ordinary route and as the fallback. The result is true once a call was answered without error, a
// process was started, or a dry run got as far as the request.
bool DesktopWorkspace::launchEntry(const DesktopEntry& entry, const std::vector<std::string>& files) {
    if (entry.dbusActivatable) {
        const std::string name = applicationBusName(entry);
        const std::string path = applicationObjectPath(entry);
        std::vector<std::string> uris;
        for (const std::string& f : files) uris.push_back(uriOf(f));
        // The two methods take different arguments: Activate only the options dictionary, Open the
        // URIs and then the dictionary. The report text here and the argument list below follow
        // the same choice and must change together.
        const char* member = uris.empty() ? "Activate" : "Open";
        report("call " + name + " " + path + " org.freedesktop.Application." + member + "(" +
               (uris.empty() ? std::string() : describeList(uris) + ", ") + "{})");
        // A dry run stops before the bus is opened, so its true does not say that the application
        // would have answered.
        if (_settings.dryRun) return true;
        // Failing to open the bus and failing to get an answer both drop out of this block to the
        // Exec line below.
        if (Expected<std::unique_ptr<SessionBus>> bus = SessionBus::open(_settings.busLimit)) {
            std::vector<BusArgument> arguments;
            if (!uris.empty()) arguments.emplace_back(uris);
            arguments.emplace_back(BusNoOptions{});
            const Expected<void> done =
                (*bus)->call(name, path, "org.freedesktop.Application", member, arguments, /*autoStart=*/true);
            if (done) return true;
        }
        // An activatable entry keeps an Exec line for desktops without activation.
        if (entry.exec.empty()) return false;
    }
    Expected<ExecCommands> expanded = execArguments(entry, files, /*appendFiles=*/true);
    if (!expanded) {
        report("not started: " + entry.path + " has " + expanded.message());
        return false;
    }
    std::vector<std::vector<std::string>> commands = std::move(expanded->commands);
    if (entry.terminal) {
        // Each command is wrapped before the first one is started, so a missing terminal leaves
        // nothing half launched.
        for (std::vector<std::string>& argv : commands) {
            std::optional<std::vector<std::string>> wrapped = inTerminal(argv);
            if (!wrapped) {
                report(
                    "not started: " + entry.path +
                    " runs in a terminal (Terminal=true), and neither $TERMINAL nor x-terminal-emulator is installed");
                return false;
            }
            argv = std::move(*wrapped);
        }
    }
    const std::string folder = isDirectory(entry.workingFolder) ? entry.workingFolder : homeDirectory();
    // One failure does not stop the remaining commands. With three files and %f, if the second
    // process fails to start, it is reported, the third is still tried, and the result is true.
    bool started = false;
    for (const std::vector<std::string>& argv : commands) {
        report("start " + describeList(argv) + " in " + folder);
        if (_settings.dryRun) {
            started = true;
            continue;
        }
        if (Expected<void> start = startDetached(argv, folder)) started = true;
        else report("not started: " + start.message());
    }
    return started;
}

bool DesktopWorkspace::launchApplication(std::string_view name) {
    std::optional<DesktopEntry> entry = applicationEntry(name);
    if (!entry) {
        report("no application named " + std::string(name));
        return false;
    }
    return launchEntry(*entry, {});
}

bool DesktopWorkspace::openFile(const std::string& path, std::string_view application) {
    std::optional<DesktopEntry> entry = applicationEntry(application);
    if (!entry) {
        report("no application named " + std::string(application));
        return false;
    }
    return launchEntry(*entry, {path});
}

// Asks the file manager first and opens the parent folder only when that fails. A dry run returns
// before the call, so it never reports the fallback.
bool DesktopWorkspace::selectFile(const std::string& path, const std::string& /*rootFolder*/) {
    const std::vector<std::string> uris{uriOf(path)};
    report(std::string("call ") + kFileManagerBusName + " " + kFileManagerObjectPath +
           " org.freedesktop.FileManager1.ShowItems(" + describeList(uris) + ", \"\")");
    if (_settings.dryRun) return true;
    Expected<std::unique_ptr<SessionBus>> bus = SessionBus::open(_settings.busLimit);
    // A bus that could not be opened is turned into the same kind of result as a refused call, so
    // one fallback and one message cover both.
    Expected<void> shown = bus ? showItemsInFileManager(**bus, uris, "") : fail(bus.error());
    if (shown) return true;
    // No file manager answers: its folder, opened by the desktop's handler for folders,
    // shows the file without selecting it.
    report("no file manager answered (" + shown.message() + ")");
    std::optional<DesktopEntry> handler = defaultApplicationForType(kFolderType);
    if (!handler) {
        report("no application opens folders");
        return false;
    }
    // The handler goes through launchEntry like other applications, so it too may be activated
    // over D-Bus or started from its Exec line, with its own report line.
    return launchEntry(*handler, {deletingLastPathComponent(path)});
}

}  // namespace ov::platform
