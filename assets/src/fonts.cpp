// Font files: face names from the name table, faces loaded once and shared,
// and glyphs through stb_truetype. stb_truetype trusts the file, so every
// structure it will walk is checked against the file's size first, and the
// bytes are followed by zero padding that covers the small reads it makes
// past a table without bounds of its own.
#include "assets/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace assets {

namespace {

constexpr int64_t kMaxFontBytes = int64_t(200) << 20;
// Covers the farthest stb_truetype reads past a checked offset: a simple
// glyph's arrays (at most 65536 points) and a cmap format 4 range lookup.
constexpr size_t kFontPadding = size_t(1) << 20;

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

struct FontCache {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<const VtGlyphFont>> fonts;
};
FontCache& fontCache() {
  static FontCache cache;
  return cache;
}

// A table of the face: offset and length inside the file, or none.
struct TableRef {
  uint32_t offset = 0, length = 0;
  bool present = false;
};

TableRef findTable(const uint8_t* data, size_t size, uint32_t face, const char* tag) {
  TableRef t;
  const uint16_t n = be16(data + face + 4);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* rec = data + face + 12 + 16 * i;
    if (std::memcmp(rec, tag, 4) == 0) {
      t.offset = be32(rec + 8);
      t.length = be32(rec + 12);
      t.present = true;
      return t;  // the first, as stb_truetype takes it
    }
  }
  (void)size;
  return t;
}

// A CFF INDEX at pos, entirely inside [0, len): its end, or 0 when broken.
size_t cffIndexEnd(const uint8_t* cff, size_t len, size_t pos) {
  if (pos + 2 > len) return 0;
  const uint32_t count = be16(cff + pos);
  if (count == 0) return pos + 2;
  if (pos + 3 > len) return 0;
  const uint32_t offSize = cff[pos + 2];
  if (offSize < 1 || offSize > 4) return 0;
  const size_t offsets = pos + 3;
  const size_t dataStart = offsets + size_t(count + 1) * offSize - 1;
  if (dataStart + 1 > len) return 0;
  auto offsetAt = [&](uint32_t i) {
    uint32_t v = 0;
    for (uint32_t b = 0; b < offSize; ++b) v = v << 8 | cff[offsets + size_t(i) * offSize + b];
    return v;
  };
  uint32_t prev = offsetAt(0);
  if (prev < 1) return 0;
  for (uint32_t i = 1; i <= count; ++i) {
    const uint32_t v = offsetAt(i);
    if (v < prev) return 0;
    prev = v;
  }
  if (dataStart + prev > len) return 0;
  return dataStart + prev;
}

// Integer operands of one operator in a CFF DICT (op >= 0x100: escaped 12 x).
bool cffDictInts(const uint8_t* d, size_t len, int op, int count, int64_t* out) {
  int64_t stack[48];
  int sp = 0;
  size_t i = 0;
  while (i < len) {
    const uint8_t b0 = d[i];
    if (b0 >= 32 || b0 == 28 || b0 == 29 || b0 == 30) {
      int64_t v = 0;
      if (b0 >= 32 && b0 <= 246) {
        v = int64_t(b0) - 139;
        i += 1;
      } else if (b0 >= 247 && b0 <= 250) {
        if (i + 2 > len) return false;
        v = (int64_t(b0) - 247) * 256 + d[i + 1] + 108;
        i += 2;
      } else if (b0 >= 251 && b0 <= 254) {
        if (i + 2 > len) return false;
        v = -(int64_t(b0) - 251) * 256 - d[i + 1] - 108;
        i += 2;
      } else if (b0 == 28) {
        if (i + 3 > len) return false;
        v = int16_t(be16(d + i + 1));
        i += 3;
      } else if (b0 == 29) {
        if (i + 5 > len) return false;
        v = int32_t(be32(d + i + 1));
        i += 5;
      } else if (b0 == 30) {  // a real: nibbles up to 0xF
        ++i;
        while (i < len && (d[i] & 0x0F) != 0x0F && (d[i] >> 4) != 0x0F) ++i;
        ++i;
      } else {
        return false;  // 255 is reserved
      }
      if (sp < 48) stack[sp++] = v;
      continue;
    }
    int o = b0;
    ++i;
    if (b0 == 12) {
      if (i >= len) return false;
      o = 0x100 | d[i++];
    }
    if (o == op) {
      if (sp < count) return false;
      for (int k = 0; k < count; ++k) out[k] = stack[k];
      return true;
    }
    sp = 0;
  }
  return false;
}

