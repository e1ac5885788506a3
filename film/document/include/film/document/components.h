#pragma once
// The fifteen built-in components: names, one line of help, default boxes and
// the documented dials with their ranges and defaults. The film reader checks
// a layer's dials against this catalogue and fills in the defaults; the
// component painters read dials through numberParam and textParam.
#include <string>
#include <vector>

#include "film/document/json.h"

namespace sl {

// One documented dial.
struct ComponentParam {
  std::string name;
  std::string type;  // "number", "text", "list", "choice" or "flag"
  std::string help;
  double min = 0, max = 1;  // the accepted range of a "number"
  Json defaultValue;        // what a layer that leaves the dial out gets
  std::vector<std::string> choices;  // the words of a "choice" (may hold "")
};

// One built-in component.
struct ComponentInfo {
  std::string name;
  std::string description;
  std::vector<ComponentParam> params;  // in documentation order, ending with "w" and "h"
  double boxWidth = 600, boxHeight = 400;
};

// Catalogue order (chart, crowd, counter, diagram, loop, myth-truth, gauge,
// burst, stream, water, motion-arrow, clock, heap, fill-dots, pop-word);
// built once, safe from any thread.
const std::vector<ComponentInfo>& componentCatalog();

// Exact, case-sensitive; null when no built-in component has that name.
const ComponentInfo* findComponent(const std::string& name);

// The box of a component layer: the catalogue's box (600 x 400 for a name it
// lacks), replaced by the number dials "w" and "h", then held to the range
// those dials document (for a name the catalogue lacks, 1 .. 20000).
void componentBox(const std::string& name, const Json& params, double& width, double& height);

// The member's number, or def when it is missing or not a number.
double numberParam(const Json& params, const std::string& key, double def);
// A copy of the member's text, or def when it is missing or not a text.
std::string textParam(const Json& params, const std::string& key, const std::string& def);

// True when every number dial of the component lies in its documented range.
// Otherwise false, with out a copy of params whose number dials are held to
// their ranges (NaN takes the dial's default). Renderers loop and allocate by
// these values, so they only ever see dials in range.
bool componentParamsInRange(const ComponentInfo& info, const Json& params, Json& out);

}  // namespace sl
