// The film records with their defaults (one table of field and default per
// record), what a copy shares and what it owns, moments in seconds and the
// start times, lengths and order resolved after reading.
#include <gtest/gtest.h>

#include <memory>

#include "field_table.h"
#include "film/document/drawing_look.h"
#include "film/document/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using filmtest::expectFields;
using filmtest::rgba;

TEST(FilmRecords, DrawingDefaults) {
  // A record made with no values given holds just its member defaults, so a changed initializer in
  // the struct shows up as a failing row here. The same pattern serves the other records below.
  const sl::Drawing d;
  // A row is a label for the failure text, the value read from the record and the expected
  // default. Lists and maps go in by their size and pointers as a comparison with nullptr, so the
  // table holds plain values. A new field isn't noticed by itself: it needs a row of its own.
  expectFields({{"name", d.name, ""},
                {"about", d.about, ""},
                {"box x", d.boxX, 0.0},
                {"box y", d.boxY, 0.0},
                {"box width", d.boxWidth, 100.0},
                {"box height", d.boxHeight, 100.0},
                {"parts", d.parts.size(), 0},
                {"ports", d.ports.size(), 0},
                {"tags", d.tags.size(), 0},
                {"reserved flag", d.reservedFlag, false},
                {"rig", d.rig, ""},
                {"views", d.views.size(), 0},
                {"age", d.age, ""},
                {"eyes", d.eyes, ""},
                {"face", d.face == nullptr, true},
                {"poses", d.poses.size(), 0}});
  // The face scale starts at 1, the factor that changes nothing, while the turn, the face position
  // and the face width start at 0.
  const sl::DrawingView v;
  expectFields({{"back", v.back, false},
                {"turn", v.turn, 0.0},
                {"face x", v.faceX, 0.0},
                {"face y", v.faceY, 0.0},
                {"face width", v.faceWidth, 0.0},
                {"face scale", v.faceScale, 1.0},
                {"parts", v.parts.size(), 0},
                {"joints", v.joints.size(), 0},
                {"faces", v.faces.size(), 0}});
  // The -1 of the marks amount and of the index differs from 0 on purpose of the checks: 0 is a
  // possible amount and the first position in a list, so a default of 0 couldn't be told from a
  // value that was given. The ratio does start at 0 and has a flag beside it for the same
  // distinction.
  const sl::DPart p;
  expectFields({{"name", p.name, ""},
                {"path", p.path == nullptr, true},
                {"fill", p.fill, "body"},
                {"stroke", p.stroke, "line"},
                {"weight", p.weight, 1.0},
                {"evenodd", p.evenodd, false},
                {"opacity", p.opacity, 1.0},
                {"role", p.role, ""},
                {"children", p.children.size(), 0},
                {"xform is the identity", p.xform.a == 1 && p.xform.d == 1 && p.xform.b == 0 && p.xform.e == 0, true},
                {"spin", p.spin, 0.0},
                {"drive", p.drive, ""},
                {"ratio", p.ratio, 0.0},
                {"has ratio", p.hasRatio, false},
                {"tilt", p.tilt, 0.0},
                {"teeth", p.teeth, 0},
                {"gear radius", p.gearRadius, 0.0},
                {"marks", p.marks, ""},
                {"marks amount", p.marksAmount, -1.0},
                {"hatch", p.hatch, true},
                {"wheel kind", p.wheelKind, 0},
                {"thick", p.thick, 0.0},
                {"picture", p.picture == nullptr, true},
                {"frames", p.frames == nullptr, true},
                {"fps", p.fps, 24.0},
                {"loop", p.loop, true},
                {"closed", p.closed, true},
                {"fluff length", p.fluffLength, 6.0},
                {"fluff to", p.fluffTo, 1.0},
                {"section", p.section, false},
                {"index", p.index, -1},
                {"draw settings", p.draw == nullptr, true}});
}

TEST(FilmRecords, PartDrawDefaults) {
  const auto made = std::make_shared<sl::PartDraw>();
  // The reference is const, so the table reads the record exactly as make_shared built it; the
  // pointer above must stay in scope as long as the reference is used.
  const sl::PartDraw& d = *made;
  // Several fields start at -1, which keeps them apart from a given 0. The angle starts at -1e9
  // instead, because -1 is itself an ordinary angle. The order has 0 as its default and a separate
  // flag that says whether it was given.
  expectFields({{"order given", d.orderGiven, false},
                {"order", d.order, 0.0},
                {"start", d.start, -1.0},
                {"length", d.length, -1.0},
                {"pace", d.pace, 1.0},
                {"reverse", d.reverse, false},
                {"skip", d.skip, false},
                {"fill", d.fill, -1},
                {"angle", d.angle, -1e9},
                {"spacing", d.spacing, 0.0},
                {"pressure", d.pressure, 0.65},
                {"cross", d.cross, false},
                {"construction", d.construction, -1}});
}

