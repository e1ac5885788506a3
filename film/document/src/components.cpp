#include "film/document/components.h"

namespace sl {

namespace {

ComponentParam number(const char* name, const char* help, double lo, double hi, double def) {
  ComponentParam p;
  p.name = name;
  p.type = "number";
  p.help = help;
  p.min = lo;
  p.max = hi;
  p.def = Json(def);
  return p;
}

ComponentParam text(const char* name, const char* help, const char* def) {
  ComponentParam p;
  p.name = name;
  p.type = "text";
  p.help = help;
  p.def = Json(def);
  return p;
}

std::vector<ComponentInfo> makeCatalog() {
  std::vector<ComponentInfo> c;
  c.push_back({"burst", "a flash of rays around a point", {number("rays", "how many rays", 3, 40, 12),
                                                           number("speed", "how fast the rays grow", 0, 10, 1)},
               300, 300});
  c.push_back({"clock", "a clock face whose hands turn", {number("hours", "the time shown at the start", 0, 24, 3),
                                                          number("speed", "hours a second", 0, 100, 1)},
               300, 300});
  c.push_back({"counter", "a number that counts from one value to another",
               {number("from", "the first value", -1e9, 1e9, 0), number("to", "the last value", -1e9, 1e9, 100),
                text("unit", "written after the number", "")},
               400, 160});
  c.push_back({"fill-dots", "dots or small drawings that fill up a share",
               {text("drawing", "the drawing each dot shows", "person"),
                number("count", "how many", 1, 500, 40), number("share", "how many are filled", 0, 1, 0.5)},
               600, 400});
  return c;
}

}  // namespace

const std::vector<ComponentInfo>& componentCatalog() {
  static const std::vector<ComponentInfo> catalog = makeCatalog();
  return catalog;
}

const ComponentInfo* findComponent(const std::string& name) {
  for (const ComponentInfo& c : componentCatalog())
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace sl
