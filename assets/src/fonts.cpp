// Font files: face names from the name table, faces loaded once and shared,
// and glyphs through FreeType. The table directory is checked here so that a
// cut file names itself damaged; FreeType bounds every read inside it.
#include "assets/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/glyph_face.h"

namespace assets {

namespace {

// 200 MiB, or 209715200 bytes, the limit that readFileBytes passes on.
constexpr int64_t kMaxFontBytes = int64_t(200) << 20;

// Font files store numbers with the high byte first: 0x01 0x02 reads as 258. Neither reader checks
// bounds, so callers must know that the bytes exist.
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

struct FontCache {
  std::mutex mutex;
  // Weak pointers let a font go when its last user does. The entry then stays behind expired until
  // loadFont replaces it.
  std::map<std::string, std::weak_ptr<const VtGlyphFont>> fonts;
};
FontCache& fontCache() {
  static FontCache cache;
  return cache;
}

// A table of the face: offset and length inside the file, or none. Only
// called once the directory is known to lie inside the file.
struct TableRef {
  uint32_t offset = 0, length = 0;
  bool present = false;
};

// Returns the first record with the tag. Records of 16 bytes follow the 12-byte header, so for a
// face at 0 record 2 starts at byte 44, with its offset at +8 and its length at +12.
TableRef findTable(const std::vector<uint8_t>& bytes, uint32_t face, const char* tag) {
  TableRef t;
  const uint8_t* data = bytes.data();
  const uint16_t n = be16(data + face + 4);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* rec = data + face + 12 + 16 * i;
    if (std::memcmp(rec, tag, 4) == 0) {
      t.offset = be32(rec + 8);
      t.length = be32(rec + 12);
      t.present = true;
      return t;
    }
  }
  return t;
}

// Lends one of the font's FreeType faces to this thread for the lease's
// life: an idle one, or a new one when every face is in use.
class FaceLease {
 public:
  // The lock covers only the search for an idle face. Opening a new one happens outside it, so
  // other threads can go on borrowing meanwhile.
  explicit FaceLease(const VtGlyphFont& font) : font_(font) {
    {
      std::lock_guard<std::mutex> lock(font.faces.mutex);
      if (!font.faces.idle.empty()) {
        face_ = std::move(font.faces.idle.back());
        font.faces.idle.pop_back();
      }
    }
    if (!face_) face_ = platform::GlyphFace::open(font.bytes.data(), font.bytes.size(), font.faceIndex, nullptr);
  }
  // Gives the face back to the idle list. If that is full, face_ stays in the lease and is closed
  // with it, after the lock has been released.
  ~FaceLease() {
    if (!face_) return;
    std::lock_guard<std::mutex> lock(font_.faces.mutex);
    if (font_.faces.idle.size() < kMaxIdleFaces) font_.faces.idle.push_back(std::move(face_));
  }
  FaceLease(const FaceLease&) = delete;
  FaceLease& operator=(const FaceLease&) = delete;
  // False when no face could be opened, so it has to be tested before any use of ->.
  explicit operator bool() const { return face_ != nullptr; }
  platform::GlyphFace* operator->() const { return face_.get(); }

 private:
  // Limits the faces kept idle, not the number in use at one time.
  static constexpr size_t kMaxIdleFaces = 64;
  // A plain reference, so a lease must not outlive its font; the methods below hold theirs as
  // locals.
  const VtGlyphFont& font_;
  std::unique_ptr<platform::GlyphFace> face_;
};

}  // namespace

// Returns 0 when the four bytes don't fit, which can't be told from a stored 0. The second test
// catches an index so large that adding 4 wraps round to a small number.
uint32_t readBe32(const std::vector<uint8_t>& bytes, size_t index) {
  if (index + 4 > bytes.size() || index + 4 < index) return 0;
  return be32(bytes.data() + index);
}