TEST(FilmRecords, DrawnFaceDefaults) {
  const auto made = std::make_shared<sl::DrawnFace>();
  // The heights are negative: the eyes stand at -200 and the mouth at -170, 30 units apart, and
  // the blush is level with the mouth. The eye slide starts at -1 while the slide starts at 24, so
  // an eye slide of 0 stays different from none given.
  const sl::DrawnFace& f = *made;
  expectFields({{"eyes x", f.eyesX, 0.0},
                {"eyes y", f.eyesY, -200.0},
                {"apart", f.apart, 30.0},
                {"size", f.size, 6.0},
                {"width", f.width, 18.0},
                {"slide", f.slide, 24.0},
                {"eye slide", f.eyeSlide, -1.0},
                {"shine", f.shine, true},
                {"brows", f.brows, true},
                {"mouth x", f.mouthX, 0.0},
                {"mouth y", f.mouthY, -170.0},
                {"blush", f.blush, false},
                {"blush x", f.blushX, 50.0},
                {"blush y", f.blushY, -170.0},
                {"blush size", f.blushSize, 15.0},
                {"blush spread", f.blushSpread, 11.0},
                {"eye role", f.eyeRole, ""},
                {"line role", f.lineRole, ""},
                {"tail joint x", f.tailJointX, 0.0},
                {"tail joint y", f.tailJointY, 0.0},
                {"tail sway", f.tailSway, 0.0},
                {"tail", f.tail, false},
                {"ear twitch", f.earTwitch, 0.0},
                {"mouths", f.mouths, false},
                {"ear points", f.earPoints.size(), 0}});
}

TEST(FilmRecords, LayerDefaults) {
  // A layer starts in the middle of the default stage: x 960 and y 540 are half of the 1920 and
  // 1080 that the world's table checks. If the default stage size changes, these two numbers have
  // to be looked at with it.
  const sl::Layer l;
  // The parent, leader target, on and clock indexes start at -1, since 0 is the first place in a
  // list and would point at a real entry. Blur, edge, halo and the line settings also start at -1,
  // so that 0 can still be given as a value. Where the default is an ordinary number, as with z, a
  // "given" flag carries that difference.
  expectFields({{"id", l.id, ""},
                {"number", l.number, 0},
                {"draw", l.draw, ""},
                {"component", l.component, ""},
                {"text", l.text, ""},
                {"dials is null", l.dials.kind == sl::JsonKind::Null, true},
                {"style", l.style, "label"},
                {"leader", l.leader, ""},
                {"x", l.x, 960.0},
                {"y", l.y, 540.0},
                {"size", l.size, 400.0},
                {"turn", l.turn, 0.0},
                {"depth", l.depth, 0.0},
                {"flip", l.flip, false},
                {"parent", l.parent, ""},
                {"parent index", l.parentIndex, -1},
                {"role", l.role, ""},
                {"roles", l.roles.size(), 0},
                {"opacity", l.opacity, 1.0},
                {"hidden", l.hidden, false},
                {"z given", l.zGiven, false},
                {"z", l.z, 0.0},
                {"tilt", l.tilt, 0.0},
                {"yaw", l.yaw, 0.0},
                {"pivot", l.pivot, 0},
                {"stand", l.stand, false},
                {"lie", l.lie, false},
                {"material", l.material, ""},
                {"blur", l.blur, -1.0},
                {"page", l.page, 0},
                {"popup", l.popup, false},
                {"facing", l.facing, 0.0},
                {"view", l.view, ""},
                {"face", l.face, ""},
                {"fix", l.fix.size(), 0},
                {"sign style", l.signStyle, ""},
                {"leader target", l.leaderTarget, -1},
                {"label item", l.labelItem, 0},
                {"text label", l.textLabel, false},
                {"show", l.show, true},
                {"kind", l.kind, ""},
                {"side", l.side, 0},
                {"at given", l.atGiven, false},
                {"side placed", l.sidePlaced, false},
                {"anchor x", l.anchorX, 0.0},
                {"anchor y", l.anchorY, 0.0},
                {"screen fixed", l.screenFixed, false},
                {"screen x", l.screenX, 0.5},
                {"screen y", l.screenY, 0.1},
                {"number text", l.numberText, ""},
                {"flash", l.flash, false},
                {"edge", l.edge, -1.0},
                {"image", l.image, ""},
                {"video", l.video, ""},
                {"diecut", l.diecut, true},
                {"deduv", l.deduv, false},
                {"fps", l.fps, 24.0},
                {"loop", l.loop, true},
                {"on", l.on, ""},
                {"on index", l.onIndex, -1},
                {"clock", l.clock, ""},
                {"clock index", l.clockIndex, -1},
                {"magnify zoom", l.magnifyZoom, 0.0},
                {"magnify x", l.magnifyX, 0.0},
                {"magnify y", l.magnifyY, 0.0},
                {"magnify on", l.magnifyOn, ""},
                {"halo", l.halo, -1.0},
                {"line boil", l.lineBoil, -1.0},
                {"line restate", l.lineRestate, -1.0},
                {"line fill boil", l.lineFillBoil, -1.0},
                {"glow", l.glow, ""},
                {"letters", l.letters, ""},
                {"eyes", l.eyes, ""},
                {"feet given", l.feetGiven, false},
                {"shadow", l.shadow, -1},
                {"speed", l.speed, 1.0},
                {"character", l.character, false},
                {"character x", l.characterX, 0.5},
                {"character y", l.characterY, 0.46},
                {"character size", l.characterSize, 0.5},
                {"arms", l.arms, false},
                {"arm y", l.armY, 0.6},
                {"arm length", l.armLength, 0.26},
                {"blush", l.blush, false},
                {"idle", l.idle, ""},
                {"idle amount", l.idleAmount, 1.0},
                {"squash", l.squash, -1},
                {"hinge given", l.hingeGiven, false},
                {"hinge x", l.hingeX, 0.5},
                {"hinge y", l.hingeY, 0.5},
                {"slots at", l.slotsAt, "below"},
                {"squeeze", l.squeeze, true},
                {"slots", l.slots, 5},
                {"place color", l.placeColor, true},
                {"burst", l.burst, ""},
                {"count", l.count, 0.0},
                {"draw on", l.drawOn == nullptr, true},
                {"depth scale", l.depthScale, true},
                {"fixed text scale", l.fixedTextScale, false}});
  // A layer's drawOn pointer is null by default, as the table above checks, so these defaults
  // can't be read through the layer and need a LayerDraw of their own.
  const auto made = std::make_shared<sl::LayerDraw>();
  expectFields({{"draw on order", made->order.size(), 0},
                {"draw on pace", made->pace, 1.0},
                {"draw on fill", made->fill, -1},
                {"draw on reserved", made->reserved, 0},
                {"draw on ink", made->ink, ""},
                {"draw on ghost", made->ghost, false}});
}

