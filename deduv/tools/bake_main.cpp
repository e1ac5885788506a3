// vellora-bake: bakes a flat frame described in a small JSON file and prints
// the baked blocks and the content hash, to see what the bake decided for a
// frame without a host. --threads N bakes it on N threads at once and checks
// that every bake comes out the same.
#include <array>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bake_json.h"
#include "deduv/asset_root.h"
#include "deduv/flat_frame.h"
#include "deduv/picture.h"
#include "deduv/scene_frame.h"

namespace {

using bakejson::Value;

int usage() {
  std::fprintf(stderr,
               "usage: vellora-bake [--threads N] [--resources DIR] FRAME.json\n"
               "  FRAME.json: {\"width\": W, \"height\": H, \"fps\": 24, \"time\": T,\n"
               "               \"style\": {...}, \"frame\": {...}, \"print\": {...}, \"items\": [{...}, ...]}\n"
               "  field names are those of SceneStyle, FlatFrame, PrintLook and FlatItem; an item's\n"
               "  \"picture\" is a file path relative to FRAME.json, or \"resources:PATH\" inside DIR.\n");
  return 2;
}

// What the input asks for besides the flat frame.
struct Input {
  deduv::FlatFrame frame;
  int width = 0, height = 0;
  double fps = 24, time = 0;
};

// Binds parsed JSON to the records, collecting every problem it meets.
class Reader {
public:
  using Setter = std::function<void(const Value&, const std::string&)>;
  struct Field {
    const char* name;
    Setter set;
  };

  std::vector<std::string> problems;

  void problem(const Value& v, const std::string& where, const std::string& what) {
    problems.push_back("line " + std::to_string(v.line) + ", column " + std::to_string(v.column) + ": " + where +
                       ": " + what);
  }

  bool expect(const Value& v, const std::string& where, Value::Type type) {
    if (v.type == type) return true;
    problem(v, where, std::string("expected ") + bakejson::typeName(type) + ", found " + bakejson::typeName(v.type));
    return false;
  }

  void object(const Value& v, const std::string& where, const std::vector<Field>& fields) {
    if (!expect(v, where.empty() ? "document" : where, Value::Type::Object)) return;
    for (const auto& [key, value] : v.members) {
      const std::string at = where.empty() ? key : where + "." + key;
      const Field* f = nullptr;
      for (const Field& c : fields)
        if (key == c.name) f = &c;
      if (f) f->set(value, at);
      else problem(value, at, "unknown field");
    }
  }

  Field num(const char* name, double& out, double lo = -std::numeric_limits<double>::infinity(),
            double hi = std::numeric_limits<double>::infinity()) {
    return {name, [this, &out, lo, hi](const Value& v, const std::string& at) {
              if (!expect(v, at, Value::Type::Number)) return;
              if (v.number < lo || v.number > hi) {
                std::ostringstream s;
                s << "must lie in " << lo << " .. " << hi;
                problem(v, at, s.str());
                return;
              }
              out = v.number;
            }};
  }

  Field integer(const char* name, int32_t& out, int32_t lo = std::numeric_limits<int32_t>::min(),
                int32_t hi = std::numeric_limits<int32_t>::max()) {
    return {name, [this, &out, lo, hi](const Value& v, const std::string& at) {
              if (!expect(v, at, Value::Type::Number)) return;
              if (v.number != std::floor(v.number) || v.number < lo || v.number > hi) {
                problem(v, at, "must be a whole number in " + std::to_string(lo) + " .. " + std::to_string(hi));
                return;
              }
              out = int32_t(v.number);
            }};
  }

  Field flag(const char* name, bool& out) {
    return {name, [this, &out](const Value& v, const std::string& at) {
              if (expect(v, at, Value::Type::Bool)) out = v.boolean;
            }};
  }

  template <std::size_t N>
  void fillNumbers(const Value& v, const std::string& at, std::array<double, N>& out) {
    if (!expect(v, at, Value::Type::Array)) return;
    if (v.items.size() != N) {
      problem(v, at, "expected " + std::to_string(N) + " numbers");
      return;
    }
    std::array<double, N> got = out;
    for (std::size_t i = 0; i < N; ++i) {
      if (!expect(v.items[i], at + "[" + std::to_string(i) + "]", Value::Type::Number)) return;
      got[i] = v.items[i].number;
    }
    out = got;
  }

