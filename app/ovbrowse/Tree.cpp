//===- Tree.cpp - ovbrowse tree: one load, then the published trees ---*- C++ -*-===//
#include <cstdio>
#include <string>

#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/host/BrowseHost.h"
#include "app/ovbrowse/host/CommandArguments.h"
#include "app/ovbrowse/host/CommandFailure.h"
#include "app/ovbrowse/host/Output.h"
#include "app/ovbrowse/host/TreeOutput.h"

namespace ov::app::browse {

void writeFailedTreeDocument(const TreeView& view, const CommandFailure& failure) {
    std::string out;
    appendTreeJson(out, view);
    appendJsonError(out, failure);
    out += '\n';
    (void)writeToStdout(out);
}

int runTree(const OutlineCommandOptions& options) {
    BrowseHost host("tree");
    if (!host.start(options.library, /*showExample=*/!options.json)) {
        if (options.json) writeFailedTreeDocument(TreeView{}, host.startFailure());
        return kExitFailure;
    }
    bool ended = host.loadAndWait();
    TreeView view = takeTreeView(host.manager(), host.description());
    if (!view.root) {
        const CommandFailure failure = host.noTree(ended);
        // --json owns standard output, on failure too: a script always sees a document.
        if (options.json) writeFailedTreeDocument(view, failure);
        return reportFailure("tree", failure);
    }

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
    } else {
        appendTreeOutline(out, view, options.outline());
    }
    if (!(written && writeToStdout(out))) return outputFailure("tree");
    return kExitSuccess;
}

}  // namespace ov::app::browse
