// The number a text begins with, as the refresh-time box is read.
#pragma once

#include <string_view>

namespace lumeroth {

// The leading decimal number of `text` as a double, 0 when there is none: leading blanks,
// an optional sign, digits with an optional decimal point, an optional exponent (E or D).
// Whatever follows is ignored ("12abc" gives 12). Too large a magnitude gives infinity.
double LeadingNumber(std::string_view text);

}  // namespace lumeroth
