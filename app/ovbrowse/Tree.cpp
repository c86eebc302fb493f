//===- Tree.cpp - ovbrowse tree: one load, then the published trees ---*- C++ -*-===//
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/ovbrowse/BrowseHost.h"
#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/Output.h"
#include "app/ovbrowse/TreeOutput.h"

namespace ovbrowse {
namespace {

// --json owns standard output, on failure too: a script always sees a document.
void writeEmptyDocument(const Options& options) {
    if (!options.json) return;
    std::string out;
    appendTreeJson(out, TreeView{});
    out += '\n';
    (void)writeToStdout(out);
}

}  // namespace

int runTree(const Options& options) {
    BrowseHost host("tree");
    if (!host.start(options.library, /*showExample=*/!options.json)) {
        writeEmptyDocument(options);
        return kExitFailure;
    }
    bool ended = host.loadAndWait();
    TreeView view = takeTreeView(host.manager(), host.description());

    std::string out;
    bool written = true;
    if (options.json) {
        // Written in parts: the whole text of a large library beside its tree would
        // raise the peak memory by a sixth of the file's size.
        appendTreeJson(out, view, [&](std::string& part) {
            written = written && writeToStdout(part);
            part.clear();
        });
        out += '\n';
    } else if (view.root) {
        appendTreeOutline(out, view, options.outline());
    }
    if (!(written && writeToStdout(out))) {
        std::fprintf(stderr, "ovbrowse tree: cannot write the output: %s\n", std::strerror(errno));
        return kExitFailure;
    }
    if (!view.root) {
        std::string why = ended ? host.whyNoTree() : "the load did not end within 10 minutes";
        std::fprintf(stderr, "ovbrowse tree: %s\n", why.c_str());
        return kExitFailure;
    }
    return kExitSuccess;
}

}  // namespace ovbrowse