// All or nothing: bytes holds exactly count bytes on success and is empty on failure.
bool readFileAt(const platform::RegularFile& file, uint64_t offset, size_t count, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // Subtracting avoids the overflow that offset + count could have, and the offset test before it
  // keeps the subtraction from wrapping. In a file of 100 bytes, offset 90 and count 20 fail
  // because only 10 are left.
  if (!file.isOpen() || offset > file.size() || count > file.size() - offset) return false;
  bytes.resize(count);
  size_t got = 0;
  if (!file.readAt(offset, bytes.data(), count, &got) || got != count) {
    bytes.clear();
    return false;
  }
  return true;
}

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  // A regular file only, never past its size when opened: a FIFO named
  // like a font never blocks, and a /proc file reads as empty.
  return platform::readRegularFile(path, uint64_t(kMaxFontBytes), bytes) && !bytes.empty();
}

// Walks the name records once and keeps the best-ranked text for each of the four ids. Returns
// false when no family name is found.
bool namesFromNameTable(const uint8_t* t, size_t len, std::string& family, std::string& style) {
  family.clear();
  style.clear();
  if (len < 6) return false;
  const uint32_t count = be16(t + 2), storage = be16(t + 4);
  std::string text[4];  // ids 1, 2, 16, 17
  int rank[4] = {0, 0, 0, 0};
  // Record k ends at byte 6 + 12 * (k + 1), so a table that is cut short still gives the records
  // that fit.
  for (uint32_t k = 0; k < count && 18 + 12 * size_t(k) <= len; ++k) {
    const uint8_t* r = t + 6 + 12 * size_t(k);
    const uint16_t platform = be16(r), encoding = be16(r + 2), language = be16(r + 4), id = be16(r + 6);
    const uint32_t length = be16(r + 8), offset = be16(r + 10);
    const int slot = id == 1 ? 0 : id == 2 ? 1 : id == 16 ? 2 : id == 17 ? 3 : -1;
    // The sum is made in size_t, where three 16-bit values can't wrap. A string that runs past the
    // table is skipped and the others are still read.
    if (slot < 0 || size_t(storage) + offset + length > len) continue;
    const uint8_t* s = t + storage + offset;
    std::string value;
    int rk;
    if (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10)) {
      // Windows names rank highest, US English first, then Unicode platform names, then Mac Roman
      // English.
      rk = language == 0x0409 ? 4 : 3;
      for (uint32_t i = 0; i + 1 < length; i += 2) {
        uint32_t cp = be16(s + i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < length) {
          // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
          // step of i skips the second half.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (be16(s + i + 2) - 0xDC00u);
          i += 2;
        }
        appendUtf8(value, cp);
      }
    } else if (platform == 1 && encoding == 0) {
      // Rank 0 can't beat the starting rank of 0, so Mac names in other languages are never taken.
      // Bytes from 0x80 up are left out because Mac Roman codes there aren't UTF-8.
      rk = language == 0 ? 1 : 0;
      for (uint32_t i = 0; i < length; ++i)
        if (s[i] < 0x80) value.push_back(char(s[i]));
    } else if (platform == 0) {
      rk = 2;
      for (uint32_t i = 0; i + 1 < length; i += 2) appendUtf8(value, be16(s + i));
    } else {
      continue;
    }
    // The strict comparison keeps the first of several names with equal rank.
    if (!value.empty() && rk > rank[slot]) {
      text[slot] = value;
      rank[slot] = rk;
    }
  }
  // Ids 16 and 17 group a family more widely than 1 and 2. A face named "Foo Light" / "Regular"
  // there and "Foo" / "Light" here is listed as Foo, Light.
  family = !text[2].empty() ? text[2] : text[0];
  style = !text[3].empty() ? text[3] : !text[1].empty() ? text[1] : "Regular";
  return !family.empty();
}

