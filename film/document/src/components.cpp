// The component catalogue's lookups, the box of a component layer, the dial
// getters and the range guard; the content is component_tables.cpp.
#include "film/document/components.h"

#include <algorithm>
#include <cmath>

#include "component_tables.h"

namespace sl {

namespace {

// A box dial of a name the catalogue lacks: no documented range, so the
// widest any component documents.
constexpr double kLooseBoxMin = 1, kLooseBoxMax = 20000;

// Compares text, since p.name is a string; the pointer stays good as long as info does.
const ComponentParam* paramNamed(const ComponentInfo& info, const char* name) {
  for (const ComponentParam& p : info.params)
    if (p.name == name) return &p;
  return nullptr;
}

// NaN is caught first because std::clamp's comparisons are false for it and would hand it straight
// back.
double held(double x, double lo, double hi, double fallback) {
  if (std::isnan(x)) return fallback;
  return std::clamp(x, lo, hi);
}

}  // namespace

// Built on the first call and const from then on, so pointers from findComponent stay valid for
// the rest of the run.
const std::vector<ComponentInfo>& componentCatalog() {
  static const std::vector<ComponentInfo> catalog = buildComponentTables();
  return catalog;
}

const ComponentInfo* findComponent(const std::string& name) {
  for (const ComponentInfo& c : componentCatalog())
    if (c.name.size() == name.size() && c.name == name) return &c;
  return nullptr;
}

// An unknown name still gets a box: 600 by 400 unless params give a size, held between 1 and
// 20000.
void componentBox(const std::string& name, const Json& params, double& width, double& height) {
  const ComponentInfo* info = findComponent(name);
  const double w0 = info ? info->boxWidth : 600, h0 = info ? info->boxHeight : 400;
  const ComponentParam* pw = info ? paramNamed(*info, "w") : nullptr;
  const ComponentParam* ph = info ? paramNamed(*info, "h") : nullptr;
  width = held(numberParam(params, "w", w0), pw ? pw->min : kLooseBoxMin, pw ? pw->max : kLooseBoxMax, w0);
  height = held(numberParam(params, "h", h0), ph ? ph->min : kLooseBoxMin, ph ? ph->max : kLooseBoxMax, h0);
}

double numberParam(const Json& params, const std::string& key, double def) {
  const Json* v = params.find(key);
  return v && v->isNumber() ? v->number : def;
}

std::string textParam(const Json& params, const std::string& key, const std::string& def) {
  const Json* v = params.find(key);
  return v && v->isString() ? v->text : def;
}

// Writes out only when it returns false; on true the caller goes on using params. A gauge level of
// 1.7 gives false, with 1 in out.
bool componentParamsInRange(const ComponentInfo& info, const Json& params, Json& out) {
  const auto outside = [&](const ComponentParam& p) {
    const Json* v = params.find(p.name);
    // The negated test also counts NaN as outside, as x < min || x > max would not.
    return p.type == "number" && v && v->isNumber() && !(v->number >= p.min && v->number <= p.max);
  };
  if (std::none_of(info.params.begin(), info.params.end(), outside)) return true;
  out = params;
  for (const ComponentParam& p : info.params) {
    if (!outside(p)) continue;
    // Can't be null: outside has just found a number under this name in params, and out is its
    // copy.
    Json* v = out.find(p.name);
    v->number = held(v->number, p.min, p.max, p.defaultValue.isNumber() ? p.defaultValue.number : p.min);
  }
  return false;
}

}  // namespace sl
