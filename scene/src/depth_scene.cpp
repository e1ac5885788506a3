// The reader of a stop's "depthScene": the scene's own keys, the pieces it
// names, its layers with their shapes measured, and the standing layers tied
// to the ground they rest on.
#include "scene/depth_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scene/camera.h"
#include "scene/fields.h"
#include "scene/json.h"
#include "scene/kits.h"
#include "scene/svg.h"
#include "scene/world.h"
#include "scene/piece_parts.h"

namespace deduv {
namespace {

// Shared by the two cases in readColours where the value as a whole can't be used; a single bad
// entry in a list gets a shorter message of its own.
const char* const kColourMessage = "should be a colour like \"#7fae5b\", or a list of them (picked in turn)";
const char* const kOnMessage = "should be a layer's number in \"layers\" (0 = the first) or its \"note\"";
// Stands in for a kit colour on shapes drawn from their own path data. The layout falls back to it
// when the layer names no colours.
const DepthColour kOwnColour{1, 0.9803921568627, 0.956862745098};

// Tells path data from a mistyped kit name by the first character that isn't blank: "  m 0 0"
// passes, "hill-9" doesn't, and an empty or all-blank text is false. Whether the path can really
// be drawn is left to parseSvgPath.
bool startsLikePathData(const std::string& text) {
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == 'M' || c == 'm';
  }
  return false;
}

// One polygon per polyline, with the order of lines and points kept, so an outline with several
// sub-paths stays a single shape made of several polygons.
std::vector<ShapePolygon> toPolygons(const std::vector<SvgPolyline>& lines) {
  std::vector<ShapePolygon> out;
  out.reserve(lines.size());
  for (const SvgPolyline& line : lines) {
    ShapePolygon poly;
    poly.reserve(line.size());
    for (const SvgPoint& p : line) poly.push_back({p.x, p.y});
    out.push_back(std::move(poly));
  }
  return out;
}

// The layer's shapes; false when one of them fails (the layer is dropped).
bool readShapes(World& w, const JsonValue& layer, const std::string& L, DepthLayer& out) {
  // A single text and a list end up in the same vector. List entries that aren't text are passed
  // over without a message, so a list holding nothing but numbers arrives here empty and gets the
  // error below.
  std::vector<std::string> texts;
  if (const JsonValue* shapes = layer.find("shapes")) {
    if (shapes->kind == JsonText) texts.push_back(shapes->text);
    if (shapes->kind == JsonList)
      for (const JsonValue& e : shapes->items)
        if (e.kind == JsonText) texts.push_back(e.text);
  }
  const std::string S = L + ".shapes";
  if (texts.empty()) {
    addError(w, S, "should be a kit shape's name or a list of them (\"hill-1\", \"cloud-2\", ...)");
    return false;
  }
  // A failing shape clears the flag but doesn't end the loop, so one reading reports all the bad
  // shapes of the layer, even though one of them is enough to drop it.
  bool good = true;
  for (const std::string& text : texts) {
    // The kit is asked first; text is tried as path data only when no kit shape has that name.
    const KitShape* kit = findKitShape(text);
    if (!kit && !startsLikePathData(text)) {
      addError(w, S, quoted(text) + " isn't in the shapes kit (or give an outline as SVG path data, \"M ... Z\")");
      good = false;
      continue;
    }
    std::vector<SvgPolyline> lines;
    std::string message;
    if (!parseSvgPath(kit ? kit->outline : text, lines, message)) {
      if (message.empty()) message = "svg: no drawing command";
      addError(w, S, (kit ? quoted(text) : std::string("its own outline")) + ": " + message);
      good = false;
      continue;
    }
    // The first accepted shape decides how the whole layer sits: 0 floats, 1 is ground, 2 stands.
    // The test must come before the name is pushed, since an empty shapeNames is what marks the
    // first one. An explicit "sits" in readLayer overrides the result later.
    if (out.shapeNames.empty()) out.sits = !kit ? 0 : kit->sits == "ground" ? 1 : kit->sits == "stands" ? 2 : 0;
    // An own outline is numbered by its place among the accepted shapes, not among the own ones:
    // after two kit shapes it becomes "own-3".
    out.shapeNames.push_back(kit ? kit->name : "own-" + std::to_string(out.shapeNames.size() + 1));
    // outlines, fits and shapeColours grow together, one entry per shape, and share an index.
    // depthSceneLayout leaves out a layer whose three lengths differ, so a new early exit must not
    // fall between these pushes.
    out.outlines.push_back(toPolygons(lines));
    out.fits.push_back(measureOutline(out.outlines.back()));
    out.shapeColours.push_back(kit ? kit->colour : kOwnColour);
  }
  return good;
}

// Leaves colours empty when the key is absent, and the layout then uses each shape's own colour.
// With as many colours as shapes, shape j takes colour j; with any other count an item's hash
// picks one. The first colour also paints the layer's fill strip.
void readColours(World& w, const JsonValue& layer, const std::string& L, DepthLayer& out) {
  const JsonValue* c = layer.find("color");
  if (!c) return;
  const std::string C = L + ".color";
  DepthColour colour;
  // Has to come before the general list case, which would otherwise report the three numbers of
  // [0.5, 0.7, 0.3] one by one. Only the length and the first entry are looked at.
  if (c->kind == JsonList && c->items.size() == 3 && c->items[0].kind == JsonNumber) {
    addError(w, C, kColourMessage);  // one [r, g, b] value, not three colours
  } else if (c->kind == JsonList) {
    for (const JsonValue& e : c->items) {
      // A bad entry is reported and left out while the good ones stay, so the number of colours
      // can end up smaller than the number written.
      if (e.kind == JsonText && parseHexColour(e.text, colour)) out.colours.push_back(colour);
      else addError(w, C, "each colour should be like \"#7fae5b\"");
    }
  } else if (c->kind == JsonText && parseHexColour(c->text, colour)) {
    out.colours.push_back(colour);
  } else {
    addError(w, C, kColourMessage);
  }
}

// "on": a layer's number or the place in "layers" of the last object whose
// note is the text; -2 for a note no layer has. The place is kept in
// onPlace and turned into a kept layer's number once all are read.
void readOn(World& w, const JsonValue& layers, const JsonValue& layer, const std::string& L, DepthLayer& out,
            int32_t& onPlace) {
  // An absent key leaves both outputs as they came in, and tieLayers then chooses a ground by
  // depth.
  const JsonValue* on = layer.find("on");
  if (!on) return;
  const std::string O = L + ".on";
  if (on->kind == JsonNumber) {
    // Cut to a whole number only when it fits one; anything beyond is no layer.
    const double n = std::trunc(on->number);
    // The range is tested on the double, before the cast, because casting a value that int32_t
    // can't hold is undefined. 2.7 is cut to 2 and -0.5 to 0.
    if (std::isfinite(n) && n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
      out.on = int32_t(n);
    else
      addError(w, O, kOnMessage);
  } else if (on->kind == JsonText) {
    int32_t place = -1;
    // The search runs to the end without a break, which is what makes the last of several equal
    // notes win. It looks through the raw list, so a layer further down can be named before it has
    // been read.
    for (std::size_t k = 0; k < layers.items.size(); ++k) {
      const JsonValue* note = layers.items[k].find("note");
      if (note && note->kind == JsonText && note->text == on->text) place = int32_t(k);
    }
    if (place < 0) {
      // Being negative, -2 is handled by tieLayers like a missing "on": a standing layer still
      // gets the nearest ground after the error.
      out.on = -2;
      addError(w, O, "no layer has the note \"" + printableText(on->text) + "\"");
    } else {
      // A place in the raw list, not yet a layer number; readDepthScene translates it once it
      // knows which layers were kept.
      onPlace = place;
    }
  } else {
    addError(w, O, kOnMessage);
  }
}

// Fills the map of edits that depthSceneLayout looks up by item number. A bad entry is reported
// and skipped without affecting the others.
void readItems(World& w, const JsonValue& layer, const std::string& L, DepthLayer& out) {
  const JsonValue* items = layer.find("items");
  if (!items) return;
  if (items->kind != JsonList) {
    addError(w, L + ".items",
             "should be a list [ { \"item\": 12, \"removed\": true }, { \"item\": 14, \"dx\": 0.05 } ]");
    return;
  }
  for (std::size_t k = 0; k < items->items.size(); ++k) {
    const JsonValue& e = items->items[k];
    const std::string E = L + ".items[" + std::to_string(k) + "]";
    if (e.kind != JsonObject) {
      addError(w, E, "should be { \"item\": 12, \"removed\": true } or { \"item\": 12, \"dx\": 0.05, \"dy\": 0 }");
      continue;
    }
    warnUnknownKeys(w, e, E, keys::kDepthItem);
    double item = 0;
    if (readNumber(w, e, "item", item, E, -10000000, 10000000, " (the item's number in the layer's repeat)")) {
      // Starts from the default edit, so the keys left out keep their defaults.
      DepthItemEdit edit;
      readBool(w, e, "removed", edit.removed, E);
      readNumber(w, e, "dx", edit.dx, E, -20, 20, " (along the layer, screen widths at its own scale)");
      readNumber(w, e, "dy", edit.dy, E, -5, 5, " (up, screens)");
      // 2.5 becomes 3 and -2.5 becomes -3. The limits of the read keep the result well inside
      // int32_t. A number listed twice keeps just the later edit, as the whole entry is replaced
      // and not merged.
      out.items[int32_t(std::round(item))] = edit;  // halves away from 0
    } else if (!e.find("item")) {
      // Reached when "item" gave no number; this message is for the case where the key isn't there
      // at all.
      addError(w, E, "needs \"item\": its number in the repeat");
    }
  }
}

// One element of "layers"; false when it is skipped or dropped.
bool readLayer(World& w, const JsonValue& layers, std::size_t i, const std::string& P, DepthLayer& layer,
               int32_t& onPlace) {
  // The order of the reads matters: several defaults are worked out from values read just before
  // them, and an explicit key then replaces the default.
  const JsonValue& v = layers.items[i];
  const std::string L = P + ".layers[" + std::to_string(i) + "]";
  if (v.kind != JsonObject) {
    addError(w, L, "should be an object { ... }");
    return false;
  }
  warnUnknownKeys(w, v, L, keys::kDepthLayer);
  // Without a "seed" the scatter comes from the layer's place in the file: place 2 gives 2 * 31 +
  // 7 = 69. As the raw place is used, dropping an earlier layer doesn't reshuffle this one.
  layer.seed = int32_t(i) * 31 + 7;
  readText(w, v, "note", layer.note, L);
  // Comes before "sits" is read, because it sets the default that "sits" may replace. A layer with
  // a failed shape stops here, and its remaining keys aren't checked.
  if (!readShapes(w, v, L, layer)) return false;
  readColours(w, v, L, layer);
  readNumber(w, v, "depth", layer.depth, L, -50, 5,
             " (as a piece's depth: below 0 farther, slower; above 0 nearer, faster)");
  readNumber(w, v, "y", layer.y, L, -10, 10, " (screens from the stop's centre, where it sits in the frame)");
  readNumber(w, v, "size", layer.size, L, 0.005, 10, " (screen widths, longest side)");
  readNumber(w, v, "sizeJitter", layer.sizeJitter, L, 0, 0.9);
  // The default needs the size just read: a size of 0.2 gives a spacing of 0.22, which leaves a
  // tenth of an item between neighbours before jitter.
  layer.spacing = layer.size * 1.1;
  readNumber(w, v, "spacing", layer.spacing, L, 0.01, 20, " (screen widths between items)");
  readNumber(w, v, "spacingJitter", layer.spacingJitter, L, 0, 0.9);
  readNumber(w, v, "yJitter", layer.yJitter, L, 0, 2, " (screens)");
  readNumber(w, v, "rotation", layer.rotation, L, 0, 45, " (+- degrees)");
  readNumber(w, v, "lift", layer.lift, L, 0, 1);
  // The default follows the depth as read, so this has to stay after "depth" and ahead of the
  // "front" key.
  layer.front = layer.depth > 0;
  readBool(w, v, "front", layer.front, L);
  double seed = 0;
  // The place is added so that two layers with the same "seed" still differ: seed 5 at place 2
  // gives 5 * 131 + 2 = 657. The largest seed allowed gives about 131 million, which fits int32_t.
  if (readNumber(w, v, "seed", seed, L, 0, 1000000)) layer.seed = int32_t(seed) * 131 + int32_t(i);
  std::string sits;
  // An unknown word is reported and the layer keeps the way of sitting that its first shape gave
  // it.
  if (readText(w, v, "sits", sits, L)) {
    if (sits == "ground") layer.sits = 1;
    else if (sits == "stands") layer.sits = 2;
    else if (sits == "floats") layer.sits = 0;
    else
      addError(w, L + ".sits",
               "should be \"ground\" (hills, roads: deduv under them to the frame's bottom), \"stands\" (trees, "
               "houses: on a ground layer) or \"floats\"");
  }
  readBool(w, v, "fill", layer.fill, L);
  readNumber(w, v, "speed", layer.speed, L, 0, 10,
             " (this layer's own scroll speed, screen widths a second; leave it out to go by its depth)");
  readOn(w, layers, v, L, layer, onPlace);
  readItems(w, v, L, layer);
  return true;
}

// Standing layers rest on a ground layer: the one named, else the nearest
// in depth (the farther on a tie), and take its depth.
void tieLayers(World& w, const std::string& P, std::vector<DepthLayer>& layers) {
  // Afterwards "on" is either -1 or the number of a ground layer in this list, and the layout
  // indexes with it on that understanding. Only standing layers have their depth changed and only
  // ground layers are candidates, so the order of the layers doesn't affect the result.
  const int32_t n = int32_t(layers.size());
  for (int32_t j = 0; j < n; ++j) {
    DepthLayer& L = layers[std::size_t(j)];
    const std::string O = P + ".layers[" + std::to_string(j) + "].on";
    if (L.sits != 2) {
      if (L.on >= 0) addWarning(w, O, "only a standing layer (trees, houses) rests on another; ignored");
      L.on = -1;
      continue;
    }
    if (L.on < 0) {
      int32_t best = -1;
      double bestDistance = 0;
      for (int32_t g = 0; g < n; ++g) {
        const DepthLayer& G = layers[std::size_t(g)];
        if (G.sits != 1) continue;
        const double d = std::fabs(G.depth - L.depth);
        // Distances within 1e-9 count as equal, so rounding can't decide a tie. For a standing
        // layer at depth -3 with grounds at -4 and -2, both are 1 away and the one at -4 is taken.
        const bool tie = best >= 0 && std::fabs(d - bestDistance) <= 1e-9;
        if (best < 0 || (!tie && d < bestDistance) || (tie && G.depth < layers[std::size_t(best)].depth)) {
          best = g;
          bestDistance = d;
        }
      }
      // With no ground layer at all this stays -1 and the layer keeps its own depth; the layout
      // then stands it on a level line at its "y".
      L.on = best;
      if (best >= 0) L.depth = layers[std::size_t(best)].depth;
    } else if (L.on < n && layers[std::size_t(L.on)].sits == 1) {
      L.depth = layers[std::size_t(L.on)].depth;
    } else {
      addError(w, O, "should name a ground layer (hills, ground, a road)");
      L.on = -1;
    }
  }
}

}  // namespace

// Used for both "subject" and "pieces". Pieces are matched by exact name, and a name that matches
// several pieces marks them all.
void readDepthPieceNames(DepthSceneReading& r, const std::string& key, bool isSubject) {
  const JsonValue* v = r.value.find(key);
  if (!v) return;
  const std::string Q = r.path + "." + key;
  std::vector<std::string> names;
  if (v->kind == JsonText) {
    names.push_back(v->text);
  } else if (v->kind == JsonList) {
    for (const JsonValue& e : v->items) {
      if (e.kind == JsonText) names.push_back(e.text);
      else addError(r.world, Q, "should be piece names");
    }
  } else {
    addError(r.world, Q, "should be a piece's name, or a list of names");
  }
  for (const std::string& name : names) {
    bool found = false;
    for (Piece& piece : r.world.pieces) {
      if (piece.name != name) continue;
      piece.depthScene = r.number;
      // Once set, the flag stays: a piece named under "subject" and again under "pieces" is still
      // a subject.
      piece.isSubject = piece.isSubject || isSubject;
      // The scene's subject position comes from the first subject piece found; later ones are
      // marked but don't move it.
      if (isSubject && !r.subjectPlaced) {
        r.scene.subjectX = piece.x;
        r.scene.subjectY = piece.y;
        r.subjectPlaced = true;
      }
      found = true;
    }
    if (!found) addError(r.world, Q, "no piece is called \"" + printableText(name) + "\"");
  }
}

void readDepthScene(World& w, const JsonValue& value, const std::string& P, int32_t stop) {
  if (value.kind != JsonObject) {
    addError(w, P, "should be an object { \"kind\": \"travel\", \"layers\": [ ... ], \"subject\": ... }");
    return;
  }
  warnUnknownKeys(w, value, P, keys::kDepthScene);
  DepthScene scene;
  scene.stop = stop;
  // Holds references to the world and to the local scene, so what the helper finds lands in both.
  // The number is the index that push_back gives this scene at the end, provided nothing else is
  // added to depthScenes in between.
  DepthSceneReading r{w, value, P, scene, false, int32_t(w.depthScenes.size())};

  if (readText(w, value, "kind", scene.kind, P) && scene.kind != "travel")
    addError(w, P + ".kind",
             "\"" + printableText(scene.kind) +
                 "\" isn't a depth scene yet; only \"travel\" (the fly-through and the fly-in come later)");
  readNumber(w, value, "speed", scene.speed, P, 0, 5, " (screen widths a second at the sheet's depth)");
  std::string direction;
  if (readText(w, value, "direction", direction, P)) {
    if (direction == "right") scene.direction = 1;
    else if (direction == "left") scene.direction = -1;
    else addError(w, P + ".direction", "should be \"right\" (the subject goes right, the scenery slides left) or \"left\"");
  }
  if (value.find("sky")) scene.hasSky = readColour(w, value, "sky", scene.sky, P);
  readBool(w, value, "twos", scene.twos, P);
  // true keeps the default bob, false flattens it by setting the height to 0, and an object
  // replaces just the values it names.
  if (const JsonValue* bob = value.find("bob")) {
    const std::string B = P + ".bob";
    if (bob->kind == JsonBool) {
      if (!bob->boolean) scene.bobHeight = 0;
    } else if (bob->kind == JsonObject) {
      warnUnknownKeys(w, *bob, B, keys::kDepthBob);
      readNumber(w, *bob, "height", scene.bobHeight, B, 0, 0.2, " (screen widths)");
      readNumber(w, *bob, "seconds", scene.bobSeconds, B, 0.2, 20, " (one up-and-down)");
      readNumber(w, *bob, "tilt", scene.bobTilt, B, 0, 30, " (degrees)");
    } else {
      addError(w, B, "should be true / false, or { \"height\": 0.012, \"seconds\": 1.6, \"tilt\": 4 }");
    }
  }
  readDepthPieceNames(r, "subject", true);
  readDepthPieceNames(r, "pieces", false);

  const JsonValue* layers = value.find("layers");
  // Returning here adds no scene to the world; readStopDepthScenes has to allow for that.
  if (!layers || layers->kind != JsonList || layers->items.empty()) {
    addError(w, P + ".layers",
             "should be a list of layers [ { \"shapes\": [ ... ], \"depth\": -4, \"y\": -0.1, ... } ]");
    return;
  }
  // A note in "on" names a place in "layers"; the kept layers count apart
  // once one is skipped, so places are turned into kept numbers at the end.
  std::vector<int32_t> keptNumber(layers->items.size(), -1);
  // Runs parallel to scene.layers: an entry is added only for a layer that was kept.
  std::vector<int32_t> onPlaces;
  for (std::size_t i = 0; i < layers->items.size(); ++i) {
    DepthLayer layer;
    int32_t onPlace = -1;
    if (!readLayer(w, *layers, i, P, layer, onPlace)) continue;
    keptNumber[i] = int32_t(scene.layers.size());
    scene.layers.push_back(std::move(layer));
    onPlaces.push_back(onPlace);
  }
  for (std::size_t j = 0; j < scene.layers.size(); ++j)
    if (onPlaces[j] >= 0) scene.layers[j].on = keptNumber[std::size_t(onPlaces[j])];
  // Must follow the translation above, since it reads "on" as an index into the kept layers.
  tieLayers(w, P, scene.layers);
  w.depthScenes.push_back(std::move(scene));
}

void readStopDepthScenes(World& w, const CameraReading& camera) {
  // Entries and stops are paired by index, so the shorter list sets the limit.
  const std::size_t n = std::min(camera.entries.size(), w.stops.size());
  for (std::size_t i = 0; i < n; ++i) {
    const StopEntry& e = camera.entries[i];
    if (!e.depthSceneJson) continue;
    readDepthScene(w, *e.depthSceneJson, e.path + ".depthScene", int32_t(i));
    // readDepthScene may have returned without adding a scene, and back() would then be an earlier
    // stop's; comparing the stop number keeps that one from being given a new start time.
    if (w.depthScenes.empty() || w.depthScenes.back().stop != int32_t(i)) continue;
    CameraStop& stop = w.stops[i];
    // The scroll starts when the previous stop is left, so the scenery is already moving while the
    // camera is on its way here. The first stop has no predecessor and starts at its own arrival.
    w.depthScenes.back().startTime = i == 0 ? stop.arrive : w.stops[i - 1].leave;
    if (stop.push != 0 || stop.driftX != 0 || stop.driftY != 0) {
      addWarning(w, e.path, "a travel scene's camera holds still (its \"push\" and \"drift\" are ignored there)");
      stop.push = stop.driftX = stop.driftY = 0;
    }
  }
}

}  // namespace deduv
