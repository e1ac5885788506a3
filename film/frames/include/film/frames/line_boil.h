#pragma once
// Line boil: a hand-drawn layer's lines tremble from drawing to drawing, and
// long strokes may be gone over a second time. Jittered paths are shared
// through one cache for the process, so a pose is jittered once while it
// holds for a few frames.
#include <cstdint>
#include <memory>

#include "film/vector/draw_op.h"
#include "film/vector/path.h"

namespace sl {

// op's path with every point moved by up to amount × q (screen-sized, so the
// same at any zoom) in a pattern fixed by seed. q: the half-octave stroke
// scale. The op must have a path.
std::shared_ptr<const Path> boiledPath(double q, const DrawOp& op, double amount, std::uint32_t seed);

// The path boiled was boiled from, while the cache still holds it; null for
// a path the cache did not make.
std::shared_ptr<const Path> boilSourceOf(const Path* boiled);

// Entries in the boil cache now; for tests.
std::size_t boilCacheSize();

// Empties the boil cache, as a process that has drawn nothing holds it (the
// paths it gave out live on with their holders): for a caller that draws
// unrelated films one after another and wants each to leave nothing behind.
void clearBoilCache();

}  // namespace sl
