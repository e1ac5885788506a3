#pragma once
// Props in a figure's hand and things carried into a carrier's slots. The
// layer state takes a carry's point as the layer's place, the layer transform
// a held prop's grip; holderOf and gripTransformAt are declared with the
// other layer hooks (frame_hooks.h), leaderOf in leader_hook.h.
#include <string>

#include "film/vector/geometry.h"

namespace sl {

struct Action;
struct World;

// The layer holding prop at t (by "hold", "carry", "use" or "give"), -1 when
// nobody does; side gets "L" or "R" when given.
int holdingAt(const World& film, int prop, double t, std::string* side);

// The carry's slot from 0: its own "slot", else how many carries before it
// in the film's list go by the same carrier to the same place.
int carrySlotIndex(const World& film, const Action& carry);

// The film point of a carrier's slot at t: its drawing's port "slot<n + 1>"
// when it has one, else a place around its box by where (the carrier's
// "slotsAt" when empty).
V2 slotPointAt(const World& film, int carrier, int slot, double t, const std::string& where);

}  // namespace sl
