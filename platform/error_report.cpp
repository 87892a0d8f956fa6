#include "platform/error_report.h"

#include <string>

namespace lumeroth {

void ShowErrorReport(MessageBoxes& boxes, const Failure& failure) {
  std::string text = "An error has occured: ";
  text += "\r\n";
  text += std::to_string(failure.Number());
  text += " - ";
  text += failure.Description();
  boxes.Show(text, kErrorTitle, MessageButtons::kOk, MessageIcon::kError);
}

}  // namespace lumeroth
