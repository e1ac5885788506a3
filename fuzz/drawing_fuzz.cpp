// The drawing reader over any JSON (drawn figures too): it never throws or
// crashes, says each fault once with the drawing's name in front (and each
// value of the wrong kind as a warning, with what it gave), keeps its
// clamps, numbers the parts 0, 1, 2 ... depth-first, and reads the same value
// the same way twice. What the drawing budget lets through is then flattened
// as a small frame would, within the points the budget counted.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawing_flatten.h"
#include "film/document/drawing_budget.h"
#include "film/document/drawing_read.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void checkParts(const std::vector<sl::DPart>& parts, int* next) {
  for (const sl::DPart& p : parts) {
    if (next) check(p.index == (*next)++);
    check(p.tilt >= 0 && p.tilt <= 1);
    check(p.thick >= 0);
    check(!p.path || !p.path->verbs.empty());
    if (p.wheelKind != 0) check(p.teeth >= 3 && p.teeth <= 60 && p.wheelRadius >= 1);
    else if (p.teeth != 0) check(p.teeth >= 4 && p.teeth <= 200 && p.gearRadius >= 1);
    if (p.draw) {
      check(p.draw->pace >= 0.05);
      check(p.draw->pressure >= 0.05 && p.draw->pressure <= 1);
      check(p.draw->spacing >= 0);
      check(p.draw->fill >= -1 && p.draw->fill <= 4);
    }
    checkParts(p.children, next);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sl::Json value;
  std::string error;
  if (!sl::parseJson(text, value, error)) return 0;

  sl::Drawing drawing;
  std::vector<std::string> problems, warnings;
  const bool ok = sl::readDrawingEntry("fuzz", value, drawing, problems, &warnings);
  // A drawn figure is read whatever it holds; any other drawing is true
  // exactly when nothing was said.
  const sl::Json* drawn = value.find("drawn");
  if (drawn && drawn->isObject()) {
    check(ok);
    check(drawing.rig == "person" && drawing.face && drawing.views.size() == 4);
  } else {
    check(ok == problems.empty());
  }
  for (const std::string& p : problems) check(p.rfind("drawing \"fuzz\"", 0) == 0);
  // A value passed over is said as one, with what it gave.
  for (const std::string& w : warnings) check(w.rfind("drawing \"fuzz\"", 0) == 0 && w.back() == ')');
  check(drawing.name == "fuzz");
  int next = 0;
  checkParts(drawing.parts, &next);
  for (const auto& [name, view] : drawing.views) {
    checkParts(view.parts, nullptr);
    for (const auto& [face, parts] : view.faces) checkParts(parts, nullptr);
  }

  // Read again over the result: the same drawing and the same problems.
  sl::Drawing again = drawing;
  std::vector<std::string> second, secondWarnings;
  check(sl::readDrawingEntry("fuzz", value, again, second, &secondWarnings) == ok);
  check(second == problems && secondWarnings == warnings);
  check(again.parts.size() == drawing.parts.size() && again.views.size() == drawing.views.size());

  sl::DrawingBudget budget;
  std::vector<std::string> over;
  budget.admit(drawing, over);
  check(over.size() <= 1);
  check(vellora_fuzz::flattenDrawing(drawing) <= sl::kMaxDrawingPoints);
  return 0;
}