  template <std::size_t N>
  Field numbers(const char* name, std::array<double, N>& out) {
    return {name, [this, &out](const Value& v, const std::string& at) { fillNumbers(v, at, out); }};
  }
};

#define NUM(obj, f) r.num(#f, obj.f)
#define INT(obj, f) r.integer(#f, obj.f)
#define FLAG(obj, f) r.flag(#f, obj.f)
#define NUMS(obj, f) r.numbers(#f, obj.f)

std::vector<Reader::Field> styleFields(Reader& r, deduv::SceneStyle& s) {
  return {NUMS(s, deduvColor), NUM(s, textureAmount), INT(s, crinkleLevel), NUM(s, mottle), FLAG(s, ruled),
          NUM(s, lineOpacity), NUM(s, vignette), NUM(s, vignetteSoftness), NUM(s, stopMotion), NUM(s, wiggle),
          NUM(s, wander), NUM(s, zoom), FLAG(s, canvasMode), NUM(s, grain), INT(s, deduvType), INT(s, lineKind),
          NUM(s, lineSpacing), NUMS(s, lineColor), FLAG(s, margin), NUMS(s, marginColor), NUM(s, stains),
          NUM(s, scratches), NUM(s, dust), INT(s, stainStyle), INT(s, deduvTexture), FLAG(s, draft),
          NUM(s, grainBoil), NUM(s, textureFlicker), NUM(s, backgroundBlur), FLAG(s, fromBackground)};
}

std::vector<Reader::Field> frameFields(Reader& r, deduv::FlatFrame& f) {
  return {FLAG(f, deduvOn),        NUM(f, edgeThickness),     NUM(f, edgeRoughness),   NUM(f, edgeWaviness),
          NUM(f, textureAmount),   NUM(f, grain),             NUM(f, textureSize),     INT(f, deduvTexture),
          NUM(f, shadowStrength),  NUM(f, shadowAngle),       NUM(f, shadowDistance),  NUM(f, shadowBlur),
          NUM(f, textureFlicker),  NUM(f, stopMotion),        NUM(f, spareHold),       NUM(f, wiggle),
          NUM(f, wander),          FLAG(f, cameraBoil),       NUMS(f, viewFrom),       NUMS(f, viewTo),
          INT(f, viewEase),        NUM(f, viewStart),         NUM(f, viewEnd),         NUM(f, vignette),
          NUM(f, vignetteSoftness), NUM(f, duration),         INT(f, transition),      NUM(f, transitionProgress),
          NUMS(f, transitionView), FLAG(f, idMatte),          NUM(f, deduvParallax),   FLAG(f, draft),
          NUM(f, focusDepth),      NUM(f, depthBlur),         NUM(f, lightX),          NUM(f, lightY),
          NUM(f, lightRadius),     NUM(f, lightStrength),     NUM(f, lightWarmth)};
}

std::vector<Reader::Field> printFields(Reader& r, deduv::PrintLook& p) {
  Reader::Field inks{"inks", [&r, &p](const Value& v, const std::string& at) {
                       if (!r.expect(v, at, Value::Type::Array)) return;
                       if (v.items.size() > 3) r.problem(v, at, "at most three inks");
                       for (std::size_t i = 0; i < v.items.size() && i < 3; ++i)
                         r.fillNumbers(v.items[i], at + "[" + std::to_string(i) + "]", p.inks[i]);
                     }};
  return {FLAG(p, on),       INT(p, inkCount), inks,           NUMS(p, deduvColor), NUM(p, dotSize),
          NUM(p, misregister), NUM(p, mottle), NUM(p, grain),  NUM(p, strength),    NUMS(p, screenAngles),
          INT(p, levels),    NUM(p, dotCurve)};
}

std::vector<Reader::Field> itemFields(Reader& r, deduv::FlatItem& i, const std::function<void(const Value&, const std::string&)>& picture) {
  return {{"picture", picture},
          NUM(i, x),           NUM(i, y),              NUM(i, size),           NUM(i, rotation),
          NUM(i, lift),        INT(i, kind),           INT(i, seed),           INT(i, enter),
          NUM(i, enterAt),     NUM(i, enterFrames),    INT(i, exit),           NUM(i, exitAt),
          NUM(i, exitFrames),  NUM(i, overshoot),      NUM(i, opacity),        FLAG(i, shapeOnly),
          FLAG(i, occluder),   NUMS(i, deduvColor),    NUM(i, edgeScale),      FLAG(i, writeOn),
          NUM(i, revealAt),    NUM(i, revealSoftness), NUM(i, penX),           NUM(i, penY),
          NUM(i, penRadius),   INT(i, foldIn),         INT(i, foldOut),        NUM(i, foldInPace),
          NUM(i, foldOutPace), NUM(i, foldRotation),   FLAG(i, foldFlipX),     FLAG(i, foldFlipY),
          NUM(i, foldSize),    INT(i, foldMode),       FLAG(i, bare),          NUM(i, depth),
          NUM(i, anchorX),     NUM(i, anchorY),        FLAG(i, noDeduv),       INT(i, linkId),
          INT(i, parentId),    NUM(i, parentOffsetX),  NUM(i, parentOffsetY),  NUM(i, parentRotation),
          NUM(i, attachAlpha), INT(i, seedMix),        NUM(i, shadowStrength), NUM(i, shadowAngle),
          NUM(i, shadowDistance), NUM(i, shadowBlur),  NUM(i, edgeThickness),  NUM(i, edgeRoughness),
          NUM(i, edgeWaviness), NUM(i, textureAmount), NUM(i, grain),          NUM(i, textureSize),
          NUM(i, textureFlicker), NUM(i, stopMotion),  NUM(i, spareHold),      NUM(i, wiggle),
          NUM(i, wander),      INT(i, deduvTexture)};
}

#undef NUM
#undef INT
#undef FLAG
#undef NUMS

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Reads and binds the input file; false with the problems listed.
bool readInput(const std::string& path, const std::string& resources, Input& in, std::vector<std::string>& problems) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    problems.push_back("can't open the file");
    return false;
  }
  constexpr std::size_t kMaxBytes = 4u << 20;
  std::string text(kMaxBytes + 1, '\0');
  file.read(text.data(), std::streamsize(text.size()));
  text.resize(std::size_t(file.gcount()));
  if (text.size() > kMaxBytes) {
    problems.push_back("the file is larger than 4 MB");
    return false;
  }
  Value root;
  std::string error;
  if (!bakejson::parse(text, root, error)) {
    problems.push_back(error);
    return false;
  }

  Reader r;
  int32_t width = 0, height = 0;
  const std::string base = folderOf(path);
  Reader::Field style{"style", [&](const Value& v, const std::string& at) {
                        r.object(v, at, styleFields(r, in.frame.style));
                      }};
  Reader::Field frame{"frame", [&](const Value& v, const std::string& at) {
                        r.object(v, at, frameFields(r, in.frame));
                      }};
  Reader::Field print{"print", [&](const Value& v, const std::string& at) {
                        r.object(v, at, printFields(r, in.frame.print));
                      }};
  Reader::Field items{"items", [&](const Value& v, const std::string& at) {
                        if (!r.expect(v, at, Value::Type::Array)) return;
                        if (v.items.size() > 10000) {
                          r.problem(v, at, "more than 10000 items");
                          return;
                        }
                        for (std::size_t k = 0; k < v.items.size(); ++k) {
                          deduv::FlatItem item;
                          const auto picture = [&](const Value& pv, const std::string& pat) {
                            if (!r.expect(pv, pat, Value::Type::String)) return;
                            std::string file = pv.text;
                            if (file.rfind("resources:", 0) == 0) file = resources + "/" + file.substr(10);
                            else if (!file.empty() && file[0] != '/') file = base + file;
                            std::string why;
                            item.picture = deduv::loadPicture(file, &why);
                            if (!item.picture) r.problem(pv, pat, file + ": " + why);
                          };
                          r.object(v.items[k], at + "[" + std::to_string(k) + "]", itemFields(r, item, picture));
                          in.frame.items.push_back(std::move(item));
                        }
                      }};
  r.object(root, "", {r.integer("width", width, 1, 16384), r.integer("height", height, 1, 16384),
                      r.num("fps", in.fps, 1e-3, 1000), r.num("time", in.time, -1e9, 1e9), style, frame, print,
                      items});
  if (root.type == Value::Type::Object && (width == 0 || height == 0))
    r.problem(root, "document", "\"width\" and \"height\" are required");
  in.width = width;
  in.height = height;
  problems = std::move(r.problems);
  return problems.empty();
}