TEST(FilmRecords, ActionDefaults) {
  // Both moments start as None, and forSeconds starts at -1, a length no action can have. The
  // resolving case below relies on this: an action with neither an end nor a length still has -1
  // afterwards.
  const sl::Action a;
  // A 0 in the number or the point could be meant, so toIsNumber and hasPoint tell whether one was
  // read. The span runs from 0 to 1 with its flag off. The slot and the amount use -1 for the same
  // purpose, while the count starts at 1.
  expectFields({{"on", a.on.kind, sl::TimeRef::None},
                {"do", a.verb, ""},
                {"target", a.target, ""},
                {"how", a.how, ""},
                {"to text", a.toText, ""},
                {"text", a.text, ""},
                {"for", a.forSeconds, -1.0},
                {"to number", a.toNumber, 0.0},
                {"to is number", a.toIsNumber, false},
                {"has point", a.hasPoint, false},
                {"pour", a.pour, false},
                {"point x", a.pointX, 0.0},
                {"point y", a.pointY, 0.0},
                {"route", a.route.size(), 0},
                {"feet", a.feet, false},
                {"path", a.path.size(), 0},
                {"with", a.with, ""},
                {"side", a.side, ""},
                {"bones", a.bones.size(), 0},
                {"by", a.by, ""},
                {"slot", a.slot, -1},
                {"trail", a.trail, false},
                {"where", a.where, ""},
                {"amount", a.amount, -1.0},
                {"count", a.count, 1},
                {"arc", a.arc, 0.0},
                {"flow", a.flow, ""},
                {"has span", a.hasSpan, false},
                {"span start", a.spanStart, 0.0},
                {"span end", a.spanEnd, 1.0},
                {"to value is null", a.toValue.kind == sl::JsonKind::Null, true},
                {"index", a.index, 0},
                {"start", a.start, 0.0},
                {"until", a.until.kind, sl::TimeRef::None}});
}

TEST(FilmRecords, ShotDefaults) {
  // The text "center" and the pair 0.5, 0.5 are defaults of separate fields and have to agree: a
  // change to one needs the other changed too. The area and the two angles start at 0 with a flag
  // each, because 0 is a usable value there. The focus starts at -2, the same number as the
  // world's focus.
  const sl::Shot s;
  expectFields({{"on", s.on.kind, sl::TimeRef::None},
                {"subject", s.subject.size(), 0},
                {"fill", s.fill, 0.6},
                {"at", s.at, "center"},
                {"at x", s.atX, 0.5},
                {"at y", s.atY, 0.5},
                {"motive", s.motive, ""},
                {"cut", s.cut, false},
                {"hold", s.hold, false},
                {"enter", s.enter, ""},
                {"through", s.through, ""},
                {"enter for", s.enterFor, -1.0},
                {"travel points", s.travelPoints.size(), 0},
                {"travel text", s.travelText, ""},
                {"setup", s.setup, ""},
                {"changed", s.changed, ""},
                {"follow", s.follow, false},
                {"ride", s.ride, ""},
                {"for", s.forSeconds, -1.0},
                {"area given", s.areaGiven, false},
                {"area left", s.areaLeft, 0.0},
                {"area top", s.areaTop, 0.0},
                {"area right", s.areaRight, 0.0},
                {"area bottom", s.areaBottom, 0.0},
                {"yaw given", s.yawGiven, false},
                {"pitch given", s.pitchGiven, false},
                {"wide", s.wide, false},
                {"yaw", s.yaw, 0.0},
                {"pitch", s.pitch, 0.0},
                {"index", s.index, 0},
                {"start", s.start, 0.0},
                {"focus", s.focus, -2.0},
                {"focus on", s.focusOn, ""}});
}

