#include "film/frames/stage_reach.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "film/document/film_small.h"
#include "film/document/json.h"
#include "film/document/world.h"
#include "film/frames/draw_list.h"

namespace sl {

namespace {

constexpr double kReachFrames = 8;      // the stage reaches this many frames' widths from its box
constexpr double kDepthReaches = 16;    // depths held within this many reaches
constexpr double kFarTurns = 1e4;       // an angle of more turns than this says nothing more
// A stage edge or side past this loses a layer's own units: a layer is
// scaled for its depth about the stage's middle, and a double keeps some 16
// digits of it.
constexpr double kFarStage = 1e15;


std::string num(double x) { return formatJsonNumber(x); }

// A layer's depth as written: z when given, else depth in the kit's units.
double givenZ(const World& film, const Layer& l) { return l.zGiven ? l.z : -l.depth * film.kit.depthUnit; }

// A text in a message: quoted, cut after kQuotedBytes bytes (at a letter's
// start) so a stage written wrongly never floods the report.
constexpr std::size_t kQuotedBytes = 40;

// One element of meta.stage as the film writes it: a list or object inside
// it shortened to its brackets.
std::string writtenElement(const Json& v) {
  switch (v.kind) {
    case JsonKind::Null: return "null";
    case JsonKind::Bool: return v.boolean ? "true" : "false";
    case JsonKind::Number: return num(v.number);
    case JsonKind::String: {
      if (v.text.size() <= kQuotedBytes) return jsonQuoted(v.text);
      std::size_t cut = kQuotedBytes;
      while (cut > 0 && (static_cast<unsigned char>(v.text[cut]) & 0xC0) == 0x80) --cut;
      std::string quoted = jsonQuoted(v.text.substr(0, cut));
      return quoted.insert(quoted.size() - 1, "...");
    }
    case JsonKind::Array: return v.items.empty() ? "[]" : "[...]";
    case JsonKind::Object: break;
  }
  return v.members.empty() ? "{}" : "{...}";
}

// meta.stage as the reader takes it (a list of four), else null.
const Json* stageAsWritten(const World& film) {
  const Json* meta = film.source.find("meta");
  const Json* stage = meta && meta->isObject() ? meta->find("stage") : nullptr;
  return stage && stage->isArray() && stage->size() == 4 ? stage : nullptr;
}

// "[x, y, width, height]" as the film writes the stage; its numbers when it
// gives none of its own.
std::string writtenStage(const World& film) {
  std::string out = "[";
  if (const Json* stage = stageAsWritten(film)) {
    for (std::size_t i = 0; i < 4; ++i) out += (i ? ", " : "") + writtenElement(stage->at(i));
  } else {
    out += num(film.stageLeft) + ", " + num(film.stageTop) + ", " + num(film.stageRight - film.stageLeft) + ", " +
           num(film.stageBottom - film.stageTop);
  }
  return out + "]";
}

// What of meta.stage is not a number, each taken as 0: "its height isn't a
// number (taken as 0)"; empty when all four are numbers.
std::string stageNotNumbers(const World& film) {
  const Json* stage = stageAsWritten(film);
  if (!stage) return {};
  static const char* const kNames[] = {"x", "y", "width", "height"};
  std::vector<std::size_t> odd;
  for (std::size_t i = 0; i < 4; ++i)
    if (!stage->at(i).isNumber()) odd.push_back(i);
  if (odd.empty()) return {};
  std::string out = "its ";
  for (std::size_t k = 0; k < odd.size(); ++k) {
    if (k) out += k + 1 == odd.size() ? " and " : ", ";
    out += kNames[odd[k]];
  }
  return out + (odd.size() == 1 ? " isn't a number" : " aren't numbers") + " (taken as 0)";
}

// The reader takes a stage written narrower than one unit as the first frame.
bool writtenNarrow(const World& film) {
  const Json* stage = stageAsWritten(film);
  if (!stage) return false;
  const auto n = [stage](std::size_t i) { return stage->at(i).isNumber() ? stage->at(i).number : 0.0; };
  return (n(0) + n(2)) - n(0) < 1;
}

// The stage's warning: what the film writes, what of it isn't a number, and
// what that makes of the stage (held: what the pass holds, if anything).
void stageWarning(const World& film, std::string held, std::vector<std::string>& out) {
  if (held.empty() && writtenNarrow(film))
    held = "is less than one unit wide, too thin for any view: the stage is the first frame, [" +
           num(film.stageLeft) + ", " + num(film.stageTop) + ", " + num(film.stageRight - film.stageLeft) + ", " +
           num(film.stageBottom - film.stageTop) + "]";
  const std::string odd = stageNotNumbers(film);
  if (held.empty() && odd.empty()) return;
  std::string text = "meta.stage: " + writtenStage(film);
  if (odd.empty()) {
    text += " " + held;
  } else {
    text += ": " + odd;
    if (!held.empty()) text += ", so it " + held;
  }
  out.push_back(std::move(text));
}

}  // namespace

double stageReach(const World& film) {
  return kReachFrames * std::max({frameWidthUnits(film), frameHeightUnits(film), 1.0});
}

namespace {

// Where one side of the stage is built, and why it differs from the film's.
enum class SideHeld { no, far, thin };

SideHeld heldSide(double from, double to, double frame, double& a, double& b) {
  a = from, b = to;
  // A stage as long as any film draws lies far inside these edges and
  // this length and is built as written.
  if (std::fabs(from) > kFarStage) {
    a = 0, b = frame;
    return SideHeld::far;
  }
  // A side under one unit long (or running backwards) has no room for a
  // camera: no view of it shows anything.
  if (!(to - from >= 1)) {
    b = a + frame;
    return SideHeld::thin;
  }
  if (to - from > kFarStage) {
    b = a + frame;
    return SideHeld::far;
  }
  return SideHeld::no;
}

}  // namespace

StageBox heldStageBox(const World& film) {
  StageBox box;
  heldSide(film.stageLeft, film.stageRight, frameWidthUnits(film), box.x0, box.x1);
  heldSide(film.stageTop, film.stageBottom, frameHeightUnits(film), box.y0, box.y1);
  return box;
}

double heldDepth(const World& film, double z) {
  const double far = kDepthReaches * stageReach(film);
  // NaN (a depth unit of infinity times 0) stands at the stage plane.
  return std::isnan(z) ? 0.0 : std::clamp(z, -far, far);
}

double heldLayerZ(const World& film, const Layer& l) {
  return heldDepth(film, givenZ(film, l));
}

bool layerDepthHeld(const World& film, const Layer& l) {
  const double z = givenZ(film, l);
  return heldDepth(film, z) != z;
}

double heldGround(const World& film) {
  const StageBox b = heldStageBox(film);
  // Without meta.ground the ground is the stage's bottom: the stage's as built.
  if (!film.groundGiven && film.ground == film.stageBottom) return b.y1;
  const double h = b.y1 - b.y0;
  // A ground line far off the stage is drawn where the film's ground stands
  // without one, along the stage's bottom: what stands on it stays in view.
  if (!(film.ground <= b.y1 + h && film.ground >= b.y0 - h)) return b.y1;
  return film.ground;
}

StageBox drawnStageBox(const World& film) {
  if (film.usesPerspective()) return heldStageBox(film);
  // A flat film keeps a far stage as written (its camera only ever looks at
  // a frame of it), but a side too thin for any view shows nothing at all.
  StageBox box{film.stageLeft, film.stageTop, film.stageRight, film.stageBottom};
  if (!(box.x1 - box.x0 >= 1)) box.x1 = box.x0 + frameWidthUnits(film);
  if (!(box.y1 - box.y0 >= 1)) box.y1 = box.y0 + frameHeightUnits(film);
  return box;
}

StageBox cameraStageBox(const World& film) {
  if (film.usesPerspective()) return {film.stageLeft, film.stageTop, film.stageRight, film.stageBottom};
  return drawnStageBox(film);
}

double drawnGround(const World& film) { return film.usesPerspective() ? heldGround(film) : film.ground; }

double heldBookDepth(const World& film) {
  // A kit's book takes its depth from the stage's width: the stage as held.
  if (!film.book && film.bookLook) {
    const StageBox b = heldStageBox(film);
    return std::max(0.42 * (b.x1 - b.x0), 1200.0);
  }
  return heldDepth(film, film.bookDepth);
}

double withinTurn(double degrees) { return std::isfinite(degrees) ? std::fmod(degrees, 360.0) : 0.0; }

std::vector<std::string> stageHeldWarnings(const World& film) {
  std::vector<std::string> out;
  if (!film.usesPerspective()) {
    const StageBox box = drawnStageBox(film);
    std::string held;
    if (box.y1 - box.y0 != film.stageBottom - film.stageTop)
      held = "is less than one unit tall, too thin for any view: the camera shows [" + num(box.x0) + ", " +
             num(box.y0) + ", " + num(box.x1 - box.x0) + ", " + num(box.y1 - box.y0) + "]";
    stageWarning(film, held, out);
    return out;
  }
  StageBox box;
  const SideHeld across = heldSide(film.stageLeft, film.stageRight, frameWidthUnits(film), box.x0, box.x1);
  const SideHeld down = heldSide(film.stageTop, film.stageBottom, frameHeightUnits(film), box.y0, box.y1);
  std::string held;
  if (across != SideHeld::no || down != SideHeld::no) {
    const std::string why = down == SideHeld::thin     ? "is less than one unit tall, too thin for any view"
                            : across == SideHeld::thin ? "is less than one unit wide, too thin for any view"
                                                       : "reaches past 1e15 units, where a layer's units are lost";
    held = why + ": the stage is built in [" + num(box.x0) + ", " + num(box.y0) + ", " + num(box.x1 - box.x0) + ", " +
           num(box.y1 - box.y0) + "]";
  }
  stageWarning(film, held, out);
  if (const double g = heldGround(film); film.groundGiven && g != film.ground)
    out.push_back("meta.ground " + num(film.ground) + " lies far off the stage: the stage draws its ground at " +
                  num(g));
  // A kit's book takes its depth from the stage's width, said above.
  if (film.book && heldBookDepth(film) != film.bookDepth)
    out.push_back("meta.book.deep " + num(film.bookDepth) + " reaches farther than a frame can show: drawn " +
                  num(heldBookDepth(film)) + " deep");
  const double turns = 360 * kFarTurns;
  for (std::size_t i = 0; i < film.layers.size(); ++i) {
    const Layer& l = film.layers[i];
    const std::string where = layerWhere(int(i), l.id);
    const double z = givenZ(film, l);
    if (const double held = heldLayerZ(film, l); held != z)
      out.push_back(where + ": \"" + (l.zGiven ? "z" : "depth") + "\" " + num(l.zGiven ? l.z : l.depth) +
                    " stands farther than a frame can show: the stage draws it at z " + num(held));
    if (std::fabs(l.tilt) > turns)
      out.push_back(where + ": \"tilt\" " + num(l.tilt) + " turns more than " + num(kFarTurns) +
                    " times: drawn at its place within one turn, " + num(withinTurn(l.tilt)) + " degrees");
    if (std::fabs(l.yaw) > turns)
      out.push_back(where + ": \"yaw\" " + num(l.yaw) + " turns more than " + num(kFarTurns) +
                    " times: drawn at its place within one turn, " + num(withinTurn(l.yaw)) + " degrees");
  }
  const double R = stageReach(film);
  for (const Shot& s : film.shots) {
    if (!s.areaGiven) continue;
    const bool far = s.areaLeft < box.x0 - R || s.areaRight > box.x1 + R || s.areaTop < box.y0 - R ||
                     s.areaBottom > box.y1 + R;
    if (far)
      out.push_back("shots[" + std::to_string(s.index) +
                    "]: \"area\" reaches farther than a frame can show: the camera frames it within " + num(R) +
                    " units of the stage");
  }
  return out;
}

}  // namespace sl
