#pragma once
// The hand-drawn look's "ink" as a stroke medium: graphite, marker or chalk
// with its texture values, for every painter that marks strokes with it.
#include <cstdint>

namespace sl {

struct DrawOp;
struct DrawingLook;
struct PartPlan;
struct World;

struct LineMedia {
  std::uint8_t medium = 0;  // 0 none, 1 graphite, 2 marker, 3 chalk
  float pressure = 0, blobs = 0, streaks = 0, dust = 0, darkness = 1, grain = 0, seeThrough = 0;
};

// The look's ink (exact names only) with the look's values where it sets
// them and the medium's defaults elsewhere; darkness is always the look's.
LineMedia lineMediaStyle(const DrawingLook& look);

// Marks a stroke with the medium: its style, texture values, and an opacity
// lowered by the medium's see-through.
void markStrokeMedium(DrawOp& op, const LineMedia& media);

// The film's line medium on a stroke op, seeded by the part's plan entry (0
// without one), darker for a higher media value (1 main strokes, 0.3
// construction lines, 0.8 scribbles); without a medium, a value below 1
// fades the op instead.
void applyLineMedia(const World& film, const PartPlan* entry, DrawOp& op, double media);

}  // namespace sl
