//===- main.cpp - ovplist: lint, convert and inspect property lists ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "app/StandardOutput.h"

namespace ovplist {

std::string describeFailure(const ov::plist::ReadError& e) {
    using ov::plist::ReadErrorCode;
    if (e.code == ReadErrorCode::Io || e.code == ReadErrorCode::OutOfMemory || (e.line == 0 && !e.binary))
        return "error: " + e.message;
    if (e.binary) return "error at byte " + std::to_string(e.byteOffset) + ": " + e.message;
    return "error at line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": " + e.message;
}

void complain(const char* sub, const std::string& message) {
    std::string line = std::string("ovplist ") + sub + ": " + message;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
}

bool helpShown(const Args& args, const char* help) {
    for (const auto& a : args)
        if (a == "-h" || a == "--help") {
            std::puts(help);
            return true;
        }
    return false;
}

bool parseFileAndFlag(const Args& args, const char* sub, std::string_view flag, std::string_view usage,
                      std::string& file, bool& flagGiven) {
    for (const auto& a : args) {
        if (a == flag) flagGiven = true;
        else if (a.size() > 1 && a[0] == '-') {
            complain(sub, "unknown option " + a);
            return false;
        } else if (file.empty()) file = a;
        else {
            complain(sub, "one file only (usage: " + std::string(usage) + ")");
            return false;
        }
    }
    if (file.empty()) {
        complain(sub, "no file given (usage: " + std::string(usage) + ")");
        return false;
    }
    return true;
}

void complainRead(const char* sub, const std::string& path, const ov::plist::ReadError& e) {
    complain(sub, path + ": " + describeFailure(e));
}

ov::plist::ReadResult readOrComplain(const char* sub, const std::string& path) {
    ov::plist::ReadResult r = ov::plist::readFile(path);
    if (!r) complainRead(sub, path, r.error);
    return r;
}

}  // namespace ovplist

namespace {

const char kUsage[] =
    "usage: ovplist COMMAND [ARGS]\n"
    "\n"
    "Reads XML and binary property lists.\n"
    "\n"
    "commands:\n"
    "  lint FILE...          check each file; prints \"FILE: OK\" or where it is damaged\n"
    "  json FILE [--pretty]  the file's value as JSON on standard output\n"
    "  convert FILE -o OUT   rewrite FILE as an XML property list in OUT\n"
    "  stats FILE [--json]   counts of each value type, deepest nesting, read time, memory\n"
    "\n"
    "Exit status: 0 done, 1 a file failed, 2 usage error.\n";

}  // namespace

namespace {

int run(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "ovplist: missing command (try ovplist --help)\n");
        return 2;
    }
    std::string cmd = argv[1];
    ovplist::Args args(argv + 2, argv + argc);
    if (cmd == "-h" || cmd == "--help" || cmd == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cmd == "lint") return ovplist::lintCommand(args);
    if (cmd == "json") return ovplist::jsonCommand(args);
    if (cmd == "convert") return ovplist::convertCommand(args);
    if (cmd == "stats") return ovplist::statsCommand(args);
    std::fprintf(stderr, "ovplist: unknown command \"%s\" (try ovplist --help)\n", cmd.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 && argv[1][0] != '-' ? std::string("ovplist ") + argv[1] : "ovplist";
    int status = 1;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", program.c_str());
    }
    return ovapp::closeStandardOutput(program, status);
}
