// The starter emoji: simple flat emoji faces and signs drawn here from
// signed distances (no artwork is read), animated by bounce, wiggle or
// pulse, written as strips of 768 x 768 frames with the catalogue that
// lists them; and the World effect's small sprite sheets with their index.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "fast_png.h"
#include "registry.h"

namespace resgen {

namespace {

constexpr int kSide = 768;
constexpr float kPi = 3.14159265358979f;

struct Rgb {
  float r, g, b;
};

// Straight-alpha float canvas; shapes are laid over with their coverage.
struct Canvas {
  int w, h;
  std::vector<float> px;  // r, g, b, a
  Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * size_t(h_) * 4, 0.f) {}
};

// Coordinates of a shape are in units of the frame side, y down, centre (0.5, 0.5).
struct Pt {
  float x, y;
};

float len(float x, float y) { return std::sqrt(x * x + y * y); }

float sdCircle(Pt p, float cx, float cy, float r) { return len(p.x - cx, p.y - cy) - r; }

float sdEllipse(Pt p, float cx, float cy, float rx, float ry) {
  // Scaled circle distance, good enough for the small eyes it draws.
  const float k = len((p.x - cx) / rx, (p.y - cy) / ry);
  return (k - 1.f) * std::min(rx, ry);
}

float sdBox(Pt p, float cx, float cy, float hx, float hy, float round, float angle = 0) {
  float x = p.x - cx, y = p.y - cy;
  if (angle != 0) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float rx = c * x + s * y, ry = -s * x + c * y;
    x = rx;
    y = ry;
  }
  const float qx = std::fabs(x) - hx + round, qy = std::fabs(y) - hy + round;
  return len(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - round;
}

float sdSegment(Pt p, float ax, float ay, float bx, float by, float r) {
  const float px = p.x - ax, py = p.y - ay, dx = bx - ax, dy = by - ay;
  const float t = std::clamp((px * dx + py * dy) / std::max(1e-9f, dx * dx + dy * dy), 0.f, 1.f);
  return len(px - dx * t, py - dy * t) - r;
}

// An arc of a circle (angles in radians, y down), as a thick stroke.
float sdArc(Pt p, float cx, float cy, float radius, float a0, float a1, float r) {
  float a = std::atan2(p.y - cy, p.x - cx);
  if (a < a0) a += 2 * kPi;
  if (a >= a0 && a <= a1) return std::fabs(len(p.x - cx, p.y - cy) - radius) - r;
  const float d0 = len(p.x - cx - radius * std::cos(a0), p.y - cy - radius * std::sin(a0));
  const float d1 = len(p.x - cx - radius * std::cos(a1), p.y - cy - radius * std::sin(a1));
  return std::min(d0, d1) - r;
}

// A capsule whose radius runs from ra at a to rb at b.
float sdTeardrop(Pt p, float ax, float ay, float ra, float bx, float by, float rb) {
  const float px = p.x - ax, py = p.y - ay, vx = bx - ax, vy = by - ay;
  const float h = vx * vx + vy * vy;
  float qx = (px * vy - py * vx) / h, qy = (px * vx + py * vy) / h;
  qx = std::fabs(qx);
  const float b = ra - rb;
  const float cx = std::sqrt(std::max(h - b * b, 0.f)), cy = b;
  const float k = cx * qy - cy * qx, m = cx * qx + cy * qy, n = qx * qx + qy * qy;
  if (k < 0) return std::sqrt(h * n) - ra;
  if (k > cx) return std::sqrt(h * (n + 1 - 2 * qy)) - rb;
  return m - ra;
}

float sdHeart(Pt p, float cx, float cy, float s) {
  // Two lobes and a square turned 45 degrees.
  const float lobe = s * 0.5f;
  const float a = sdCircle(p, cx - lobe * 0.7f, cy - lobe * 0.35f, lobe);
  const float b = sdCircle(p, cx + lobe * 0.7f, cy - lobe * 0.35f, lobe);
  const float c = sdBox(p, cx, cy + s * 0.22f, s * 0.62f, s * 0.62f, s * 0.08f, kPi / 4);
  return std::min({a, b, c});
}

float sdStar(Pt p, float cx, float cy, float r, float inner) {
  // Five-pointed star: distance to the polygon of ten corners.
  std::array<Pt, 10> v;
  for (int i = 0; i < 10; ++i) {
    const float a = -kPi / 2 + i * kPi / 5;
    const float rr = i % 2 ? r * inner : r;
    v[size_t(i)] = {cx + rr * std::cos(a), cy + rr * std::sin(a)};
  }
  float d = 1e9f;
  bool inside = false;
  for (size_t i = 0, j = 9; i < 10; j = i++) {
    const Pt a = v[j], b = v[i];
    d = std::min(d, sdSegment(p, a.x, a.y, b.x, b.y, 0));
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside ? -d : d;
}

// One frame being drawn: the pose maps frame points back to the emoji's rest points.
struct Frame {
  Canvas& canvas;
  int x0;        // first column of this frame in the canvas
  int side;      // frame side in pixels
  float scaleX = 1, scaleY = 1, angle = 0, dx = 0, dy = 0;  // pose about (0.5, 0.7)

  Pt rest(float fx, float fy) const {
    float x = fx - 0.5f - dx, y = fy - 0.7f - dy;
    const float c = std::cos(-angle), s = std::sin(-angle);
    const float rx = c * x - s * y, ry = s * x + c * y;
    return {rx / scaleX + 0.5f, ry / scaleY + 0.7f};
  }

  template <class Sd>
  void fill(const Rgb& colour, Sd&& sd, float opacity = 1.f) {
    const float px = 1.f / side / std::min(scaleX, scaleY);  // one pixel in rest units
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const Pt p = rest((x + 0.5f) / side, (y + 0.5f) / side);
        const float d = sd(p) / px;
        const float cover = std::clamp(0.5f - d, 0.f, 1.f) * opacity;
        if (cover <= 0) continue;
        float* o = &canvas.px[(size_t(y) * size_t(canvas.w) + size_t(x0 + x)) * 4];
        const float a = cover + o[3] * (1 - cover);
        const float k = cover / a;
        o[0] += (colour.r - o[0]) * k;
        o[1] += (colour.g - o[1]) * k;
        o[2] += (colour.b - o[2]) * k;
        o[3] = a;
      }
    }
  }
};

