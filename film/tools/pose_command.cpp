// vellora-film pose FILM LAYER --frames A-B --out DIR [--size WxH]: poses
// one rigged figure of a film frame by frame. Each frame is drawn by the
// vector engine as DIR/pose-NNNN.png: a close-up following the figure, with
// its view's parts faintly on their posed bones and its skeleton as a stick
// figure from joint to joint (left limbs blue, right red) over the ground,
// the whole film frame small in the top right corner, and the frame, view
// and face written top left. Each frame's pose and face state is printed as
// one line of JSON on the standard output.
#include "pose_command.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "deduv/asset_root.h"
#include "film/document/drawing.h"
#include "film/document/film_cache.h"
#include "film/document/film_sounds.h"
#include "film/document/json.h"
#include "film/document/world.h"
#include "film/frames/figure_arms.h"
#include "film/frames/figure_face.h"
#include "film/frames/figure_pose.h"
#include "film/sound/sound_export.h"
#include "film/vector/text_path.h"
#include "command_line.h"
#include "frame_png.h"
#include "platform/command_line.h"
#include "platform/kept_files.h"

namespace sl {

namespace {

constexpr int kMaxPoseSide = 8192;
constexpr long kMaxPoseFrames = 20000;

const char* const kPoseUsage =
    "usage: vellora-film pose FILM LAYER --frames A-B --out DIR [--size WxH] [--resources DIR]\n";

int poseUsage(const std::string& what) { return usageMistake(what, kPoseUsage); }

// Its pictures carry the record that pose wrote them.
constexpr const char* kPoseWriter = "vellora-film pose";

RGBA rgba(float r, float g, float b) { return {r, g, b, 1}; }

// Appends drawing operations to a list it doesn't own, so the list must outlive it, and later
// calls land on top of earlier ones. Positions are in film units. Sizes named Px are in output
// pixels and are multiplied by px_, which keeps lines and dots equally thick on the picture at any
// zoom.
class Sketch {
 public:
  Sketch(OpList& list, double px) : list_(list), px_(px) {}

  void line(V2 a, V2 b, RGBA color, double widthPx) {
    auto p = std::make_shared<Path>();
    p->moveTo(a.x, a.y);
    p->lineTo(b.x, b.y);
    stroke(p, color, widthPx);
  }
  void dot(V2 c, double radiusPx, RGBA color) {
    auto p = std::make_shared<Path>();
    p->addEllipse(c.x, c.y, radiusPx * px_, radiusPx * px_);
    fill(p, color, 1);
  }
  // Unlike the radius of dot, r is in film units, so the circle grows and shrinks with the figure;
  // only its line width is in pixels.
  void circle(V2 c, double r, RGBA color, double widthPx) {
    auto p = std::make_shared<Path>();
    p->addEllipse(c.x, c.y, r, r);
    stroke(p, color, widthPx);
  }
  void fill(std::shared_ptr<const Path> path, RGBA color, double opacity, const Affine& xf = Affine()) {
    DrawOp op;
    op.path = std::move(path);
    op.xf = xf;
    op.color = color;
    op.opacity = opacity;
    list_.ops.push_back(std::move(op));
  }
  void stroke(std::shared_ptr<const Path> path, RGBA color, double widthPx, const Affine& xf = Affine()) {
    DrawOp op;
    op.path = std::move(path);
    op.xf = xf;
    op.stroke = true;
    // The width is set in the path's own units, so the scale of xf is divided out. With widthPx 2,
    // px_ 0.5 and a scale of 4 it is 0.25, which the transform brings back to 1 film unit, or 2
    // pixels. The lower limit avoids a division by zero when xf collapses the path.
    op.width = widthPx * px_ / std::max(xf.scaleFactor(), 1e-9);
    op.color = color;
    list_.ops.push_back(std::move(op));
  }
  void text(const std::string& words, V2 at, double sizePx) {
    const TextShape shape = buildTextPath(words, 0, sizePx * px_);
    DrawOp op;
    op.path = shape.path;
    op.xf = Affine::translation(at.x, at.y);
    op.color = rgba(0.2f, 0.2f, 0.25f);
    op.glyph = true;
    // Hand-drawn lettering is made of lines to stroke, not outlines to fill. The shape was built
    // at a size already multiplied by px_, so its stroke width is taken as it comes.
    if (shape.handDrawn) {
      op.stroke = true;
      op.width = shape.strokeWidth;
    }
    list_.ops.push_back(std::move(op));
  }

