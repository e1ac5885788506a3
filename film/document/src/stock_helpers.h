#pragma once
// Steps the stock figure builders share.
#include <string>

namespace sl::stock_helpers {

inline const std::string& orElse(const std::string& a, const std::string& b) { return a.empty() ? b : a; }

}  // namespace sl::stock_helpers