Rgb rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f}; }

const Rgb kYellow = rgb(255, 204, 77), kRim = rgb(222, 148, 40), kInk = rgb(102, 69, 0), kWhite = rgb(255, 255, 255),
          kRed = rgb(221, 46, 68), kBlue = rgb(93, 173, 236), kOrange = rgb(244, 144, 12);

// Skin tones of the hand: default yellow, then light to dark.
const std::array<Rgb, 6> kSkin = {kYellow,           rgb(247, 222, 206), rgb(243, 210, 162),
                                  rgb(213, 171, 136), rgb(175, 126, 87),  rgb(124, 83, 62)};

enum class Motion { Bounce, Wiggle, Pulse, Draw };

struct StarterEmoji {
  const char* sheet;
  const char* name;
  const char* label;
  const char* search;
  const char* tags;
  Motion motion;
  int mode;  // catalogue A: 0 loop, 2 play once and hold
  int hold;
};

const StarterEmoji kStarters[] = {
    {"1f600", "Grinning Face", "Grinning Face", "grin smile happy", "face joy", Motion::Bounce, 0, 0},
    {"1f602", "Face with Tears of Joy", "Tears of Joy", "laugh lol tears", "face joy funny", Motion::Wiggle, 0, 0},
    {"1f60d", "Smiling Face with Heart-Eyes", "Heart Eyes", "love heart eyes", "face crush", Motion::Pulse, 0, 0},
    {"1f60e", "Smiling Face with Sunglasses", "Cool", "cool sunglasses", "face summer", Motion::Bounce, 0, 0},
    {"1f622", "Crying Face", "Crying", "sad cry tear", "face upset", Motion::Wiggle, 0, 0},
    {"1f621", "Enraged Face", "Angry", "angry mad rage", "face red", Motion::Pulse, 0, 0},
    {"1f4a1", "Light Bulb", "Idea", "idea light bulb", "think bright", Motion::Pulse, 0, 0},
    {"2764", "Red Heart", "Heart", "heart love", "like red", Motion::Pulse, 0, 0},
    {"2b50", "Star", "Star", "star favourite", "gold night", Motion::Wiggle, 0, 0},
    {"1f525", "Fire", "Fire", "fire hot lit", "flame burn", Motion::Wiggle, 0, 0},
    {"1f44d", "Thumbs Up", "Thumbs Up", "yes thumbs up like", "ok good hand", Motion::Bounce, 0, 0},
    {"2705", "Check Mark Button", "Check Mark", "check done yes", "tick ok", Motion::Draw, 2, 7},
};

