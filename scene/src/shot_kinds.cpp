/*
 * Maps shot kind numbers to names and default move lengths, and names back to numbers, through one
 * table whose row index is the kind number.
 */
#include "scene/shot_kinds.h"

namespace deduv {
namespace {

struct KindMove {
  const char* name;
  double moveSeconds;
};

// Row order fixes the number shotKindFromName returns, so a row put in the middle renumbers those
// after it, and the limits of 14 must follow.
const KindMove kKinds[14] = {
    {"wide", 2.5},     {"push-in", 2.5}, {"pull-out", 3.0}, {"crane-down", 3.5}, {"crane-up", 3.5},
    {"low-across", 3.0}, {"orbit", 6.0}, {"truck", 4.5},    {"rack", 2.0},       {"top-down", 3.0},
    {"fly-in", 2.5},   {"fly-past", 3.0}, {"keys", -1},     {"hold", 0},
};

bool isKind(int32_t kind) { return kind >= 0 && kind < 14; }

}  // namespace

int32_t shotKindFromName(const std::string& name) {
  for (int32_t k = 0; k < 14; ++k)
    if (name == kKinds[k].name) return k;
  if (name == "pushin" || name == "push") return ShotPushIn;
  if (name == "pullout" || name == "pull") return ShotPullOut;
  if (name == "topdown" || name == "top") return ShotTopDown;
  return -1;
}

const char* shotKindName(int32_t kind) { return isKind(kind) ? kKinds[kind].name : "?"; }

const char* shotKindList() {
  return "wide, push-in, pull-out, crane-down, crane-up, low-across, orbit, truck, rack, top-down, fly-in, "
         "fly-past, hold";
}

// An unknown kind and "keys" both give -1, which moveSeconds in the shot timing raises to 0.
double shotKindMoveSeconds(int32_t kind) { return isKind(kind) ? kKinds[kind].moveSeconds : -1; }

bool shotMoveLands(int32_t kind) {
  return kind != ShotOrbit && kind != ShotTruck && kind != ShotFlyPast && kind != ShotKeys;
}

}  // namespace deduv
