/*
 * Turns an op file into readable text and opens that text in the editor. opListingLine renders one
 * op. opListingText reads ops until the end of the program. dumpOpFile finds a part program's op
 * file, skips its header, writes the listing beside it and asks the editor to open the listing.
 */
#include "program_files/op_listing.h"

#include <fstream>
#include <span>

#include "core/number_format.h"
#include "platform/atomic_file.h"
#include "program_files/program_files.h"

namespace vantor {

std::string opListingLine(const Op& op) {
    const std::string value = std::to_string(op.value);
    // The switch names every OpCode; the empty string after it is reached only for a value outside
    // the enum.
    switch (op.code) {
        case OpNonContinuousMove: {
            const NonContinuousMove& m = op.move;
            // `which` is shown as a plain number, so the machine-position bit shows up as 128
            // added to the axis bits.
            std::string line = "OP0:NONCM, which=" + std::to_string(m.which);
            for (int axis = 0; axis < kMotionAxes; ++axis)
                line += ", endp(" + std::to_string(axis) +
                        ")=" + formatGeneralNumber(m.endp[static_cast<std::size_t>(axis)]);
            return line + " , dist=" + formatGeneralNumber(m.dist) +
                   ", vel=" + formatGeneralNumber(m.vel);
        }
        case OpSpindle:
            return "OP5:spindle," + value;
        case OpOutputs:
            return "OP6:outputs," + value;
        case OpToolChange:
            return "OP7:toolchange," + value;
        case OpMiscPause:
            return "OP8:misc pause";
        case OpDwell:
            return "OP9:dwell," + value;
        case OpContinuousBlock:
            return "OP16:CMRUN, size=" + value;
        case OpSpindleRpm:
            return "OP BB:spinrpm," + value;
        case OpEndOfProgram:
            return "OP255:EOF";
    }
    return {};
}

std::string opListingText(std::istream& opFile) {
    std::string text;
    for (;;) {
        const Op op = readOp(opFile);
        // readOp reports the physical end of the file as the end of the program; the listing
        // shows only ops that are really there.
        if (op.code == OpEndOfProgram && opFile.eof()) break;
        text += opListingLine(op);
        text += '\n';
        // A real OpEndOfProgram record is listed and then ends the listing, so bytes after it are
        // not shown.
        if (op.code == OpEndOfProgram) break;
    }
    return text;
}

Outcome dumpOpFile(const std::string& programPath, SystemEditor& editor) {
    const std::optional<std::string> base = programBaseName(programPath);
    if (!base) return Outcome::failure("Not a part program: " + programPath);
    const std::string opFileName = programFileNames(*base).opFile;
    std::ifstream opFile(opFileName, std::ios::binary);
    if (!opFile) return Outcome::failure("Cannot open " + opFileName);
    std::string text;
    // A file shorter than a header gives an empty listing, which is still written and opened.
    if (readOpFileHeader(opFile)) text = opListingText(opFile);
    opFile.close();

    const std::string listing = *base + std::string(kListingFileExtension);
    const Outcome written = replaceFileContents(
        listing, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (written.failed()) return written;
    // The result is the editor's outcome, so a listing that was written but fails to open still
    // reports failure.
    return editor.openFile(listing);
}

}  // namespace vantor
