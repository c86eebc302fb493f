//===- DesktopServicesTest.cpp - the workspace and the script runner against fake services ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "DesktopTestSetup.h"
#include "FakeServices.h"
#include "LaunchReport.h"
#include "host/linux/OVDesktopScriptRunner.h"
#include "platform/desktop/SessionBus.h"
#include "platform/desktop/Workspace.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/services/Preferences.h"
#include "ui/MelvanoRevealScripts.h"

using desktoptest::gFolders;
using Lines = std::vector<std::string>;

namespace {

// Made by the same functions the interface offers for its reveal scripts, so the runner is tested
// on their exact text. The last test shows that one added line is enough for a script to be
// refused.
const std::string kPlaylistScript = ov::ui::playlistRevealScript("7051");
const std::string kTrackScript = ov::ui::trackRevealScript("7051", "EC95C94B93A8ADA3");

// Each test starts with reset folders, a fresh FIFO and a reloaded bus. A started probe writes its
// session, descriptors, working folder and arguments to the FIFO, while the workspace and the
// runner add their messages to the reports list. Tests compare these two records with what they
// expect.
class DesktopServices : public ::testing::Test {
protected:
    Lines reports;
    std::string fifo;

    void SetUp() override {
        gFolders.reset();
        // Comes after the folders are reset, so that a script runner configured by one test is not
        // still in force in the next.
        ov::platform::PreferencesStore::standard().synchronize();
        fifo = gFolders.path("data/report-" + std::to_string(::getpid()));
        // The FIFO has to exist before a probe is started with its path.
        ASSERT_TRUE(ovtest::makeFifo(fifo));
        ::setenv("OVTEST_PARENT_SESSION", std::to_string(::getsid(0)).c_str(), 1);
        ov::platform::Workspace::setShared(std::make_shared<ov::platform::DesktopWorkspace>(settings()));
        // The bus forgets the service files of earlier tests.
        reloadBusConfiguration();
    }
    // Makes the bus daemon read its service files again. The call waits for the reply, so a
    // service file written before it can be activated once this returns. An ASSERT that fails in
    // here leaves only this helper, not the test that called it.
    static void reloadBusConfiguration() {
        auto bus = ov::platform::SessionBus::open(std::chrono::seconds(10));
        ASSERT_TRUE(bus) << bus.message();
        const ov::platform::Expected<void> reloaded = (*bus)->call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                                   "org.freedesktop.DBus", "ReloadConfig", {});
        ASSERT_TRUE(reloaded) << reloaded.message();
    }
    // The shared workspace holds a report function that points to this fixture, so it has to go
    // before the fixture does.
    void TearDown() override { ov::platform::Workspace::setShared(nullptr); }

    ov::platform::DesktopSettings settings() {
        ov::platform::DesktopSettings s;
        s.report = [this](const std::string& line) { reports.push_back(line); };
        return s;
    }
    // Writes to the same list as the workspace settings, so the last line is the latest message of
    // either.
    OVScriptRunnerSettings runnerSettings() {
        OVScriptRunnerSettings s;
        s.report = [this](const std::string& line) { reports.push_back(line); };
        return s;
    }
    /// A desktop entry in the user's application folder.
    void entry(const std::string& id, const std::string& body) {
        // The group header and the Type are supplied here; bodies begin with the keys that follow.
        gFolders.write("data/applications/" + id, "[Desktop Entry]\nType=Application\n" + body);
    }
    /// The Exec line of an entry that starts the probe with its report FIFO first.
    std::string probeExec(const std::string& codes) {
        // The probe takes the FIFO as its first argument and leaves it out of the report, so
        // "--open %f" without a file is reported as "arg --open" alone. Empty codes leave a blank
        // at the end of the line, which adds no argument.
        return std::string("Exec=") + OVTEST_PROBE + " " + fifo + " " + codes + "\n";
    }
    // Stores the argument vector as an array of strings. None removes the preference, which puts
    // the runner back to looking for a player.
    void setRunner(std::optional<std::vector<std::string>> argv) {
        std::optional<ov::plist::MutableValue> value;
        if (argv) {
            value = ov::plist::MutableValue::array();
            for (const auto& a : *argv) value->append(ov::plist::MutableValue::string(a));
        }
        ASSERT_TRUE(ov::platform::PreferencesStore::standard().setValueForKey(OVScriptRunnerPreferenceKey, value,
                                                                              desktoptest::kApplicationDomain));
        ov::platform::PreferencesStore::standard().synchronize();
    }
};

}  // namespace

