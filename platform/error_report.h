// The program's one form of reporting a failure: an "Error" box with the failure's number and
// description. The display driver shows it for every failed step; the shell for a failure
// that reaches one of its event handlers.
#pragma once

#include "platform/failure.h"
#include "platform/message_box.h"

namespace lumeroth {

inline constexpr char kErrorTitle[] = "Error";

// "An error has occured: " CR LF number " - " description, title "Error", OK, error icon.
void ShowErrorReport(MessageBoxes& boxes, const Failure& failure);
// The report's text alone.
std::string ErrorReportText(const Failure& failure);

}  // namespace lumeroth
