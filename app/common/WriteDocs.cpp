//===- WriteDocs.cpp - writes a tool's manual pages and shell completions ---*- C++ -*-===//
//
// A build-time program, linked with one tool's table and manual (documentedTool,
// documentedManual): `TOOL_docs SHARE` writes SHARE/man/man1/*.1 and the completions
// under SHARE as they are installed below PREFIX/share.
//===----------------------------------------------------------------------------===//
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/common/Completion.h"
#include "app/common/ManualPage.h"
#include "app/common/ToolManual.h"

namespace {

bool write(const std::filesystem::path& path, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SHARE\n", argv[0]);
        return 2;
    }
    const std::filesystem::path share = argv[1];
    const ov::app::ToolTable& tool = ov::app::documentedTool();
    const ov::app::ToolManual& manual = ov::app::documentedManual();
    const std::string name(tool.name);
    bool ok = true;
    for (const ov::app::ManualPageFile& page : ov::app::manualPages(tool, manual))
        ok = write(share / "man" / "man1" / page.name, page.text) && ok;
    ok = write(share / "bash-completion" / "completions" / name, ov::app::bashCompletion(tool, manual)) && ok;
    ok = write(share / "zsh" / "vendor-completions" / ("_" + name), ov::app::zshCompletion(tool, manual)) && ok;
    ok = write(share / "fish" / "vendor_completions.d" / (name + ".fish"), ov::app::fishCompletion(tool, manual)) && ok;
    return ok ? 0 : 1;
}
