// The driver's failure convention and the frame buffer's one procedure.
#include "display/noritake_vfd.h"

#include <array>
#include <string>

#include "platform/error_report.h"
#include "platform/message_box.h"

namespace lumeroth {
namespace {

constexpr char kDataErrorTitle[] = "Data Error";
constexpr char kRefusalEnd[] = "]";

// Upper-case hexadecimal without prefix or leading zeros; a negative value shows as its
// 16-bit two's complement (-1 -> FFFF).
std::string Hexadecimal(std::int16_t value) {
  constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                            '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::uint32_t word = static_cast<std::uint16_t>(value);  // the two's complement word
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[word % 16]);
    word /= 16;
  } while (word != 0);
  return digits;
}

// Counts a box as open for exactly as long as Show runs, even if it throws.
class OpenBox {
 public:
  explicit OpenBox(int& count) : count_(count) { ++count_; }
  ~OpenBox() { --count_; }
  OpenBox(const OpenBox&) = delete;
  OpenBox& operator=(const OpenBox&) = delete;

 private:
  int& count_;
};

}  // namespace

modNoritakeVFD::modNoritakeVFD(PortIO& port, MessageBoxes& boxes, Clock& clock)
    : port_(port), boxes_(boxes), clock_(clock) {}

void modNoritakeVFD::Refuse(std::string_view prefix, std::int16_t value, bool hexadecimal) {
  std::string text(prefix);
  text += hexadecimal ? Hexadecimal(value) : std::to_string(value);
  text += kRefusalEnd;
  OpenBox open(iOpenBoxes_);
  boxes_.Show(text, kDataErrorTitle, MessageButtons::kOk, MessageIcon::kError);
}

void modNoritakeVFD::ReportError(const Failure& failure) {
  // Within a frame or the initialisation, with nobody to answer the boxes, the same report
  // again is held and handed over counted at the end: a port that fails every write costs a
  // count, not a box, per write.
  if (holdRepeats_ && failure.Id() == reportId_ && !report_.empty() &&
      (heldRepeats_ > 0 || boxes_.CountsRepeats())) {
    ++heldRepeats_;  // whether the boxes count is asked once a batch
    return;
  }
  HandOverRepeats();
  OpenBox open(iOpenBoxes_);
  // A port that fails fails the same way write after write: its report's text is made once.
  if (report_.empty() || failure.Id() != reportId_) {
    reportId_ = failure.Id();
    report_ = ErrorReportText(failure);
  }
  boxes_.ShowKeyed(reportId_, report_, kErrorTitle, MessageButtons::kOk, MessageIcon::kError);
}

void modNoritakeVFD::HandOverRepeats() {
  if (heldRepeats_ == 0) return;
  const std::uint64_t times = heldRepeats_;
  heldRepeats_ = 0;
  boxes_.ShowRepeats(reportId_, times);
}

void modNoritakeVFD::ClearDisplayBuffer() {
  // Every pixel off at once: no store can fail, so storing them one by one, column by column,
  // would change nothing but the cost.
  DisplayBuffer = PixelBuffer{};
}

}  // namespace lumeroth
