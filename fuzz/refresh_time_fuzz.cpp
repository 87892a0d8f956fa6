// Feeds the refresh-time box arbitrary text and key codes. The leading number must read as
// the C library reads the same number (the D exponent is ours), the interval put into the
// timer is always one the timer keeps, the key filter lets through only digits and
// backspace, and the "Input Error" box shows exactly when the text holds no positive number.

#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dialogs/frm_preferences.h"
#include "dialogs/leading_number.h"
#include "fuzz/fuzz_check.h"
#include "shell/application.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_perf_data.h"
#include "tests/support/fake_program.h"
#include "virtual_display/virtual_display.h"

namespace {

using lumeroth::LeadingNumber;

constexpr char kRefreshTime[] = "txtRefreshTime";

bool Same(double a, double b) {
  return a == b && std::signbit(a) == std::signbit(b);
}

// The same text read by strtod, for texts strtod reads the same way: no hexadecimal, no
// "inf" or "nan" (which the box does not accept), D written as E.
void CheckAgainstStrtod(std::string_view text) {
  if (text.find_first_not_of("0123456789.+-eEdD \t") != std::string_view::npos) return;
  std::string c(text);
  for (char& ch : c) {
    if (ch == 'd' || ch == 'D') ch = 'e';
  }
  // strtod skips more kinds of blank than the box does; both skip these.
  errno = 0;
  char* end = nullptr;
  const double expected = std::strtod(c.c_str(), &end);
  const bool underflow = errno == ERANGE && std::fabs(expected) < DBL_MIN;
  const double got = LeadingNumber(text);
  if (end == c.c_str()) {
    FUZZ_CHECK(Same(got, 0.0));
  } else if (underflow) {
    // Too small to hold: zero, or the subnormal strtod made of it.
    FUZZ_CHECK(got == 0.0 || Same(got, expected));
    FUZZ_CHECK(std::signbit(got) == std::signbit(expected));
  } else {
    FUZZ_CHECK(Same(got, expected));
  }
}

// What the program is given besides the fake toolkit.
struct Parts {
  lumeroth::VirtualDisplay display;
  lumeroth::fake::FakeClock clock;
  lumeroth::fake::FakePerfData perf;
};

struct Program : Parts, lumeroth::fake::FakeProgram {
  explicit Program(std::int32_t maximum)
      : FakeProgram(display, clock, perf, "/nonexistent", maximum) {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto maximum = input.ConsumeIntegralInRange<std::int32_t>(1, 0x7FFFFFFF);
  const std::string pasted = input.ConsumeRandomLengthString(256);
  const std::string typed = input.ConsumeRandomLengthString(64);

  CheckAgainstStrtod(pasted);
  const double value = LeadingNumber(pasted);
  FUZZ_CHECK(!std::isnan(value));
  const std::int32_t interval = lumeroth::RefreshInterval(value, maximum);
  FUZZ_CHECK(interval >= 1 && interval <= maximum);
  // Whole numbers the timer keeps go in unchanged.
  if (value >= 1 && value <= maximum && value == std::floor(value)) {
    FUZZ_CHECK(interval == static_cast<std::int32_t>(value));
  }

  Program program(maximum);
  program.app.main.mnuPreferences_Click();
  lumeroth::fake::FakeDialog* dialog = program.dialogs.Open("Preferences");
  FUZZ_CHECK(dialog != nullptr);

  // Any 16-bit code: digits and backspace pass, everything else is discarded.
  while (input.remaining_bytes() >= 2) {
    const auto code = input.ConsumeIntegral<std::int16_t>();
    const std::int16_t left = dialog->Filter(kRefreshTime, code);
    const bool passes = (code >= '0' && code <= '9') || code == 8;
    FUZZ_CHECK(left == (passes ? code : 0));
  }

  // Typing leaves nothing but digits after the ones already there.
  dialog->Paste(kRefreshTime, "");
  dialog->Type(kRefreshTime, typed);
  const std::string text = dialog->Text(kRefreshTime);
  FUZZ_CHECK(text.find_first_not_of("0123456789") == std::string::npos);

  // Leaving the box complains exactly when there is no positive number, and keeps the text.
  for (const std::string& content : {text, pasted}) {
    program.boxes.boxes.clear();
    dialog->Paste(kRefreshTime, content);
    dialog->Focus("chkFillGraph");
    const bool complained = !program.boxes.boxes.empty();
    FUZZ_CHECK(complained == (LeadingNumber(content) <= 0));
    FUZZ_CHECK(dialog->Text(kRefreshTime) == content);
    FUZZ_CHECK(dialog->focus == (complained ? kRefreshTime : "chkFillGraph"));
    dialog->Click("cmdApply");
    FUZZ_CHECK(program.timer.Interval() >= 1);
    FUZZ_CHECK(program.timer.invalidIntervals.empty());
  }
  return 0;
}
