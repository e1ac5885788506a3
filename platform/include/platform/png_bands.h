#pragma once
// PNGs in row bands: an ordinary 8-bit grey or RGB PNG whose zlib stream
// starts afresh at each band (a full flush, one data chunk a band) and whose
// private "vlBD" chunk lists the bands' row counts. Any PNG reader sees the
// same picture; the codec inflates the bands side by side. The bundle's big
// generated pictures (sheets, tiles) are written this way.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture_codec.h"

namespace codec {

// At most this many bands a file, each at least one row.
constexpr int kMaxPngBands = 4096;

// Writes pixels (channels 1 grey or 3 RGB, 8-bit, rows top first) as a PNG of
// bands of rowsPerBand rows (the last may be shorter), every row Sub-filtered,
// at zlib level `level`. Deterministic. False with the reason on bad
// arguments.
bool encodePngBands(const uint8_t* pixels, int width, int height, int channels, int rowsPerBand, int level,
                    std::vector<uint8_t>* out, std::string* error);

// The band decode of a PNG in memory, for decodeMemory: true with the
// picture in out when the file is exactly a banded PNG this codec writes
// (signature, IHDR, vlBD, one IDAT a band, IEND; checksums right; the size
// within options) and options ask for 8-bit samples of its own channels or
// RGBA. False otherwise, with nothing allocated beyond the bands' checks:
// the caller then decodes it the ordinary way, which gives the same pixels
// or names the damage.
bool decodePngBands(const uint8_t* data, size_t size, const DecodeOptions& options, Decoded* out);

}  // namespace codec