// Reads just the header, the table directory and the name table, so listing many fonts doesn't
// load their glyphs.
bool readFontNames(const platform::RegularFile& file, uint32_t dirOffset, std::string& family, std::string& style) {
  family.clear();
  style.clear();
  std::vector<uint8_t> head, records, table;
  if (!readFileAt(file, dirOffset, 12, head)) return false;
  const uint32_t n = be16(head.data() + 4);
  // The limit of 200 tables keeps the directory read to 3200 bytes.
  if (n < 1 || n > 200) return false;
  if (!readFileAt(file, uint64_t(dirOffset) + 12, size_t(n) * 16, records)) return false;
  int64_t at = -1, length = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r = records.data() + 16 * i;
    if (std::memcmp(r, "name", 4) != 0) continue;
    // Read as signed, so an offset of 2 GiB or more turns negative and is refused below along with
    // a missing table.
    at = int32_t(be32(r + 8));
    length = be32(r + 12);
  }
  if (at < 0 || length < 6 || length > 1048576) return false;
  if (!readFileAt(file, uint64_t(at), size_t(length), table)) return false;
  return namesFromNameTable(table.data(), table.size(), family, style);
}

// Appends one entry for each face with readable names and leaves the list alone otherwise. The
// ending is checked first, so other files aren't even opened.
void probeFontFile(const std::string& path, bool suiteFont, std::vector<FontEntry>& list) {
  const std::string lower = lowerAscii(path);
  if (lower.size() <= 4) return;
  const std::string ext = lower.substr(lower.size() - 4);
  if (ext != ".ttf" && ext != ".otf" && ext != ".ttc" && ext != ".otc") return;
  platform::RegularFile f;
  if (!f.open(path)) return;
  std::vector<uint8_t> head;
  if (readFileAt(f, 0, 12, head)) {
    std::string family, style;
    if (std::memcmp(head.data(), "ttcf", 4) != 0) {
      if (readFontNames(f, 0, family, style)) list.push_back({family, style, path, 0, suiteFont});
    } else {
      // The count comes from the file, so it is capped before it sizes a read: 64 faces need 256
      // bytes of offsets.
      const uint32_t faces = std::min<uint32_t>(be32(head.data() + 8), 64);
      std::vector<uint8_t> offsets;
      if (faces > 0 && readFileAt(f, 12, size_t(faces) * 4, offsets)) {
        // j is stored as the face index even after a skipped face: if face 1 has no names, the
        // entries carry 0 and 2.
        for (uint32_t j = 0; j < faces; ++j)
          if (readFontNames(f, be32(offsets.data() + 4 * j), family, style))
            list.push_back({family, style, path, int32_t(j), suiteFont});
      }
    }
  }
}

// Gives the byte offset of the face's table directory, or -1 when the bytes aren't a known font or
// lack that face. A single font has face 0 only.
int64_t fontFaceOffset(const std::vector<uint8_t>& bytes, int32_t faceIndex) {
  if (bytes.size() < 12 || faceIndex < 0) return -1;
  const uint8_t* d = bytes.data();
  const uint32_t tag = be32(d);
  if (tag == 0x00010000u || tag == 0x31000000u || std::memcmp(d, "OTTO", 4) == 0 || std::memcmp(d, "true", 4) == 0 ||
      std::memcmp(d, "typ1", 4) == 0)
    return faceIndex == 0 ? 0 : -1;
  if (std::memcmp(d, "ttcf", 4) != 0) return -1;
  const uint32_t version = be32(d + 4);
  if (version != 0x00010000u && version != 0x00020000u) return -1;
  // A count of 2^31 or more turns negative here, and the comparison below then refuses every
  // index.
  const int32_t faces = int32_t(be32(d + 8));
  // The whole offset entry must be present: face 2 needs 12 + 4 * 3 = 24 bytes.
  if (faceIndex >= faces || 12 + 4 * (uint64_t(faceIndex) + 1) > bytes.size()) return -1;
  return be32(d + 12 + 4 * size_t(faceIndex));
}

// Checks that the header, the directory and every table lie inside the bytes. findTable reads
// without checks of its own, so this has to pass first.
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
    // Compares the length with what remains after the offset, because off + len could wrap in 32
    // bits.
    if (off > size || len > size - off) return false;
  }
  return true;
}