TEST(FilmRecords, LinkAndFlowDefaults) {
  // The two blend points lie evenly around the middle of the link, 0.4 and 0.6. The width and the
  // end width start at -1, which no drawn width can be, so a missing width isn't mistaken for 0.
  const sl::Link l;
  expectFields({{"id", l.id, ""},
                {"from", l.from, ""},
                {"to", l.to, ""},
                {"kind", l.kind, "arrow"},
                {"carries", l.carries, ""},
                {"route", l.route, "curve"},
                {"role", l.role, ""},
                {"bend", l.bend, 0.2},
                {"width", l.width, -1.0},
                {"via", l.via.size(), 0},
                {"over", l.over, false},
                {"keep", l.keep, false},
                {"index", l.index, 0},
                {"end width", l.endWidth, -1.0},
                {"wall", l.wall, ""},
                {"blend to", l.blendTo, ""},
                {"blend along a", l.blendAlongA, 0.4},
                {"blend along b", l.blendAlongB, 0.6},
                {"blend wall", l.blendWall, ""},
                {"blend carries from", l.blendCarriesFrom, ""},
                {"blend carries to", l.blendCarriesTo, ""},
                {"valves", l.valves.size(), 0},
                {"line", l.line, ""}});
  // The expected marks are read from a new Kit and not written out as text. If the kit's default
  // marks change, this row asks that a flow's default follows them.
  const sl::Flow f;
  expectFields({{"id", f.id, ""},
                {"marks: the default kit's", f.marks, sl::Kit().motionMarks},
                {"role", f.role, ""},
                {"along", f.along.size(), 0},
                {"speed", f.speed, 220.0},
                {"spacing", f.spacing, 90.0},
                {"size", f.size, 22.0},
                {"over", f.over, false},
                {"colors", f.colors.size(), 0},
                {"start", f.start.kind, sl::TimeRef::None},
                {"stop", f.stop.kind, sl::TimeRef::None},
                {"reverse", f.reverse.size(), 0},
                {"index", f.index, 0},
                {"marks drawing", f.marksDrawing, ""},
                {"lanes", f.lanes, 1},
                {"tumble", f.tumble, 0.0},
                {"spread", f.spread, false},
                {"room", f.room, ""},
                {"face", f.face, ""},
                {"count", f.count, 0}});
}