// ---- Output ----

void printScene(const pk::SceneU& s) {
  std::printf("scene:\n");
  std::printf("  size %g x %g, view (%g, %g) cos %g sin %g scale %g\n", s.width, s.height, s.viewX, s.viewY, s.viewCos,
              s.viewSin, s.viewScale);
  std::printf("  vignette %g softness %g, pieces %d, deduvOn %d, parallax %g min %g\n", s.vignette, s.vignetteSoftness,
              s.pieceCount, s.deduvOn, s.deduvParallax, s.deduvParallaxMin);
  std::printf("  transition mode %d, frame slot %d over %d, wipe %g\n", s.transitionMode, s.frameSlot,
              s.frameOverSlot, s.wipeProgress);
  if (s.transitionMode != 0) {
    std::printf("  next view (%g, %g) cos %g sin %g scale %g\n", s.toViewX, s.toViewY, s.toViewCos, s.toViewSin,
                s.toViewScale);
    std::printf("  frame scale %g at (%g, %g) uv %g, overlay (%g, %g), shadow %g\n", s.frameScale, s.frameX, s.frameY,
                s.frameUvScale, s.frameOverX, s.frameOverY, s.frameShadow);
    std::printf("  relief slot %d multiply %d scale %g amount %g tint (%g, %g, %g)\n", s.textureSlot,
                s.textureMultiply, s.textureScale, s.textureAmount, s.textureTintR, s.textureTintG, s.textureTintB);
    std::printf("  displace slot %d (%g, %g) centre (%g, %g) scale %g bias %g\n", s.displaceSlot, s.displaceX,
                s.displaceY, s.displaceCx, s.displaceCy, s.displaceScale, s.displaceBias);
  }
  std::printf("  label slot %d at (%g, %g)\n", s.labelSlot, s.labelX, s.labelY);
  std::printf("  lamp (%g, %g) radius %g strength %g warmth %g\n", s.lightX, s.lightY, s.lightRadius, s.lightStrength,
              s.lightWarmth);
}