// Sheets of the library that the bundle lists but does not ship.
struct LibraryRow {
  const char* gen;
  const char* sheet;
  const char* name;
  const char* search;
};
const LibraryRow kLibraryRows[] = {
    {"Travel", "1f680", "Rocket", "rocket launch space"},
    {"Animals", "1f436", "Dog Face", "dog puppy pet"},
    {"Food", "1f355", "Pizza", "pizza food slice"},
};

constexpr int kStarterFrames = 8;
const char* const kToneSuffix[5] = {"_1f3fb", "_1f3fc", "_1f3fd", "_1f3fe", "_1f3ff"};

void drawFaceBase(Frame& f, const Rgb& face = kYellow) {
  f.fill(kRim, [](Pt p) { return sdCircle(p, 0.5f, 0.5f, 0.36f); });
  f.fill(face, [](Pt p) { return sdCircle(p, 0.5f, 0.5f, 0.34f); });
}

void drawEyes(Frame& f) {
  for (float x : {0.39f, 0.61f}) f.fill(kInk, [x](Pt p) { return sdEllipse(p, x, 0.42f, 0.035f, 0.06f); });
}

void drawGrin(Frame& f) {
  f.fill(kInk, [](Pt p) { return std::max(sdCircle(p, 0.5f, 0.54f, 0.19f), 0.54f - p.y); });
  f.fill(kWhite, [](Pt p) {
    return std::max({sdCircle(p, 0.5f, 0.54f, 0.17f), 0.555f - p.y, p.y - 0.62f});
  });
}

