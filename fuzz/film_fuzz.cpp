// The film reader over any JSON: it never fails or returns null, every
// problem is a message, and what it stores keeps the reader's invariants
// (ids index their layers, parent chains end within 64 steps, integers
// within their ranges, a usable stage, a frame rate above 0 and times that
// stay finite). The drawings the film's budget let through are flattened as a
// small frame would: within the film's points; the texts it let through are
// within their characters and lines, and their outlines within the film's
// points.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "drawing_flatten.h"
#include "film/document/drawing_budget.h"
#include "film/document/film_reader.h"
#include "film/document/text_budget.h"
#include "film/vector/text_path.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool withinLimits(const std::string& text) {
  return sl::textCharacters(text) <= sl::kMaxTextCharacters && sl::textLines(text) <= sl::kMaxTextLines;
}

// Every text inside a value (a dial) within its limits.
void checkTexts(const sl::Json& value) {
  if (value.isString()) check(withinLimits(value.text));
  for (const sl::Json& item : value.items) checkTexts(item);
  for (const auto& [key, member] : value.members) checkTexts(member);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sl::Json value;
  std::string error;
  if (!sl::parseJson(text, value, error)) return 0;
  // A folder that does not exist: files a film names are not found.
  const auto film = sl::buildWorld(value, "/nonexistent-film-folder/world.json", "");
  check(film != nullptr);
  if (!value.isObject()) {
    check(film->errors.size() == 1 && film->layers.empty());
    return 0;
  }
  for (const std::string& e : film->errors) check(!e.empty());
  for (const std::string& w : film->warnings) check(!w.empty());
  check(film->width >= 16 && film->width <= 16384 && film->height >= 16 && film->height <= 16384);
  check(film->motionBlur >= 0 && film->motionBlur <= 16);
  check(film->stageRight - film->stageLeft >= 1);
  check(std::isfinite(film->stageRight) && std::isfinite(film->stageBottom));
  check(film->fps > 0 && film->fps <= sl::kMaxFilmFps);
  for (const sl::Action& a : film->actions) check(std::isfinite(a.start) && std::isfinite(a.forSeconds) && a.count >= 1);
  for (const sl::Shot& s : film->shots) check(std::isfinite(s.start));
  for (const sl::Sound& s : film->sounds) check(std::isfinite(s.start) && std::isfinite(s.untilTime));
  check(film->focus == -2 || film->focus == -1 || film->focus == 0.35 || (film->focus >= 0 && film->focus <= 1));
  const int count = int(film->layers.size());
  for (const auto& [id, index] : film->layerIndex) check(index >= 0 && index < count && film->layers[index].id == id);
  for (const sl::Layer& l : film->layers) {
    check(film->layerIndex.count(l.id) == 1);
    check(l.parentIndex >= -1 && l.parentIndex < count);
    int steps = 0;
    for (int at = l.parentIndex; at >= 0; at = film->layers[std::size_t(at)].parentIndex) check(++steps < 64);
    check(l.slots >= 1 && l.side >= 0 && l.side <= 5 && l.pivot >= 0 && l.pivot <= 2);
    check(l.squash >= -1 && l.squash <= 1 && l.shadow >= -1 && l.shadow <= 1);
    check(!l.drawOn || l.drawOn->pace >= 0.05);
    check(l.magnifyZoom == 0 || l.magnifyZoom >= 1);
    check(l.draw.empty() || film->drawings.count(l.draw) == 1 || !film->errors.empty());
    if (!l.component.empty() && l.dials.isObject()) check(l.dials.size() > 0);
  }
  // The layers' and actions' texts share the film's points (the dials'
  // texts do too, but beside the catalogue's defaults, which are not counted).
  std::uint64_t lettered = 0;
  for (const sl::Layer& l : film->layers) {
    check(withinLimits(l.text));
    lettered += sl::textOutlinePoints(l.text);
    checkTexts(l.dials);
  }
  for (const sl::Action& a : film->actions) {
    check(withinLimits(a.text));
    lettered += sl::textOutlinePoints(a.text);
    if (a.verb == "set" && !a.toIsNumber) checkTexts(a.toValue);
  }
  check(lettered <= sl::kMaxFilmTextPoints);
  for (const sl::Caption& c : film->captions) check(withinLimits(c.text));
  std::uint64_t points = 0;
  for (const auto& [name, drawing] : film->drawings) {
    const std::uint64_t made = vellora_fuzz::flattenDrawing(drawing);
    check(made <= sl::kMaxDrawingPoints);
    points += made;
  }
  check(points <= sl::kMaxFilmDrawingPoints);
  return 0;
}