void printBackground(const pk::BackgroundU& b) {
  std::printf("background:\n");
  std::printf("  deduv (%g, %g, %g) dark %g, grain base %g gain %g, tile %d crinkle tile %d amount %g\n", b.deduvR,
              b.deduvG, b.deduvB, b.darkDeduv, b.grainBase, b.grainGain, b.deduvTile, b.crinkleTile, b.crinkleAmount);
  std::printf("  tile scale (%g, %g), crinkle scale (%g, %g), cells (%g, %g) x (%d, %d), mottle %g\n",
              b.deduvTileScaleX, b.deduvTileScaleY, b.crinkleScaleX, b.crinkleScaleY, b.cellScaleX, b.cellScaleY,
              b.cellsX, b.cellsY, b.mottle);
  std::printf("  lines kind %g spacing %g opacity %g, margin kind %g, stains %g scratches %g dust %g style %d\n",
              b.lineKind, b.lineSpacing, b.lineOpacity, b.marginKind, b.stains, b.scratches, b.dust, b.stainStyle);
  std::printf("  canvas %d, texture slot %d scale (%g, %g) tint (%g, %g, %g), overlay slot %d scale (%g, %g) amount %g\n",
              b.canvasMode, b.textureSlot, b.textureScaleX, b.textureScaleY, b.textureTintR, b.textureTintG,
              b.textureTintB, b.overlaySlot, b.overlayScaleX, b.overlayScaleY, b.overlayAmount);
  std::printf("  wear slots %d %d %d %d amounts %g %g %g %g, grain shift (%g, %g), flicker (%g, %g)\n",
              b.wearSlots[0], b.wearSlots[1], b.wearSlots[2], b.wearSlots[3], b.wearAmounts[0], b.wearAmounts[1],
              b.wearAmounts[2], b.wearAmounts[3], b.grainShiftX, b.grainShiftY, b.flickerX, b.flickerY);
}

void printPieces(const deduv::SceneFrame& f) {
  std::printf("pieces: %zu\n", f.pieces.size());
  for (std::size_t i = 0; i < f.pieces.size(); ++i) {
    const pk::PieceU& p = f.pieces[i];
    const double deg = std::atan2(double(p.sinA), double(p.cosA)) * 180 / 3.14159265358979323846;
    std::printf("  %zu: centre (%.2f, %.2f) %.2f deg, half (%.2f, %.2f) margin %.2f, kind %d slot %d flags 0x%x\n", i,
                p.cx, p.cy, deg, p.halfW, p.halfH, p.margin, p.kind, p.pictureSlot, unsigned(p.flags));
    std::printf("     opacity %g radius %.2f, shadow %g (%.2f, %.2f) soft %.2f, tear %.2f curve %g, defocus %g\n",
                p.opacity, p.radius, p.shadowOpacity, p.shadowDx, p.shadowDy, p.shadowSoftness, p.tearWidth,
                p.curveAmount, p.defocus);
    if (p.animMode != 0)
      std::printf("     fold mode %d slots %d/%d map [%g %g; %g %g] + (%g, %g), fold scale %g\n", p.animMode,
                  p.animSlotA, p.animSlotB, p.animXX, p.animXY, p.animYX, p.animYY, p.animX0, p.animY0, p.foldScale);
    const deduv::SceneLink& l = f.links[i];
    if (l.linkId || l.parentId || p.childA || p.childB)
      std::printf("     link %d parent %d children %d %d\n", l.linkId, l.parentId, p.childA, p.childB);
  }
}

