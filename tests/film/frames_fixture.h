#pragma once
// Small films built in place for the frame tests: layers and actions set
// directly, the kit left at its defaults unless a test changes it.
#include <memory>
#include <string>

#include "film/document/world.h"
#include "film/vector/path.h"

namespace filmtest {

// A part of one rectangle.
inline sl::DPart rectPart(const std::string& name, double x, double y, double w, double h) {
  sl::DPart p;
  p.name = name;
  auto path = std::make_shared<sl::Path>();
  path->addRect(x, y, w, h);
  p.path = path;
  return p;
}

inline sl::Layer& addLayer(sl::World& w, const std::string& id, double x = 960, double y = 540, double size = 100) {
  sl::Layer l;
  l.id = id;
  l.number = int(w.layers.size());
  l.x = x;
  l.y = y;
  l.size = size;
  w.layerIndex[id] = int(w.layers.size());
  w.layers.push_back(l);
  return w.layers.back();
}

// Actions go in start order, as the reader leaves them.
inline sl::Action& addAction(sl::World& w, const std::string& verb, const std::string& target, double start,
                             double forSeconds = -1) {
  sl::Action a;
  a.verb = verb;
  a.target = target;
  a.start = start;
  a.forSeconds = forSeconds;
  a.index = int(w.actions.size());
  w.actions.push_back(a);
  return w.actions.back();
}

inline sl::Action& toNumber(sl::Action& a, double x) {
  a.toIsNumber = true;
  a.toNumber = x;
  a.toValue = sl::Json(x);
  return a;
}

inline sl::Action& toPoint(sl::Action& a, double x, double y) {
  a.hasPoint = true;
  a.pointX = x;
  a.pointY = y;
  return a;
}

// A straight link between two ends (points "@x,y" or layer ids).
inline sl::Link& addLink(sl::World& w, const std::string& id, const std::string& kind,
                         const std::string& from = "@0,0", const std::string& to = "@200,0") {
  sl::Link l;
  l.id = id;
  l.kind = kind;
  l.from = from;
  l.to = to;
  l.route = "straight";
  l.index = int(w.links.size());
  w.linkIndex[id] = l.index;
  w.links.push_back(l);
  return w.links.back();
}

}  // namespace filmtest
