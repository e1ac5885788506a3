#include "vellora_host/param_value.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ofxParam.h"

namespace vh {

int ParamValue::integer(size_t i) const { return static_cast<int>(std::lround(number(i))); }

std::string ParamValue::toString() const {
  if (isText) return text;
  std::string out;
  char buf[32];
  for (size_t i = 0; i < numbers.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%.10g", numbers[i]);
    if (i) out += ',';
    out += buf;
  }
  return out;
}

namespace {

const ParamTypeInfo kTypes[] = {
    {kOfxParamTypeInteger, "Integer", ValueKind::Int, 1, false},
    {kOfxParamTypeDouble, "Double", ValueKind::Double, 1, true},
    {kOfxParamTypeBoolean, "Boolean", ValueKind::Int, 1, false},
    {kOfxParamTypeChoice, "Choice", ValueKind::Int, 1, false},
    {kOfxParamTypeStrChoice, "StrChoice", ValueKind::String, 1, false},
    {kOfxParamTypeRGBA, "RGBA", ValueKind::Double, 4, true},
    {kOfxParamTypeRGB, "RGB", ValueKind::Double, 3, true},
    {kOfxParamTypeDouble2D, "Double2D", ValueKind::Double, 2, true},
    {kOfxParamTypeInteger2D, "Integer2D", ValueKind::Int, 2, false},
    {kOfxParamTypeDouble3D, "Double3D", ValueKind::Double, 3, true},
    {kOfxParamTypeInteger3D, "Integer3D", ValueKind::Int, 3, false},
    {kOfxParamTypeString, "String", ValueKind::String, 1, false},
    {kOfxParamTypeCustom, "Custom", ValueKind::String, 1, false},
    {kOfxParamTypeGroup, "Group", ValueKind::None, 0, false},
    {kOfxParamTypePage, "Page", ValueKind::None, 0, false},
    {kOfxParamTypePushButton, "PushButton", ValueKind::None, 0, false},
};

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool parseDouble(const std::string& text, double& v) {
  std::string t = trim(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  return errno == 0 && end && *end == '\0' && std::isfinite(v);
}

bool parseInt(const std::string& text, double& v) {
  std::string t = trim(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(t.c_str(), &end, 10);
  if (errno != 0 || !end || *end != '\0' || n < INT32_MIN || n > INT32_MAX) return false;
  v = static_cast<double>(n);
  return true;
}

std::vector<std::string> splitComma(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t c = s.find(',', start);
    out.push_back(s.substr(start, c == std::string::npos ? std::string::npos : c - start));
    if (c == std::string::npos) break;
    start = c + 1;
  }
  return out;
}

}  // namespace

const ParamTypeInfo* paramTypeInfo(const std::string& type) {
  for (const auto& t : kTypes)
    if (type == t.type || type == t.shortName) return &t;
  return nullptr;
}

bool parseParamValue(const ParamTypeInfo& type, const std::vector<std::string>& options, const std::string& text,
                     ParamValue& out, std::string& error) {
  std::string name = type.shortName;
  if (type.kind == ValueKind::None) {
    error = name == "PushButton" ? "a push button has no value (use --press)" : "a " + name + " has no value";
    return false;
  }
  if (type.kind == ValueKind::String) {
    out = ParamValue(text);
    return true;
  }
  if (name == "Boolean") {
    std::string t = lower(trim(text));
    if (t == "true" || t == "1" || t == "on" || t == "yes") {
      out = ParamValue(true);
      return true;
    }
    if (t == "false" || t == "0" || t == "off" || t == "no") {
      out = ParamValue(false);
      return true;
    }
    error = "expected true/false/1/0/on/off, got '" + text + "'";
    return false;
  }
  if (name == "Choice") {
    double v;
    if (parseInt(text, v)) {
      if (v < 0 || v >= static_cast<double>(options.size())) {
        error = "choice index " + trim(text) + " is out of range 0.." + std::to_string(int(options.size()) - 1);
        return false;
      }
      out = ParamValue(static_cast<int>(v));
      return true;
    }
    std::string t = trim(text);
    for (size_t i = 0; i < options.size(); ++i)
      if (options[i] == t) {
        out = ParamValue(static_cast<int>(i));
        return true;
      }
    for (size_t i = 0; i < options.size(); ++i)
      if (lower(options[i]) == lower(t)) {
        out = ParamValue(static_cast<int>(i));
        return true;
      }
    std::string list;
    for (auto& o : options) list += (list.empty() ? "" : ", ") + o;
    error = "'" + text + "' is not an option (" + list + ")";
    return false;
  }
  auto parts = splitComma(text);
  if (static_cast<int>(parts.size()) != type.dims) {
    error = "expected " + std::to_string(type.dims) + (type.dims == 1 ? " number" : " comma-separated numbers") +
            ", got '" + text + "'";
    return false;
  }
  ParamValue v;
  for (auto& p : parts) {
    double d;
    bool ok = type.kind == ValueKind::Int ? parseInt(p, d) : parseDouble(p, d);
    if (!ok) {
      error = std::string("expected ") + (type.kind == ValueKind::Int ? "an integer" : "a number") + ", got '" +
              trim(p) + "'";
      return false;
    }
    v.numbers.push_back(d);
  }
  out = v;
  return true;
}

}  // namespace vh
