//===- reveal_script_fuzzer.cpp - libFuzzer target: the host's reading of reveal scripts ---*- C++ -*-===//
//
// The runner accepts a text exactly when it is one of the two scripts the plug-in writes:
// what it reads back, written out again, is the very input.
//===----------------------------------------------------------------------------===//
#include "host/OVRevealScriptReader.h"
#include "ui/MelvanoRevealScripts.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    const std::optional<OVRevealRequest> request = parseRevealScript(script);
    if (!request) return 0;
    const std::string again = request->persistentID
                                  ? ov::ui::trackRevealScript(request->playlistID, *request->persistentID)
                                  : ov::ui::playlistRevealScript(request->playlistID);
    if (again != script) std::abort();
    return 0;
}
