// The "crowd" component: rows of people from a few rigged drawings, each with
// its own drawing, view, height, flip, clothes, hair, skin and sway, all
// hashed from its index and "seed" so a film always shows the same crowd.
// layoutCrowd and drawCrowd share one placement rule.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "film/document/components.h"
#include "film/document/drawing_library.h"
#include "film/document/world.h"
#include "film/frames/component_canvas.h"
#include "film/frames/component_painters.h"
#include "film/frames/crowd_place.h"
#include "film/frames/draw_list.h"
#include "film/frames/frame_hooks.h"

namespace sl {

namespace {

// Places people row by row from back to front, then paints each one by walking the part tree of a
// drawing's view. placePeople fixes position, height and drawing; drawCrowd adds sway, flip and
// colours, collecting them in a PersonLook that paintPart reads and also writes, since it records
// the skull's bounds there. drawHeadwear needs those bounds, so it runs after the parts. Every
// choice is a hash of index and seed with its own multipliers, so changing a multiplier reshuffles
// that trait.
const char* const kHairRoles[10] = {"dark", "dark", "earth", "dark", "earth", "wood", "marble", "rust", "dark", "earth"};

struct Person {
  CrowdSpot spot;              // height 0 when the drawing is missing or unrigged
  const Drawing* drawing = nullptr;
  int index = 0;
  double G = 1;                // 0 back row .. 1 front row
};

// A missing key or a value that is not an array gives an empty list, and entries that are not
// strings are skipped.
std::vector<std::string> stringsOf(const Json& params, const char* key) {
  std::vector<std::string> out;
  if (const Json* list = params.find(key); list && list->isArray())
    for (const Json& e : list->items)
      if (e.isString()) out.push_back(e.text);
  return out;
}

// Gives exactly N entries in index order, or none when "people" names nobody. Someone whose
// drawing can't be used still takes a place, so the other people's indexes and positions don't
// shift.
std::vector<Person> placePeople(const World& film, const Json& params, V2 box) {
  std::vector<Person> out;
  const std::vector<std::string> people = stringsOf(params, "people");
  if (people.empty()) return out;
  const double W = box.x, H = box.y;
  // Dials reach here held to their ranges; the floor of 1 guards callers
  // that hand raw dials.
  const int N = int(std::clamp(std::trunc(numberParam(params, "count", 24)), 1.0, 100000.0));
  const int R = int(std::clamp(std::trunc(numberParam(params, "rows", 3)), 1.0, 100000.0));
  const double seed = numberParam(params, "seed", 1);
  const double vary = numberParam(params, "vary", 0.12);
  // People per row, rounded up: 10 people in 4 rows gives 3, so the rows hold 3, 3, 3 and 1.
  const int P = (N + R - 1) / R;
  out.reserve(std::size_t(N));
  for (int r = 0; r < R; ++r) {
    // A single row counts as the front row, which also avoids dividing by zero. The back row
    // stands at 0.62 H, the front row at H.
    const double G = R == 1 ? 1.0 : double(r) / double(R - 1);
    const double yRow = (0.62 + 0.38 * G) * H;
    const double S = (0.72 + 0.28 * G) * 0.78 * H;
    for (int j = 0; j < P; ++j) {
      const int I = r * P + j;
      // Indexes only rise, so the first one past the count ends the whole layout, not just this
      // row.
      if (I >= N) return out;
      const std::size_t pick = std::size_t(std::floor(hash01(I * 3.7 + seed * 7.1) * 997)) % people.size();
      const Drawing* d = findDrawing(film.drawings, people[pick]);
      const double c = d && d->age == "child" ? 0.78 : 1.0;
      // The hash spreads heights around S: with vary 0.12, a hash of 0 gives 0.88 S and a hash of
      // 1 gives 1.12 S, before the child factor.
      const double h = (hash01(seed * 3.3 + I) * 2 * vary + 1 - vary) * S * c;
      // Each person stands near the middle of a slot W / P wide, moved by up to a quarter slot;
      // odd rows shift by 0.35 slot so they show between the people of the next row. With P 8, W
      // 1600, j 0 and a hash of 0.5, x is 100 in an even row and 170 in an odd one.
      const double x = ((hash01(I * 5.9 + seed) - 0.5) * 0.5 + j + 0.5 + (r % 2 == 1 ? 0.35 : 0.0)) / P * W;
      Person p;
      // A non-null drawing promises at least one view; drawCrowd relies on that when it falls back
      // to the first view.
      p.drawing = d && !d->views.empty() ? d : nullptr;
      p.spot = {x, yRow, 1 - G, p.drawing ? h : 0.0};
      p.index = I;
      p.G = G;
      out.push_back(p);
    }
  }
  return out;
}

// Without a slash, find gives npos and substr returns the whole name.
std::string nameHead(const std::string& name) { return name.substr(0, name.find('/')); }

// What one person paints with.
struct PersonLook {
  const ComponentCanvas* canvas = nullptr;
  std::string clothes, hair;
  double skin = 0;       // shift of skin towards "wood"
  double opacity = 1;    // 0.75 + 0.25 G
  double scale = 1;      // the person's scale s
  bool headFound = false;
  // Starts inside out, so the first skull's bounds replace it in the min and max steps. The values
  // mean nothing until headFound is set.
  PathBounds head{1e300, 1e300, -1e300, -1e300};
};

// Adds the canvas's own opacity and tag, so callers set only the person's opacity. Once the canvas
// is full the op is dropped silently.
void pushOp(const ComponentCanvas& canvas, DrawOp&& op) {
  if (canvasFull(canvas)) return;
  op.opacity *= canvas.opacity;
  op.tag = canvas.tag;
  canvas.list.ops.push_back(std::move(op));
}

// Paints a part, then its children over it, passing down the transform and role. A part without a
// role takes its parent's, including one replaced by clothes or hair.
void paintPart(PersonLook& look, const DPart& part, const Affine& parent, const std::string& inherited) {
  const ComponentCanvas& canvas = *look.canvas;
  const Affine m = parent * part.xform;
  std::string role = part.role.empty() ? inherited : part.role;
  const std::string base = nameHead(part.name);
  // The test uses the role after inheritance, so a bare upper arm under a skin-coloured parent
  // stays skin even when clothes are set.
  if (!look.clothes.empty() && role != "skin" &&
      (base == "body" || base == "body-shade" || base.starts_with("upperarm") || base.starts_with("coat") ||
       base == "skirt"))
    role = look.clothes;
  if (base == "hair" || base == "hair-light" || base == "hair-back" || base == "bun" || base == "bun-back" ||
      base == "beard")
    role = look.hair;

  if (part.path) {
    if (part.name == "skull") {
      // Measured with m alone, before canvas.transform, because the headwear is laid out in the
      // component's box. Several skull parts widen the same bounds.
      const PathBounds b = part.path->bounds(m);
      look.head.minX = std::min(look.head.minX, b.minX), look.head.minY = std::min(look.head.minY, b.minY);
      look.head.maxX = std::max(look.head.maxX, b.maxX), look.head.maxY = std::max(look.head.maxY, b.maxY);
      look.headFound = true;
    }
    if (part.fill != "none") {
      RGBA color = canvas.roleColor(role, part.fill);
      // Blends towards the wood colour of the same fill variant, so shaded skin moves towards
      // shaded wood. With k 0.25, a red of 0.8 against 0.4 becomes 0.7.
      if (role == "skin" && look.skin > 0.01) {
        const RGBA wood = canvas.roleColor("wood", part.fill);
        const float k = float(look.skin);
        color.r += (wood.r - color.r) * k, color.g += (wood.g - color.g) * k, color.b += (wood.b - color.b) * k;
      }
      DrawOp op;
      op.path = part.path;
      op.xf = canvas.transform * m;
      op.color = color;
      op.opacity = look.opacity * part.opacity;
      op.evenOdd = part.evenodd;
      pushOp(canvas, std::move(op));
    }
    // Widths divided by the person's scale stay the same in the box for
    // people of every size.
    const double lineWidth = canvas.world.kit.lineWidth;
    // The path is scaled with the person, so at scale 0.5 a line of 3 is set to 6 here and comes
    // out as 3. The floor avoids dividing by zero.
    const double perScale = 1 / std::max(look.scale, 1e-6);
    // When the kit draws no lines, only parts without a fill keep their stroke; they would vanish
    // otherwise.
    if (part.stroke != "none" && (lineWidth > 0 || part.fill == "none")) {
      DrawOp op;
      op.path = part.path;
      op.xf = canvas.transform * m;
      op.stroke = true;
      if (lineWidth > 0) {
        op.color = canvas.roleColor(role, part.stroke == "body" ? "body" : "line");
        op.width = lineWidth * part.weight * perScale;
      } else {
        op.color = canvas.roleColor(role, part.stroke);
        op.width = 3 * part.weight * perScale;
      }
      pushOp(canvas, std::move(op));
    }
  }
  for (const DPart& child : part.children) paintPart(look, child, m, role);
}

// The bone, when given, decides instead of the name. Legs give 0, torso 1, head 3, and whatever
// else there is, such as arms, 2.
int partGroup(const DPart& part) {
  const std::string name = part.bone.empty() ? nameHead(part.name) : part.bone;
  if (name.starts_with("thigh") || name.starts_with("shin") || name.starts_with("foot")) return 0;
  if (name == "torso") return 1;
  if (name == "head") return 3;
  return 2;
}

// Shapes are fractions of the skull's box, so they follow each person's size. The caller must have
// checked headFound. Any kind other than 1 or 2 draws the third shape.
void drawHeadwear(const ComponentCanvas& canvas, const PersonLook& look, bool ancient, int kind) {
  const PathBounds& b = look.head;
  const double cx = (b.minX + b.maxX) / 2, w = b.maxX - b.minX, hh = b.maxY - b.minY;
  const double minY = b.minY, maxY = b.maxY;
  auto fill = [&](std::shared_ptr<Path> path, const std::string& role, const char* part) {
    addFillOp(canvas, std::move(path), canvas.roleColor(role, part), look.opacity, false);
  };
  auto polygon = [](std::initializer_list<V2> pts) {
    auto p = std::make_shared<Path>();
    p->addPolygon(pts);
    return p;
  };
  auto roundRect = [](double x, double y, double rw, double rh, double r) {
    auto p = std::make_shared<Path>();
    p->addRoundRect(x, y, rw, rh, r);
    return p;
  };
  if (ancient) {
    if (kind == 1) {
      auto brim = std::make_shared<Path>();
      brim->addEllipse(cx, minY + 0.3 * hh, 0.95 * w, 0.13 * hh);
      fill(brim, "wood", "shade");
      fill(roundRect(cx - 0.36 * w, minY - 0.12 * hh, 0.72 * w, 0.42 * hh, 0.3 * w), "wood", "body");
    } else if (kind == 2) {
      fill(polygon({{cx - 0.55 * w, minY + 0.36 * hh}, {cx - 0.4 * w, minY - 0.3 * hh}, {cx, minY - 0.42 * hh},
                    {cx + 0.4 * w, minY - 0.3 * hh}, {cx + 0.55 * w, minY + 0.36 * hh}}),
           "earth", "body");
    } else {
      // Reaches below the skull by 0.45 of its height and takes the person's clothes colour, so it
      // reads as one garment with the body.
      fill(polygon({{cx - 0.62 * w, maxY + 0.45 * hh}, {cx - 0.7 * w, minY - 0.14 * hh}, {cx, minY - 0.14 * hh},
                    {cx + 0.7 * w, minY - 0.14 * hh}, {cx + 0.62 * w, maxY + 0.45 * hh}}),
           look.clothes.empty() ? std::string("athens") : look.clothes, "body");
    }
    return;
  }
  if (kind == 1) fill(roundRect(cx - 0.56 * w, minY - 0.08 * hh, 1.12 * w, 0.4 * hh, 0.3 * w), "cold", "body");
  else if (kind == 2) fill(roundRect(cx - 0.55 * w, minY - 0.14 * hh, 1.1 * w, 0.5 * hh, 0.42 * w), "hot", "body");
  else fill(roundRect(cx - 0.58 * w, minY - 0.1 * hh, 1.16 * w, 0.95 * hh, 0.45 * w), "warm", "body");
}

}  // namespace

// Entry i belongs to the person with index i, the same number drawCrowd stores in crowdIndex;
// people without a usable drawing stay in the list with height 0.
std::vector<CrowdSpot> layoutCrowd(const World& film, const Json& dials, V2 box) {
  std::vector<CrowdSpot> spots;
  for (const Person& p : placePeople(film, dials, box)) spots.push_back(p.spot);
  return spots;
}

void drawCrowd(const Json& params, double t, const ComponentCanvas& canvas) {
  const V2 box = componentBox("crowd", params);
  const std::vector<Person> people = placePeople(canvas.world, params, box);
  if (people.empty()) return;
  const double seed = numberParam(params, "seed", 1);
  const double sway = numberParam(params, "sway", 0.5);
  std::string viewDial = textParam(params, "view", "back");
  if (viewDial.empty()) viewDial = "back";
  const std::vector<std::string> roles = stringsOf(params, "roles");
  const double headwear = numberParam(params, "headwear", 1);

  for (const Person& p : people) {
    if (canvasFull(canvas)) return;
    if (!p.drawing) continue;
    const Drawing& d = *p.drawing;
    const double I = p.index;
    std::string viewName = viewDial;
    if (viewName == "mixed") viewName = hash01(I * 1.3 + seed) < 0.5 ? "back" : "three-quarter";
    auto found = d.views.find(viewName);
    // A drawing lacking the wanted view uses its first one. The headwear test below looks at the
    // view really used, not the one asked for.
    if (found == d.views.end()) found = d.views.begin();
    const DrawingView& view = found->second;
    const std::string& usedView = found->first;

    const double h = p.spot.height;
    const double s = h / std::max(d.boxHeight, 1.0);
    // The hash varies each person's speed and the index shifts the phase, so the crowd never moves
    // in step. With sway 0.5 and height 400 the bob is at most 1.2 either way.
    const double yBob = p.spot.y + std::sin((hash01(I + seed) * 0.7 + 1.1) * t + I) * sway * h * 0.006;
    const double angle = sway * 2.2 * std::sin((hash01(2 * I + seed) * 0.5 + 0.8) * t + 1.7 * I);
    const double sx = hash01(I * 9.1 + seed * 2.2) < 0.5 ? -s : s;
    // Read from right to left: the bottom centre of the drawing's box goes to the origin, is
    // scaled and perhaps mirrored, turned, then moved to the spot. This order makes people sway
    // about their feet.
    const Affine M = Affine::translation(p.spot.x, yBob) * Affine::rotation(angle) * Affine::scaling(sx, s) *
                     Affine::translation(-(d.boxX + d.boxWidth / 2), -(d.boxY + d.boxHeight));

    PersonLook look;
    look.canvas = &canvas;
    if (!roles.empty())
      look.clothes = roles[std::size_t(std::floor(hash01(I * 2.3 + seed * 5.5) * 991)) % roles.size()];
    // The 10 must match the length of kHairRoles; repeated names there make dark and earth hair
    // more common.
    look.hair = kHairRoles[std::size_t(std::floor(hash01(I * 4.1 + seed * 8.3) * 997)) % 10];
    look.skin = hash01(seed * 6.7 + I * 1.9) * 0.32;
    look.opacity = 0.75 + 0.25 * p.G;
    look.scale = s;

    bool ancient = false, modern = false;
    for (const std::string& tag : d.tags) {
      ancient = ancient || tag == "greece" || tag.find("ancient Greece") != std::string::npos;
      modern = modern || tag == "town" || tag.find("modern") != std::string::npos;
    }
    int kind = 0;
    if (headwear > 0 && usedView == "back") {
      const double u = hash01(I * 6.1 + seed * 9.7);
      // Cumulative limits: 0.05 gives kind 1, 0.12 kind 2, 0.2 kind 3, and 0.25 or more leaves the
      // head bare.
      kind = u < 0.1 ? 1 : u < 0.17 ? 2 : u < 0.25 ? 3 : 0;
    }

    // Legs first, head last; equal keys keep the drawing's order.
    std::vector<const DPart*> order;
    for (const DPart& part : view.parts) order.push_back(&part);
    // The group outweighs z while z stays well under 1000: a thigh at z 20 has key 20 and a torso
    // at z 5 has 1005, so the torso covers it. Only top-level parts are sorted; children stay with
    // their parent.
    auto key = [](const DPart* part) { return int(std::trunc(part->z)) + 1000 * partGroup(*part); };
    std::stable_sort(order.begin(), order.end(), [&](const DPart* a, const DPart* b) { return key(a) < key(b); });

    const std::size_t first = canvas.list.ops.size();
    for (const DPart* part : order) paintPart(look, *part, M, "neutral");
    if (kind != 0 && look.headFound && (ancient || modern)) drawHeadwear(canvas, look, ancient, kind);
    // Stamps every op added since first, headwear included, with its person. Depth runs from 0 in
    // the front row to 1 at the back.
    for (std::size_t k = first; k < canvas.list.ops.size(); ++k) {
      canvas.list.ops[k].crowdIndex = p.index;
      canvas.list.ops[k].crowdDepth = float(1 - p.G);
    }
  }
}

}  // namespace sl