// The emoji's picture at phase (0..1) of its animation, tone 0..5.
void drawEmoji(Frame& f, const StarterEmoji& e, int tone, float phase) {
  const std::string s = e.sheet;
  if (s == "1f600") {
    drawFaceBase(f);
    drawEyes(f);
    drawGrin(f);
  } else if (s == "1f602") {
    drawFaceBase(f);
    for (float x : {0.39f, 0.61f}) f.fill(kInk, [x](Pt p) { return sdArc(p, x, 0.45f, 0.05f, kPi, 2 * kPi, 0.014f); });
    drawGrin(f);
    const float drop = 0.02f * std::sin(2 * kPi * phase);
    for (float x : {0.25f, 0.75f})
      f.fill(kBlue, [x, drop](Pt p) { return sdEllipse(p, x, 0.5f + drop, 0.05f, 0.08f); });
  } else if (s == "1f60d") {
    drawFaceBase(f);
    const float beat = 1 + 0.15f * std::max(0.f, std::sin(4 * kPi * phase));
    for (float x : {0.39f, 0.61f}) f.fill(kRed, [x, beat](Pt p) { return sdHeart(p, x, 0.42f, 0.09f * beat); });
    f.fill(kInk, [](Pt p) { return sdArc(p, 0.5f, 0.52f, 0.14f, 0.15f * kPi, 0.85f * kPi, 0.016f); });
  } else if (s == "1f60e") {
    drawFaceBase(f);
    for (float x : {0.385f, 0.615f})
      f.fill(rgb(30, 30, 36), [x](Pt p) { return sdBox(p, x, 0.42f, 0.1f, 0.06f, 0.035f); });
    f.fill(rgb(30, 30, 36), [](Pt p) { return sdSegment(p, 0.2f, 0.39f, 0.8f, 0.39f, 0.012f); });
    f.fill(kInk, [](Pt p) { return sdArc(p, 0.5f, 0.5f, 0.15f, 0.2f * kPi, 0.8f * kPi, 0.016f); });
  } else if (s == "1f622") {
    drawFaceBase(f);
    drawEyes(f);
    f.fill(kInk, [](Pt p) { return sdArc(p, 0.5f, 0.72f, 0.12f, 1.2f * kPi, 1.8f * kPi, 0.016f); });
    const float fall = 0.1f * phase;
    f.fill(kBlue, [fall](Pt p) { return sdEllipse(p, 0.63f, 0.52f + fall, 0.03f, 0.05f); });
  } else if (s == "1f621") {
    drawFaceBase(f, rgb(232, 89, 60));
    drawEyes(f);
    f.fill(kInk, [](Pt p) { return sdSegment(p, 0.31f, 0.31f, 0.44f, 0.36f, 0.018f); });
    f.fill(kInk, [](Pt p) { return sdSegment(p, 0.69f, 0.31f, 0.56f, 0.36f, 0.018f); });
    f.fill(kInk, [](Pt p) { return sdArc(p, 0.5f, 0.72f, 0.12f, 1.25f * kPi, 1.75f * kPi, 0.018f); });
  } else if (s == "1f4a1") {
    const float glow = 0.5f + 0.5f * std::sin(2 * kPi * phase);
    f.fill(rgb(255, 236, 150), [](Pt p) { return sdCircle(p, 0.5f, 0.4f, 0.3f); }, 0.25f + 0.35f * glow);
    f.fill(rgb(255, 216, 60), [](Pt p) { return sdCircle(p, 0.5f, 0.4f, 0.22f); });
    f.fill(rgb(255, 216, 60), [](Pt p) { return sdBox(p, 0.5f, 0.6f, 0.1f, 0.06f, 0.02f); });
    f.fill(rgb(255, 250, 220), [](Pt p) { return sdEllipse(p, 0.43f, 0.33f, 0.05f, 0.08f); });
    f.fill(rgb(140, 150, 160), [](Pt p) { return sdBox(p, 0.5f, 0.72f, 0.1f, 0.07f, 0.02f); });
    for (float y : {0.69f, 0.75f})
      f.fill(rgb(100, 110, 120), [y](Pt p) { return sdSegment(p, 0.41f, y, 0.59f, y, 0.008f); });
    f.fill(rgb(80, 84, 92), [](Pt p) { return sdBox(p, 0.5f, 0.81f, 0.05f, 0.025f, 0.02f); });
  } else if (s == "2764") {
    f.fill(kRed, [](Pt p) { return sdHeart(p, 0.5f, 0.5f, 0.34f); });
    f.fill(rgb(240, 110, 125), [](Pt p) { return sdEllipse(p, 0.38f, 0.38f, 0.05f, 0.035f); });
  } else if (s == "2b50") {
    f.fill(rgb(247, 180, 30), [](Pt p) { return sdStar(p, 0.5f, 0.52f, 0.38f, 0.45f) - 0.02f; });
    f.fill(rgb(255, 214, 70), [](Pt p) { return sdStar(p, 0.5f, 0.53f, 0.3f, 0.45f) - 0.01f; });
  } else if (s == "1f525") {
    // Teardrop tongues whose tips sway.
    const float flick = 0.04f * std::sin(2 * kPi * phase);
    f.fill(kOrange, [flick](Pt p) {
      return std::min({sdTeardrop(p, 0.5f, 0.62f, 0.22f, 0.5f + flick, 0.16f, 0.02f),
                       sdTeardrop(p, 0.38f, 0.64f, 0.12f, 0.3f - flick * 0.5f, 0.36f, 0.015f),
                       sdTeardrop(p, 0.63f, 0.64f, 0.11f, 0.7f - flick * 0.5f, 0.4f, 0.015f)});
    });
    f.fill(rgb(255, 204, 77), [flick](Pt p) { return sdTeardrop(p, 0.5f, 0.7f, 0.13f, 0.5f - flick, 0.42f, 0.015f); });
  } else if (s == "1f44d") {
    const Rgb skin = kSkin[size_t(tone)];
    const Rgb line{skin.r * 0.72f, skin.g * 0.6f, skin.b * 0.5f};
    f.fill(line, [](Pt p) { return sdBox(p, 0.54f, 0.6f, 0.2f, 0.17f, 0.07f); });
    f.fill(skin, [](Pt p) { return sdBox(p, 0.54f, 0.6f, 0.185f, 0.155f, 0.06f); });
    f.fill(line, [](Pt p) { return sdSegment(p, 0.4f, 0.5f, 0.44f, 0.18f, 0.065f); });
    f.fill(skin, [](Pt p) { return sdSegment(p, 0.4f, 0.5f, 0.44f, 0.18f, 0.05f); });
    for (float y : {0.56f, 0.63f, 0.7f})
      f.fill(line, [y](Pt p) { return sdSegment(p, 0.56f, y, 0.72f, y, 0.008f); });
    f.fill(rgb(60, 120, 200), [](Pt p) { return sdBox(p, 0.27f, 0.62f, 0.06f, 0.17f, 0.02f); });
  } else if (s == "2705") {
    f.fill(rgb(90, 180, 70), [](Pt p) { return sdBox(p, 0.5f, 0.5f, 0.34f, 0.34f, 0.08f); });
    // The tick is drawn stroke by stroke over the animation, then held.
    const float t = std::clamp(phase * float(kStarterFrames) / float(kStarterFrames - 1), 0.f, 1.f);
    const float a = std::min(1.f, t * 2.5f), b = std::clamp((t - 0.4f) / 0.6f, 0.f, 1.f);
    f.fill(kWhite, [a](Pt p) { return sdSegment(p, 0.3f, 0.5f, 0.3f + 0.13f * a, 0.5f + 0.13f * a, 0.045f); });
    if (b > 0)
      f.fill(kWhite, [b](Pt p) { return sdSegment(p, 0.43f, 0.63f, 0.43f + 0.28f * b, 0.63f - 0.3f * b, 0.045f); });
  }
}

