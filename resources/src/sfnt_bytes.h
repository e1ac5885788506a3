#pragma once
// Reads inside OpenType layout tables (GPOS, GSUB): big-endian values that
// answer 0 past the end, so a damaged table ends a walk instead of reading
// out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace resgen {

struct SfntBytes {
  const std::vector<uint8_t>& b;
  uint32_t u16(size_t at) const { return at + 2 <= b.size() ? uint32_t(b[at] << 8 | b[at + 1]) : 0; }
  int32_t s16(size_t at) const { return int16_t(uint16_t(u16(at))); }
  uint32_t u32(size_t at) const { return at + 4 <= b.size() ? u16(at) << 16 | u16(at + 2) : 0; }
};

// Binary search of a format-2 table's range records (first glyph, last glyph,
// value; six bytes each, count at at + 2, records from at + 4): the record's
// offset holding glyph, or 0 when none does.
inline size_t findRangeRecord(const SfntBytes& t, size_t at, uint32_t glyph) {
  int64_t l = 0, r = int64_t(t.u16(at + 2)) - 1;
  while (l <= r) {
    const int64_t m = (l + r) >> 1;
    const size_t rec = at + 4 + 6 * size_t(m);
    if (glyph < t.u16(rec)) r = m - 1;
    else if (glyph > t.u16(rec + 2)) l = m + 1;
    else return rec;
  }
  return 0;
}

}  // namespace resgen