void printSlots(const deduv::SceneFrame& f) {
  std::printf("slots: %d\n", f.pictureCount);
  for (int i = 0; i < f.pictureCount; ++i) {
    const deduv::PicturePtr& p = f.pictures[std::size_t(i)];
    const pk::PicDesc& d = f.tables.pics[i];
    const pk::OutlineDesc& o = f.tables.outlines[i];
    std::printf("  %d: %dx%d stride %d %s, outline %s, id %" PRId64 " %s\n", i, d.width, d.height, d.stride,
                d.isFloat ? "float" : "8-bit", o.valid ? "yes" : "no", p ? p->id : int64_t(0),
                p && !p->source.empty() ? p->source.c_str() : "");
  }
}

void printPrintAndBlur(const deduv::SceneFrame& f) {
  const pk::PrintU& p = f.print;
  std::printf("print: on %d inks %d levels %d strength %g dot %g mottle %g grain %g curve %g\n", p.on, p.inkCount,
              p.levels, p.strength, p.dotSize, p.mottle, p.grain, p.dotCurve);
  for (int j = 0; j < p.inkCount; ++j)
    std::printf("  ink %d: transmittance (%g, %g, %g) shift (%g, %g) screen (%g, %g)\n", j, p.inkR[j], p.inkG[j],
                p.inkB[j], p.shiftX[j], p.shiftY[j], p.screenCos[j], p.screenSin[j]);
  const pk::BlurU& b = f.blur;
  std::printf("blur: sigma %g radius %d vignette %g softness %g size %g x %g\n", b.sigma, b.radius, b.vignette,
              b.vignetteSoftness, b.width, b.height);
}

}  // namespace

int main(int argc, char** argv) {
  std::string path, resources = VELLORA_DEFAULT_RESOURCES;
  int threads = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--threads" && hasValue) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (!end || *end || n < 1 || n > 256) return usage();
      threads = int(n);
    } else if (a == "--resources" && hasValue) {
      resources = argv[++i];
    } else if (a == "--help" || a == "-h" || !path.empty() || a.rfind("--", 0) == 0) {
      return usage();
    } else {
      path = a;
    }
  }
  if (path.empty()) return usage();
  deduv::setAssetRoot(resources + "/tiles");

  Input in;
  std::vector<std::string> problems;
  if (!readInput(path, resources, in, problems)) {
    for (const std::string& p : problems) std::fprintf(stderr, "%s: %s\n", path.c_str(), p.c_str());
    return 2;
  }

  deduv::SceneFrame frame;
  frame.bake(in.frame, in.time, in.fps, in.width, in.height);
  std::printf("frame %dx%d at t %g, %g fps, %zu items\n", in.width, in.height, in.time, in.fps,
              in.frame.items.size());
  printScene(frame.scene);
  printBackground(frame.background);
  printPieces(frame);
  printSlots(frame);
  printPrintAndBlur(frame);
  std::printf("content hash: %016" PRIx64 "\n", frame.contentHash);

  if (threads > 0) {
    std::vector<uint64_t> hashes(std::size_t(threads), 0);
    std::vector<std::thread> pool;
    std::atomic<bool> go{false};
    for (int k = 0; k < threads; ++k) {
      pool.emplace_back([&, k] {
        while (!go.load()) std::this_thread::yield();  // start together
        deduv::SceneFrame mine;
        mine.bake(in.frame, in.time, in.fps, in.width, in.height);
        hashes[std::size_t(k)] = mine.contentHash;
      });
    }
    go = true;
    for (auto& t : pool) t.join();
    int differ = 0;
    for (uint64_t h : hashes) differ += h != frame.contentHash;
    if (differ) {
      std::printf("threads: %d of %d bakes differ\n", differ, threads);
      return 1;
    }
    std::printf("threads: %d bakes agree\n", threads);
  }
  return 0;
}
