//===- Clipboard.cpp - the desktop's clipboard through its command-line tools ---*- C++ -*-===//
#include "platform/desktop/Clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/system/Files.h"
#include "platform/system/PipeWrite.h"
#include "platform/system/Processes.h"

extern char** environ;

namespace ov::platform {
namespace {

bool isSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool onPath(const std::string& program) { return findExecutable(program).has_value(); }

struct Child {
    pid_t pid = -1;
    int fd = -1;  // our end of its standard input or output
};

// The tool's output, or its input when feeding: one pipe. A tool that forks to keep
// serving the selection (xclip, wl-copy) must hold none of our streams, or whoever reads
// them would wait for as long as it serves: when feeding, its output and its errors go to
// /dev/null and only its exit status speaks. When reading, its errors stay ours.
Expected<Child> spawn(const std::vector<std::string>& argv, bool feed) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return fail(ErrorCode::Io, std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (feed) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    }
    std::vector<char*> args = argumentPointers(argv);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(feed ? pipeFds[0] : pipeFds[1]);
    const int ours = feed ? pipeFds[1] : pipeFds[0];
    if (rc != 0) {
        ::close(ours);
        return fail(ErrorCode::Failed, "cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    return Child{pid, ours};
}

Expected<void> waitFor(const Child& child, const std::string& program) {
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return fail(ErrorCode::Failed, "cannot wait for " + program + ": " + std::strerror(errno));
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return succeeded();
    return fail(ErrorCode::Failed,
                program + " failed (" +
                    (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status)) : "killed by a signal") +
                    ")");
}

}  // namespace

Expected<ClipboardTool> clipboardToolFor(std::string_view mime) {
    const std::string type(mime);
    if (isSet("WAYLAND_DISPLAY")) {
        if (onPath("wl-copy") && onPath("wl-paste"))
            return ClipboardTool{{"wl-copy", "--type", type}, {"wl-paste", "--no-newline", "--type", type}};
        return fail(ErrorCode::NotFound, "the clipboard needs wl-copy and wl-paste (wl-clipboard) under Wayland");
    }
    if (isSet("DISPLAY")) {
        if (onPath("xclip"))
            return ClipboardTool{{"xclip", "-selection", "clipboard", "-t", type, "-i"},
                                 {"xclip", "-selection", "clipboard", "-t", type, "-o"}};
        return fail(ErrorCode::NotFound, "the clipboard needs xclip under X11");
    }
    return fail(ErrorCode::Unsupported,
                "no display to reach a clipboard on (neither WAYLAND_DISPLAY nor DISPLAY is set)");
}

Expected<void> copyToClipboard(std::string_view mime, std::string_view bytes) {
    Expected<ClipboardTool> tool = clipboardToolFor(mime);
    if (!tool) return fail(tool.error());
    Expected<Child> child = spawn(tool->copy, /*feed=*/true);
    if (!child) return fail(child.error());
    // A tool that quits early must give us an error, not a SIGPIPE.
    const int failure = writeAllWithoutSigpipe(child->fd, bytes);
    ::close(child->fd);
    // The tool is waited for even when it took nothing, so that it leaves no zombie.
    Expected<void> ended = waitFor(*child, tool->copy[0]);
    if (failure != 0)
        return fail(ErrorCode::Io, "cannot hand the data to " + tool->copy[0] + ": " + std::strerror(failure));
    return ended;
}

Expected<std::string> pasteFromClipboard(std::string_view mime, std::uint64_t limit) {
    Expected<ClipboardTool> tool = clipboardToolFor(mime);
    if (!tool) return fail(tool.error());
    Expected<Child> child = spawn(tool->paste, /*feed=*/false);
    if (!child) return fail(child.error());
    int failure = 0;
    std::optional<std::string> bytes = readToEnd(child->fd, limit, &failure);
    const bool tooLarge = !bytes && failure == EFBIG, failed = !bytes && !tooLarge;
    const int readError = failure;
    ::close(child->fd);
    if (tooLarge) ::kill(child->pid, SIGTERM);
    const Expected<void> ended = waitFor(*child, tool->paste[0]);
    if (tooLarge)
        return fail(ErrorCode::TooLarge, "the clipboard's data is larger than " + std::to_string(limit >> 30) + " GiB");
    if (failed) return fail(ErrorCode::Io, "cannot read from " + tool->paste[0] + ": " + std::strerror(readError));
    if (!ended) return fail(ErrorCode::Failed, ended.message() + ": the clipboard holds no " + std::string(mime));
    return std::move(*bytes);
}

}  // namespace ov::platform