// The # has to become %23, as it would otherwise start the fragment of the URI and cut the file
// name short. The empty string at the end of the call is the startup ID.
TEST_F(DesktopServices, TheFileManagerIsAskedToShowTheFile) {
    desktoptest::FakeFileManager fileManager;
    ASSERT_TRUE(fileManager.ready());
    ov::platform::DesktopWorkspace workspace(settings());
    EXPECT_TRUE(workspace.selectFile("/music/A Song #1.m4a", ""));
    EXPECT_EQ(fileManager.calls(), (Lines{"ShowItems [file:///music/A%20Song%20%231.m4a] ''"}));
    EXPECT_EQ(reports,
              (Lines{"call org.freedesktop.FileManager1 /org/freedesktop/FileManager1 "
                     "org.freedesktop.FileManager1.ShowItems([\"file:///music/A%20Song%20%231.m4a\"], \"\")"}));
}

// The manager owns no bus name yet, but a service file says how to start it, and the bus does so
// when the call arrives. The fake manager then writes the call it got to the FIFO.
TEST_F(DesktopServices, AnActivatableFileManagerThatIsNotRunningIsStartedAndSelectsTheFile) {
    gFolders.write(
        "data/dbus-1/services/org.freedesktop.FileManager1.service",
        "[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=" OVTEST_FAKE_FILE_MANAGER " " + fifo + "\n");
    // The service file was written after SetUp had reloaded the bus, so the bus has to be told
    // again.
    reloadBusConfiguration();
    // Were the file manager not started, the folders' handler would open the folder.
    const std::string folderReport = gFolders.path("data/folder-opened");
    entry("folders.desktop",
          "Name=Folders\nExec=" OVTEST_PROBE " " + folderReport + " %U\nMimeType=inode/directory;\n");
    gFolders.write("config/mimeapps.list", "[Default Applications]\ninode/directory=folders.desktop\n");
    ov::platform::DesktopWorkspace workspace(settings());
    EXPECT_TRUE(workspace.selectFile("/music/A Song #1.m4a", ""));
    EXPECT_EQ(ovtest::readProbeReport(fifo).value_or(Lines{"(no report)"}),
              (Lines{"ShowItems [file:///music/A%20Song%20%231.m4a] ''"}));
    // One line means that just the bus call was made, with no second attempt by way of the folder
    // handler.
    EXPECT_EQ(reports.size(), 1U) << reports.back();
    EXPECT_FALSE(std::filesystem::exists(folderReport));
}

// With neither a running file manager nor a service file for one, the folder that holds the file
// is opened instead: /music/Some Album/a.m4a gives the URI of /music/Some Album, and the file
// itself is no longer selected.
TEST_F(DesktopServices, WithoutAFileManagerTheFoldersHandlerOpensTheFolder) {
    entry("folders.desktop", "Name=Folders\n" + probeExec("%U") + "MimeType=inode/directory;\n");
    gFolders.write("config/mimeapps.list", "[Default Applications]\ninode/directory=folders.desktop\n");
    ov::platform::DesktopWorkspace workspace(settings());
    EXPECT_TRUE(workspace.selectFile("/music/Some Album/a.m4a", ""));
    const auto report = ovtest::readProbeReport(fifo);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->back(), "arg file:///music/Some%20Album");
    // The started program gets a session of its own, apart from the one that started it.
    EXPECT_EQ((*report)[0], "own-session yes");
    // Only the three standard descriptors reach the program; another number here would mean that
    // one of this process's open files was inherited.
    EXPECT_EQ((*report)[1], "fds 0,1,2");
}

TEST_F(DesktopServices, WithNeitherFileManagerNorHandlerRevealFails) {
    ov::platform::DesktopWorkspace workspace(settings());
    EXPECT_FALSE(workspace.selectFile("/music/a.m4a", ""));
    EXPECT_EQ(reports.back(), "no application opens folders");
}

