// vellora-bake's input: a flat frame described in JSON, bound to the records
// field by field with every problem collected.
#include "bake_input.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>

#include "bake_json.h"
#include "platform/file_read.h"

namespace bakeinput {

namespace {

using bakejson::Value;

// Binds parsed JSON to the records, collecting every problem it meets.
class Reader {
public:
  using Setter = std::function<void(const Value&, const std::string&)>;
  // One accepted key and the setter run on its value. The setters hold references to the Reader
  // and to the target member, so a list of Fields has to be used while both still exist. The
  // record tables below are built as arguments to object() and used up within that call.
  struct Field {
    const char* name;
    Setter set;
  };

  // Grows in the order problems are met, and an entry does not stop the binding. readInputText()
  // takes the list at the end and succeeds if it is empty.
  std::vector<std::string> problems;

  void problem(const Value& v, const std::string& where, const std::string& what) {
    problems.push_back("line " + std::to_string(v.line) + ", column " + std::to_string(v.column) + ": " + where +
                       ": " + what);
  }

  // Reports a mismatch itself, so a caller just returns on false. An explicit null is a mismatch
  // too: it does not mean "use the default", which is had by leaving the key out.
  bool expect(const Value& v, const std::string& where, Value::Type type) {
    if (v.type == type) return true;
    problem(v, where, std::string("expected ") + bakejson::typeName(type) + ", found " + bakejson::typeName(v.type));
    return false;
  }

  // Walks the document's members, not the field table, so a key that is absent leaves its target
  // at the default and an unlisted key is reported. The path grows on the way down: an empty where
  // gives "frame", then "frame.grain". The root passes an empty where and is called "document" in
  // its own type error.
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

  // With the default bounds the range test lets any number through, as the parser has already
  // refused infinite ones. A refused value leaves out unchanged. Both bounds are inclusive.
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
              // The range is tested before the cast below because converting a double outside
              // int32_t's range is undefined. The test is on the value, not the spelling: 3.0 and
              // 3e0 pass as 3, while 2.5 fails since its floor is 2.
              if (v.number != std::floor(v.number) || v.number < lo || v.number > hi) {
                problem(v, at, "must be a whole number in " + std::to_string(lo) + " .. " + std::to_string(hi));
                return;
              }
              out = int32_t(v.number);
            }};
  }

  // Takes true or false alone; 0 and 1 are reported as numbers.
  Field flag(const char* name, bool& out) {
    return {name, [this, &out](const Value& v, const std::string& at) {
              if (expect(v, at, Value::Type::Bool)) out = v.boolean;
            }};
  }

  // Requires exactly N numbers, with N deduced from the target array, so a changed array size in a
  // record changes what the input must hold.
  template <std::size_t N>
  void fillNumbers(const Value& v, const std::string& at, std::array<double, N>& out) {
    if (!expect(v, at, Value::Type::Array)) return;
    if (v.items.size() != N) {
      problem(v, at, "expected " + std::to_string(N) + " numbers");
      return;
    }
    // Filled on the side so that the target changes as a whole or not at all: for [1, 2, "x"] the
    // third item is reported and out keeps its former three values.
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

// The member's own name becomes the JSON key, so renaming a member in a record also renames the
// key in the input. The macros expect a Reader called r in scope.
#define NUM(obj, f) r.num(#f, obj.f)
#define INT(obj, f) r.integer(#f, obj.f)
#define FLAG(obj, f) r.flag(#f, obj.f)
#define NUMS(obj, f) r.numbers(#f, obj.f)

// A member can be set from the input once it is listed here with the macro for its type; until
// then its key is an unknown field. Names shared with other tables do not clash: style.grain and
// frame.grain are looked up in different lists.
std::vector<Reader::Field> styleFields(Reader& r, deduv::SceneStyle& s) {
  return {NUMS(s, deduvColor), NUM(s, textureAmount), INT(s, crinkleLevel), NUM(s, mottle), FLAG(s, ruled),
          NUM(s, lineOpacity), NUM(s, vignette), NUM(s, vignetteSoftness), NUM(s, stopMotion), NUM(s, wiggle),
          NUM(s, wander), NUM(s, zoom), FLAG(s, canvasMode), NUM(s, grain), INT(s, deduvType), INT(s, lineKind),
          NUM(s, lineSpacing), NUMS(s, lineColor), FLAG(s, margin), NUMS(s, marginColor), NUM(s, stains),
          NUM(s, scratches), NUM(s, dust), INT(s, stainStyle), INT(s, deduvTexture), FLAG(s, draft),
          NUM(s, grainBoil), NUM(s, textureFlicker), NUM(s, backgroundBlur), FLAG(s, fromBackground)};
}

// The nested style, print and items of the frame are not listed, as they have top-level keys of
// their own; "style" written inside "frame" is an unknown field.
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
  // Written by hand because it is an array of arrays. Fewer than three inks are fine and leave the
  // rest at their defaults. The list's length does not set inkCount, which is a key of its own.
  Reader::Field inks{"inks", [&r, &p](const Value& v, const std::string& at) {
                       if (!r.expect(v, at, Value::Type::Array)) return;
                       // Carries on after the complaint so that mistakes in the first three inks
                       // are listed as well; the i < 3 in the loop keeps the index inside p.inks.
                       if (v.items.size() > 3) r.problem(v, at, "at most three inks");
                       for (std::size_t i = 0; i < v.items.size() && i < 3; ++i)
                         r.fillNumbers(v.items[i], at + "[" + std::to_string(i) + "]", p.inks[i]);
                     }};
  return {FLAG(p, on),       INT(p, inkCount), inks,           NUMS(p, deduvColor), NUM(p, dotSize),
          NUM(p, misregister), NUM(p, mottle), NUM(p, grain),  NUM(p, strength),    NUMS(p, screenAngles),
          INT(p, levels),    NUM(p, dotCurve)};
}

