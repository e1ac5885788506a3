#pragma once
// A quick PNG writer for big generated pictures. The stb writer spends most
// of its time searching hash chains in long flat runs; the pictures made
// here are either mostly flat (mattes, sheets on transparency) or noise, so
// a search of the previous byte, pixel and row finds nearly every match, and
// one dynamic Huffman block per picture keeps noise reasonably small.
// Deterministic: the same pixels always give the same bytes.

#include <cstdint>
#include <vector>

namespace resgen {

// channels: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA; 8 bits, rows top first.
// Empty on bad arguments.
std::vector<unsigned char> encodePngFast(const uint8_t* pixels, int width, int height, int channels);

}  // namespace resgen
