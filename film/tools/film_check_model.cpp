/*
 * Builds the JSON for a film's links, flows and shots from values already read, changing nothing
 * in the film. modelReport and shotsReport walk the film's lists and hand each entry to one
 * builder, which leans on the small helpers for texts, points, moments and boxes. Identity and
 * main values are set every time; the rest are tested against the value that counts as not given,
 * so a missing key means that value.
 */
#include "film_check_model.h"

namespace sl {

namespace {

Json texts(const std::vector<std::string>& list) {
  Json j = Json::array();
  for (const std::string& t : list) j.items.emplace_back(t);
  return j;
}

Json points(const std::vector<V2>& list) {
  Json j = Json::array();
  for (const V2& p : list) {
    Json point = Json::array();
    point.items = {Json(p.x), Json(p.y)};
    j.items.push_back(std::move(point));
  }
  return j;
}

// A moment as the film could have written it.
Json moment(const TimeRef& t) {
  // A kind that is none of these three leaves an object with just the offset, or an empty one.
  Json j = Json::object();
  if (t.kind == TimeRef::Seconds) j.set("s", Json(t.seconds));
  if (t.kind == TimeRef::WordIndex) j.set("word", Json(t.wordIndex));
  if (t.kind == TimeRef::SaidWord) {
    j.set("say", Json(t.word));
    // An nth of 1 adds nothing to the word, so it is dropped; 2 is written.
    if (t.nth > 1) j.set("nth", Json(t.nth));
  }
  if (t.offset != 0) j.set("offset", Json(t.offset));
  return j;
}

// Empty text counts as not given, so a key set through here never shows "".
void setText(Json& j, const char* key, const std::string& value) {
  if (!value.empty()) j.set(key, Json(value));
}

Json linkReport(const Link& l) {
  Json j = Json::object();
  j.set("id", Json(l.id));
  j.set("link", Json(l.index));
  j.set("from", Json(l.from));
  j.set("to", Json(l.to));
  j.set("kind", Json(l.kind));
  setText(j, "carries", l.carries);
  if (l.route != "curve") j.set("route", Json(l.route));
  setText(j, "role", l.role);
  // Compared exactly, so 0.2 itself is dropped while 0.25 is shown.
  if (l.bend != 0.2) j.set("bend", Json(l.bend));
  // Negative means not given; a width of 0 is still reported.
  if (l.width >= 0) j.set("width", Json(l.width));
  if (l.endWidth >= 0) j.set("endWidth", Json(l.endWidth));
  if (!l.via.empty()) j.set("via", points(l.via));
  if (l.over) j.set("over", Json(true));
  if (l.keep) j.set("keep", Json(true));
  setText(j, "wall", l.wall);
  // The two along numbers alone don't bring in a blend, but once there is one they are written
  // with it.
  if (!l.blendTo.empty() || !l.blendWall.empty() || !l.blendCarriesFrom.empty()) {
    Json blend = Json::object();
    setText(blend, "to", l.blendTo);
    Json along = Json::array();
    along.items = {Json(l.blendAlongA), Json(l.blendAlongB)};
    blend.set("along", along);
    setText(blend, "wall", l.blendWall);
    // Goes in as a pair, so carries has two entries even when the second is empty.
    if (!l.blendCarriesFrom.empty()) blend.set("carries", texts({l.blendCarriesFrom, l.blendCarriesTo}));
    j.set("blend", blend);
  }
  if (!l.valves.empty()) {
    Json valves = Json::array();
    for (double v : l.valves) valves.items.emplace_back(v);
    j.set("valves", valves);
  }
  setText(j, "line", l.line);
  return j;
}

Json flowReport(const Flow& f) {
  Json j = Json::object();
  j.set("id", Json(f.id));
  j.set("flow", Json(f.index));
  j.set("along", texts(f.along));
  j.set("marks", Json(f.marks));
  setText(j, "marksDrawing", f.marksDrawing);
  setText(j, "role", f.role);
  j.set("speed", Json(f.speed));
  j.set("spacing", Json(f.spacing));
  j.set("size", Json(f.size));
  if (f.over) j.set("over", Json(true));
  if (!f.colors.empty()) j.set("colors", texts(f.colors));
  // A kind of zero means no moment was given, so neither start nor stop appears then.
  if (f.start.kind) j.set("start", moment(f.start));
  if (f.stop.kind) j.set("stop", moment(f.stop));
  if (!f.reverse.empty()) {
    Json reverse = Json::array();
    for (const TimeRef& t : f.reverse) reverse.items.push_back(moment(t));
    j.set("reverse", reverse);
  }
  if (f.lanes != 1) j.set("lanes", Json(f.lanes));
  if (f.tumble != 0) j.set("tumble", Json(f.tumble));
  if (f.spread) j.set("spread", Json(true));
  setText(j, "room", f.room);
  setText(j, "face", f.face);
  if (f.count) j.set("count", Json(f.count));
  return j;
}

}  // namespace

Json boxAsWritten(const Json* written, double left, double top, double right, double bottom) {
  double x = left, y = top, w = right - left, h = bottom - top;
  if (written && written->isArray() && written->size() == 4) {
    const auto n = [written](std::size_t i) { return written->at(i).isNumber() ? written->at(i).number : 0.0; };
    // The written numbers are used only if they give exactly these edges. From x 0.1 and w 0.2 the
    // right edge is 0.30000000000000004, and taking 0.1 off again gives 0.20000000000000004; the
    // film's own 0.2 is shown instead. An entry that isn't a number counts as 0.
    if (n(0) == left && n(1) == top && n(0) + n(2) == right && n(1) + n(3) == bottom)
      x = n(0), y = n(1), w = n(2), h = n(3);
  }
  Json box = Json::array();
  box.items = {Json(x), Json(y), Json(w), Json(h)};
  return box;
}

namespace {

Json shotReport(const Shot& s, const Json* written) {
  Json j = Json::object();
  j.set("shot", Json(s.index));
  j.set("on", moment(s.on));
  j.set("start", Json(s.start));
  if (!s.subject.empty()) j.set("subject", texts(s.subject));
  if (s.areaGiven) j.set("area", boxAsWritten(written, s.areaLeft, s.areaTop, s.areaRight, s.areaBottom));
  j.set("fill", Json(s.fill));
  // "xy" marks a place given as two numbers; anything else is printed as the text it is.
  if (s.at == "xy") {
    Json at = Json::array();
    at.items = {Json(s.atX), Json(s.atY)};
    j.set("at", at);
  } else {
    j.set("at", Json(s.at));
  }
  setText(j, "motive", s.motive);
  setText(j, "enter", s.enter);
  if (s.cut) j.set("cut", Json(true));
  if (s.hold) j.set("hold", Json(true));
  setText(j, "through", s.through);
  if (s.enterFor >= 0) j.set("enterFor", Json(s.enterFor));
  if (!s.travelPoints.empty()) j.set("travel", points(s.travelPoints));
  setText(j, "travelText", s.travelText);
  setText(j, "setup", s.setup);
  setText(j, "changed", s.changed);
  if (s.follow) j.set("follow", Json(true));
  setText(j, "ride", s.ride);
  if (s.forSeconds >= 0) j.set("for", Json(s.forSeconds));
  // The flags decide, not the values, so a yaw or pitch given as 0 is still shown.
  if (s.yawGiven) j.set("yaw", Json(s.yaw));
  if (s.pitchGiven) j.set("pitch", Json(s.pitch));
  if (s.wide) j.set("lens", Json("wide"));
  // Only -2 stands for no focus here; -1 is reported like other values.
  if (s.focus != -2) j.set("focus", Json(s.focus));
  setText(j, "focusOn", s.focusOn);
  return j;
}

}  // namespace

Json modelReport(const World& film) {
  Json j = Json::object();
  setText(j, "shape", film.modelShape);
  if (!film.modelParts.empty()) j.set("parts", texts(film.modelParts));
  if (!film.links.empty()) {
    Json links = Json::array();
    for (const Link& l : film.links) links.items.push_back(linkReport(l));
    j.set("links", links);
  }
  if (!film.flows.empty()) {
    Json flows = Json::array();
    for (const Flow& f : film.flows) flows.items.push_back(flowReport(f));
    j.set("flows", flows);
  }
  // Passed on whole, without dropping defaults inside it.
  if (film.modelData.kind != JsonKind::Null) j.set("data", film.modelData);
  return j;
}

Json shotsReport(const World& film) {
  Json j = Json::array();
  const Json* shots = film.source.find("shots");
  for (const Shot& s : film.shots) {
    const Json* written = nullptr;
    // The shot's index finds its entry in the source. If that entry isn't there or isn't an
    // object, written stays null and the box comes from the edges.
    if (shots && shots->isArray() && s.index >= 0 && std::size_t(s.index) < shots->size() &&
        shots->at(std::size_t(s.index)).isObject())
      written = shots->at(std::size_t(s.index)).find("area");
    j.items.push_back(shotReport(s, written));
  }
  return j;
}

}  // namespace sl
