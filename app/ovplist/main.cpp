//===- main.cpp - ovplist: lint, convert and inspect property lists ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "app/common/StandardOutput.h"
#include "app/common/TerminalText.h"

namespace ov::app::plisttool {

// Holds the ovplist entry point and the helpers its subcommands share for sizes, input and error
// messages. main calls run, which parses the command line, stops early if answerWithoutRunning
// gives a status, and otherwise hands the line to one subcommand. Input comes through readInput,
// directly or by way of readOrComplain, and a failure travels inside the ReadResult. complainRead
// words such a failure with describeFailure, which names a position only where the error has one,
// and complain writes it to stderr.
std::string describeFailure(const ov::plist::ReadError& e) {
    using ov::plist::ReadErrorCode;
    if (e.code == ReadErrorCode::Io || e.code == ReadErrorCode::OutOfMemory || (e.line == 0 && !e.binary))
        return "error: " + e.message;
    const std::string hint = e.code == ReadErrorCode::ExpandsTooFar ? " (a larger --max-expansion reads it)" : "";
    if (e.binary) return "error at byte " + std::to_string(e.byteOffset) + ": " + e.message + hint;
    return "error at line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": " + e.message;
}

namespace {

// "1000000", "512K", "64M", "2G" (powers of 1024); none for anything else.
std::optional<std::uint64_t> parseSize(std::string_view text) {
    std::uint64_t unit = 1;
    if (!text.empty()) {
        switch (text.back()) {
        case 'K':
        case 'k': unit = std::uint64_t{1} << 10; break;
        case 'M':
        case 'm': unit = std::uint64_t{1} << 20; break;
        case 'G':
        case 'g': unit = std::uint64_t{1} << 30; break;
        default: break;
        }
        // Only a known suffix is removed. A lone "K" leaves empty text, which is refused below.
        if (unit != 1) text.remove_suffix(1);
    }
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The digits must fill the whole text, so "64MB" fails: B is no suffix, and from_chars stops
    // at the M. Dividing tests for overflow before the multiplication can wrap; with G the largest
    // n accepted is 2^34 - 1. "512K" passes and gives 512 * 1024 = 524288.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || n > UINT64_MAX / unit)
        return std::nullopt;
    return n * unit;
}

// Standard input whole; none when it cannot be read.
std::optional<std::string> readStandardInput() {
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n == 0) return bytes;
        if (n < 0) {
            // A signal that interrupts the read is not a failure of the input, so the read is
            // tried again.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace

bool maxExpansionIsValid(const char* sub, const ov::app::CommandLine& line) {
    const std::optional<std::string> given = line.value("max-expansion");
    // An absent option is valid. The parsed number is dropped here, and readOptions parses the
    // text again.
    if (!given || parseSize(*given)) return true;
    complain(sub, "--max-expansion takes a size in bytes (\"1000000\", \"512K\", \"64M\", \"2G\"), not " + *given);
    return false;
}

// When expands is false the limit is lifted and --max-expansion is not consulted. A caller passing
// true should first have had maxExpansionIsValid accept the line, since value_or turns an
// unparsable size into the default without a word.
ov::plist::ReadOptions readOptions(const ov::app::CommandLine& line, bool expands) {
    ov::plist::ReadOptions options;
    options.json = true;
    options.maxExpandedBytes = ov::plist::kUnlimitedExpansion;
    if (expands) {
        const std::optional<std::string> given = line.value("max-expansion");
        options.maxExpandedBytes = given ? parseSize(*given).value_or(ov::plist::kDefaultMaxExpandedBytes)
                                         : ov::plist::kDefaultMaxExpandedBytes;
    }
    return options;
}

// For messages only: readInput needs the path as given, because it tests for "-" itself.
std::string inputName(const std::string& path) { return path == "-" ? "standard input" : path; }

// Only message goes through terminalSafe; sub is printed as it is, so pass a literal command name.
void complain(const char* sub, const std::string& message) {
    // Paths and key paths come from the user's files: one line, nothing raw.
    std::string line = std::string("ovplist ") + sub + ": " + ov::app::terminalSafe(message);
    std::fprintf(stderr, "%s\n", line.c_str());
}

void complainRead(const char* sub, const std::string& path, const ov::plist::ReadError& e) {
    complain(sub, path + ": " + describeFailure(e));
}

// A failure on standard input is stored in r.error with code Io, so callers handle it just as they
// handle a file that cannot be read.
ov::plist::ReadResult readInput(const std::string& path, const ov::plist::ReadOptions& options) {
    ov::plist::ReadResult r;
    if (path == "-") {
        std::optional<std::string> bytes = readStandardInput();
        if (!bytes) {
            r.error.code = ov::plist::ReadErrorCode::Io;
            r.error.message = std::string("cannot read standard input: ") + std::strerror(errno);
        } else {
            r = ov::plist::readBuffer(std::move(*bytes), options);
        }
    } else {
        r = ov::plist::readFile(path, options);
    }
    return r;
}

// The failed result is still returned after the complaint, so the caller has to test it and choose
// the exit status.
ov::plist::ReadResult readOrComplain(const char* sub, const std::string& path, const ov::plist::ReadOptions& options) {
    ov::plist::ReadResult r = readInput(path, options);
    if (!r) complainRead(sub, inputName(path), r.error);
    return r;
}

}  // namespace ov::app::plisttool

namespace {

using ov::app::plisttool::tool;

int run(int argc, char** argv) {
    ov::app::CommandLine line = ov::app::parseCommandLine(tool(), argc, argv);
    // A value here is already the exit status; the commands below run only when there is none.
    if (std::optional<int> done = ov::app::answerWithoutRunning(tool(), line)) return *done;
    if (line.command == "lint") return ov::app::plisttool::lintCommand(line);
    if (line.command == "json") return ov::app::plisttool::jsonCommand(line);
    if (line.command == "convert") return ov::app::plisttool::convertCommand(line);
    if (line.command == "get") return ov::app::plisttool::getCommand(line);
    // Any command not matched above ends up in stats, so a new command needs its own test before
    // this line.
    return ov::app::plisttool::statsCommand(line);
}

}  // namespace

int main(int argc, char** argv) {
    // Built outside the try block, so the out-of-memory handler has it ready and need not
    // allocate. "ovplist stats x" gives "ovplist stats"; with no argument, or a first one starting
    // with '-', it is "ovplist".
    const std::string program = argc > 1 && argv[1][0] != '-' ? std::string("ovplist ") + argv[1] : "ovplist";
    // Stays 1 when run throws, because the assignment is then never made.
    int status = 1;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", program.c_str());
    }
    // Reached after a normal return and after bad_alloc alike; the exit code is what this call
    // returns, not status itself.
    return ov::app::closeStandardOutput(program, status);
}