// The parts of a CFF table that stbtt_InitFont reads, all inside the table.
bool cffInBounds(const uint8_t* cff, size_t len) {
  if (len < 4) return false;
  size_t pos = cff[2];
  const size_t nameEnd = cffIndexEnd(cff, len, pos);
  if (!nameEnd) return false;
  const size_t topEnd = cffIndexEnd(cff, len, nameEnd);
  if (!topEnd || be16(cff + nameEnd) == 0) return false;
  const size_t stringEnd = cffIndexEnd(cff, len, topEnd);
  if (!stringEnd || !cffIndexEnd(cff, len, stringEnd)) return false;
  // The first top DICT.
  const uint32_t offSize = cff[nameEnd + 2];
  const uint32_t count = be16(cff + nameEnd);
  auto off = [&](uint32_t i) {
    uint32_t v = 0;
    for (uint32_t b = 0; b < offSize; ++b) v = v << 8 | cff[nameEnd + 3 + size_t(i) * offSize + b];
    return v;
  };
  const size_t data = nameEnd + 3 + size_t(count + 1) * offSize - 1;
  const uint8_t* top = cff + data + off(0);
  const size_t topLen = off(1) - off(0);
  int64_t v[2];
  if (!cffDictInts(top, topLen, 17, 1, v) || v[0] <= 0 || size_t(v[0]) >= len || !cffIndexEnd(cff, len, size_t(v[0])))
    return false;
  if (cffDictInts(top, topLen, 18, 2, v)) {  // Private: size, offset
    if (v[0] < 0 || v[1] < 0 || size_t(v[1]) > len || size_t(v[0]) > len - size_t(v[1])) return false;
    int64_t subrs[1];
    if (cffDictInts(cff + v[1], size_t(v[0]), 19, 1, subrs) && subrs[0] != 0) {
      const int64_t at = v[1] + subrs[0];
      if (at < 0 || size_t(at) >= len || !cffIndexEnd(cff, len, size_t(at))) return false;
    }
  }
  if (cffDictInts(top, topLen, 0x100 | 36, 1, v) && v[0] != 0) {
    if (v[0] < 0 || size_t(v[0]) >= len || !cffIndexEnd(cff, len, size_t(v[0]))) return false;
    if (!cffDictInts(top, topLen, 0x100 | 37, 1, v) || v[0] <= 0 || size_t(v[0]) >= len) return false;
  }
  return true;
}

bool cmapSubtableInBounds(const uint8_t* data, size_t size, uint32_t at) {
  if (at == 0 || uint64_t(at) + 8 > size) return at == 0;
  const uint16_t format = be16(data + at);
  uint64_t need = 0;
  switch (format) {
    case 0: need = 262; break;
    case 4: need = 14 + uint64_t(be16(data + at + 6) / 2) * 8 + 2; break;
    case 6: need = 10 + (uint64_t(at) + 10 <= size ? uint64_t(be16(data + at + 8)) * 2 : 0); break;
    case 12:
    case 13: need = uint64_t(at) + 16 <= size ? 16 + uint64_t(be32(data + at + 12)) * 12 : 16; break;
    default: need = 8; break;
  }
  return uint64_t(at) + need <= size;
}

}  // namespace

uint32_t readBe32(const std::vector<uint8_t>& bytes, size_t index) {
  if (index + 4 > bytes.size() || index + 4 < index) return 0;
  return be32(bytes.data() + index);
}

std::FILE* openFileUtf8(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

bool readFileAt(std::FILE* file, uint64_t offset, size_t count, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (!file || offset > uint64_t(INT64_MAX)) return false;
  if (fseeko(file, off_t(offset), SEEK_SET) != 0) return false;
  bytes.resize(count);
  if (count && std::fread(bytes.data(), 1, count, file) != count) {
    bytes.clear();
    return false;
  }
  return true;
}

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::FILE* f = openFileUtf8(path);
  if (!f) return false;
  bool ok = false;
  if (fseeko(f, 0, SEEK_END) == 0) {
    const off_t size = ftello(f);
    if (size > 0 && size <= kMaxFontBytes) ok = readFileAt(f, 0, size_t(size), bytes);
  }
  std::fclose(f);
  if (!ok) bytes.clear();
  return ok;
}