// The picture setter is handed in because it needs the folders and the loader, which
// readInputText() holds.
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

// Keeps the slash so that a relative name can simply be appended: "a/b.json" gives "a/", and
// "b.json" gives an empty string, which leaves names relative to the working directory.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool readInputText(std::string_view text, const std::string& base, const std::string& resources,
                   const PictureLoader& loadPicture, Input& in, std::vector<std::string>& problems) {
  Value root;
  std::string error;
  // A syntax error ends the reading with that single message, since there is no whole tree to
  // bind. Past this point problems are gathered and the binding goes on.
  if (!bakejson::parse(text, root, error)) {
    problems.push_back(error);
    return false;
  }

  Reader r;
  // Zero marks "not given", as the fields below accept 1 to 16384.
  int32_t width = 0, height = 0;
  // The setters below run in the order the keys stand in the document, so none of them may rely on
  // another having run.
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
                        // An overlong list is refused before any item is bound or any picture
                        // loaded.
                        if (v.items.size() > 10000) {
                          r.problem(v, at, "more than 10000 items");
                          return;
                        }
                        for (std::size_t k = 0; k < v.items.size(); ++k) {
                          deduv::FlatItem item;
                          const auto picture = [&](const Value& pv, const std::string& pat) {
                            if (!r.expect(pv, pat, Value::Type::String)) return;
                            std::string file = pv.text;
                            // The prefix is 10 characters long: with resources "/opt/r",
                            // "resources:maps/a.png" becomes "/opt/r/maps/a.png". Other names get
                            // base in front unless they are absolute or empty.
                            if (file.rfind("resources:", 0) == 0) file = resources + "/" + file.substr(10);
                            else if (!file.empty() && file[0] != '/') file = base + file;
                            std::string why;
                            item.picture = loadPicture(file, &why);
                            if (!item.picture) r.problem(pv, pat, file + ": " + why);
                          };
                          // The field table refers to this local item, so it has to be used up
                          // before the move below. An item with problems is still added; the call
                          // as a whole then returns false. Items are appended to what in already
                          // holds, so start from a fresh Input.
                          r.object(v.items[k], at + "[" + std::to_string(k) + "]", itemFields(r, item, picture));
                          in.frame.items.push_back(std::move(item));
                        }
                      }};
  r.object(root, "", {r.integer("width", width, 1, 16384), r.integer("height", height, 1, 16384),
                      r.num("fps", in.fps, 1e-3, 1000), r.num("time", in.time, -1e9, 1e9), style, frame, print,
                      items});
  // A refused size leaves zero as well, so this message can follow a range error. A root that
  // isn't an object was already reported by object().
  if (root.type == Value::Type::Object && (width == 0 || height == 0))
    r.problem(root, "document", "\"width\" and \"height\" are required");
  in.width = width;
  in.height = height;
  problems = std::move(r.problems);
  return problems.empty();
}

bool readInput(const std::string& path, const std::string& resources, Input& in, std::vector<std::string>& problems) {
  // Regular files only, read no further than their size: a FIFO never
  // blocks the open and a /proc file reads as empty.
  constexpr std::uint64_t kMaxBytes = 4u << 20;
  std::string text;
  const platform::FileRead read = platform::readRegularFile(path, kMaxBytes, text);
  // Each fault but none ends here with a single message that leaves out the path; the caller puts
  // it in front.
  switch (read.fault) {
    case platform::ReadFault::none:
      break;
    case platform::ReadFault::notRegular:
      problems.push_back("not a regular file");
      return false;
    case platform::ReadFault::tooLarge:
      problems.push_back("the file is larger than 4 MB");
      return false;
    case platform::ReadFault::missing:
    case platform::ReadFault::unreadable:
      problems.push_back(std::string("can't open the file: ") + std::strerror(read.error));
      return false;
  }
  return readInputText(text, folderOf(path), resources,
                       [](const std::string& file, std::string* why) { return deduv::loadPicture(file, why); }, in,
                       problems);
}

}  // namespace bakeinput
