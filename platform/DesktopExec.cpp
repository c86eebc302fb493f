//===- DesktopExec.cpp - a desktop entry's Exec line as an argument vector ---*- C++ -*-===//
#include "platform/DesktopExec.h"

#include "platform/URL.h"

namespace ov::platform {
namespace {

/// One argument as read from the line: its text, with each field code kept as '%' plus
/// its letter and each literal '%' marked, so that a quoted "%%" and an expanded file name
/// holding '%' are never read as codes.
struct Word {
    std::string text;
    std::vector<bool> code;  // code[i]: text[i] is the '%' of a field code
};

bool isQuotedEscape(char c) { return c == '"' || c == '`' || c == '$' || c == '\\'; }

}  // namespace

std::string unescapeKeyFileValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default:  // not a key file escape: both characters stand (the Exec quoting may use it)
                out += '\\';
                out += value[i];
        }
    }
    return out;
}

ExecArguments execArguments(const DesktopEntry& entry, const std::vector<std::string>& files, bool appendFiles) {
    ExecArguments result;
    const std::string_view line = entry.exec;

    // Split into words, undoing quotes and escapes, marking field codes.
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\n') {
            ++i;
            continue;
        }
        Word word;
        bool quoted = false;
        for (; i < line.size(); ++i) {
            const char c = line[i];
            if (!quoted && (c == ' ' || c == '\t' || c == '\n')) break;
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            if (c == '\\' && i + 1 < line.size() && (!quoted || isQuotedEscape(line[i + 1]))) {
                word.text += line[++i];
                word.code.push_back(false);
                continue;
            }
            if (c == '%') {
                if (i + 1 == line.size()) {
                    result.error = "a lone % at the end of the Exec line";
                    return result;
                }
                const char letter = line[++i];
                if (letter == '%') {
                    word.text += '%';
                    word.code.push_back(false);
                    continue;
                }
                word.text += '%';
                word.code.push_back(true);
                word.text += letter;
                word.code.push_back(false);
                continue;
            }
            word.text += c;
            word.code.push_back(false);
        }
        if (quoted) {
            result.error = "an unterminated quote in the Exec line";
            return result;
        }
        words.push_back(std::move(word));
    }
    if (words.empty()) {
        result.error = "an empty Exec line";
        return result;
    }

    auto uriOf = [](const std::string& path) { return OVURL::fileURLWithPath(path).absoluteString(); };
    std::vector<std::string> argv;
    for (const Word& word : words) {
        // A code that stands for a list of arguments must be the whole word.
        if (word.text.size() == 2 && word.code[0]) {
            const char letter = word.text[1];
            if (letter == 'F' || letter == 'U') {
                result.hadFileCode = true;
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
        for (std::size_t k = 0; k < word.text.size(); ++k) {
            if (!word.code[k]) {
                text += word.text[k];
                onlyCodes = false;
                continue;
            }
            const char letter = word.text[++k];
            switch (letter) {
                case 'f':
                case 'u':
                    result.hadFileCode = true;
                    if (!files.empty()) text += letter == 'f' ? files.front() : uriOf(files.front());
                    break;
                case 'c': text += entry.name; break;
                case 'k': text += entry.path; break;
                case 'd': case 'D': case 'n': case 'N': case 'v': case 'm': break;
                case 'F': case 'U': case 'i':
                    result.error = std::string("the field code %") + letter + " inside an argument";
                    return result;
                default:
                    result.error = std::string("the unknown field code %") + letter;
                    return result;
            }
        }
        if (text.empty() && onlyCodes) continue;
        argv.push_back(std::move(text));
    }
    if (argv.empty()) {
        result.error = "an Exec line without a program";
        return result;
    }
    if (appendFiles && !result.hadFileCode) argv.insert(argv.end(), files.begin(), files.end());
    result.argv = std::move(argv);
    return result;
}

}  // namespace ov::platform