bool namesFromNameTable(const uint8_t* t, size_t len, std::string& family, std::string& style) {
  family.clear();
  style.clear();
  if (len < 6) return false;
  const uint32_t count = be16(t + 2), storage = be16(t + 4);
  std::string text[4];  // ids 1, 2, 16, 17
  int rank[4] = {0, 0, 0, 0};
  for (uint32_t k = 0; k < count && 18 + 12 * size_t(k) <= len; ++k) {
    const uint8_t* r = t + 6 + 12 * size_t(k);
    const uint16_t platform = be16(r), encoding = be16(r + 2), language = be16(r + 4), id = be16(r + 6);
    const uint32_t length = be16(r + 8), offset = be16(r + 10);
    const int slot = id == 1 ? 0 : id == 2 ? 1 : id == 16 ? 2 : id == 17 ? 3 : -1;
    if (slot < 0 || size_t(storage) + offset + length > len) continue;
    const uint8_t* s = t + storage + offset;
    std::string value;
    int rk;
    if (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10)) {
      rk = language == 0x0409 ? 4 : 3;
      for (uint32_t i = 0; i + 1 < length; i += 2) {
        uint32_t cp = be16(s + i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < length) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (be16(s + i + 2) - 0xDC00u);
          i += 2;
        }
        appendUtf8(value, cp);
      }
    } else if (platform == 1 && encoding == 0) {
      rk = language == 0 ? 1 : 0;
      for (uint32_t i = 0; i < length; ++i)
        if (s[i] < 0x80) value.push_back(char(s[i]));
    } else if (platform == 0) {
      rk = 2;
      for (uint32_t i = 0; i + 1 < length; i += 2) appendUtf8(value, be16(s + i));
    } else {
      continue;
    }
    if (!value.empty() && rk > rank[slot]) {
      text[slot] = value;
      rank[slot] = rk;
    }
  }
  family = !text[2].empty() ? text[2] : text[0];
  style = !text[3].empty() ? text[3] : !text[1].empty() ? text[1] : "Regular";
  return !family.empty();
}

bool readFontNames(std::FILE* file, uint32_t dirOffset, std::string& family, std::string& style) {
  family.clear();
  style.clear();
  std::vector<uint8_t> head, records, table;
  if (!readFileAt(file, dirOffset, 12, head)) return false;
  const uint32_t n = be16(head.data() + 4);
  if (n < 1 || n > 200) return false;
  if (!readFileAt(file, uint64_t(dirOffset) + 12, size_t(n) * 16, records)) return false;
  int64_t at = -1, length = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r = records.data() + 16 * i;
    if (std::memcmp(r, "name", 4) != 0) continue;
    at = int32_t(be32(r + 8));
    length = be32(r + 12);
  }
  if (at < 0 || length < 6 || length > 1048576) return false;
  if (!readFileAt(file, uint64_t(at), size_t(length), table)) return false;
  return namesFromNameTable(table.data(), table.size(), family, style);
}

void probeFontFile(const std::string& path, bool suiteFont, std::vector<FontEntry>& list) {
  const std::string lower = lowerAscii(path);
  if (lower.size() <= 4) return;
  const std::string ext = lower.substr(lower.size() - 4);
  if (ext != ".ttf" && ext != ".otf" && ext != ".ttc" && ext != ".otc") return;
  std::FILE* f = openFileUtf8(path);
  if (!f) return;
  std::vector<uint8_t> head;
  if (readFileAt(f, 0, 12, head)) {
    std::string family, style;
    if (std::memcmp(head.data(), "ttcf", 4) != 0) {
      if (readFontNames(f, 0, family, style)) list.push_back({family, style, path, 0, suiteFont});
    } else {
      const uint32_t faces = std::min<uint32_t>(be32(head.data() + 8), 64);
      std::vector<uint8_t> offsets;
      if (faces > 0 && readFileAt(f, 12, size_t(faces) * 4, offsets)) {
        for (uint32_t j = 0; j < faces; ++j)
          if (readFontNames(f, be32(offsets.data() + 4 * j), family, style))
            list.push_back({family, style, path, int32_t(j), suiteFont});
      }
    }
  }
  std::fclose(f);
}

