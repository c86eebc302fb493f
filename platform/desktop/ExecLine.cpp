//===- ExecLine.cpp - an Exec line's words, quoting and escapes undone ---*- C++ -*-===//
#include "platform/desktop/ExecLine.h"

namespace ov::platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isQuotedEscape(char c) { return c == '"' || c == '`' || c == '$' || c == '\\'; }

// Extends the last literal piece, or opens a new one at the start of a word or after a code. The
// quoted mark sticks: one quoted character marks the whole piece.
void addLiteral(ExecWord& word, char c, bool quoted) {
    if (word.empty() || word.back().code != 0) word.emplace_back();
    word.back().text += c;
    word.back().quoted = word.back().quoted || quoted;
}

}  // namespace

Expected<std::vector<ExecWord>> splitExecLine(std::string_view line) {
    std::vector<ExecWord> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (isBlank(line[i])) {
            ++i;
            continue;
        }
        ExecWord word;
        bool quoted = false;
        // Shares i with the outer loop and stops on the blank without consuming it. The word "play
        // %f", written with its quotes, becomes a quoted text "play ", a quoted code f, and an
        // empty quoted text from the closing quote.
        for (; i < line.size(); ++i) {
            const char c = line[i];
            if (!quoted && isBlank(c)) break;
            if (c == '"') {
                // Quotes make an argument even when nothing stands between them (""),
                // and mark the word as quoted.
                if (word.empty() || word.back().code != 0) word.emplace_back();
                word.back().quoted = true;
                quoted = !quoted;
            } else if (c == '\\' && i + 1 < line.size() && (!quoted || isQuotedEscape(line[i + 1]))) {
                addLiteral(word, line[++i], quoted);
            } else if (c == '%') {
                if (i + 1 == line.size()) return fail(ErrorCode::Failed, "a lone % at the end of the Exec line");
                const char letter = line[++i];
                // Any other letter is passed on unchecked, since judging codes is left to the
                // caller.
                if (letter == '%') addLiteral(word, '%', quoted);
                else word.push_back({letter, quoted, {}});
            } else {
                // Also takes a backslash that escapes nothing: one before an ordinary character
                // inside quotes, or one that ends the line.
                addLiteral(word, c, quoted);
            }
        }
        if (quoted) return fail(ErrorCode::Failed, "an unterminated quote in the Exec line");
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace ov::platform