void poseFor(Frame& f, Motion m, float phase) {
  const float w = std::sin(2 * kPi * phase);
  switch (m) {
    case Motion::Bounce: {
      const float up = std::fabs(std::sin(kPi * phase));
      f.dy = -0.07f * up;
      f.scaleX = 1 + 0.05f * (1 - up);
      f.scaleY = 1 - 0.05f * (1 - up);
      break;
    }
    case Motion::Wiggle:
      f.angle = 0.16f * w;
      break;
    case Motion::Pulse:
      f.scaleX = f.scaleY = 1 + 0.07f * w;
      break;
    case Motion::Draw:
      break;
  }
}

// A strip of frames, each `side` pixels square, laid out columns x rows.
std::vector<unsigned char> drawSheet(const StarterEmoji& e, int tone, int frames, int columns, int side) {
  const int rows = (frames + columns - 1) / columns;
  Canvas canvas(columns * side, rows * side);
  std::vector<uint8_t> bytes(canvas.px.size());
  for (int i = 0; i < frames; ++i) {
    // Draw each frame on its own tile, then copy it to its cell.
    Canvas tile(side, side);
    Frame f{tile, 0, side};
    const float phase = float(i) / float(frames);
    poseFor(f, e.motion, phase);
    drawEmoji(f, e, tone, e.motion == Motion::Draw ? float(i) / float(frames) : phase);
    const int cx = (i % columns) * side, cy = (i / columns) * side;
    for (int y = 0; y < side; ++y)
      std::copy_n(&tile.px[size_t(y) * size_t(side) * 4], size_t(side) * 4,
                  &canvas.px[(size_t(cy + y) * size_t(canvas.w) + size_t(cx)) * 4]);
  }
  for (size_t k = 0; k < bytes.size(); ++k)
    bytes[k] = uint8_t(std::lround(std::clamp(canvas.px[k], 0.f, 1.f) * 255.f));
  return encodePngFast(bytes.data(), canvas.w, canvas.h, 4);
}