// The order matters: the bounds check comes first, the table tests and the change to head rely on
// it, and only then is a face opened. Each error text ends in a space so that loadFont can add the
// path.
std::shared_ptr<VtGlyphFont> fontFromBytes(std::vector<uint8_t> bytes, int32_t faceIndex, std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = what;
    return std::shared_ptr<VtGlyphFont>();
  };
  const int64_t offset = fontFaceOffset(bytes, faceIndex);
  if (offset < 0 || offset > INT32_MAX || !fontTablesInBounds(bytes, int32_t(offset))) return fail("damaged font file ");
  // A face without the tables drawing needs is of a kind not read here;
  // one that has them and still does not open is damaged.
  const uint32_t directory = uint32_t(offset);
  auto has = [&](const char* tag) { return findTable(bytes, directory, tag).present; };
  const bool outlines = (has("glyf") && has("loca")) || has("CFF ") || has("CFF2");
  if (!has("head") || !has("hhea") || !has("hmtx") || !has("cmap") || !outlines) return fail("unsupported font file ");
  // A head giving 0 units per em is measured as 1000; FreeType refuses 0, so
  // it reads the same 1000 from the font's own copy of the bytes.
  const TableRef head = findTable(bytes, directory, "head");
  // A length of at least 20 puts bytes 18 and 19 inside the table, and the table is already known
  // to lie inside the file.
  if (head.present && head.length >= 20 && be16(bytes.data() + head.offset + 18) == 0) {
    bytes[head.offset + 18] = uint8_t(1000 >> 8);
    bytes[head.offset + 19] = uint8_t(1000 & 0xFF);
  }
  auto font = std::make_shared<VtGlyphFont>();
  // The bytes move into the font before the face is opened, so the pointer passed on refers to
  // storage that the font owns.
  font->bytes = std::move(bytes);
  font->faceIndex = faceIndex;
  // Starts as NotAFont, so a failure that leaves it unchanged is reported as damaged.
  platform::GlyphFace::Open why = platform::GlyphFace::Open::NotAFont;
  std::unique_ptr<platform::GlyphFace> face =
      platform::GlyphFace::open(font->bytes.data(), font->bytes.size(), faceIndex, &why);
  if (!face) {
    switch (why) {
      case platform::GlyphFace::Open::OutOfMemory: return fail("can't read ");
      case platform::GlyphFace::Open::Unsupported: return fail("unsupported font file ");
      default: return fail("damaged font file ");  // FreeType names broken tables an unknown format
    }
  }
  const platform::GlyphFace::Tables& t = face->tables();
  font->unitsPerEm = t.unitsPerEm ? int32_t(t.unitsPerEm) : 1000;
  font->scale = 1.0f / float(font->unitsPerEm);
  font->ascent = t.ascender / double(font->unitsPerEm);
  // The font stores depths below the baseline as negative numbers. The sign is turned, so -200 at
  // 1000 units per em becomes 0.2.
  font->descent = -t.descender / double(font->unitsPerEm);
  font->lineGap = t.lineGap / double(font->unitsPerEm);
  // The face opened for the check becomes the first idle one, which spares the first lease from
  // opening another.
  font->faces.idle.push_back(std::move(face));
  return font;
}

// The lock is held through reading and parsing, so two threads that ask for the same face share
// one object. Failures aren't cached, so a later call tries the file again.
FontPtr loadFont(const FontEntry& entry, std::string* error) {
  FontCache& cache = fontCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  // Faces of a collection share a path, so the index is part of the key.
  const std::string key = entry.path + "#" + std::to_string(entry.faceIndex);
  if (auto it = cache.fonts.find(key); it != cache.fonts.end())
    if (FontPtr live = it->second.lock()) return live;
  std::vector<uint8_t> bytes;
  if (!readFileBytes(entry.path, bytes)) {
    if (error) *error = "can't read " + entry.path;
    return nullptr;
  }
  std::string what;
  FontPtr font = fontFromBytes(std::move(bytes), entry.faceIndex, &what);
  if (!font) {
    if (error) *error = what + entry.path;
    return nullptr;
  }
  cache.fonts[key] = font;
  return font;
}

VtGlyphFont::VtGlyphFont() = default;
VtGlyphFont::~VtGlyphFont() = default;

// Gives the width in ems, such as 500 units of 1000 as 0.5, and 0 on failure. Unlike glyphOutline,
// it doesn't turn away glyph index 0, which stands for a missing character.
double VtGlyphFont::advance(uint32_t codePoint) const {
  FaceLease face(*this);
  uint32_t units = 0;
  if (!face || !face->advance(face->glyphIndex(codePoint), units)) return 0;
  return units / double(unitsPerEm);
}

