#pragma once
// The integers a film stores for its numbers. A film may hold any double
// (1e300, -1e300); converting one outside the int range with a plain cast is
// undefined, so every reader converts through these.
namespace sl {

// Truncated toward zero and held within the int range; NaN gives 0.
int truncatedInt(double x);

// Nearest integer, halves away from zero; 0 when x is not finite or the
// result lies outside the int range (a word index, not a clamp).
int roundedIndex(double x);

}  // namespace sl
