#pragma once
// Small films with links and flows for the flow tests: straight links
// between points, flows along them, and the passes run on a 1920 x 1080
// frame of the whole stage.
#include <string>
#include <vector>

#include "film/document/world.h"
#include "film/frames/frame_values.h"
#include "film/frames/pass_hooks.h"
#include "frames_fixture.h"

namespace flowtest {

inline sl::Link& addLink(sl::World& w, const std::string& id, const std::string& from, const std::string& to,
                         const std::string& kind = "wire") {
  return filmtest::addLink(w, id, kind, from, to);
}

inline sl::Flow& addFlow(sl::World& w, const std::string& id, std::vector<std::string> along,
                         const std::string& marks = "dots") {
  sl::Flow f;
  f.id = id;
  f.along = std::move(along);
  f.marks = marks;
  f.index = int(w.flows.size());
  w.flowIndex[id] = f.index;
  w.flows.push_back(f);
  return w.flows.back();
}

inline sl::TimeRef seconds(double s) {
  sl::TimeRef r;
  r.kind = sl::TimeRef::Seconds;
  r.seconds = s;
  return r;
}

// The flows below the layers at t, layout as the frame builder's.
inline sl::DrawList flowsAt(const sl::World& w, double t, int layout = 0) {
  sl::DrawList list;
  sl::FrameValues frame(w, t, 1920, 1080, layout, list);
  frame.states.assign(w.layers.size(), sl::LayerState{});
  sl::drawFlows(frame, false);
  return list;
}

// The ops of flow k.
inline std::vector<sl::DrawOp> opsOf(const sl::DrawList& list, int k) {
  std::vector<sl::DrawOp> out;
  for (const sl::DrawOp& op : list.ops)
    if (op.tag == -1000 - k) out.push_back(op);
  return out;
}

inline sl::V2 placeOf(const sl::DrawOp& op) { return {op.xf.e, op.xf.f}; }
inline double angleOf(const sl::DrawOp& op) { return std::atan2(op.xf.b, op.xf.a) * 180 / 3.14159265358979323846; }

}  // namespace flowtest
