//===- exec_line_fuzzer.cpp - libFuzzer target: desktop entry Exec lines ---*- C++ -*-===//
//
// Any Exec line (from any installed desktop entry) is expanded or refused without a fault;
// an expansion never loses a file: with one file given, some argument holds it whole. And
// a hostile file name is only ever data: expanded in place of a plain name it gives the
// same processes with as many arguments, and where the name went in quoted for a shell
// (sh -c "player %f"), the shell acts on the same characters as with the plain name.
//===----------------------------------------------------------------------------===//
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/desktop/DesktopExec.h"
#include "platform/desktop/KeyFile.h"
#include "platform/system/URL.h"

namespace {

/// The characters a POSIX shell acts on in text: outside quotes blanks, operators and
/// expansions, inside double quotes $ and `; quoted and escaped characters are data.
std::string activeCharacters(std::string_view text) {
    enum { Plain, Single, Double } state = Plain;
    std::string active;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (state == Single) {
            if (c == '\'') state = Plain;
        } else if (state == Double) {
            if (c == '"') state = Plain;
            else if (c == '\\') ++i;
            else if (c == '$' || c == '`') active += c;
        } else if (c == '\'') {
            state = Single;
        } else if (c == '"') {
            state = Double;
        } else if (c == '\\') {
            ++i;
        } else if (std::string_view("|&;<>()$`*?[#~ \t\n").find(c) != std::string_view::npos) {
            active += c;
        }
    }
    return active;
}

ov::platform::Expected<ov::platform::ExecCommands> expand(const ov::platform::DesktopEntry& entry, const std::string& file) {
    return ov::platform::execArguments(entry, {file}, /*appendFiles=*/true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ov::platform::DesktopEntry entry;
    entry.exec = ov::platform::unescapeKeyFileValue(std::string_view(reinterpret_cast<const char*>(data), size));
    entry.name = entry.localizedName = "Melvano";
    entry.icon = "melvano";
    entry.path = "/apps/melvano.desktop";
    const std::string plain = "/music/plain.m4a";
    const ov::platform::Expected<ov::platform::ExecCommands> reference = expand(entry, plain);
    if (!reference) {
        if (reference.message().empty()) std::abort();
        return 0;
    }
    // Each holds a ' and a $, so that no quoted form of it contains it as it is.
    static const std::string kHostile[] = {
        "/music/it's a $5; \"deal\" %f.m4a",
        "/music/$(touch PWN)'.m4a",
        "/music/'`id`'\\\"; rm -rf ~ #$HOME\n|&<>*?[a].m4a",
        "/music/\\'$'\\\\'\"'\"\".m4a",
    };
    for (const std::string& file : kHostile) {
        const ov::platform::Expected<ov::platform::ExecCommands> result = expand(entry, file);
        if (!result || result->commands.size() != reference->commands.size()) std::abort();
        const std::string uri = ov::platform::URL::fileURLWithPath(file).absoluteString();
        bool kept = false;
        for (std::size_t c = 0; c < result->commands.size(); ++c) {
            const ov::platform::ExecArgv& argv = result->commands[c];
            const ov::platform::ExecArgv& plainArgv = reference->commands[c];
            if (argv.empty() || argv.size() != plainArgv.size()) std::abort();
            for (std::size_t i = 0; i < argv.size(); ++i) {
                // The name as it is, where a code stood outside quotes: data for the program.
                if (argv[i].find(file) != std::string::npos || argv[i].find(uri) != std::string::npos) {
                    kept = true;
                    continue;
                }
                if (activeCharacters(argv[i]) != activeCharacters(plainArgv[i])) std::abort();
                kept = kept || argv[i] != plainArgv[i];
            }
        }
        if (!kept) std::abort();
    }
    return 0;
}
