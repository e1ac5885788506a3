#include "platform/number_text.h"

#include <cstdio>

namespace platform {

std::string numberText(double x) {
  char text[32];  // "%g" of any double fits: "-1.79769e+308"
  const int n = std::snprintf(text, sizeof text, "%g", x);
  return n > 0 ? std::string(text, std::size_t(n)) : std::string();
}

}  // namespace platform
