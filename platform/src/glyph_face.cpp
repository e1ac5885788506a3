// FreeType behind GlyphFace: FreeType checks every table it reads against
// the bytes it was given, so a cut or corrupted font fails to open or gives
// an empty glyph instead of reading past the buffer.
#include "platform/glyph_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>

namespace platform {

// FreeType reads the font bytes in place, so the buffer given to open() must stay valid and
// unchanged until this is destroyed.
struct GlyphFace::State {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  size_t size = 0;
  // Set when loadOutline() succeeds and cleared by renderOutline(), which overwrites the loaded
  // points.
  bool outlineLoaded = false;
  Tables tables;

  ~State() {
    // The face goes first: FT_Done_FreeType also frees the faces still attached to the library, so
    // the other order would free it twice.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

GlyphFace::GlyphFace() : state_(std::make_unique<State>()) {}
GlyphFace::~GlyphFace() = default;

// Each failure after the object is made returns through fail(), and the State destructor then
// releases whatever had been created by that point.
std::unique_ptr<GlyphFace> GlyphFace::open(const uint8_t* data, size_t size, int32_t faceIndex, Open* why) {
  auto fail = [&](Open reason) {
    if (why) *why = reason;
    return std::unique_ptr<GlyphFace>();
  };
  // Negative indexes ask FreeType about the file instead of opening a face;
  // bits above 16 name instances of variable fonts.
  if (!data || size == 0 || size > size_t(INT32_MAX) || faceIndex < 0 || faceIndex > 0xFFFF)
    return fail(Open::NotAFont);
  std::unique_ptr<GlyphFace> out(new GlyphFace());
  State& s = *out->state_;
  s.size = size;
  if (FT_Init_FreeType(&s.library) != 0) {
    s.library = nullptr;
    return fail(Open::OutOfMemory);
  }
  const FT_Error error = FT_New_Memory_Face(s.library, data, FT_Long(size), faceIndex, &s.face);
  if (error != 0) {
    s.face = nullptr;
    if (error == FT_Err_Unknown_File_Format) return fail(Open::NotAFont);
    if (error == FT_Err_Out_Of_Memory) return fail(Open::OutOfMemory);
    return fail(Open::Damaged);
  }
  // FreeType also opens formats without an sfnt table directory; they count as not a font here,
  // while an sfnt holding only bitmaps is Unsupported.
  if (!FT_IS_SFNT(s.face)) return fail(Open::NotAFont);
  if (!FT_IS_SCALABLE(s.face)) return fail(Open::Unsupported);
  // glyphIndex() passes code points straight to the current charmap, so that map has to be a
  // Unicode one.
  if ((!s.face->charmap || s.face->charmap->encoding != FT_ENCODING_UNICODE) &&
      FT_Select_Charmap(s.face, FT_ENCODING_UNICODE) != 0)
    return fail(Open::Unsupported);
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(s.face, FT_SFNT_HEAD));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(s.face, FT_SFNT_HHEA));
  if (!head || !hhea) return fail(Open::Unsupported);
  s.tables.unitsPerEm = head->Units_Per_EM;
  s.tables.ascender = hhea->Ascender;
  s.tables.descender = hhea->Descender;
  s.tables.lineGap = hhea->Line_Gap;
  s.tables.longMetrics = hhea->number_Of_HMetrics;
  if (why) *why = Open::Ok;
  return out;
}

const GlyphFace::Tables& GlyphFace::tables() const { return state_->tables; }

uint32_t GlyphFace::glyphIndex(uint32_t codePoint) { return FT_Get_Char_Index(state_->face, codePoint); }

// False means the glyph is out of range or can't be read. An advance outside 1 to 65535 still
// returns true but gives 0 units, so -5 becomes 0.
bool GlyphFace::advance(uint32_t glyph, uint32_t& units) {
  units = 0;
  FT_Fixed value = 0;
  if (glyph >= uint32_t(state_->face->num_glyphs) || FT_Get_Advance(state_->face, glyph, FT_LOAD_NO_SCALE, &value) != 0)
    return false;
  units = value > 0 && value <= 0xFFFF ? uint32_t(value) : 0;
  return true;
}

// The face has a single glyph slot, so each load replaces the outline before it. The flag drops
// first, so a failed load leaves no outline to use. A blank glyph can load with no points.
bool GlyphFace::loadOutline(uint32_t glyph) {
  State& s = *state_;
  s.outlineLoaded = false;
  if (glyph >= uint32_t(s.face->num_glyphs)) return false;
  // Unscaled loading keeps points in font units: outlineCommands() hands them out as they are, and
  // renderOutline() applies the only scaling.
  const FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM;
  if (FT_Load_Glyph(s.face, glyph, flags) != 0 || s.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  s.outlineLoaded = true;
  return true;
}

int32_t GlyphFace::outlinePoints() const {
  return state_->outlineLoaded ? int32_t(state_->face->glyph->outline.n_points) : 0;
}

// This is the control box, which also spans off-curve points and so can exceed the ink. A
// quadratic from (0,0) by (50,100) to (100,0) peaks at y 50, yet y1 is 100.
GlyphFace::Box GlyphFace::outlineBox() const {
  Box box;
  if (!state_->outlineLoaded || state_->face->glyph->outline.n_points <= 0) return box;
  FT_BBox cbox;
  FT_Outline_Get_CBox(&state_->face->glyph->outline, &cbox);
  box.x0 = cbox.xMin;
  box.y0 = cbox.yMin;
  box.x1 = cbox.xMax;
  box.y1 = cbox.yMax;
  return box;
}

namespace {

// Collects FreeType's walk of an outline as commands and points.
struct OutlineWalk {
  std::string* commands;
  std::vector<int32_t>* points;
  size_t contourStart = 0;  // index in points of the open contour's "M" point
  bool open = false;

  // M and L add one point, Q two and C three, each as x then y, while Z adds none; a reader needs
  // these counts to step through points.
  void add(char command, const FT_Vector* p, int count) {
    commands->push_back(command);
    for (int i = 0; i < count; ++i) {
      points->push_back(int32_t(p[i].x));
      points->push_back(int32_t(p[i].y));
    }
  }
  // Ends the open contour: its last line back to the start is what "Z" draws.
  void close() {
    if (!open) return;
    // M 0,0 L 10,0 L 0,0 becomes M 0,0 L 10,0 Z. The size test makes sure the line's point is not
    // the M point itself. A curve that ends at the start stays, since Z could not draw it.
    if (commands->back() == 'L' && points->size() >= contourStart + 4 &&
        (*points)[points->size() - 2] == (*points)[contourStart] &&
        (*points)[points->size() - 1] == (*points)[contourStart + 1]) {
      commands->pop_back();
      points->resize(points->size() - 2);
    }
    commands->push_back('Z');
    open = false;
  }
};

// FreeType reports no end of contour, so each move closes the one before it and outlineCommands()
// closes the last. Returning 0 lets the walk go on.
int walkMove(const FT_Vector* to, void* user) {
  auto& w = *static_cast<OutlineWalk*>(user);
  w.close();
  w.contourStart = w.points->size();
  w.add('M', to, 1);
  w.open = true;
  return 0;
}
int walkLine(const FT_Vector* to, void* user) {
  static_cast<OutlineWalk*>(user)->add('L', to, 1);
  return 0;
}
int walkConic(const FT_Vector* control, const FT_Vector* to, void* user) {
  const FT_Vector p[2] = {*control, *to};
  static_cast<OutlineWalk*>(user)->add('Q', p, 2);
  return 0;
}
int walkCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  const FT_Vector p[3] = {*c1, *c2, *to};
  static_cast<OutlineWalk*>(user)->add('C', p, 3);
  return 0;
}

}  // namespace

// Appends to both outputs and cuts them back to their former lengths on failure. The outline stays
// loaded, so this can run before renderOutline().
bool GlyphFace::outlineCommands(std::string& commands, std::vector<int32_t>& points) const {
  if (!state_->outlineLoaded) return false;
  FT_Outline_Funcs funcs{};
  funcs.move_to = walkMove;
  funcs.line_to = walkLine;
  funcs.conic_to = walkConic;
  funcs.cubic_to = walkCubic;
  const size_t commandsBefore = commands.size(), pointsBefore = points.size();
  OutlineWalk walk{&commands, &points};
  if (FT_Outline_Decompose(&state_->face->glyph->outline, &funcs, &walk) != 0) {
    commands.resize(commandsBefore);
    points.resize(pointsBefore);
    return false;
  }
  walk.close();
  return true;
}

// Draws 8-bit coverage, with the origin in pixels from the top left. The points are scaled in
// place, so the outline is used up even if a later step fails: call loadOutline() again before
// another render.
bool GlyphFace::renderOutline(double scale, double originX, double originY, uint8_t* pixels, int32_t width,
                              int32_t height, int32_t stride) {
  State& s = *state_;
  if (!s.outlineLoaded || !pixels || width <= 0 || height <= 0 || stride < width) return false;
  s.outlineLoaded = false;
  for (int32_t row = 0; row < height; ++row) std::memset(pixels + size_t(row) * size_t(stride), 0, size_t(width));
  // The rasteriser works in 26.6 fixed point with y up from the bitmap's
  // bottom edge; keep every point well inside its range.
  constexpr double kLimit = double(1 << 30);
  if (width > (1 << 24) || height > (1 << 24) || !std::isfinite(scale) || !std::isfinite(originX) ||
      !std::isfinite(originY))
    return false;
  FT_Outline& outline = s.face->glyph->outline;
  for (int i = 0; i < outline.n_points; ++i) {
    FT_Vector& p = outline.points[i];
    // With scale 0.05, origin (2,15) and height 20, point (100,200) gives x (5+2)*64 = 448 and y
    // (20-15+10)*64 = 960: 15 pixels above the bottom edge, 5 below the top.
    const double x = (double(p.x) * scale + originX) * 64.0;
    const double y = (double(height) - originY + double(p.y) * scale) * 64.0;
    // The negated form also refuses NaN, for which both comparisons are false.
    if (!(std::fabs(x) < kLimit && std::fabs(y) < kLimit)) return false;
    p.x = FT_Pos(std::lround(x));
    p.y = FT_Pos(std::lround(y));
  }
  FT_Bitmap target;
  FT_Bitmap_Init(&target);
  target.rows = unsigned(height);
  target.width = unsigned(width);
  target.pitch = stride;  // positive: the first row in memory is the top one
  target.buffer = pixels;
  target.num_grays = 256;
  target.pixel_mode = FT_PIXEL_MODE_GRAY;
  return FT_Outline_Get_Bitmap(s.library, &outline, &target) == 0;
}

// Returns a copy of the table, or nothing when it is absent, empty or unreadable.
std::vector<uint8_t> GlyphFace::table(const char tag[4]) {
  // Packs the tag with its first letter highest, so "kern" is 0x6B65726E; the uint8_t casts stop a
  // negative char from spreading its sign bits.
  const FT_ULong t = FT_ULong(uint8_t(tag[0])) << 24 | FT_ULong(uint8_t(tag[1])) << 16 |
                     FT_ULong(uint8_t(tag[2])) << 8 | FT_ULong(uint8_t(tag[3]));
  FT_ULong length = 0;
  // The null buffer asks only for the length. Capping it at the font's size keeps a corrupt table
  // entry from causing a huge allocation.
  if (FT_Load_Sfnt_Table(state_->face, t, 0, nullptr, &length) != 0 || length == 0 || length > state_->size)
    return {};
  std::vector<uint8_t> bytes(length);
  if (FT_Load_Sfnt_Table(state_->face, t, 0, bytes.data(), &length) != 0) return {};
  return bytes;
}

// The result is in font units, negative to draw the pair together; 0 stands for no kerning as well
// as for a failed lookup.
int32_t GlyphFace::kernTableAdjustment(uint32_t left, uint32_t right) {
  FT_Vector v{0, 0};
  if (!FT_HAS_KERNING(state_->face) || FT_Get_Kerning(state_->face, left, right, FT_KERNING_UNSCALED, &v) != 0)
    return 0;
  return int32_t(v.x);
}

}  // namespace platform
