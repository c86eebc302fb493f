//===- DesktopExec.cpp - a desktop entry's Exec line as an argument vector ---*- C++ -*-===//
#include "platform/DesktopExec.h"

#include "platform/ExecLine.h"
#include "platform/URL.h"

namespace ov::platform {

// The line is split before any code is expanded, so a file name with blanks or quotes stays within
// one argument. argv is set only at the very end; on every error it stays empty, though
// hadFileCode may already be true.
ExecArguments execArguments(const DesktopEntry& entry, const std::vector<std::string>& files, bool appendFiles) {
    ExecArguments result;
    ExecWords split = splitExecLine(entry.exec);
    if (!split.words) {
        result.error = std::move(split.error);
        return result;
    }
    const std::vector<ExecWord>& words = *split.words;
    if (words.empty()) {
        result.error = "an empty Exec line";
        return result;
    }

    auto uriOf = [](const std::string& path) { return OVURL::fileURLWithPath(path).absoluteString(); };
    std::vector<std::string> argv;
    for (const ExecWord& word : words) {
        // A code that stands for a list of arguments must be the whole word.
        if (word.size() == 1 && word[0].code != 0) {
            const char letter = word[0].code;
            // With two files the word %F becomes two arguments, with none it vanishes. hadFileCode
            // is set either way, since it tells what the line holds and not what was passed.
            if (letter == 'F' || letter == 'U') {
                result.hadFileCode = true;
                for (const std::string& f : files) argv.push_back(letter == 'F' ? f : uriOf(f));
                continue;
            }
            // An icon yields two arguments, --icon and its value; without an icon neither is
            // added.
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
        for (const ExecPiece& piece : word) {
            if (piece.code == 0) {
                text += piece.text;
                onlyCodes = false;
                continue;
            }
            switch (piece.code) {
            case 'f':
            case 'u':
                result.hadFileCode = true;
                // Only the first file goes in, joined to the text around it: --open=%f with "/a b"
                // gives the single argument "--open=/a b".
                if (!files.empty()) text += piece.code == 'f' ? files.front() : uriOf(files.front());
                break;
            case 'c': text += entry.name; break;
            case 'k': text += entry.path; break;
            case 'd':
            case 'D':
            case 'n':
            case 'N':
            case 'v':
            // These add no text, so a lone %d is dropped while --dev=%d leaves --dev=.
            case 'm': break;
            // Reached when the code shares its word with other pieces, as in --files=%F, where a
            // list cannot fit into one argument.
            case 'F':
            case 'U':
            case 'i':
                result.error = std::string("the field code %") + piece.code + " inside an argument";
                return result;
            default: result.error = std::string("the unknown field code %") + piece.code; return result;
            }
        }
        if (text.empty() && onlyCodes) continue;
        argv.push_back(std::move(text));
    }
    // The line had words but all of them vanished, as with a lone %f and no files.
    if (argv.empty()) {
        result.error = "an Exec line without a program";
        return result;
    }
    // Appended files stay plain paths, never URIs. The hadFileCode test keeps a file that a code
    // already placed from being passed twice.
    if (appendFiles && !result.hadFileCode) argv.insert(argv.end(), files.begin(), files.end());
    result.argv = std::move(argv);
    return result;
}

}  // namespace ov::platform