bool fontTablesInBounds(const std::vector<uint8_t>& bytes, int32_t faceOffset) {
  const size_t size = bytes.size();
  const uint8_t* d = bytes.data();
  if (faceOffset < 0 || size < size_t(faceOffset) + 12) return false;
  const uint32_t face = uint32_t(faceOffset);
  const uint32_t n = be16(d + face + 4);
  if (size < size_t(face) + 12 + 16 * size_t(n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* rec = d + face + 12 + 16 * i;
    const uint32_t off = be32(rec + 8), len = be32(rec + 12);
    if (off > size || len > size - off) return false;
  }
  // The fixed fields stb_truetype reads in the tables it needs.
  const TableRef head = findTable(d, size, face, "head"), hhea = findTable(d, size, face, "hhea");
  const TableRef cmap = findTable(d, size, face, "cmap"), maxp = findTable(d, size, face, "maxp");
  const TableRef glyf = findTable(d, size, face, "glyf"), loca = findTable(d, size, face, "loca");
  const TableRef cff = findTable(d, size, face, "CFF ");
  if (head.present && head.length < 54) return false;
  if (hhea.present && hhea.length < 36) return false;
  if (maxp.present && maxp.length < 6) return false;
  if (cmap.present && (cmap.length < 4 || cmap.length < 4 + 8 * size_t(be16(d + cmap.offset + 2)))) return false;
  if (glyf.present && loca.present && head.present && maxp.present) {
    const size_t entry = be16(d + head.offset + 50) ? 4 : 2;
    if (loca.length < (size_t(be16(d + maxp.offset + 4)) + 1) * entry) return false;
  }
  if (!glyf.present && cff.present && !cffInBounds(d + cff.offset, cff.length)) return false;
  return true;
}

namespace {

// Whether stb_truetype may walk glyph g: its outline lies inside the glyf
// table, and so do the parts of a composite, at most eight levels deep.
bool glyphWalkable(const VtGlyphFont& f, int g, int depth) {
  const stbtt_fontinfo& info = f.info;
  if (g < 0 || g >= info.numGlyphs || depth > 8) return false;
  if (!info.glyf) return true;  // CFF: stb_truetype's buffers are bounded
  const uint8_t* d = f.bytes.data();
  const bool longLoca = be16(d + info.head + 50) != 0;
  const uint32_t g1 = longLoca ? be32(d + info.loca + 4 * g) : uint32_t(be16(d + info.loca + 2 * g)) * 2;
  const uint32_t g2 = longLoca ? be32(d + info.loca + 4 * g + 4) : uint32_t(be16(d + info.loca + 2 * g + 2)) * 2;
  if (g1 == g2) return true;  // an empty glyph
  if (g2 < g1 || g2 > f.glyfLength || g2 - g1 < 10) return false;
  const uint8_t* p = d + info.glyf + g1;
  const uint8_t* end = d + info.glyf + g2;
  if (int16_t(be16(p)) >= 0) return true;
  const uint8_t* c = p + 10;
  for (;;) {
    if (c + 4 > end) return false;
    const uint16_t flags = be16(c), part = be16(c + 2);
    c += 4 + ((flags & 1) ? 4 : 2);
    c += (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
    if (c > end || !glyphWalkable(f, part, depth + 1)) return false;
    if (!(flags & 0x20)) return true;
  }
}

}  // namespace

FontPtr loadFont(const FontEntry& entry, std::string* error) {
  FontCache& cache = fontCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  const std::string key = entry.path + "#" + std::to_string(entry.faceIndex);
  if (auto it = cache.fonts.find(key); it != cache.fonts.end())
    if (FontPtr live = it->second.lock()) return live;
  auto fail = [&](const char* what) {
    if (error) *error = what + entry.path;
    return FontPtr();
  };
  auto font = std::make_shared<VtGlyphFont>();
  if (!readFileBytes(entry.path, font->bytes)) return fail("can't read ");
  const size_t size = font->bytes.size();
  const uint8_t* d = font->bytes.data();
  // stbtt_GetFontOffsetForIndex reads the header and, for a collection, the offset table.
  int32_t offset = -1;
  if (size >= 12 && entry.faceIndex >= 0) {
    const bool collection = std::memcmp(d, "ttcf", 4) == 0;
    if (!collection || 12 + 4 * (uint64_t(entry.faceIndex) + 1) <= size)
      offset = stbtt_GetFontOffsetForIndex(d, entry.faceIndex);
  }
  if (!fontTablesInBounds(font->bytes, offset)) return fail("damaged font file ");
  font->bytes.resize(size + kFontPadding, 0);
  d = font->bytes.data();
  if (!stbtt_InitFont(&font->info, font->bytes.data(), offset)) return fail("unsupported font file ");
  stbtt_fontinfo& info = font->info;
  if (!cmapSubtableInBounds(d, size, uint32_t(info.index_map))) return fail("damaged font file ");
  // stb_truetype bounds its CFF reads by 512 MiB; bound them by the table.
  if (!info.glyf) {
    const TableRef cff = findTable(d, size, uint32_t(offset), "CFF ");
    auto clamp = [&](stbtt__buf& b) {
      if (!b.data) return;
      const uint8_t* tableEnd = d + cff.offset + cff.length;
      const uint8_t* start = b.data;
      b.size = start >= tableEnd ? 0 : int(std::min<ptrdiff_t>(b.size, tableEnd - start));
    };
    clamp(info.cff);
    clamp(info.fdselect);
    clamp(info.charstrings);
    clamp(info.gsubrs);
    clamp(info.subrs);
    clamp(info.fontdicts);
  } else {
    font->glyfLength = findTable(d, size, uint32_t(offset), "glyf").length;
  }
  font->faceOffset = offset;
  const TableRef head = findTable(d, size, uint32_t(offset), "head");
  const TableRef hhea = findTable(d, size, uint32_t(offset), "hhea");
  const TableRef hmtx = findTable(d, size, uint32_t(offset), "hmtx");
  const uint32_t upem = uint64_t(head.offset) + 20 <= size ? be16(d + head.offset + 18) : 0;
  font->unitsPerEm = upem ? int32_t(upem) : 1000;
  font->scale = 1.0f / float(font->unitsPerEm);
  font->ascent = int16_t(be16(d + hhea.offset + 4)) / double(font->unitsPerEm);
  font->descent = -int16_t(be16(d + hhea.offset + 6)) / double(font->unitsPerEm);
  font->lineGap = int16_t(be16(d + hhea.offset + 8)) / double(font->unitsPerEm);
  font->longMetrics = be16(d + hhea.offset + 34);
  font->hheaOffset = hhea.offset;
  font->hmtxOffset = hmtx.offset;
  font->hmtxLength = hmtx.length;
  FontPtr shared = font;
  cache.fonts[key] = shared;
  return shared;
}

double VtGlyphFont::advance(uint32_t codePoint) const {
  const int g = stbtt_FindGlyphIndex(&info, int(codePoint));
  if (longMetrics == 0) return 0;
  const uint32_t index = uint32_t(g) < longMetrics ? uint32_t(g) : longMetrics - 1u;
  if (uint64_t(index) * 4 + 2 > hmtxLength) return 0;
  return be16(bytes.data() + hmtxOffset + 4 * index) / double(unitsPerEm);
}

bool VtGlyphFont::hasGlyph(uint32_t codePoint) const {
  const int g = stbtt_FindGlyphIndex(&info, int(codePoint));
  if (g == 0) return false;
  if (codePoint == 32) return true;
  if (!glyphWalkable(*this, g, 0)) return false;
  stbtt_vertex* verts = nullptr;
  const int n = stbtt_GetGlyphShape(&info, g, &verts);
  stbtt_FreeShape(&info, verts);
  return n > 0;
}

FontMetrics VtGlyphFont::metrics() const { return {ascent, descent, lineGap, unitsPerEm}; }

void VtGlyphFont::glyphBitmap(uint32_t codePoint, double pixelsPerEm, double shiftX, double shiftY,
                              GlyphBitmap& out) const {
  out.width = out.height = out.left = out.top = 0;
  out.pixels.clear();
  const int g = stbtt_FindGlyphIndex(&info, int(codePoint));
  if (!glyphWalkable(*this, g, 0)) return;
  const float s = float(pixelsPerEm) * scale;
  const float sx = float(shiftX), sy = float(shiftY);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!stbtt_GetGlyphBox(&info, g, &x0, &y0, &x1, &y1)) return;
  const int left = int(std::floor(x0 * s + sx)), top = int(std::floor(sy - y1 * s));
  const int right = int(std::ceil(x1 * s + sx)), bottom = int(std::ceil(sy - y0 * s));
  if (right <= left || bottom <= top) return;
  if (int64_t(right - left) * (bottom - top) > 64000000) return;
  out.width = right - left;
  out.height = bottom - top;
  out.left = left;
  out.top = top;
  out.pixels.assign(size_t(out.width) * out.height, 0);
  stbtt_MakeGlyphBitmapSubpixel(&info, out.pixels.data(), out.width, out.height, out.width, s, s, sx, sy, g);
}

std::vector<uint32_t> decodeUtf8(const std::string& text) {
  std::vector<uint32_t> out;
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const uint8_t b = uint8_t(text[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0) {
      ++i;
      continue;
    }
    if (i + size_t(len) > n) {
      ++i;
      continue;
    }
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) cp = cp << 6 | (uint8_t(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += size_t(len);
  }
  return out;
}

void appendUtf8(std::string& text, uint32_t cp) {
  if (cp < 0x80) {
    text.push_back(char(cp));
  } else if (cp < 0x800) {
    text.push_back(char(0xC0 | cp >> 6));
    text.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp <= 0xFFFF) {
    text.push_back(char(0xE0 | cp >> 12));
    text.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    text.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    text.push_back(char(0xF0 | cp >> 18));
    text.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    text.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    text.push_back(char(0x80 | (cp & 0x3F)));
  }
}

}  // namespace assets