std::string catalogText() {
  std::string t =
      "# Vellora Emojis catalogue: one row per menu entry; rows without a label only list a sheet.\n"
      "gen\tsheet\tname\tn\tH\tA\tC\tlabel\tsearch\ttags\ttones\n";
  for (const StarterEmoji& e : kStarters) {
    std::string tones;
    if (std::string(e.sheet) == "1f44d")
      for (int k = 0; k < 5; ++k) {
        if (k) tones += ',';
        tones += std::string(e.sheet) + kToneSuffix[k];
      }
    t += std::string("Starter\t") + e.sheet + "\t" + e.name + "\t" + std::to_string(kStarterFrames) + "\t" +
         std::to_string(e.hold) + "\t" + std::to_string(e.mode) + "\t" + std::to_string(kStarterFrames) + "\t" +
         e.label + "\t" + e.search + "\t" + e.tags + "\t" + tones + "\n";
  }
  for (int k = 0; k < 5; ++k)
    t += std::string("Starter\t1f44d") + kToneSuffix[k] + "\tThumbs Up\t" + std::to_string(kStarterFrames) +
         "\t0\t0\t" + std::to_string(kStarterFrames) + "\t\t\t\t\n";
  for (const LibraryRow& r : kLibraryRows)
    t += std::string(r.gen) + "\t" + r.sheet + "\t" + r.name + "\t48\t0\t0\t8\t" + r.name + "\t" + r.search +
         "\t\t\n";
  return t;
}

std::vector<unsigned char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

const StarterEmoji& starter(const char* sheet) {
  for (const StarterEmoji& e : kStarters)
    if (std::string(e.sheet) == sheet) return e;
  return kStarters[0];
}

void addEmojiJobs(std::vector<Job>& jobs) {
  const std::string folder = "vellora-emojis-1.1.1/";
  jobs.push_back({folder + "catalog.tsv", 0.01, [](const Options&) { return bytesOf(catalogText()); }});
  // Strips must be exactly 768 high, so they ignore the quick-test shrink.
  const double cost = 1.2 * kSide * kSide * kStarterFrames;
  for (const StarterEmoji& e : kStarters) {
    const StarterEmoji* p = &e;
    jobs.push_back({folder + "strips/" + e.sheet + "_r0.png", cost,
                    [p](const Options&) { return drawSheet(*p, 0, kStarterFrames, kStarterFrames, kSide); }});
  }
  for (int k = 0; k < 5; ++k) {
    const StarterEmoji* p = &starter("1f44d");
    jobs.push_back({folder + "strips/1f44d" + kToneSuffix[k] + "_r0.png", cost,
                    [p, k](const Options&) { return drawSheet(*p, k + 1, kStarterFrames, kStarterFrames, kSide); }});
  }
  // The World effect's sprite sheets: 128-pixel cells, 12 frames a second.
  jobs.push_back({"emoji/anim/index.txt", 0.01, [](const Options&) {
                    return bytesOf(
                        "# name frames columns cell-width cell-height fps [hold|once frame]\n"
                        "1f600 24 6 128 128 12\n"
                        "2764 12 4 128 128 12\n"
                        "2705 8 4 128 128 12 hold 7\n");
                  }});
  jobs.push_back({"emoji/anim/1f600.png", 0.1 * cost,
                  [](const Options&) { return drawSheet(starter("1f600"), 0, 24, 6, 128); }});
  jobs.push_back({"emoji/anim/2764.png", 0.1 * cost,
                  [](const Options&) { return drawSheet(starter("2764"), 0, 12, 4, 128); }});
  jobs.push_back({"emoji/anim/2705.png", 0.1 * cost,
                  [](const Options&) { return drawSheet(starter("2705"), 0, 8, 4, 128); }});
}

}  // namespace

VELLORA_RESOURCE_FAMILY(emoji, addEmojiJobs);

}  // namespace resgen