TEST(FilmRecords, WorldDefaults) {
  // A film without "meta" is a wide 1920 x 1080 film of 10 s at 24 frames a
  // second on the stage 0, 0, 1920, 1080.
  const auto made = std::make_shared<sl::World>();
  // The stage's right and bottom edges repeat the default width and height, 1920 and 1080, as
  // fields of their own: changing one pair doesn't move the other, and the rows below hold both.
  // At 24 frames a second the default 10 s make 240 frames.
  const sl::World& w = *made;
  // The unset values differ by field. The look settings marks, boil, restate and fill boil use -1,
  // as the edge and the lens do; the focus uses -2; the horizon uses -1e9, since a small negative
  // height could be a real one. The ink is compared with a written colour, so a change of the
  // kit's default ink fails here.
  expectFields({{"path", w.path, ""},
                {"folder", w.folder, ""},
                {"sounds", w.sounds.size(), 0},
                {"music given", w.musicGiven, false},
                {"music bed", w.musicBed, ""},
                {"music file", w.musicFile, ""},
                {"music gain", w.musicGain, 1.0},
                {"music duck", w.musicDuck, 12.0},
                {"auto sounds", w.autoSounds, false},
                {"motion blur", w.motionBlur, 0},
                {"source is null", w.source.kind == sl::JsonKind::Null, true},
                {"errors", w.errors.size(), 0},
                {"warnings", w.warnings.size(), 0},
                {"width", w.width, 1920},
                {"height", w.height, 1080},
                {"fps", w.fps, 24.0},
                {"duration", w.duration, 10.0},
                {"voice", w.voice, ""},
                {"words path", w.wordsPath, ""},
                {"words", w.words.size(), 0},
                {"stage left", w.stageLeft, 0.0},
                {"stage top", w.stageTop, 0.0},
                {"stage right", w.stageRight, 1920.0},
                {"stage bottom", w.stageBottom, 1080.0},
                {"kit name", w.kitName, ""},
                {"kit ink: the kit's default", w.kit.ink, rgba(0.1, 0.12, 0.16, 1)},
                {"labels on stage", w.labelsOnStage, false},
                {"film kind", w.filmKind, ""},
                {"labels style", w.labelsStyle, ""},
                {"labels show", w.labelsShow, true},
                {"label size", w.labelSize, 1.0},
                {"label opacity", w.labelOpacity, 1.0},
                {"stage switch", w.stageSwitch, true},
                {"paths auto", w.pathsAuto, true},
                {"look edge", w.lookEdge, -1.0},
                {"drawings", w.drawings.size(), 0},
                {"layers", w.layers.size(), 0},
                {"layer index", w.layerIndex.size(), 0},
                {"model shape", w.modelShape, ""},
                {"place", w.place, ""},
                {"era", w.era, ""},
                {"captions mode", w.captionsMode, 1},
                {"captions", w.captions.size(), 0},
                {"script path", w.scriptPath, ""},
                {"script text", w.scriptText, ""},
                {"model parts", w.modelParts.size(), 0},
                {"links", w.links.size(), 0},
                {"link index", w.linkIndex.size(), 0},
                {"flows", w.flows.size(), 0},
                {"flow index", w.flowIndex.size(), 0},
                {"model data is null", w.modelData.kind == sl::JsonKind::Null, true},
                {"actions", w.actions.size(), 0},
                {"shots", w.shots.size(), 0},
                {"look wash", w.lookWash, 0.5},
                {"look tint amount", w.lookTintAmount, 0.0},
                {"look texture amount", w.lookTextureAmount, 0.0},
                {"look deduv amount", w.lookDeduvAmount, 0.0},
                {"look tint", w.lookTint, "none"},
                {"look deduv", w.lookDeduv, ""},
                {"look texture", w.lookTexture, ""},
                {"look marks", w.lookMarks, -1.0},
                {"look boil", w.lookBoil, -1.0},
                {"look restate", w.lookRestate, -1.0},
                {"look fill boil", w.lookFillBoil, -1.0},
                {"horizon", w.horizon, -1e9},
                {"focus", w.focus, -2.0},
                {"ground", w.ground, 0.0},
                {"book", w.book, false},
                {"book depth", w.bookDepth, 1200.0},
                {"book look", w.bookLook, false},
                {"lens", w.lens, -1},
                {"support layers", w.supportLayers.size(), 0},
                {"back depth", w.backDepth, 0.0},
                {"layer marks", w.layerMarks.size(), 0},
                {"ground given", w.groundGiven, false},
                {"draw plans", w.drawPlans == nullptr, true},
                {"set-up changes", w.setupChanges.size(), 0},
                {"set-up layer names", w.setupLayerNames.size(), 0}});
}

TEST(FilmRecords, SoundCaptionAndSetupChangeDefaults) {
  // The until time starts at -1, a moment before the film begins, so it can't be taken for a real
  // end. A sound without an "until" keeps it through resolving, as the case on start times checks.
  const sl::Sound s;
  expectFields({{"on", s.on.kind, sl::TimeRef::None},
                {"play", s.play, ""},
                {"file", s.file, ""},
                {"gain", s.gain, 1.0},
                {"start", s.start, 0.0},
                {"track", s.track, 0},
                {"index", s.index, 0},
                {"loop", s.loop, ""},
                {"follow", s.follow, ""},
                {"until", s.until.kind, sl::TimeRef::None},
                {"until time", s.untilTime, -1.0},
                {"teeth", s.teeth, 0.0}});
  const sl::Caption c;
  expectFields({{"text", c.text, ""},
                {"start", c.start, 0.0},
                {"end", c.end, 0.0},
                {"first word", c.firstWord, 0},
                {"last word", c.lastWord, 0}});
  // The default time lies far before any moment of a film, so an entry that was given no time
  // counts as being in force from the start. The world pointer is empty until a changed film is
  // put in.
  const sl::SetupChange u;
  expectFields({{"time", u.time, -1e9}, {"setup", u.setup, ""}, {"world", u.world == nullptr, true}});
}

// Shares its control block: the same payload, whatever the pointer says.
template <typename T, typename U>
bool sameOwner(const std::shared_ptr<T>& a, const std::shared_ptr<U>& b) {
  // owner_before orders pointers by control block, so if neither comes before the other they have
  // the same one. Two empty pointers would pass that test as well; the use count above 0 rules
  // them out. Comparing get() wouldn't do here, because a pointer can own a payload and still
  // point at null.
  return !a.owner_before(b) && !b.owner_before(a) && a.use_count() > 0;
}

