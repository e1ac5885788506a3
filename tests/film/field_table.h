#pragma once
// A record's fields beside the values they must hold, one row each, so a
// failure names the field.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "film/vector/geometry.h"

namespace filmtest {

struct FieldValue {
  std::variant<double, std::string> v;
  FieldValue(double x) : v(x) {}
  FieldValue(int x) : v(double(x)) {}
  FieldValue(bool x) : v(x ? 1.0 : 0.0) {}
  FieldValue(std::size_t x) : v(double(x)) {}
  FieldValue(const char* s) : v(std::string(s)) {}
  FieldValue(const std::string& s) : v(s) {}
  // Colours compare as their four channels in float.
  FieldValue(const sl::RGBA& c) {
    char text[96];
    std::snprintf(text, sizeof text, "rgba(%.9g, %.9g, %.9g, %.9g)", c.r, c.g, c.b, c.a);
    v = std::string(text);
  }
  bool operator==(const FieldValue& o) const { return v == o.v; }
};

inline std::ostream& operator<<(std::ostream& out, const FieldValue& f) {
  if (const double* x = std::get_if<double>(&f.v)) return out << *x;
  return out << '"' << std::get<std::string>(f.v) << '"';
}

struct Field {
  const char* name;
  FieldValue got;
  FieldValue want;
};

inline void expectFields(const std::vector<Field>& rows) {
  for (const Field& f : rows) EXPECT_EQ(f.got, f.want) << f.name;
}

// A colour written with float channels, as the records hold them.
inline sl::RGBA rgba(double r, double g, double b, double a) { return {float(r), float(g), float(b), float(a)}; }

}  // namespace filmtest
