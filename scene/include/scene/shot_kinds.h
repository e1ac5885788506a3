#pragma once
// The kinds of camera move a stage shot makes, by the names a scene file
// writes.
#include <cstdint>
#include <string>

namespace deduv {

enum ShotKind : int32_t {
  ShotWide = 0,
  ShotPushIn = 1,
  ShotPullOut = 2,
  ShotCraneDown = 3,
  ShotCraneUp = 4,
  ShotLowAcross = 5,
  ShotOrbit = 6,
  ShotTruck = 7,
  ShotRack = 8,
  ShotTopDown = 9,
  ShotFlyIn = 10,
  ShotFlyPast = 11,
  ShotKeys = 12,
  ShotHold = 13,
};

// The kind of an exact (already lower-cased) name, or of the aliases
// "push"/"pushin", "pull"/"pullout", "top"/"topdown"; -1 for anything else.
int32_t shotKindFromName(const std::string& name);
// "wide", "push-in", ...; "?" outside 0..13.
const char* shotKindName(int32_t kind);
// The kinds a user may write, for messages ("keys" comes from "keys").
const char* shotKindList();
// Seconds the kind's move takes unless the shot says; -1 for keys (its
// keys decide) and for a value that is no kind.
double shotKindMoveSeconds(int32_t kind);
// Whether the move ends on a held framing: false for orbit, truck,
// fly-past and keys.
bool shotMoveLands(int32_t kind);

}  // namespace deduv
