//===- ExecLine.h - an Exec line's words, quoting and escapes undone ---*- C++ -*-===//
//
// The quoting shared by desktop entries and thumbnailers: words are split at blanks; a
// quoted word keeps its blanks and takes \" \` \$ \\ as escapes; outside quotes a backslash
// takes the next character literally; %% is a percent sign and %X a field code. What the
// codes stand for is the caller's: each word comes back as pieces of literal text and
// codes, so that a quoted "%%" or an expanded value holding '%' is never read as a code.
//
// Owns: results pass to the caller. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Expected.h"
#include "platform/system/Export.h"

namespace ov::platform {

struct OV_PLATFORM_EXPORT ExecPiece {
    char code = 0;        ///< a field code's letter; 0 for literal text
    bool quoted = false;  ///< the code stood inside quotes; for text, some of it did
    std::string text;     ///< the literal text, when code is 0
};

/// One argument as written; a word that holds quotes has a literal piece, empty for "".
using ExecWord = std::vector<ExecPiece>;

/// Splits line (key file escapes already undone) into words; fails when the line is
/// malformed (an unterminated quote or a lone '%' at the end); an empty line gives no
/// words.
[[nodiscard]] OV_PLATFORM_EXPORT Expected<std::vector<ExecWord>> splitExecLine(std::string_view line);

}  // namespace ov::platform
