#pragma once

#include <istream>
#include <string>

#include "platform/system_editor.h"
#include "program_files/op_file.h"

namespace vantor {

// The diagnostic listing of an op file ("bracket.DBBRK"): one line per op, each starting with
// the op's listing label, operands in general number format. A developer's tool; the operator
// interface offers no command for it.

// The listing line of one op, without the line end.
std::string opListingLine(const Op& op);

// The listing of the ops from the file's current position: one line per op up to the end of the
// program (listed too) or the physical end of the file (not listed, as no op is there).
std::string opListingText(std::istream& opFile);

// Writes base + ".DBBRK" for the program's op file and opens it in the editor without waiting.
[[nodiscard]] Outcome dumpOpFile(const std::string& programPath, SystemEditor& editor);

}  // namespace vantor