TEST(FilmRecords, WorldCopySharesPayloadsAndOwnsLists) {
  sl::World film;
  // The draw plans are the layer painter's: an opaque payload here.
  film.drawPlans = std::shared_ptr<const sl::DrawPlans>(std::make_shared<int>(7), nullptr);
  // The drawing is built as a local and copied into the film, and so is the layer further down.
  // The locals stay alive, so their pointers can be compared with those in the copied film later
  // on.
  sl::Drawing box;
  box.name = "box";
  box.face = std::make_shared<sl::DrawnFace>();
  sl::DPart lid;
  lid.name = "lid";
  lid.path = std::make_shared<sl::Path>();
  lid.draw = std::make_shared<sl::PartDraw>();
  sl::DPart hinge;
  hinge.name = "hinge";
  // The child goes in by value, and so does the lid two lines on. Anything set on hinge or lid
  // after these pushes wouldn't reach the film, so the order of the steps matters.
  lid.children.push_back(hinge);
  box.parts.push_back(lid);
  film.drawings["box"] = box;
  sl::Layer layer;
  layer.id = "crate";
  layer.drawOn = std::make_shared<sl::LayerDraw>();
  film.layers.push_back(layer);
  film.layerIndex["crate"] = 0;
  // The first entry has no world and the second owns one, so the copy has to cope with both a null
  // and a filled pointer.
  film.setupChanges.push_back({-1e9, "", nullptr});
  film.setupChanges.push_back({2, "close", std::make_shared<sl::World>()});
  film.kit.roles["sea"] = sl::KitRole{};

  // This is a plain copy of the whole record. The checks that follow come in two groups: first
  // what both films point at together, then changes to the copy that must not be seen in the first
  // film.
  sl::World copy = film;
  // The draw plans were made with a pointer that owns an int but points at null. An ordinary
  // comparison would be null against null and pass even if the copy had lost the payload, so the
  // owner is compared instead.
  EXPECT_TRUE(sameOwner(copy.drawPlans, film.drawPlans));
  const sl::Drawing& copied = copy.drawings.at("box");
  // These compare addresses, not contents: the face, the path, the draw settings, the drawOn
  // record and the changed world exist once and are held by both films. A copy that cloned them
  // would have equal contents and still fail here.
  EXPECT_EQ(copied.face, box.face);
  EXPECT_EQ(copied.parts[0].path, lid.path);
  EXPECT_EQ(copied.parts[0].draw, lid.draw);
  EXPECT_EQ(copy.layers[0].drawOn, layer.drawOn);
  EXPECT_EQ(copy.setupChanges[1].world, film.setupChanges[1].world);

  // Lists, maps and parts are the copy's own.
  copy.drawings.at("box").parts[0].children[0].name = "latch";
  // Growing the list may move its parts in memory, so a reference to a part taken earlier would no
  // longer hold. The name change above is finished by then, and the reference "copied" is to the
  // drawing and not to a part.
  copy.drawings.at("box").parts.emplace_back();
  copy.layers[0].id = "chest";
  copy.layers.emplace_back();
  // Clearing is the strongest change for the maps and lists: if either were shared, the first film
  // would end up with 0 entries where the checks below want 1 index entry, 2 set-up changes and 1
  // role.
  copy.layerIndex.clear();
  copy.setupChanges.clear();
  copy.kit.roles.clear();
  copy.errors.push_back("changed");
  EXPECT_EQ(film.drawings.at("box").parts.size(), 1u);
  // The child's name shows that the copy goes down through nested parts: the copy's child is now
  // "latch", and the first film's is still "hinge".
  EXPECT_EQ(film.drawings.at("box").parts[0].children[0].name, "hinge");
  EXPECT_EQ(film.layers.size(), 1u);
  EXPECT_EQ(film.layers[0].id, "crate");
  EXPECT_EQ(film.layerIndex.size(), 1u);
  EXPECT_EQ(film.setupChanges.size(), 2u);
  EXPECT_EQ(film.kit.roles.size(), 1u);
  EXPECT_TRUE(film.errors.empty());
}

// The kind says which of the moment's fields counts, so these three helpers set the kind together
// with the field that belongs to it and leave the others at their defaults. The offset is in
// seconds whichever kind is used.
sl::TimeRef seconds(double s, double offset = 0) {
  sl::TimeRef t;
  t.kind = sl::TimeRef::Seconds;
  t.seconds = s;
  t.offset = offset;
  return t;
}

sl::TimeRef wordAt(int index, double offset = 0) {
  sl::TimeRef t;
  t.kind = sl::TimeRef::WordIndex;
  t.wordIndex = index;
  t.offset = offset;
  return t;
}

// nth counts from 1, so the default asks for the first time the word is said. The word goes in as
// written, with its case and punctuation: making it comparable is left to the code under test.
sl::TimeRef said(const char* word, int nth = 1, double offset = 0) {
  sl::TimeRef t;
  t.kind = sl::TimeRef::SaidWord;
  t.word = word;
  t.nth = nth;
  t.offset = offset;
  return t;
}

