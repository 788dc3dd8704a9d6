#pragma once

#include <string>

#include "core/operator_dialogs.h"

namespace vantor {

// A program levelled with a 3D scan names the scan in its first line (its name, size and
// checksum). What the main window says about it, empty for a program that was not levelled.
std::string levellingNote(const std::string& programPath);

// Before a run, the operator is asked whether to start all the same when the program was
// levelled with a scan that stands beside it in its folder and has changed since (the plate
// scanned again), or when it is not levelled but a levelled program made from it stands in its
// folder (the levelled one meant). True: go on.
bool levellingAccepted(const std::string& programPath, const std::string& programName,
                       OperatorDialogs& dialogs);

}  // namespace vantor
