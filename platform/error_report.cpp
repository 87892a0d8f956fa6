/*
 * Builds the report text from a failure's number and message, then shows it in a box with a fixed
 * title, button and icon.
 */
#include "platform/error_report.h"

#include <string>

namespace lumeroth {

std::string ErrorReportText(const Failure& failure) {
  std::string text = "An error has occured: ";
  text += "\r\n";
  text += std::to_string(failure.Number());
  text += " - ";
  text += failure.what();
  return text;
}

void ShowErrorReport(MessageBoxes& boxes, const Failure& failure) {
  boxes.Show(ErrorReportText(failure), kErrorTitle, MessageButtons::kOk, MessageIcon::kError);
}

}  // namespace lumeroth