// The text is what is shown and the key is what a search compares. The caller writes both, so the
// test's words don't depend on nameKey.
sl::Word word(const char* text, const char* key, double start, double end) { return {text, key, start, end}; }

TEST(FilmRecords, TimeOf) {
  sl::World film;
  // "the" is said at 1 and at 3, with the same key although the texts differ in case. That gives a
  // first and a second match, and a third that isn't there.
  film.words = {word("The", "the", 1, 1.2), word("sea", "sea", 2, 2.4), word("the", "the", 3, 3.1)};
  // A moment is the start of its word plus the offset. Index -3 is raised to 0, so 1 + 0.25 gives
  // 1.25; index 10 is lowered to 2, the last word, which starts at 3. The second "the" with offset
  // -0.5 gives 3 - 0.5 = 2.5. A word that isn't said gives 0 and its offset is dropped: the third
  // "the" has offset 1 and still gives 0.
  const struct {
    const char* name;
    sl::TimeRef moment;
    double seconds;
  } cases[] = {
      {"seconds with offset", seconds(4, 0.5), 4.5},
      {"word 1", wordAt(1), 2},
      {"below 1 is word 0", wordAt(-3, 0.25), 1.25},
      {"past the end is the last word", wordAt(10), 3},
      {"first \"the\"", said("The!"), 1},
      {"second \"the\"", said("the", 2, -0.5), 2.5},
      {"nth below 2 is the first", said("the", 0), 1},
      {"a third \"the\" is not said", said("the", 3, 1), 0},
      {"no such word", said("lava"), 0},
      {"no moment", sl::TimeRef{}, 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(film.timeOf(c.moment), c.seconds) << c.name;
  // Without words a word index is its offset alone.
  EXPECT_DOUBLE_EQ(sl::World().timeOf(wordAt(2, 0.75)), 0.75);
}

TEST(FilmRecords, StartTimesLengthsAndOrder) {
  sl::World film;
  // The two words have a length, and the lengths matter below: "wait" starts at 4, which is where
  // an action on it begins, and ends at 4.4, which is where an action that lasts until it stops.
  film.words = {word("now", "now", 0, 0.3), word("wait", "wait", 4, 4.4)};
  // Start, end and length are passed together so that a row can hold an end that conflicts with
  // its length. A moment of kind None stands for no "until", and -1 for no length.
  const auto action = [](const char* target, sl::TimeRef on, sl::TimeRef until, double forSeconds) {
    sl::Action a;
    a.target = target;
    a.on = on;
    a.until = until;
    a.forSeconds = forSeconds;
    return a;
  };
  // The end sets the length when it comes after the start: 3 - 2 gives 1 s. For a word the end of
  // the word counts, so "wait" as both start and end gives 4.4 - 4 = 0.4 s and not 0. An end at 1
  // or at 2 for a start at 2 leaves the given 5 s alone. The rows are out of time order so that
  // the sorting has work to do.
  film.actions = {
      action("until a word", seconds(2), said("wait"), -1),   // 2 s to the word, then to its end
      action("until 3 s", seconds(2), seconds(3), -1),
      action("until before its start", seconds(2), seconds(1), 5),
      action("until its own start", seconds(2), seconds(2), 5),
      action("until a word at its start", wordAt(1), wordAt(1), -1),
      action("first", seconds(0.5), sl::TimeRef{}, 7),
      action("same start as first", wordAt(0, 0.5), sl::TimeRef{}, -1),
  };
  // The later shot is put in first, and the index records that place in the list. After sorting,
  // the index is what shows which shot is which.
  sl::Shot late, early;
  late.on = seconds(6);
  late.index = 0;
  // "now" starts at 0 and the offset adds 1, so this shot starts at 1, ahead of the one at 6.
  early.on = said("now", 1, 1);
  early.index = 1;
  film.shots = {late, early};
  sl::Sound sound;
  sound.on = wordAt(1, 0.1);
  sound.until = seconds(9);
  sl::Sound plain;
  plain.on = seconds(1);
  film.sounds = {sound, plain};

  // One call fills in the starts, the lengths and the sounds' ends, and puts the actions and shots
  // in order of time. Positions in those two lists from before the call may be wrong after it.
  sl::resolveStartTimes(film);
  // The rows are in the order expected after the call, not the order they were added in: 0.5, 0.5,
  // 2, 2, 2, 2, 4. The four that start at 2 also keep the order they had in the film, which a sort
  // that isn't stable wouldn't promise.
  const struct {
    const char* target;
    double start, forSeconds;
  } want[] = {
      {"first", 0.5, 7},
      {"same start as first", 0.5, -1},  // ties keep file order
      {"until a word", 2, 2.4},
      {"until 3 s", 2, 1},
      {"until before its start", 2, 5},
      {"until its own start", 2, 5},
      {"until a word at its start", 4, 0.4},
  };
  // This has to stop the case when it fails: the loop reads film.actions at every index of the
  // table, and a shorter list would be read past its end.
  ASSERT_EQ(film.actions.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    // The name is added to any failure inside the loop, so a wrong number can be traced to its
    // action without counting rows.
    SCOPED_TRACE(want[i].target);
    EXPECT_EQ(film.actions[i].target, want[i].target);
    EXPECT_DOUBLE_EQ(film.actions[i].start, want[i].start);
    // The lengths come from a subtraction, which loses a little: 4.4 - 4 misses 0.4 by about
    // 3e-16. That is more than the four smallest steps EXPECT_DOUBLE_EQ allows near 0.4, so a
    // fixed margin is used.
    EXPECT_NEAR(film.actions[i].forSeconds, want[i].forSeconds, 1e-12);
  }
  // The index keeps the place in the film's file and isn't renumbered by the sorting, so the first
  // shot now has index 1.
  EXPECT_EQ(film.shots[0].index, 1);
  EXPECT_DOUBLE_EQ(film.shots[0].start, 1);
  EXPECT_DOUBLE_EQ(film.shots[1].start, 6);
  // The sounds stay in the order they were given: the one at 4.1 is still first, though the other
  // starts at 1. The start is that of word 1 plus the offset, 4 + 0.1.
  EXPECT_DOUBLE_EQ(film.sounds[0].start, 4.1);
  EXPECT_DOUBLE_EQ(film.sounds[0].untilTime, 9);
  // No "until" was given for this sound, so the default -1 is left and not replaced by 0 or by its
  // start.
  EXPECT_DOUBLE_EQ(film.sounds[1].untilTime, -1);
}

TEST(FilmRecords, CanonicalVerbs) {
  // Several spellings may lead to one verb: "wave hand" and "wave at" both give "wave", and "pour"
  // joins "pour into" under "use". What isn't in the list comes back unchanged, the empty text
  // included. Case counts, so "Walk to" isn't taken for "walk to".
  const struct {
    const char* said;
    const char* meant;
  } cases[] = {
      {"walk to", "walk"},   {"run to", "run"},       {"point at", "point"},  {"use on", "use"},
      {"hand over", "give"}, {"sit on", "sit"},       {"kneel on", "kneel"},  {"stand on", "stand"},
      {"look at", "look"},   {"raise hand", "raise"}, {"wave hand", "wave"},  {"wave at", "wave"},
      {"turn to", "facing"}, {"expression", "face"},  {"pour", "use"},        {"pour into", "use"},
      {"appear", "appear"},  {"Walk to", "Walk to"},  {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sl::canonicalVerb(c.said), c.meant) << c.said;
}

TEST(FilmRecords, AcceptedKeys) {
  // The count fails when a key is added or removed, so a change to the accepted keys has to be
  // made here as well. The other two columns check one name that belongs and one that doesn't.
  // Many of the latter are valid elsewhere: "names" is a key of a label item but not of a layer,
  // and "about" is one of a drawing look but not of a set-up layer.
  const struct {
    const char* section;
    // The row refers to the set and doesn't copy it, so the checks read the very set the function
    // hands out.
    const std::set<std::string>& keys;
    std::size_t count;
    const char* has;
    const char* lacks;
  } cases[] = {
      {"film", sl::filmKeys(), 15, "drawing", "look"},
      {"meta", sl::metaKeys(), 24, "motionBlur", "music"},
      {"meta.finish", sl::metaFinishKeys(), 5, "blurNear", "warm"},
      {"labels", sl::labelsKeys(), 6, "items", "names"},
      {"model", sl::modelKeys(), 6, "data", "kind"},
      {"sound", sl::soundKeys(), 11, "teeth", "for"},
      {"music", sl::musicKeys(), 5, "duck", "loop"},
      {"set-up", sl::setupKeys(), 5, "only", "at"},
      {"set-up layer", sl::setupLayerKeys(), 7, "facing", "about"},
      {"layer", sl::layerKeys(), 67, "depthScale", "names"},
      {"label item", sl::labelItemKeys(), 21, "names", "draw"},
      {"drawOn", sl::layerDrawKeys(), 7, "speed", "order given"},
      {"character", sl::layerCharacterKeys(), 9, "armLength", "arm length"},
      {"action", sl::actionKeys(), 27, "pose", "ai"},
      {"shot", sl::shotKeys(), 24, "ai", "id"},
      {"link", sl::linkKeys(), 17, "valves", "along"},
      {"flow", sl::flowKeys(), 19, "reverse", "via"},
      {"drawing look", sl::drawingLookKeys(), 23, "about", "colour"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_EQ(c.keys.size(), c.count);
    // In a set, count gives 0 or 1, so it serves directly as a yes or no. Names must match
    // exactly: "armLength" is a character key and "arm length" is not.
    EXPECT_TRUE(c.keys.count(c.has));
    EXPECT_FALSE(c.keys.count(c.lacks));
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