 private:
  OpList& list_;
  double px_;  // film units of one output pixel
};

// A part and its children, faintly, on the bone the part follows.
void drawPart(Sketch& sketch, const DPart& part, const Affine& place, const std::string& rig,
              const BoneTransforms& bones, const Affine& parent) {
  // Collects the transforms from the top part down to this one, without any bone in it.
  const Affine mine = parent * part.xform;
  if (part.path) {
    const auto bone = bones.find(boneForPart(rig, part));
    // Read from the right: the part goes to its place in the drawing, then moves with its bone,
    // then into the film. A part whose bone isn't in the map stays in its rest position.
    const Affine m = place * (bone == bones.end() ? Affine() : bone->second) * mine;
    if (part.fill != "none") sketch.fill(part.path, rgba(0.78f, 0.8f, 0.86f), 0.55, m);
    sketch.stroke(part.path, rgba(0.55f, 0.57f, 0.63f), 1.2, m);
  }
  // Children get mine and not m, because each looks up its own bone; passing m would apply this
  // part's bone and place a second time.
  for (const DPart& child : part.children) drawPart(sketch, child, place, rig, bones, mine);
}

// The side is read from the end of the name. ".FL" and ".BL" need tests of their own because they
// don't end in ".L". Names with no side, such as "torso", get the dark colour.
RGBA boneColor(const std::string& bone) {
  const auto ends = [&](const char* s) {
    const std::size_t n = std::strlen(s);
    return bone.size() >= n && bone.compare(bone.size() - n, n, s) == 0;
  };
  if (ends(".L") || ends(".FL") || ends(".BL")) return rgba(0.12f, 0.35f, 0.85f);
  if (ends(".R") || ends(".FR") || ends(".BR")) return rgba(0.85f, 0.2f, 0.15f);
  return rgba(0.1f, 0.1f, 0.12f);
}

// The skeleton from joint to joint in film units: each bone from its joint
// to its first child's joint; a hand to its grip point, a foot forward, a
// head as a circle, any other last bone on along its parent's line.
void drawSticks(Sketch& sketch, const Drawing& drawing, const DrawingView& view, const FigurePose& pose,
                const BoneTransforms& bones, const Affine& place) {
  const std::vector<JointRow>& table = jointTable(drawing.rig);
  const V2 centre = drawingBoxCentre(drawing);
  const double h = drawing.boxHeight;
  const bool profile = pose.view == "side" || pose.view == "three-quarter";
  for (const JointRow& row : table) {
    // bones.at throws if a bone is missing, so the map must hold an entry for each row of the
    // rig's joint table. Both ends of a stick are worked out in the rest position and then moved
    // by this one transform.
    const Affine m = place * bones.at(row.bone);
    const V2 j = viewJoint(view, row.joint, centre);
    const RGBA color = boneColor(row.bone);
    const JointRow* child = nullptr;
    // The first matching row wins, so for a bone with several children the order of the table
    // decides where its stick points.
    for (const JointRow& c : table)
      if (c.parent == row.bone) {
        child = &c;
        break;
      }
    V2 end;
    // A torso whose first child isn't the head would get a stick towards some other joint, so that
    // case goes on to the neck below.
    if (child && !(row.bone == "torso" && child->bone != "head")) {
      end = viewJoint(view, child->joint, centre);
    } else if (row.bone == "torso") {
      end = viewJoint(view, "neck", centre);
    } else if (row.bone == "head") {
      // The head's joint is the lowest point of the circle, and y grows downwards. In a box 200
      // high r is 15, so the centre lies 15 above the joint. r is in drawing units and is scaled
      // by the bone's transform before it goes to circle. The nose lies outside the circle towards
      // +x in profile, and just below the centre otherwise; a mirrored pose turns it round through
      // place.
      const double r = 0.075 * h;
      const V2 top{j.x, j.y - r};
      sketch.line(m.apply(j), m.apply(top), color, 4);
      sketch.circle(m.apply(top), r * m.scaleFactor(), color, 4);
      // A nose shows which way the head looks.
      const V2 nose{top.x + (profile ? r * 1.3 : 0), top.y + (profile ? 0 : r * 0.3)};
      sketch.dot(m.apply(nose), 3, color);
      continue;
    } else if (row.bone.compare(0, 5, "hand.") == 0) {
      // Dropping the five characters of "hand." leaves the side, so "hand.L" asks for the point of
      // "L".
      end = handPoint(view, row.bone.substr(5), centre);
    } else if (row.bone.compare(0, 5, "foot.") == 0) {
      // In profile both feet point towards +x; from other views each points away from the middle
      // of the box. With a box 200 high that is 14 units in profile and 8.4 otherwise.
      const double out = profile ? 1 : (j.x >= centre.x ? 0.6 : -0.6);
      end = {j.x + out * 0.07 * h, j.y};
    } else {
      // The stick goes on for half the distance from the parent's joint: from (0, 0) to a joint at
      // (10, 20) it ends at (15, 30). Without a parent row the line is taken to come from straight
      // above, which gives a short stick down. A tail replaces this with a fixed direction,
      // towards -x and up.
      const JointRow* parent = nullptr;
      for (const JointRow& p : table)
        if (p.bone == row.parent) parent = &p;
      const V2 from = parent ? viewJoint(view, parent->joint, centre) : V2{j.x, j.y - 0.1 * h};
      end = {j.x + (j.x - from.x) * 0.5, j.y + (j.y - from.y) * 0.5};
      if (row.bone == "tail") end = {j.x - 0.15 * h, j.y - 0.08 * h};
    }
    sketch.line(m.apply(j), m.apply(end), color, 4);
    sketch.dot(m.apply(j), 4.5, color);
  }
}

// Keeps four decimals, so 1.23456 becomes 1.2346. Tiny values such as -1e-9 become a plain 0
// instead of rounding to negative zero.
std::string number(double x) { return formatJsonNumber(std::fabs(x) < 5e-7 ? 0 : std::round(x * 1e4) / 1e4); }

// jsonText does the quoting and escaping. Line ends after the value are cut off, since one inside
// a pose would break the rule of one line per frame.
std::string quotedJson(const std::string& s) {
  std::string text = jsonText(Json(s));
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Builds the object by hand to keep it on one line. "leftArmUp" and "leads" are written only when
// they apply, so a reader must take a missing key as false or none.
std::string poseLine(long frame, double t, const FigurePose& pose, const FaceState& face) {
  std::string s = "{\"frame\": " + std::to_string(frame) + ", \"t\": " + number(t);
  s += ", \"view\": " + quotedJson(pose.view) + ", \"mirrored\": " + (pose.mirrored ? "true" : "false");
  s += ", \"face\": " + quotedJson(pose.face) + ", \"blink\": " + number(pose.blink);
  s += ", \"look\": [" + number(pose.lookX) + ", " + number(pose.lookY) + "]";
  if (pose.leftArmUp) s += ", \"leftArmUp\": true";
  if (!pose.ledLayer.empty()) s += ", \"leads\": " + quotedJson(pose.ledLayer);
  s += ", \"rootDrop\": " + number(pose.rootDrop) + ", \"angles\": {";
  bool first = true;
  for (const auto& [bone, a] : pose.angles) {
    s += (first ? "" : ", ") + quotedJson(bone) + ": " + number(a);
    first = false;
  }
  const FaceParams& f = face.face;
  // The first brace closes "angles", which is valid even when there are no angles; the two at the
  // end of the gaze line close "faceState" and the whole object.
  s += "}, \"faceState\": {\"eyeOpen\": " + number(f.eyeOpen) + ", \"happyEyes\": " + number(f.happyEyes) +
       ", \"squint\": " + number(f.squint) + ", \"lids\": " + number(f.lids) + ", \"browTilt\": " +
       number(f.browTilt) + ", \"browStrength\": " + number(f.browStrength) + ", \"browRaise\": " +
       number(f.browRaise) + ", \"smile\": " + number(f.smile) + ", \"mouthOpen\": " + number(f.mouthOpen) +
       ", \"mouthWidth\": " + number(f.mouthWidth) + ", \"tears\": " + number(f.tears) + ", \"sweat\": " +
       number(f.sweat) + ", \"teeth\": " + number(f.teeth) + ", \"roundMouth\": " + number(f.roundMouth);
  s += ", \"gaze\": [" + number(face.gazeX) + ", " + number(face.gazeY) + "], \"eyesClosed\": [" +
       number(face.eyeClosedLeft) + ", " + number(face.eyeClosedRight) + "]}}";
  return s;
}

// DIR/pose-NNNN.png.
std::string posePath(const std::string& dir, long frame) {
  char file[32];
  // Four digits is a minimum: frame 7 gives pose-0007.png and frame 12345 gives pose-12345.png, so
  // names sort by frame only up to 9999.
  std::snprintf(file, sizeof file, "pose-%04ld.png", frame);
  return (std::filesystem::path(dir) / file).string();
}

}  // namespace

// Arguments, film, layer and all target files are checked before the first picture is drawn. A
// failure while drawing ends the command at that frame and leaves the earlier pictures in place.
int poseCommand(int argc, char** argv) {
  if (argc < 4) return poseUsage("missing arguments to pose");
  long first = 0, last = 0;
  bool framesGiven = false;
  int width = 0, height = 0;
  std::string outDir;
  std::string resources = VELLORA_DEFAULT_RESOURCES;
  for (int i = 4; i < argc; ++i) {
    const bool more = i + 1 < argc;
    if (std::strcmp(argv[i], "--frames") == 0 && more) {
      const std::string mistake = framesMistake(argv[++i], kMaxPoseFrames, first, last);
      if (!mistake.empty()) return poseUsage(mistake);
      framesGiven = true;
    } else if (std::strcmp(argv[i], "--out") == 0 && more) {
      outDir = argv[++i];
    } else if (std::strcmp(argv[i], "--size") == 0 && more) {
      if (const std::string mistake = sizeMistake(argv[++i], 16, kMaxPoseSide, width, height); !mistake.empty())
        return poseUsage(mistake);
    } else if (std::strcmp(argv[i], "--resources") == 0 && more) {
      resources = argv[++i];
    } else {
      // Also reached by a known option that stands last without its value; more tells
      // unknownOption which of the two cases it is.
      return unknownOption(argv[i], more, kPoseUsage);
    }
  }
  if (!framesGiven) return poseUsage("--frames A-B is needed");
  if (outDir.empty()) return poseUsage("--out DIR is needed");
  if (const std::string mistake = inputMistake(argv[2]); !mistake.empty()) return commandFailed(mistake);
  deduv::setAssetRoot(resources + "/tiles");
  const auto film = loadWorldCached(argv[2], "", nullptr);
  // Errors in the film are shown but don't end the command; it goes on with what was loaded.
  sayLines("E: ", film->errors);
  // LAYER names a figure of the film, or the command line is wrong.
  const auto found = film->layerIndex.find(argv[3]);
  if (found == film->layerIndex.end())
    return poseUsage(std::string("no layer \"") + argv[3] + "\" in " + argv[2]);
  const int layer = found->second;
  const Drawing* drawing = nullptr;
  // The order matters: drawing is null until rigDrawingOf has found one, so its views may be
  // looked at only after that call succeeds.
  if (!rigDrawingOf(*film, film->layers[std::size_t(layer)], drawing) || drawing->views.empty())
    return poseUsage(std::string("layer \"") + argv[3] + "\" shows no rigged drawing (a drawing with \"rig\" and views)");
  // No pose picture goes over a file the film reads, nor over one an earlier
  // pose didn't write.
  const platform::KeptFiles kept(filmReadFiles(filmSound(*film)));
  std::error_code listed;
  const bool there = std::filesystem::is_directory(outDir, listed);  // else made below, holding nothing
  // The whole range is checked first, so a file that must be kept stops the command before any
  // picture is written, not halfway through.
  for (long frame = first; frame <= last; ++frame) {
    const std::string path = posePath(outDir, frame);
    if (const std::string mistake = platform::cli::keptFileMistake(kept, path); !mistake.empty())
      return commandFailed(mistake);
    if (!there) continue;
    if (const std::string mistake = platform::cli::ownFileMistake(path, kPoseWriter, "give --out another folder");
        !mistake.empty())
      return commandFailed(mistake);
  }
  std::error_code made;
  std::filesystem::create_directories(outDir, made);
  if (made) return commandFailed("can't make " + outDir + ": " + made.message());

  const double filmW = std::max(film->width, 1), filmH = std::max(film->height, 1);
  // A width of 0 means --size wasn't given.
  if (width == 0) {
    width = 960;
    height = 540;
  }
  // The close-up keeps the figure's height at 80 % of the picture; the whole
  // frame shows in a corner.
  const Layer& shownLayer = film->layers[std::size_t(layer)];
  // size is the width the box takes in the film, so the height follows from the box's proportions.
  // Size 100 with a box 50 by 150 gives 300 units, and at a picture height of 540 the zoom is 0.8
  // * 540 / 300 = 1.44. The floor of 1 keeps the zoom finite.
  const double figureHeight = std::max(shownLayer.size / std::max(drawing->boxWidth, 1e-6) * drawing->boxHeight, 1.0);
  const double zoom = 0.8 * height / figureHeight;
  const double px = 1 / zoom;
  // Makes the small frame 24 % of the picture's width: for a film 1920 wide in a 960 picture the
  // scale is 0.12.
  const double inset = 0.24 * width / filmW;
  const double fps = film->fps > 0 ? film->fps : 24;

  for (long frame = first; frame <= last; ++frame) {
    const double t = double(frame) / fps;
    const FigurePose pose = figurePoseAt(*film, layer, t);
    const FaceState face = faceStateAt(*film, layer, t);
    // May be null. The picture then shows the ground, the empty small frame and the label, and the
    // pose is still printed.
    const DrawingView* shown = rigViewFor(*drawing, pose.view);
    // Taken without mirroring, whatever the pose says, so a flip of the figure doesn't enter into
    // where the camera looks.
    const V2 middle = figureTransformAt(*film, layer, t, false).apply(drawingBoxCentre(*drawing));
    // Read from the right: middle goes to the origin, is zoomed, and lands in the centre of the
    // picture, (480, 270) at the default size.
    const Affine view = Affine::translation(width / 2.0, height / 2.0) * Affine::scaling(zoom, zoom) *
                        Affine::translation(-middle.x, -middle.y);
    // The figure gets a list of its own because it is used twice, over the ground and again in the
    // small frame. Parts are drawn before the sticks so that the skeleton stays on top.
    OpList figure;
    Sketch sketch(figure, px);
    if (shown) {
      BoneTransforms bones;
      boneTransforms(*drawing, *shown, pose, bones);
      const Affine place = figureTransformAt(*film, layer, t, pose.mirrored);
      for (const DPart& part : shown->parts) drawPart(sketch, part, place, drawing->rig, bones, Affine());
      drawSticks(sketch, *drawing, *shown, pose, bones, place);
    }
    OpList list;
    Sketch ground(list, px);
    // Posts every 100 units on the ground show the figure moving.
    const double reach = width / zoom;
    for (double x = std::floor((middle.x - reach) / 100) * 100; x <= middle.x + reach; x += 100)
      ground.line({x, film->ground - 12 * px}, {x, film->ground}, rgba(0.75f, 0.72f, 0.65f), 2);
    ground.line({middle.x - reach, film->ground}, {middle.x + reach, film->ground}, rgba(0.6f, 0.55f, 0.45f), 2);
    list.ops.insert(list.ops.end(), figure.ops.begin(), figure.ops.end());
    // The whole frame, small, top right: the same ops under one more map.
    const Affine corner = view.inverse() * Affine::translation(width - filmW * inset - 10, 10) *
                          Affine::scaling(inset, inset);
    // The list is drawn through view, so corner starts with its inverse to cancel it; what remains
    // maps film units straight to picture pixels, ten pixels in from the top and right edges.
    auto frameEdge = std::make_shared<Path>();
    frameEdge->addRect(0, 0, filmW, filmH);
    // An opaque sheet, added after the close-up, so a large figure doesn't show through the small
    // frame.
    ground.fill(frameEdge, rgba(0.97f, 0.97f, 0.98f), 1, corner);
    ground.stroke(frameEdge, rgba(0.6f, 0.6f, 0.65f), 1, corner);
    auto groundLine = std::make_shared<Path>();
    groundLine->moveTo(0, film->ground);
    groundLine->lineTo(filmW, film->ground);
    ground.stroke(groundLine, rgba(0.6f, 0.55f, 0.45f), 1, corner);
    for (DrawOp op : figure.ops) {
      // Put in front of the operation's own transform, so the figure is first placed in the film
      // as before and then shrunk with it. op is a copy; the close-up's operations stay as they
      // are.
      op.xf = corner * op.xf;
      if (op.stroke) op.width *= 0.5 / (inset * zoom);
      list.ops.push_back(std::move(op));
    }
    char label[160];
    std::snprintf(label, sizeof label, "frame %ld  %.2f s  %s%s  %s", frame, t, pose.view.c_str(),
                  pose.mirrored ? " mirrored" : "", pose.face.empty() ? "" : pose.face.c_str());
    // (14, 12) is in picture pixels and is taken back through view to film units, which keeps the
    // label in its corner as the camera moves.
    ground.text(label, view.inverse().apply({14, 12}), 18);
    const std::string path = posePath(outDir, frame);
    std::string error;
    if (!drawListToPng(list, view, width, height, 0, path, error, nullptr, kPoseWriter)) return commandFailed(error);
    // Printed only after the picture is written, so each line on the output stands for a file that
    // exists.
    std::printf("%s\n", poseLine(frame, t, pose, face).c_str());
  }
  return 0;
}

}  // namespace sl
