//===- FakeFileManagerProgram.cpp - a file manager that the test bus starts on demand ---*- C++ -*-===//
//
// ovtest_fake_file_manager REPORT: named as the Exec of a D-Bus service file, it is
// started by the bus on the first call to org.freedesktop.FileManager1, answers it, writes
// the calls it answered to REPORT (a FIFO the test reads) and ends.
//===----------------------------------------------------------------------------===//
#include <cstdio>
#include <cstdlib>

#include "FakeServices.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // The bus tells a service it starts where it is.
    if (const char* starter = std::getenv("DBUS_STARTER_ADDRESS")) ::setenv("DBUS_SESSION_BUS_ADDRESS", starter, 1);
    std::vector<std::string> calls;
    {
        desktoptest::FakeFileManager fileManager;
        if (!fileManager.ready() || !fileManager.waitForCall(std::chrono::seconds(20))) return 1;
        calls = fileManager.calls();
    }  // answered and flushed
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    for (const std::string& call : calls) std::fprintf(out, "%s\n", call.c_str());
    std::fclose(out);
    return 0;
}
