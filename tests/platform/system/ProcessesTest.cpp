//===- ProcessesTest.cpp - detached launches and programs run with input ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "LaunchReport.h"
#include "TestFiles.h"
#include "platform/system/ChildProcess.h"
#include "platform/system/Processes.h"

namespace {

// Starts real programs and judges them by what they leave behind: a probe's report through a FIFO,
// a file written by a shell, or process IDs that must no longer exist. A detached start gives back
// an Expected with an error code and message, while a run with input gives an outcome with a kind
// and an exit status. This helper turns a report that never came into the single line "<no
// report>", so that a comparison fails with a readable difference.
std::vector<std::string> lines(const std::optional<std::vector<std::string>>& report) {
    return report.value_or(std::vector<std::string>{"<no report>"});
}

}  // namespace

TEST(Processes, DetachedProgramsGetANewSessionTheStandardDescriptorsAndTheirFolder) {
    ovtest::TempFolder dir("ovprocess");
    const std::string fifo = dir.file("report");
    // The FIFO must exist before the launch, since its path is the probe's first argument and the
    // report comes back through it.
    ASSERT_TRUE(ovtest::makeFifo(fifo));
    ::setenv("OVTEST_PARENT_SESSION", std::to_string(::getsid(0)).c_str(), 1);
    // A descriptor the host left inheritable must not reach the program.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // The report is expected to list descriptors 0, 1 and 2 alone. A leaked descriptor numbered
    // below 3 would be one of those and prove nothing.
    ASSERT_GE(leaked, 3);
    // A shell would change or split this text at its quotes, dollar sign and semicolon. Getting it
    // back whole, along with the empty argument, shows that arguments reach the program as given.
    const std::string odd = "it's a $5; \"deal\"";
    const ov::platform::Expected<void> started = ov::platform::startDetached({OVTEST_PROBE, fifo, odd, ""}, dir.path());
    ASSERT_TRUE(started) << started.message();
    ::close(leaked);
    EXPECT_EQ(lines(ovtest::readProbeReport(fifo)),
              (std::vector<std::string>{"own-session yes", "fds 0,1,2", "cwd " + dir.path(), "arg " + odd, "arg "}));
}

TEST(Processes, DetachedStartReportsWhatIsMissing) {
    const ov::platform::Expected<void> missing = ov::platform::startDetached({"/no/such/program"}, "");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ov::platform::ErrorCode::NotFound);
    EXPECT_EQ(missing.message(), "no program /no/such/program");
    EXPECT_FALSE(ov::platform::startDetached({}, ""));
}

TEST(Processes, ProgramsRunWithInputGiveTheirExitStatusAndAreStoppedAtTheLimit) {
    using Kind = ov::platform::ChildOutcome::Kind;
    ovtest::TempFolder dir("ovprocess");
    const std::string out = dir.file("input");
    auto withInput = [](std::string_view input, std::chrono::milliseconds limit) {
        ov::platform::ChildOptions options;
        options.input = input;
        options.timeLimit = limit;
        return options;
    };
    // After "sh -c script", the next word becomes $0, so out arrives as $1. cat returns only at
    // end of input, so status 3 also shows that the input was closed after its last byte.
    auto copied = ov::platform::runChildProcess({"/bin/sh", "-c", "cat > \"$1\"; exit 3", "sh", out},
                                                withInput("line 1\nline 2", std::chrono::seconds(20)));
    EXPECT_EQ(copied.kind, Kind::Exited);
    EXPECT_EQ(copied.status, 3);
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "line 1\nline 2");

    // A program that neither reads nor ends; its child is stopped with it.
    const std::string unread(1 << 20, 'x');
    // The 1 MiB input is more than a pipe holds by default, so a write that waited for a reader
    // would go on past the 200 ms limit.
    auto hung = ov::platform::runChildProcess({"/bin/sh", "-c", "sleep 600 & wait"},
                                              withInput(unread, std::chrono::milliseconds(200)));
    EXPECT_EQ(hung.kind, Kind::TimedOut);

    EXPECT_EQ(ov::platform::runChildProcess({"/no/such/program"}, withInput("", std::chrono::seconds(1))).kind,
              Kind::NotStarted);
    EXPECT_EQ(ov::platform::runChildProcess({"no-such-program-anywhere"}).kind, Kind::NotStarted);
}

// A thumbnailer that hides its helpers from a process group: one in a session of its own
// under it, one orphaned by a subshell that ended, and one that left the group. Each writes
// its process ID; at the limit none may be left.
TEST(Processes, TheLimitEndsEveryDescendantEvenInASessionOfItsOwn) {
    ovtest::TempFolder dir("ovprocess");
    const std::string pids = dir.file("pids");
    // Each helper receives the pids path as its $0 and appends its own $$. The exec then keeps
    // that process ID for the sleep, so the number in the file is that of the process to be
    // stopped.
    const std::string thumbnailer =
        "setsid sh -c 'echo $$ >> \"$0\"; exec sleep 600' \"$1\" &"
        "(setsid sh -c 'echo $$ >> \"$0\"; exec sleep 600' \"$1\" &);"
        "(sh -c 'echo $$ >> \"$0\"; exec sleep 600' \"$1\" &) ;"
        "echo $$ >> \"$1\"; exec sleep 600";
    ov::platform::ChildOptions options;
    options.timeLimit = std::chrono::milliseconds(1500);
    const auto outcome =
        ov::platform::runChildProcess({"/bin/sh", "-c", thumbnailer, "thumbnailer", pids, "input.mp4"}, options);
    EXPECT_EQ(outcome.kind, ov::platform::ChildOutcome::Kind::TimedOut);
    std::ifstream in(pids);
    std::vector<pid_t> started;
    for (pid_t pid; in >> pid;) started.push_back(pid);
    EXPECT_EQ(started.size(), 4u) << "each helper had started before the limit";
    // Signal 0 delivers nothing and only asks whether the process exists. An ended process that
    // nobody has reaped still exists for kill, so ESRCH needs it both stopped and reaped.
    for (pid_t pid : started) EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << "process " << pid << " is left";
}

TEST(Processes, ExecutablesAreFoundInPath) {
    EXPECT_TRUE(ov::platform::findExecutable("sh"));
    EXPECT_EQ(ov::platform::findExecutable("/bin/sh"), "/bin/sh");
    // This file exists but is not executable, so existence alone is not enough.
    EXPECT_FALSE(ov::platform::findExecutable("/etc/passwd"));
    EXPECT_FALSE(ov::platform::findExecutable("no-such-program-anywhere"));
    EXPECT_FALSE(ov::platform::findExecutable(""));
}
