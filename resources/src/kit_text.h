#pragma once
// Numbers and strings written into the kits' JSON files (shapes, figures).
#include <cmath>
#include <cstdio>
#include <string>

namespace resgen {

// A kit coordinate: two decimals at most, trailing zeros dropped, no "-0".
inline std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", std::abs(v) < 0.005 ? 0.0 : v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// JSON text with the two characters a path or word could need escaped.
inline std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace resgen
