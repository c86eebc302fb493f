//===- Convert.cpp - ovplist convert: rewrite as an XML property list ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include "platform/plist/PlistWriter.h"

#include <cstdio>

namespace ovplist {

int convertCommand(const Args& args) {
    if (helpShown(args, "usage: ovplist convert FILE -o OUT\n"
                       "Rewrites FILE (XML or binary) as an XML property list. OUT is replaced only\n"
                       "once the new file is whole."))
        return 0;
    std::string in, out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" || a == "--output") {
            if (i + 1 == args.size()) {
                complain("convert", "-o needs a file name");
                return 2;
            }
            out = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            complain("convert", "unknown option " + a);
            return 2;
        } else if (in.empty()) {
            in = a;
        } else {
            complain("convert", "one input file only (usage: ovplist convert FILE -o OUT)");
            return 2;
        }
    }
    if (in.empty() || out.empty()) {
        complain("convert", "usage: ovplist convert FILE -o OUT");
        return 2;
    }
    ov::plist::ReadResult r = readOrComplain("convert", in);
    if (!r) return 1;
    std::string error;
    if (!ov::plist::writeXmlFile(r.root(), out, &error)) {
        complain("convert", error);
        return 1;
    }
    return 0;
}

}  // namespace ovplist
