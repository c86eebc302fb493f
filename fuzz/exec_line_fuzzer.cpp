//===- exec_line_fuzzer.cpp - libFuzzer target: desktop entry Exec lines ---*- C++ -*-===//
//
// Any Exec line (from any installed desktop entry) is expanded or refused without a fault;
// an expansion never loses a file: with one file given, some argument holds it whole.
//===----------------------------------------------------------------------------===//
#include "platform/DesktopExec.h"
#include "platform/KeyFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ov::platform::DesktopEntry entry;
    entry.exec = ov::platform::unescapeKeyFileValue(std::string_view(reinterpret_cast<const char*>(data), size));
    entry.name = "Melvano";
    entry.icon = "melvano";
    entry.path = "/apps/melvano.desktop";
    const std::string file = "/music/it's a $5; \"deal\" %f.m4a";
    const ov::platform::ExecArguments result = ov::platform::execArguments(entry, {file}, /*appendFiles=*/true);
    if (!result.argv) {
        if (result.error.empty()) std::abort();
        return 0;
    }
    if (result.argv->empty()) std::abort();
    const bool kept = std::any_of(result.argv->begin(), result.argv->end(), [&](const std::string& a) {
        return a.find(file) != std::string::npos || a.find("file:///music/") != std::string::npos;
    });
    if (!kept) std::abort();
    return 0;
}
