/*
 * Turns a failure into one error box: its number and description joined as text, with only an OK
 * button.
 */
#include "shell/failure_report.h"

#include <string>

namespace lumeroth {

void ReportFailure(MessageBoxes& boxes, const Failure& failure) {
  const std::string text = "An error has occured: \r\n" + std::to_string(failure.Number()) + " - " +
                           failure.Description();
  boxes.Show(text, kErrorTitle, MessageButtons::kOk, MessageIcon::kError);
}

}  // namespace lumeroth