TEST_F(DesktopServices, ApplicationsStartFromTheirExecLineInTheirFolder) {
    // Path= sets the working folder, which the probe reports as its cwd line.
    entry("melvano.desktop", "Name=Melvano\nPath=" + gFolders.path("home") + "\n" + probeExec("--open %f"));
    ov::platform::DesktopWorkspace workspace(settings());
    const std::string odd = "/music/It's a $5; \"deal\".m4a";
    ASSERT_TRUE(workspace.openFile(odd, "Melvano"));
    // The name has a quote, blanks, a dollar sign and a semicolon, yet arrives as one argument,
    // since no shell takes part in this start.
    EXPECT_EQ(ovtest::readProbeReport(fifo).value_or(Lines{}),
              (Lines{"own-session yes", "fds 0,1,2", "cwd " + gFolders.path("home"), "arg --open", "arg " + odd}));
    ASSERT_TRUE(workspace.launchApplication("Melvano"));
    // Without a file the %f disappears together with its argument, so --open is the last one left.
    EXPECT_EQ(ovtest::readProbeReport(fifo).value_or(Lines{}).back(), "arg --open");
    EXPECT_FALSE(workspace.launchApplication("Nothing Of That Name"));
}

// Here the Exec line itself runs a shell, and %f stands inside the quoted text that the shell will
// parse. The name therefore has to be quoted for that shell before it is put in.
TEST_F(DesktopServices, AHostileFileNameUnderAShellIsOnlyData) {
    const std::string home = gFolders.path("home");
    // Path= is the home folder so that a touch PWN that did run would leave its file exactly where
    // the loop looks for it.
    entry("melvano.desktop", "Name=Melvano\nPath=" + home + "\nExec=sh -c \"" + OVTEST_PROBE + " " + fifo + " %f\"\n");
    ov::platform::DesktopWorkspace workspace(settings());
    // Between them the names try both forms of command substitution, single and double quotes that
    // would end a quoted part, and backslashes at the start and before the suffix.
    for (const std::string name : {"$(touch PWN).m4a", "`touch PWN`.m4a", "it's; touch PWN.m4a",
                                   "a\"; touch PWN; \".m4a", "x' ; touch PWN ; '.m4a", "\\'$(touch PWN)\\.m4a"}) {
        SCOPED_TRACE(name);
        const std::string file = home + "/music/" + name;
        ASSERT_TRUE(workspace.openFile(file, "Melvano"));
        // The shell ran the player with the name as one argument, and nothing else.
        EXPECT_EQ(ovtest::readProbeReport(fifo).value_or(Lines{}),
                  (Lines{"own-session yes", "fds 0,1,2", "cwd " + home, "arg " + file}));
        EXPECT_FALSE(std::filesystem::exists(home + "/PWN"));
    }
}

TEST_F(DesktopServices, TerminalEntriesRunInTheUsersTerminalOrAreRefused) {
    // Terminal emulators that run what follows -e, each adding a mark of its own.
    const std::string bin = gFolders.path("data/bin");
    for (const char* name : {"x-terminal-emulator", "my-terminal"}) {
        // The script gives up unless its first argument is -e, drops that, and runs the rest with
        // its own name added at the end. The last argument in the probe's report thus tells which
        // terminal was used.
        const std::string script =
            gFolders.write(std::string("data/bin/") + name,
                           std::string("#!/bin/sh\n[ \"$1\" = -e ] || exit 9\nshift\nexec \"$@\" ") + name + "\n");
        // A search of PATH accepts only executable files.
        ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    }
    entry("melvano.desktop", "Name=Melvano\nTerminal=true\n" + probeExec("%f"));
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // $TERMINAL goes first when it names a program that can be found. An unknown one falls back to
    // x-terminal-emulator, and a PATH without any terminal leads to a refusal.
    const struct {
        const char* terminal;  // $TERMINAL, or none
        std::string path;
        std::optional<std::string> mark;  // the terminal that ran the player; none: refused
    } cases[] = {
        {nullptr, bin + ":" + path, "x-terminal-emulator"},
        {"my-terminal", bin + ":" + path, "my-terminal"},
        {"no-such-terminal", bin + ":" + path, "x-terminal-emulator"},
        {nullptr, gFolders.path("data/nothing"), std::nullopt},
    };
    // One workspace serves all cases, so TERMINAL and PATH have to be looked up at each launch and
    // not once when it is made.
    ov::platform::DesktopWorkspace workspace(settings());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terminal ? c.terminal : "(no $TERMINAL)");
        if (c.terminal) ::setenv("TERMINAL", c.terminal, 1);
        else ::unsetenv("TERMINAL");
        ::setenv("PATH", c.path.c_str(), 1);
        // Cleared so that the last message, checked below, belongs to this case.
        reports.clear();
        const bool started = workspace.openFile("/music/a b.m4a", "Melvano");
        ::setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(started, c.mark.has_value());
        if (c.mark) {
            // The entry has no Path= here, and the program starts in the home folder.
            EXPECT_EQ(ovtest::readProbeReport(fifo).value_or(Lines{}),
                      (Lines{"own-session yes", "fds 0,1,2", "cwd " + gFolders.path("home"), "arg /music/a b.m4a",
                             "arg " + *c.mark}));
        } else {
            ASSERT_FALSE(reports.empty());
            EXPECT_NE(reports.back().find("Terminal=true"), std::string::npos) << reports.back();
        }
    }
    ::unsetenv("TERMINAL");
}

