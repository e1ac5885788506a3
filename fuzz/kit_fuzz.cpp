// The kit reader over any JSON: it never fails, reports only colours (each
// message ends as a colour message does), keeps its clamps and invariants,
// and reading the same kit again over the result changes nothing but the
// lists it appends to. A film's drawing look read over the kit's keeps the
// look's clamps too.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "film/document/crease.h"
#include "film/document/kit.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool within(double x, double lo, double hi) { return x >= lo && x <= hi; }

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void checkLook(const sl::DrawingLook& d) {
  check(within(d.toolSize, 0.2, 4) || !d.on);
  check(within(d.darkness, 0.1, 2) || !d.on);
  check(within(d.pace, 0.1, 10) || !d.on);
  check(d.hatchSpacing >= 0);
  check(within(d.sound, 0, 2));
  for (double amount : {d.grain, d.seeThrough, d.pressure, d.buildUp, d.blobs, d.streaks, d.dust})
    check(amount == -1 || within(amount, 0, 1));
  check(within(d.construction, 0, 1) && within(d.ghost, 0, 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sl::Json value;
  std::string error;
  if (!sl::parseJson(text, value, error)) return 0;

  sl::Kit kit;
  std::vector<std::string> problems;
  check(sl::readKit(value, kit, problems));
  for (const std::string& p : problems) check(endsWith(p, " is not a colour (use \"#rrggbb\")"));

  check(within(kit.tagScale, 0.5, 3));
  check(within(kit.groundAmount, 0, 1.5) && within(kit.hatch, 0, 1.5) && within(kit.form, 0, 1));
  check(within(kit.warm, 0, 1) && within(kit.haze, 0, 1) && within(kit.halo, 0, 20));
  check(kit.cameraFocus == -1 || within(kit.cameraFocus, 0, 1));
  check(within(kit.cameraEase, 0, 2) && within(kit.shadows, 0, 2) && within(kit.fillMode, 0, 2));
  if (value.find("line")) check(kit.boilEvery >= 1);
  if (const sl::Json* marks = value.find("marks"); marks && marks->isObject())
    check(within(kit.marksAmount, 0, 2) && within(kit.marksSize, 0.3, 3));
  if (value.find("look")) check(kit.texture == sl::canonicalCrease(kit.texture));
  if (value.find("drawing")) check(kit.drawing.on);
  checkLook(kit.drawing);

  // Once more over the result: the fields are where the first read left them.
  sl::Kit again = kit;
  std::vector<std::string> second;
  sl::readKit(value, again, second);
  check(second == problems);
  check(again.roles.size() == kit.roles.size() && again.motives.size() == kit.motives.size());
  check(again.props.size() == 2 * kit.props.size() && again.glowRoles.size() == 2 * kit.glowRoles.size());
  check(again.texture == kit.texture && again.vignette == kit.vignette && again.cameraFocus == kit.cameraFocus);

  // The input as a film's drawing look over the kit's.
  std::vector<std::string> warnings;
  sl::readDrawingLook(value, kit.drawing, &warnings, "drawing");
  checkLook(kit.drawing);
  // Lists, unknown keys, numbers held and keys of the wrong kind: all said,
  // none refused.
  for (const std::string& w : warnings) check(w.rfind("drawing: ", 0) == 0 || w.rfind("drawing.", 0) == 0);
  sl::warnUnknownKeys(value, sl::drawingLookKeys(), "drawing", warnings);
  return 0;
}
