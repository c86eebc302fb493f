//===- DesktopExec.cpp - a desktop entry's Exec line as argument vectors ---*- C++ -*-===//
#include "platform/desktop/DesktopExec.h"

#include <algorithm>
#include <cstdlib>

#include "platform/desktop/ExecLine.h"
#include "platform/system/Expected.h"
#include "platform/system/Processes.h"
#include "platform/system/URL.h"

namespace ov::platform {
namespace {

std::string uriOf(const std::string& path) { return URL::fileURLWithPath(path).absoluteString(); }

bool isFileCode(char code) { return code == 'f' || code == 'u' || code == 'F' || code == 'U'; }
bool takesOneFile(char code) { return code == 'f' || code == 'u'; }

/// Where a shell reading text stands at its end.
enum class ShellState { Plain, InSingleQuotes, InDoubleQuotes, AfterBackslash };

ShellState shellStateAfter(std::string_view text) {
    ShellState state = ShellState::Plain;
    bool escaped = false;
    for (const char c : text) {
        if (escaped) {
            escaped = false;
            continue;
        }
        switch (state) {
        case ShellState::InSingleQuotes:
            if (c == '\'') state = ShellState::Plain;
            break;
        case ShellState::InDoubleQuotes:
            if (c == '"') state = ShellState::Plain;
            else if (c == '\\') escaped = true;
            break;
        default:
            if (c == '\'') state = ShellState::InSingleQuotes;
            else if (c == '"') state = ShellState::InDoubleQuotes;
            else if (c == '\\') escaped = true;
        }
    }
    return escaped ? ShellState::AfterBackslash : state;
}

/// value written so that a shell that has read before takes it as plain data: quoted
/// where the shell stands outside quotes, inside single quotes by closing and reopening
/// them, inside double quotes with $ ` " \ escaped; none after a lone backslash, where
/// no quoting can keep the value's first character from being escaped.
std::optional<std::string> quotedForShell(std::string_view before, std::string_view value) {
    switch (shellStateAfter(before)) {
    case ShellState::Plain: return shellQuoted(value);
    case ShellState::InSingleQuotes: return "'" + shellQuoted(value) + "'";
    case ShellState::InDoubleQuotes: {
        std::string out;
        for (const char c : value) {
            if (c == '$' || c == '`' || c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out;
    }
    case ShellState::AfterBackslash: break;
    }
    return std::nullopt;
}

/// The words with their codes expanded for files (%f %u take the first), or why not.
Expected<ExecArgv> expandWords(const std::vector<ExecWord>& words, const DesktopEntry& entry,
                               const std::vector<std::string>& files) {
    ExecArgv argv;
    for (const ExecWord& word : words) {
        // A code that stands for a list of arguments must be the whole word.
        if (word.size() == 1 && word[0].code != 0) {
            const char letter = word[0].code;
            if (letter == 'F' || letter == 'U') {
                for (const std::string& f : files) argv.push_back(letter == 'F' ? f : uriOf(f));
                continue;
            }
            if (letter == 'i') {
                if (!entry.icon.empty()) {
                    argv.emplace_back("--icon");
                    argv.push_back(entry.icon);
                }
                continue;
            }
        }
        std::string text;
        bool onlyCodes = true;  // a word made of codes alone that expand to nothing is dropped
        // A word with quotes is one a shell will read (sh -c "player %f"): every code in
        // it, inside the quotes or beside them, is quoted for that shell.
        const bool forShell = std::any_of(word.begin(), word.end(), [](const ExecPiece& p) { return p.quoted; });
        for (const ExecPiece& piece : word) {
            if (piece.code == 0) {
                text += piece.text;
                onlyCodes = false;
                continue;
            }
            // Quoted for the shell as GLib does, and for where the shell stands in the
            // text before it, so that the name of a file is only ever data.
            bool quotable = true;
            auto put = [&](const std::string& value) {
                if (!forShell) {
                    text += value;
                } else if (std::optional<std::string> quoted = quotedForShell(text, value)) {
                    text += *quoted;
                } else {
                    quotable = false;
                }
            };
            switch (piece.code) {
            case 'f':
            case 'u':
                if (!files.empty()) put(piece.code == 'f' ? files.front() : uriOf(files.front()));
                break;
            case 'c': put(entry.localizedName.empty() ? entry.name : entry.localizedName); break;
            case 'k': put(entry.path); break;
            case 'd':
            case 'D':
            case 'n':
            case 'N':
            case 'v':
            case 'm': break;
            case 'F':
            case 'U':
            case 'i':
                if (!forShell)
                    return fail(ErrorCode::Unsupported,
                                std::string("the field code %") + piece.code + " inside an argument");
                // Several words for one shell: each quoted, a blank after each (as GLib).
                if (piece.code == 'i') {
                    if (!entry.icon.empty()) {
                        text += "--icon ";
                        put(entry.icon);
                    }
                } else {
                    for (const std::string& f : files) {
                        put(piece.code == 'F' ? f : uriOf(f));
                        text += ' ';
                    }
                }
                break;
            default: return fail(ErrorCode::Unsupported, std::string("the unknown field code %") + piece.code);
            }
            if (!quotable)
                return fail(ErrorCode::Unsupported,
                            std::string("the field code %") + piece.code + " after a backslash inside quotes");
        }
        if (text.empty() && onlyCodes) continue;
        argv.push_back(std::move(text));
    }
    if (argv.empty()) return fail(ErrorCode::Unsupported, "an Exec line without a program");
    return argv;
}

}  // namespace

std::string shellQuoted(std::string_view value) {
    std::string out = "'";
    for (const char c : value) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

Expected<ExecCommands> execArguments(const DesktopEntry& entry, const std::vector<std::string>& files,
                                      bool appendFiles) {
    Expected<std::vector<ExecWord>> split = splitExecLine(entry.exec);
    if (!split) return fail(split.error());
    const std::vector<ExecWord>& words = *split;
    if (words.empty()) return fail(ErrorCode::Failed, "an empty Exec line");
    ExecCommands result;
    bool oneFileCode = false;
    for (const ExecWord& word : words)
        for (const ExecPiece& piece : word) {
            result.hadFileCode = result.hadFileCode || isFileCode(piece.code);
            oneFileCode = oneFileCode || takesOneFile(piece.code);
        }

    // %f and %u take one file: a process for each file, in order. A line without a file
    // code is read as ending in %f.
    const bool perFile = oneFileCode || (!result.hadFileCode && appendFiles);
    if (!perFile || files.empty()) {
        Expected<ExecArgv> argv = expandWords(words, entry, result.hadFileCode ? files : std::vector<std::string>{});
        if (!argv) return fail(argv.error());
        result.commands.push_back(std::move(*argv));
    } else {
        for (const std::string& file : files) {
            Expected<ExecArgv> argv = expandWords(words, entry, {file});
            if (!argv) return fail(argv.error());
            if (!result.hadFileCode) argv->push_back(file);
            result.commands.push_back(std::move(*argv));
        }
    }
    return result;
}

std::optional<ExecArgv> inTerminal(const ExecArgv& argv) {
    std::optional<std::string> terminal;
    if (const char* chosen = std::getenv("TERMINAL"); chosen && *chosen) terminal = findExecutable(chosen);
    if (!terminal) terminal = findExecutable("x-terminal-emulator");
    if (!terminal) return std::nullopt;
    ExecArgv command{*terminal, "-e"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

}  // namespace ov::platform
