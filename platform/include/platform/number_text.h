#pragma once
// Numbers in the readers' messages: "%g", six significant digits, so a
// value like 1e308 reads as "1e+308" and not as hundreds of digits. One
// function for the scene reader and the film reader alike.
#include <string>

namespace platform {

std::string numberText(double x);

}  // namespace platform
