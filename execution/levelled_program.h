#pragma once

#include <string>

#include "core/operator_dialogs.h"

namespace vantor {

// A program levelled with a 3D scan names the scan in its first line (its name, size and
// checksum). What the main window says about it, empty for a program that was not levelled.
std::string levellingNote(const std::string& programPath);

// Before a run: when the program was levelled with a scan that stands beside it in its folder
// and has changed since (the plate scanned again), the operator is asked whether to start with
// the old levelling all the same. True: go on.
bool levelledScanAccepted(const std::string& programPath, const std::string& programName,
                          OperatorDialogs& dialogs);

}  // namespace vantor
