#pragma once

#include <string>

#include "core/event_log.h"
#include "core/main_window_model.h"

namespace vantor {

// showRunTimeEstimate: when the program's op file is at least as new as the program, the status
// line shows "Run time: hh:mm:ss" (whole days dropped); otherwise it stays empty. Nothing that
// goes wrong here is shown to the operator.
void showRunTimeEstimate(MainWindowModel& window, const EventLog& log,
                         const std::string& programPath);

// The estimate's text for a number of seconds.
std::string runTimeText(long seconds);

}  // namespace vantor