// %f takes one file, so two files mean two processes, each with one of the FIFOs as its first
// argument. Both FIFOs have to exist before the launch.
TEST_F(DesktopServices, SeveralFilesForOneFileCodeStartAProcessEach) {
    const std::string second = fifo + "-2";
    ASSERT_TRUE(ovtest::makeFifo(second));
    // The probe reports to the FIFO named first: each file is the FIFO of its own process.
    entry("melvano.desktop", "Name=Melvano\nExec=" + std::string(OVTEST_PROBE) + " %f --opened\n");
    ov::platform::DesktopWorkspace workspace(settings());
    auto melvano = ov::platform::DesktopWorkspace::applicationEntry("Melvano");
    ASSERT_TRUE(melvano);
    ASSERT_TRUE(workspace.launchEntry(*melvano, {fifo, second}));
    for (const std::string& report : {fifo, second}) {
        EXPECT_EQ(ovtest::readProbeReport(report).value_or(Lines{}).back(), "arg --opened");
    }
}

// The bus name and object path follow from the entry's ID. Exec is /bin/false, so a start by way
// of the command line would leave the application without calls. A launch without files becomes
// Activate, and a file becomes Open with its URI.
TEST_F(DesktopServices, ActivatableApplicationsAreActivatedOverTheBus) {
    desktoptest::FakeApplication app("org.example.Melvano", "/org/example/Melvano");
    ASSERT_TRUE(app.ready());
    entry("org.example.Melvano.desktop", "Name=Melvano\nDBusActivatable=true\nExec=/bin/false\n");
    ov::platform::DesktopWorkspace workspace(settings());
    EXPECT_TRUE(workspace.launchApplication("Melvano"));
    EXPECT_TRUE(workspace.openFile("/music/a b.m4a", "Melvano"));
    EXPECT_EQ(app.calls(), (Lines{"Activate", "Open [file:///music/a%20b.m4a]"}));
}

// Two players are on the bus and one bears the name. Both scripts lead to the same action, so two
// runs give two Raise calls and the other player gets none.
TEST_F(DesktopServices, TheRunnerRaisesThePlayerNamedMelvano) {
    desktoptest::FakeMprisPlayer other("other", "Some Other Player");
    desktoptest::FakeMprisPlayer melvano("melvano.instance42", "Melvano");
    ASSERT_TRUE(other.ready() && melvano.ready());
    OVDesktopScriptRunner runner(runnerSettings());
    for (const std::string& script : {kPlaylistScript, kTrackScript}) EXPECT_TRUE(runner.executeBrindleScript(script));
    EXPECT_EQ(melvano.calls(), (Lines{"Raise", "Raise"}));
    EXPECT_EQ(other.calls(), Lines{});
}

// The player is found, but it says that it cannot raise itself. Starting the entry's program takes
// the place of the call, and the probe's --raised argument proves that it ran.
TEST_F(DesktopServices, APlayerThatCannotRaiseItselfIsStartedFromItsDesktopEntry) {
    entry("melvano.desktop", "Name=Melvano\n" + probeExec("--raised"));
    desktoptest::FakeMprisPlayer melvano("melvano", "Melvano", "", /*canRaise=*/false);
    ASSERT_TRUE(melvano.ready());
    OVDesktopScriptRunner runner(runnerSettings());
    EXPECT_TRUE(runner.executeBrindleScript(kTrackScript));
    EXPECT_EQ(ovtest::readProbeReport(fifo).value_or(Lines{}).back(), "arg --raised");
    EXPECT_EQ(melvano.calls(), Lines{}) << "no Raise to a player whose CanRaise is false";
}