bool VtGlyphFont::hasGlyph(uint32_t codePoint) const {
  FaceLease face(*this);
  if (!face) return false;
  const uint32_t g = face->glyphIndex(codePoint);
  if (g == 0) return false;
  // A space rightly has no outline, so having a glyph is enough. Any other character without
  // outline points counts as missing.
  if (codePoint == 32) return true;
  return face->loadOutline(g) && face->outlinePoints() > 0;
}

// The outputs are cleared first, so nothing from an earlier call remains. The advance is in font
// units here, not in ems as from advance().
bool VtGlyphFont::glyphOutline(uint32_t codePoint, std::string& commands, std::vector<int32_t>& points,
                               int32_t& advanceUnits) const {
  commands.clear();
  points.clear();
  advanceUnits = 0;
  FaceLease face(*this);
  if (!face) return false;
  const uint32_t glyph = face->glyphIndex(codePoint);
  uint32_t units = 0;
  if (glyph == 0 || !face->advance(glyph, units) || !face->loadOutline(glyph)) return false;
  advanceUnits = int32_t(units);
  return face->outlineCommands(commands, points);
}

FontMetrics VtGlyphFont::metrics() const { return {ascent, descent, lineGap, unitsPerEm}; }

// When there is nothing to draw or the size is out of range, out stays empty with zero width and
// height.
void VtGlyphFont::glyphBitmap(uint32_t codePoint, double pixelsPerEm, double shiftX, double shiftY,
                              GlyphBitmap& out) const {
  out.width = out.height = out.left = out.top = 0;
  out.pixels.clear();
  FaceLease face(*this);
  // A glyph without outline points (a space) draws nothing.
  if (!face || !face->loadOutline(face->glyphIndex(codePoint)) || face->outlinePoints() <= 0) return;
  const platform::GlyphFace::Box box = face->outlineBox();
  // The box as single-precision sums, floored and ceiled outwards.
  const float s = float(pixelsPerEm) * scale;
  const float sx = float(shiftX), sy = float(shiftY);
  // Font y runs upwards and bitmap y downwards, so the top comes from y1. With s at 0.5, no shift
  // and y from 0 to 15, top is floor(-7.5) = -8 and bottom is 0, eight rows in all.
  const float fl = std::floor(float(box.x0) * s + sx), ft = std::floor(sy - float(box.y1) * s);
  const float fr = std::ceil(float(box.x1) * s + sx), fb = std::ceil(sy - float(box.y0) * s);
  constexpr float kFar = float(1 << 28);  // every int conversion below stays defined
  // Written as a negated less-than so that NaN is refused as well as values that are too large.
  for (float v : {fl, ft, fr, fb})
    if (!(std::fabs(v) < kFar)) return;
  const int left = int(fl), top = int(ft), right = int(fr), bottom = int(fb);
  if (right <= left || bottom <= top) return;
  // The product is taken in 64 bits, since two sides that each fit an int can overflow one.
  if (int64_t(right - left) * (bottom - top) > 64000000) return;
  out.width = right - left;
  out.height = bottom - top;
  out.left = left;
  out.top = top;
  out.pixels.assign(size_t(out.width) * out.height, 0);
  // Subtracting left and top moves the shift into the bitmap's own coordinates. If drawing fails,
  // the pixels are blanked and the size is kept.
  if (!face->renderOutline(double(s), double(sx) - left, double(sy) - top, out.pixels.data(), out.width, out.height,
                           out.width))
    std::fill(out.pixels.begin(), out.pixels.end(), uint8_t(0));
}

// Never fails: bytes that can't start a character are dropped and decoding goes on with the next
// one.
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
    // A sequence cut off by the end of the text loses only its first byte here; the bytes after it
    // are then tried by themselves.
    if (i + size_t(len) > n) {
      ++i;
      continue;
    }
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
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
    // The shift binds tighter than the |, so this is 0xC0 | (cp >> 6): U+00E9 is written as C3 A9.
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