// Neither the bus name nor the player's own name says Melvano. The link is the desktop entry it
// states, org.example.Melvano, which is the ID of the entry named Melvano without its suffix.
TEST_F(DesktopServices, TheRunnerFindsThePlayerByItsDesktopEntryToo) {
    entry("org.example.Melvano.desktop", "Name=Melvano\nExec=/bin/false\n");
    desktoptest::FakeMprisPlayer player("vlc", "Player X", "org.example.Melvano");
    desktoptest::FakeMprisPlayer unrelated("unrelated", "Player Y", "org.example.Other");
    ASSERT_TRUE(player.ready() && unrelated.ready());
    OVDesktopScriptRunner runner(runnerSettings());
    EXPECT_TRUE(runner.executeBrindleScript(kPlaylistScript));
    EXPECT_EQ(player.calls(), Lines{"Raise"});
    EXPECT_EQ(unrelated.calls(), Lines{});
}

// A player of another name is running and must be left alone; Melvano is started from its entry
// instead.
TEST_F(DesktopServices, WithoutAPlayerTheRunnerLaunchesMelvano) {
    entry("melvano.desktop", "Name=Melvano\n" + probeExec(""));
    desktoptest::FakeMprisPlayer other("other", "Some Other Player");
    OVDesktopScriptRunner runner(runnerSettings());
    EXPECT_TRUE(runner.executeBrindleScript(kTrackScript));
    const auto report = ovtest::readProbeReport(fifo);
    ASSERT_TRUE(report);
    // The three lines are the session, the descriptors and the working folder.
    EXPECT_EQ(report->size(), 3U);  // no arguments
    EXPECT_EQ(other.calls(), Lines{});
}

// The configured command takes the script on its standard input, and its exit status decides the
// result: 0 is success, 1 is failure. Running past the limit counts as failure too.
TEST_F(DesktopServices, AConfiguredRunnerGetsTheScriptOnItsInputAndIsStoppedAtTheLimit) {
    desktoptest::FakeMprisPlayer melvano("melvano", "Melvano");
    const std::string out = gFolders.path("data/script.txt");
    // After -c and its text, the next argument becomes $0 and the one after it $1, so the "sh"
    // only fills a place and the output path is what cat writes to.
    setRunner(std::vector<std::string>{"/bin/sh", "-c", "cat > \"$1\"", "sh", out});
    OVDesktopScriptRunner runner(runnerSettings());
    EXPECT_TRUE(runner.executeBrindleScript(kTrackScript));
    // The file is read straight after the call, which works because the runner waits for the
    // command to end.
    std::ifstream in(out);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), kTrackScript);

    setRunner(std::vector<std::string>{"/bin/sh", "-c", "exit 1"});
    EXPECT_FALSE(runner.executeBrindleScript(kTrackScript));

    setRunner(std::vector<std::string>{"/bin/sh", "-c", "sleep 600"});
    // A copy with a limit of 200 ms, so the test does not have to wait for the usual limit while
    // the command sleeps.
    OVScriptRunnerSettings quick = runnerSettings();
    quick.runnerLimit = std::chrono::milliseconds(200);
    EXPECT_FALSE(OVDesktopScriptRunner(quick).executeBrindleScript(kPlaylistScript));
    EXPECT_EQ(reports.back(), "stopped the script runner at its time limit");
    // A configured runner replaces the player: it was never raised.
    EXPECT_EQ(melvano.calls(), Lines{});
}

// The first script is a valid one with a line added, the second is unrelated. Both have to be
// refused on either path, through the bus and through a configured command. A player that could be
// raised is present, so a script that was accepted would show.
TEST_F(DesktopServices, TheRunnerRefusesEveryOtherScriptAndDoesNothing) {
    desktoptest::FakeMprisPlayer melvano("melvano", "Melvano");
    const std::string marker = gFolders.path("data/ran");
    OVDesktopScriptRunner runner(runnerSettings());
    for (bool configured : {false, true}) {
        SCOPED_TRACE(configured ? "runner configured" : "MPRIS");
        // In the second pass the command would create the marker file if it were started at all,
        // whatever it made of the script.
        setRunner(configured ? std::optional(std::vector<std::string>{"/bin/sh", "-c", "touch \"$1\"", "sh", marker})
                             : std::nullopt);
        EXPECT_FALSE(runner.executeBrindleScript(kPlaylistScript + "\nbeep"));
        EXPECT_FALSE(runner.executeBrindleScript("run shell command \"rm -rf ~\""));
    }
    // Checked after both passes: no marker means that the command never ran, and no calls mean
    // that the player was not raised.
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(melvano.calls(), Lines{});
}
