// The World instance: where its file comes from, its buttons, and the render
// of a scene (problem card or frame) at the host's time.
#include "world/world_effect.h"

#include "clip_prefs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>

#include "deduv/background.h"
#include "deduv/sheets.h"
#include "diagnostics.h"
#include "film/document/editor_start.h"
#include "film/document/film_cache.h"
#include "film/document/film_file.h"
#include "film/document/film_sounds.h"
#include "film/frames/compose_frame.h"
#include "film/frames/problem_panel.h"
#include "film/frames/sound_clock.h"
#include "film/sound/sound_export.h"
#include "film/vector/tile_frame.h"
#include "platform/clock.h"
#include "platform/printable.h"
#include "param_helpers.h"
#include "render_dispatch.h"
#include "scene/moves_file.h"
#include "scene/problem_card.h"
#include "scene/scene.h"
#include "scene/stage_plan_build.h"
#include "scene/world_frame.h"
#include "scene_base.h"
#include "world/world_claim.h"
#include "world/film_edit.h"
#include "world/film_frames.h"
#include "world/film_look.h"
#include "world/film_viewer.h"
#include "world/world_drag.h"
#include "world/world_params.h"
#include "world/world_stage.h"

namespace world {

// Finds one World instance's file and draws it at the host's time: films through a composed draw
// list, scenes through a stage plan or a flat frame, and an unset or faulty file as a card or
// panel. The path is looked up afresh by renders, buttons and overlay calls, so they follow the
// same fallbacks. Buttons and drags answer through the live-drag and Last Move parameters, and one
// counter numbers the live-drag texts. Film renders keep their layout for the overlay. Notes are
// shared under liveDragMutex, host messages under messageMutex_.
int overlayWidth(int height, double projectWidth, double projectHeight) {
  if (projectWidth > 0 && projectHeight > 0) return int(std::llround(height * projectWidth / projectHeight));
  return int(int64_t(height) * 16 / 9);
}

// The option is given in seconds and comes back in frames: "0.5" at 24 frames a second gives 12.
// Text without a number at its front counts as 0.
double timeOffsetFrames(const std::map<std::string, std::string>& options, double fps) {
  auto it = options.find("worldoffset");
  return it == options.end() ? 0.0 : leadingNumber(it->second) * fps;
}

}  // namespace world

namespace {

constexpr int kWorldCounter = 15;  // "world" in the statistics file
constexpr int kWorldSceneIndex = 4;

std::mutex& liveDragMutex() { return world::liveDragMutex(); }

// Gives the times for lastNote_. Both the stamp and the later comparison use it, so a change of
// the wall clock can't lengthen or shorten how long a note shows.
int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool isFilmFile(const std::string& path) { return sl::isFilmFile(path); }

// Picks the film or the scene routine by the file. The message is all that comes back, so a caller
// learns of a failure from its wording alone.
std::string undoRedoMove(const std::string& path, bool redo) {
  std::string message;
  if (isFilmFile(path))
    world::undoRedoFilmMove(path, redo, message);
  else
    deduv::undoRedoMove(path, redo, message);
  return message;
}

// What the sound export said: the Last Move line, and whether it is a fault
// the user must see even without looking at that line.
struct SoundExport {
  std::string text;
  bool fault = false;
};

// Sound tracks beside the film. The texts quote the film's names, written out.
SoundExport exportSoundBeside(const std::string& path) {
  // This is a hint and not a fault: it reaches the Last Move line, but the host shows no error for
  // it.
  if (path.empty() || !isFilmFile(path)) return {"Set the Scene File first."};
  const std::shared_ptr<const sl::World> film = sl::loadWorldCached(path, "", nullptr);
  if (!film->errors.empty())
    return {"No sound tracks were written: the film has errors (" + platform::printable(film->errors.front()) + ").",
            true};
  const size_t cut = path.find_last_of("/\\");
  // A bare file name: the exporter's own default is the film's folder.
  const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
  sl::FilmSound sound = sl::filmSound(*film);
  // Layer clocks carry a machine's speed into its ambience.
  sl::attachLayerClocks(sound, film);
  // The button always writes beside the film: what stands in the way must move.
  if (const std::vector<std::string> obstacles = sl::soundExportObstacles(sound, folder); !obstacles.empty())
    return {"Couldn't write the sound tracks beside the film: " +
                platform::printableMessage(sl::soundExportRefusal(obstacles)) + ".",
            true};
  std::string error;
  std::vector<std::string> unreadable;
  if (!sl::exportFilmSound(sound, folder, nullptr, &error, &unreadable))
    return {"Couldn't write the sound tracks beside the film: " + platform::printable(error) + ".", true};
  // The export itself succeeded here, but some files the film names could not be read. It still
  // counts as a fault, because the tracks lack those sounds.
  if (!unreadable.empty()) {
    std::string missing;
    for (const std::string& why : unreadable) missing.append(missing.empty() ? "" : "; ").append(platform::printable(why));
    return {"Wrote the sound tracks beside the film without a file it names (" + missing + ").", true};
  }
  return {"Wrote voice.wav, music.wav, sfx-1.wav, sfx-2.wav beside the film: drop them on audio tracks A1 to A4 at "
          "the clip's start."};
}

// A prepared film frame rasterised into a stage target.
class FilmDrawing : public world::StageDrawing {
 public:
  // Keeps a reference and no copy, so the frame must outlive this object. In renderFilm both are
  // locals and the frame is declared first.
  explicit FilmDrawing(const sl::TileFrame& frame) : frame_(frame) {}
  void draw(const world::StageTarget& t, deduv::WorkerPool&) override {
    sl::RasterWindow w;
    w.originX = t.boundsX0, w.originY = t.boundsY0, w.rowStride = t.strideFloats;
    w.fromX = t.windowX0, w.fromY = t.windowY0, w.toX = t.windowX1, w.toY = t.windowY1;
    // Clipping the render window to the image can leave nothing: a window from 0 to 100 on an
    // image that starts at 200 gives fromX 200 and toX 100. Such a window is skipped.
    if (w.toX > w.fromX && w.toY > w.fromY) frame_.rasterize(t.pixels, w);
  }

 private:
  const sl::TileFrame& frame_;
};

class WorldPlugin : public SceneBase {
 public:
  explicit WorldPlugin(OfxImageEffectHandle handle) : SceneBase(handle) {
    outputClip_ = fetchClip(kOfxImageEffectOutputClipName);
    sceneFileParam_ = fetchStringParam("scenefile");
    liveDragParam_ = fetchStringParam("livedrag");
    lastMoveParam_ = fetchStringParam("lastmove");
    // Comes after the fetches because it reads the Scene File parameter and may set it.
    takeEditorClaim();
  }

  void render(const OFX::RenderArguments& args) override {
    timedRender("world", args, [&] { renderWorld(args); });
  }

  // The picture comes from the file or a card and never from an input clip, so no frame may be
  // passed through.
  bool isIdentity(const OFX::IsIdentityArguments&, OFX::Clip*&, double&) override { return false; }

  // The region is the project's rectangle: offset 0, 140 with size 1920 x 800 gives 0, 140 to
  // 1920, 940. When the host can't say, false leaves it to its default region.
  bool getRegionOfDefinition(const OFX::RegionOfDefinitionArguments&, OfxRectD& rod) override {
    try {
      const OfxPointD size = getProjectSize();
      const OfxPointD offset = getProjectOffset();
      rod = {offset.x, offset.y, offset.x + size.x, offset.y + size.y};
      return true;
    } catch (...) {
      return false;
    }
  }

  void getClipPreferences(OFX::ClipPreferencesSetter& prefs) override {
    applyClipPrefs(ClipPrefs::Opaque, *this, prefs);
  }

  void changedParam(const OFX::InstanceChangedArgs&, const std::string& name) override {
    // Cleared before the name is looked at, so a change without a branch below, such as a new
    // Scene File, drops the held frame too. The texts set below may come back here as changes of
    // livedrag and lastmove; they match no branch, so nothing loops.
    frameHold().clear();
    if (name == "v1reload") {
      // Scenes follow their files' times; films are read again on request.
      sl::bumpWorldGeneration();
      // The number makes each text differ from the one before, so a second press still changes the
      // parameter's value.
      setLiveDrag("reload " + std::to_string(++liveDragSerial_));
    } else if (name == "v1exportsound") {
      const SoundExport result = exportSoundBeside(sceneFilePath());
      setLastMove(result.text);
      showSoundFault(result);
    } else if (name == "v1openeditor") {
      const std::string path = sceneFilePath();
      if (path.empty())
        setLastMove("Set the Scene File first.");
      else
        setLastMove(sl::openInEditor(path) ? "Opening the editor..." : "Couldn't find the Storyloom editor.");
    } else if (name == "undomove" || name == "redomove") {
      const bool redo = name == "redomove";
      const std::string path = sceneFilePath();
      const std::string message = path.empty() ? "Set the Scene File first." : undoRedoMove(path, redo);
      diagLog("world %s: %s", name.c_str(), message.c_str());
      {
        // The lock ends before the parameters are set. Setting them can make the host call back
        // into this instance, where sceneFileText and filmMessageLines take the same mutex, and it
        // isn't recursive.
        std::lock_guard<std::mutex> lock(liveDragMutex());
        lastNote_ = message;
        lastNoteTime_ = steadyNs();
      }
      setLiveDrag("undo " + std::to_string(++liveDragSerial_));
      setLastMove(message);
    }
  }

  // Gives an empty frame for an unset path, a film or a scene with errors, where a render would
  // draw a card or the film instead.
  deduv::FlatFrame buildScene(double time, int frameHeight) override {
    const std::string path = sceneFilePath();
    if (path.empty() || isFilmFile(path)) return deduv::FlatFrame{};
    // The drag is applied here as in renderWorld, so this frame and the rendered picture agree on
    // the piece's place. No move number is asked for, as only renders log the delay.
    deduv::WorldPtr scene = applyLiveDrag(deduv::loadWorldCached(path), nullptr);
    double pw = 0, ph = 0;
    try {
      const OfxPointD size = getProjectSize();
      pw = size.x;
      ph = size.y;
    } catch (...) {
    }
    // A 1998 x 1080 project at height 540 gives a width of 999. If the size couldn't be read, pw
    // and ph are still 0 and the 16:9 fallback gives 960.
    const int width = world::overlayWidth(frameHeight, pw, ph);
    if (!scene || !scene->errors.empty()) return deduv::FlatFrame{};
    const double fps = clipFrameRate(outputClip_, this);
    return deduv::buildWorldFrame(*scene, time + worldTimeOffset(), fps, width, frameHeight, true);
  }

  // "logo (logo.png)" or "title (text)"; empty for an index no piece has.
  std::string statusText(int index) override {
    deduv::WorldPtr scene = deduv::loadWorldCached(sceneFilePath());
    if (!scene) return {};
    for (const deduv::Piece& piece : scene->pieces) {
      if (piece.index != index) continue;
      return piece.name + " (" + (piece.picture.empty() ? std::string("text") : world::fileNameOfPath(piece.picture)) +
             ")";
    }
    return {};
  }

  bool overlayActive(const OFX::InteractArgs&) override { return true; }
  bool showsCameraMarkers() override { return false; }
  bool dragsPieces() override { return true; }
  bool grabPiece(int item, double& x, double& y) override { return drag_.grabPiece(dragLink_, item, x, y); }
  void notePieceDrag(int item, double x, double y) override { drag_.notePieceDrag(dragLink_, item, x, y); }
  void dropPiece(int item, double x, double y, bool final) override { drag_.dropPiece(dragLink_, item, x, y, final); }
  // The same large count for whatever file is set, not a length read from it: about 11.5 hours at
  // 24 frames a second.
  double durationFrames() override { return 1'000'000; }
  bool isFilm() override {
    const std::string path = sceneFilePath();
    return !path.empty() && isFilmFile(path);
  }

  bool drawOverlay(const OFX::DrawArgs& args, const OfxDrawSuiteV1* suite, OfxDrawContextHandle context) override {
    if (!suite || !context) return false;
    const OfxPointD size = projectSize();
    return filmViewer_.drawOverlay(viewerLink_, *suite, context, args.time, pixelScale(args.pixelScale.x), size.x,
                                   size.y);
  }
  // Uses the same size fallback and pixel scale as drawOverlay. If the two differed, a click would
  // be tested against another layout than the one on screen.
  bool pickOverlay(const OFX::PenArgs& args) override {
    const OfxPointD size = projectSize();
    return filmViewer_.pickOverlay(viewerLink_, args.time, pixelScale(args.pixelScale.x), size.x, size.y,
                                   args.penPosition.x, args.penPosition.y);
  }
  bool dragFilmItem(const OFX::PenArgs& args) override {
    return filmViewer_.dragFilmItem(viewerLink_, args.penPosition.x, args.penPosition.y);
  }
  bool dropFilmItem(const OFX::PenArgs& args) override {
    return filmViewer_.dropFilmItem(viewerLink_, args.penPosition.x, args.penPosition.y);
  }

  std::vector<std::string> sceneFileText() override {
    // A film's note takes another way: the film viewer asks for it through ViewerLink, which calls
    // filmMessageLines.
    if (isFilm()) return {};
    deduv::WorldPtr scene = deduv::loadWorldCached(sceneFilePath());
    std::vector<std::string> lines;
    {
      std::lock_guard<std::mutex> lock(liveDragMutex());
      if (!lastNote_.empty() && world::noteShows(lastNoteTime_, steadyNs())) lines.push_back(lastNote_);
    }
    if (scene)
      for (const std::string& w : scene->warnings) lines.push_back("scene file: " + w);
    return lines;
  }

  // The first non-empty answer wins: the Scene File parameter, then the worldfile option, then a
  // claim this process took a short while ago. A value of only blanks or quotes trims to nothing
  // and falls through to the next.
  std::string sceneFilePath() {
    std::string path = world::trimScenePath(readParam(sceneFileParam_));
    if (!path.empty()) return path;
    const auto options = debugOptions();
    if (auto it = options.find("worldfile"); it != options.end()) {
      path = world::trimScenePath(it->second);
      if (!path.empty()) return path;
    }
    return world::readClaimTaken(world::processClaimEnv());
  }

 private:
  // A scale of zero, below zero or NaN becomes 1, since q > 0 is false for each of them.
  static double pixelScale(double q) { return q > 0 ? q : 1; }

  // The project's size; 1920 x 1080 when the host can't say.
  OfxPointD projectSize() {
    try {
      const OfxPointD size = getProjectSize();
      // A host may answer with an empty size instead of throwing; both cases end at the fallback
      // below.
      if (size.x > 0 && size.y > 0) return size;
    } catch (...) {
    }
    return {1920, 1080};
  }

  // The look page at one time.
  class LookAt : public world::LookParams {
   public:
    LookAt(WorldPlugin& w, double t) : w_(w), t_(t) {}
    bool number(const std::string& name, double& v) override {
      // The fetch is reached only for a parameter that exists. Otherwise the answer is false and v
      // keeps what the caller put there; the three readers below work the same way.
      if (!w_.paramExists(name)) return false;
      OFX::DoubleParam* p = w_.fetchDoubleParam(name);
      // The comma operator runs the read and then yields true, so the result says whether v was
      // set.
      return p && (p->getValueAtTime(t_, v), true);
    }
    bool integer(const std::string& name, int& v) override {
      if (!w_.paramExists(name)) return false;
      OFX::IntParam* p = w_.fetchIntParam(name);
      return p && (p->getValueAtTime(t_, v), true);
    }
    bool choice(const std::string& name, int& v) override {
      if (!w_.paramExists(name)) return false;
      OFX::ChoiceParam* p = w_.fetchChoiceParam(name);
      return p && (p->getValueAtTime(t_, v), true);
    }
    bool boolean(const std::string& name, bool& v) override {
      if (!w_.paramExists(name)) return false;
      OFX::BooleanParam* p = w_.fetchBooleanParam(name);
      return p && (p->getValueAtTime(t_, v), true);
    }

   private:
    WorldPlugin& w_;
    double t_;
  };

  // The look is read at the shifted time: with an offset of 12 frames, host frame 100 uses the
  // look keyed at 112. If a read throws, the default look lets the frame be drawn anyway.
  sl::FilmLook filmLookAt(double t) {
    try {
      LookAt params(*this, t);
      return world::applyFilmLook(params);
    } catch (...) {
      return sl::FilmLook{};
    }
  }

  // One film frame: composed on the CPU, rasterised into the window (or
  // into one host buffer uploaded to the GPU).
  void renderFilm(const OFX::RenderArguments& args, OFX::Image& out, const std::string& path, double t, int width,
                  int height) {
    // Read ahead of the film because loading, composing and the film clock all take it; one look
    // for the whole frame keeps them in step.
    const sl::FilmLook look = filmLookAt(t);
    const std::shared_ptr<const sl::World> film = sl::loadWorld(path, look);
    const double fps = clipFrameRate(outputClip_, this);
    sl::DrawList list;
    // Called for a good film too: its empty error list clears the message an earlier fault left
    // with the host.
    showFileProblem(path, film->errors, true);
    sl::TileFrame frame;
    try {
      if (film->errors.empty()) {
        // Frames become seconds here: t = 48 at 24 frames a second asks for second 2.
        sl::renderFilmFrame(*film, t / fps, width, height, &look, list);
        // Lets filmFrameForOverlay answer from this layout instead of composing it again. A film
        // with errors keeps nothing.
        overlayFrames_.keepOverlayFrame(path, t, width, height, film, list, sl::filmTimeAt(*film, t / fps, &look));
      } else {
        sl::drawProblemPanel(*film, width, height, list);
      }
      // Both branches end here, so the problem panel is rasterised and uploaded just like a film
      // frame.
      sl::prepDrawItems(list, list.view, width, height, frame);
    } catch (const std::bad_alloc&) {
      // The host hears of the memory as such; the log says what was too large.
      diagLog("world: %s: %s", path.c_str(),
              sl::frameMemoryText(sl::filmShownAt(*film, sl::filmTimeAt(*film, t / fps, &look)), width, height).c_str());
      throw;
    }
    renderCounters[kWorldCounter].fetch_add(1);
    const world::StageTarget target = stageTargetOf(args, out);
    FilmDrawing drawing(frame);
    if (!world::drawStage(drawing, target, args.isEnabledCudaRender))
      throw OFX::Exception::Suite(kOfxStatFailed, "the film frame could not be copied to the GPU");
  }

  // The overlay's frame: the render's layout of this time when it kept one,
  // else composed here (not rasterised, not kept).
  world::FilmOverlayFrame filmFrameForOverlay(double time, int width, int height) {
    const std::string path = sceneFilePath();
    // Must be the shift renderWorld adds, or the lookup by time would miss the frame the render
    // kept.
    const double t = time + worldTimeOffset();
    world::FilmOverlayFrame frame;
    if (overlayFrames_.find(path, t, width, height, frame)) return frame;
    const sl::FilmLook look = filmLookAt(t);
    frame.time = t;
    frame.width = width;
    frame.height = height;
    frame.editCount = world::filmEditCount();
    frame.scenePath = path;
    frame.film = sl::loadWorld(path, look);
    // With errors the frame goes back holding the film but no layout, so a reader must expect an
    // empty draw list.
    if (frame.film->errors.empty()) {
      const double fps = clipFrameRate(outputClip_, this);
      frame.filmTime = sl::filmTimeAt(*frame.film, t / fps, &look);
      sl::DrawList list;
      sl::renderFilmFrame(*frame.film, t / fps, width, height, &look, list);
      // Only the layout is carried over; the full draw list ends with this block.
      world::copyOverlayLayout(list, frame.drawList);
    }
    return frame;
  }

  // The note is copied out under the lock, because the undo and redo buttons replace it.
  std::vector<std::string> filmMessageLines() {
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> lock(liveDragMutex());
    if (!lastNote_.empty() && world::noteShows(lastNoteTime_, steadyNs())) lines.push_back(lastNote_);
    return lines;
  }

  // A parameter that was never fetched reads as empty, the same as one the user left blank.
  static std::string readParam(OFX::StringParam* p) {
    std::string v;
    if (p) p->getValue(v);
    return v;
  }

  void takeEditorClaim() {
    // This runs in the constructor, where an escaping exception would cost the host the whole
    // instance. A failed claim therefore ends as a log line and an empty Scene File.
    try {
      // An instance that already names a file returns before takeClaim, so it keeps its own path
      // and leaves the claim for another instance.
      if (!world::trimScenePath(readParam(sceneFileParam_)).empty()) return;
      const world::ClaimResult claim = world::takeClaim(world::processClaimEnv());
      if (claim.kind == world::ClaimResult::None) return;
      sceneFileParam_->setValue(claim.path);
      // Here no claim file was waiting, but this process had taken one shortly before. A second
      // instance created within that time gets the same path.
      if (claim.kind == world::ClaimResult::FromTaken) {
        diagLog("world inst=%p: Scene File from the claim taken just before: %s", static_cast<void*>(this),
                claim.path.c_str());
      } else {
        diagLog("world inst=%p: took the editor's claim: Scene File = %s (reads back: %s)", static_cast<void*>(this),
                claim.path.c_str(), readParam(sceneFileParam_).c_str());
      }
    } catch (...) {
      diagLog("world: claim failed");
    }
  }

  // A host that refuses the text must not break the drag or button that sent it, so the failure is
  // only logged.
  void setLiveDrag(const std::string& text) {
    try {
      if (liveDragParam_) liveDragParam_->setValue(text);
    } catch (...) {
      diagLog("world: can't set the live-drag control");
    }
  }

  void setLastMove(const std::string& text) {
    if (!lastMoveParam_) return;
    try {
      lastMoveParam_->setValue(text);
    } catch (...) {
      diagLog("world: can't set the Last Move line");
    }
  }

  // An export that wrote nothing, or left out a file the film names, is an
  // error the host shows; the next good export takes it away again.
  void showSoundFault(const SoundExport& result) {
    {
      std::lock_guard<std::mutex> lock(messageMutex_);
      soundFault_ = result.fault ? result.text : std::string();
      showMessageLocked();
    }
    if (result.fault) diagLog("world sound export: %s", result.text.c_str());
  }

  // A scene file that is set but can't be drawn (missing, or with errors) is
  // also said to the host, not only drawn on the problem card: a host that
  // shows messages, or a command-line host, says why the frame is a card.
  void showFileProblem(const std::string& path, const std::vector<std::string>& errors, bool film = false) {
    std::string text;
    if (!path.empty() && !errors.empty()) {
      text = film ? platform::printable(errors.front()) : errors.front();
      // With three errors the text is the first one followed by "(and 2 more on the card)".
      if (errors.size() > 1) text += " (and " + std::to_string(errors.size() - 1) + " more on the card)";
    }
    std::lock_guard<std::mutex> lock(messageMutex_);
    // Renders call this for each frame. An unchanged text returns here, so the host is told once
    // and not at every frame.
    if (text == fileProblem_) return;
    fileProblem_ = std::move(text);
    showMessageLocked();
  }

  // The instance has one persistent message: the file's problem comes first,
  // then the last sound export's fault; none shown clears it.
  void showMessageLocked() {
    // A hidden sound fault stays stored and shows up once the file's problem is gone.
    const std::string& text = !fileProblem_.empty() ? fileProblem_ : soundFault_;
    if (text == shownMessage_) return;
    try {
      if (text.empty())
        clearPersistentMessage();
      else
        // Passed on as a C string: a NUL in a name would cut it, a newline
        // start a line of its own.
        setPersistentMessage(OFX::Message::eMessageError, "", platform::printableMessage(text));
      // Set only after the host took the message. A throw skips this line, so the next call with
      // that text tries again.
      shownMessage_ = text;
    } catch (...) {
      diagLog("world: can't show the message: %s", text.c_str());
    }
  }

  // The scene to draw: a copy with the dragged piece moved while a drag of
  // this process runs, else the cached scene.
  deduv::WorldPtr applyLiveDrag(const deduv::WorldPtr& scene, int32_t* move) {
    // The token check costs one atomic read and spares renders the parameter while nothing is
    // dragged. A record saved with a project isn't even read then.
    if (!liveDragParam_ || world::liveDragToken() == 0) return scene;
    std::string record;
    try {
      liveDragParam_->getValue(record);
    } catch (...) {
      return scene;
    }
    return world::applyLiveDrag(scene, record, move);
  }

  double worldTimeOffset() {
    const auto options = debugOptions();
    if (!options.count("worldoffset")) return 0;
    return world::timeOffsetFrames(options, clipFrameRate(outputClip_, this));
  }

  // Logs the path when it differs from the last one logged. Render threads
  // call this together, so the text is only touched under its lock.
  void notePath(const std::string& path) {
    {
      std::lock_guard<std::mutex> lock(lastLoggedMutex_);
      // Compared and stored under one lock, so when several renders meet a new path together just
      // one logs it. The logging itself happens after the lock is released.
      if (path == lastLoggedPath_) return;
      lastLoggedPath_ = path;
    }
    diagLog("world inst=%p scene file=%s", static_cast<void*>(this), path.empty() ? "(empty)" : path.c_str());
  }

  // The stage plan as world::drawStage draws it, into the image's window.
  class PlanDrawing : public world::StageDrawing {
   public:
    explicit PlanDrawing(deduv::StagePlan& plan) : plan_(plan) {}
    void draw(const world::StageTarget& target, deduv::WorkerPool& pool) override {
      deduv::ImageWindow out;
      out.pixels = target.pixels;
      out.x0 = target.boundsX0, out.y0 = target.boundsY0, out.x1 = target.boundsX1, out.y1 = target.boundsY1;
      out.stride = target.strideFloats;
      // The bounds say where the pixels lie, while the rectangle limits what is drawn, so a render
      // of part of the image stays within that part.
      plan_.draw(out, deduv::RenderRect{target.windowX0, target.windowY0, target.windowX1, target.windowY1}, pool);
    }

   private:
    deduv::StagePlan& plan_;
  };

  // The sheets a drawn frame of the scene dresses its paper with.
  static std::vector<std::string> sheetsToDraw(const deduv::World& scene, int width, int height) {
    // A copy, as the scene is shared with other renders. Its items are dropped because only the
    // background's sheets are asked for, which allows the answer before the pieces are built.
    deduv::FlatFrame frame = scene.frame;
    frame.items.clear();
    frame.draft = scene.draft;  // as the build sets it
    return deduv::backgroundLoads(frame, width, height).sheets;
  }

  // The draw reads an overlay sheet by its red channel alone.
  static bool isOverlay(const std::string& sheet) {
    return std::find(deduv::kOverlayTextures.begin(), deduv::kOverlayTextures.end(), sheet) !=
           deduv::kOverlayTextures.end();
  }

  // The output image's pixels and the render window within them.
  static world::StageTarget stageTargetOf(const OFX::RenderArguments& args, OFX::Image& out) {
    const OfxRectI b = out.getBounds();
    world::StageTarget target;
    target.pixels = static_cast<float*>(out.getPixelData());
    target.boundsX0 = b.x1, target.boundsY0 = b.y1, target.boundsX1 = b.x2, target.boundsY1 = b.y2;
    // The stride counts floats, not bytes: a row of 1920 RGBA float pixels has 30720 bytes, or
    // 7680 floats. renderWorld has already turned away images of another format.
    target.strideFloats = out.getRowBytes() / 4;
    // The window is cut to the image, so drawing never reaches past the pixels the host gave. The
    // result can be empty, which the drawing code has to accept.
    target.windowX0 = std::max(b.x1, args.renderWindow.x1);
    target.windowY0 = std::max(b.y1, args.renderWindow.y1);
    target.windowX1 = std::min(b.x2, args.renderWindow.x2);
    target.windowY1 = std::min(b.y2, args.renderWindow.y2);
    return target;
  }

  // The stage is drawn on the CPU whatever the host renders with; a GPU
  // render gets the picture in one upload.
  void renderStage(const OFX::RenderArguments& args, OFX::Image& out, const deduv::World& scene, double t, int width,
                   int height) {
    deduv::StagePlan plan = deduv::buildStagePlan(scene, t, clipFrameRate(outputClip_, this), width, height);
    renderCounters[kWorldCounter].fetch_add(1);
    const world::StageTarget target = stageTargetOf(args, out);
    PlanDrawing drawing(plan);
    if (!world::drawStage(drawing, target, args.isEnabledCudaRender))
      throw OFX::Exception::Suite(kOfxStatFailed, "the stage picture could not be copied to the GPU");
  }

  // Three ways lead out: a film returns after renderFilm, a scene with a stage at this time
  // returns after renderStage, and the cards and plain scenes fall through to one renderFlatFrame
  // at the end.
  void renderWorld(const OFX::RenderArguments& args) {
    // fetchImage hands over an image the caller must delete; the pointer does so on each return
    // and throw below.
    std::unique_ptr<OFX::Image> out(outputClip_->fetchImage(args.time));
    if (!out) throw OFX::Exception::Suite(kOfxStatFailed, "no output image");
    if (!checkRgbaFloat(out.get())) throw OFX::Exception::Suite(kOfxStatErrUnsupported, "output is not float RGBA");
    int width = 0, height = 0;
    renderPixelSize(outputClip_, args, out.get(), width, height);
    // Looked up once and passed on, so a Scene File changed in the middle of a render can't mix
    // two files in one frame.
    const std::string path = sceneFilePath();
    notePath(path);
    double t = args.time + worldTimeOffset();
    if (!path.empty() && isFilmFile(path)) {
      renderFilm(args, *out, path, t, width, height);
      return;
    }

    deduv::FlatFrame flat;
    // Stays 0 unless a drag record moved a piece, and only a number above 0 gives the delay line
    // at the end.
    int32_t move = 0;
    if (path.empty()) {
      // An unset file isn't a fault for the host to show: the empty list clears any earlier
      // problem, and the card alone tells the user.
      showFileProblem(path, {});
      flat = deduv::buildProblemCard(deduv::World{}, width, height);
      // The card doesn't change with time, so whatever frame the host asks for, it is drawn as
      // time 0.
      t = 0;
    } else {
      deduv::WorldPtr scene = applyLiveDrag(deduv::loadWorldCached(path), &move);
      if (!scene) throw OFX::Exception::Suite(kOfxStatFailed, "the scene could not be loaded");
      const int64_t generation = int64_t(scene->generation);
      // exchange swaps in the new generation and returns the old one in a single step, so renders
      // that meet a reloaded file together print its errors and warnings once.
      if (lastLoggedGeneration_.exchange(generation) != generation) {
        for (const std::string& e : scene->errors) diagLog("world: %s: error: %s", path.c_str(), e.c_str());
        for (const std::string& w : scene->warnings) diagLog("world: %s: warning: %s", path.c_str(), w.c_str());
      }
      showFileProblem(path, scene->errors);
      if (scene->errors.empty()) {
        const double fps = clipFrameRate(outputClip_, this);
        // Asked in seconds: t = 60 at 24 frames a second gives 2.5. A stage is itself a World, and
        // a null answer means the scene is drawn as a flat frame.
        if (const deduv::World* stage = scene->stageAt(t / fps)) {
          renderStage(args, *out, *stage, t, width, height);
          return;
        }
        // The paper's sheets decode beside the build's steps before its
        // pieces, which wait for them in the cache.
        deduv::SheetPrefetch sheets;
        for (const std::string& name : sheetsToDraw(*scene, width, height)) sheets.start(name, isOverlay(name));
        flat = deduv::buildWorldFrameToDraw(*scene, t, fps, width, height, true);
      } else {
        flat = deduv::buildProblemCard(*scene, width, height);
        t = 0;
      }
    }
    // renderFilm and renderStage count their own frames and return before this line, so a frame is
    // counted once.
    renderCounters[kWorldCounter].fetch_add(1);
    renderFlatFrame(*this, args, *out, flat, kWorldSceneIndex, t);
    if (move > 0) {
      // Stamps are reused after 64 numbers, so a frame drawn more than 64 moves late would be
      // measured against a newer motion.
      const double ms = double(platform::steadyNowNs() - world::liveDragStamp(move)) / 1e6;
      diagLog("world live drag: move %d drawn %.1f ms after the mouse moved (render call ended)", move, ms);
    }
  }

  std::mutex lastLoggedMutex_;
  std::string lastLoggedPath_ = std::string(1, '\x01');  // no real path: the first render logs
  OFX::StringParam* sceneFileParam_ = nullptr;
  OFX::StringParam* liveDragParam_ = nullptr;
  OFX::StringParam* lastMoveParam_ = nullptr;
  std::atomic<int64_t> lastLoggedGeneration_{0};
  // Numbers drag, reload, undo and "done" texts alike, so no two in a row are equal. It stands
  // above drag_, which keeps a reference to it.
  std::atomic<int32_t> liveDragSerial_{0};
  std::mutex messageMutex_;
  std::string fileProblem_, soundFault_, shownMessage_;  // under messageMutex_
  // The drag's view of this instance.
  class DragLink : public world::DragHost {
   public:
    explicit DragLink(WorldPlugin& w) : w_(w) {}
    std::string scenePath() override { return w_.sceneFilePath(); }
    void setLiveDrag(const std::string& text) override { w_.setLiveDrag(text); }
    void setLastMove(const std::string& text) override { w_.setLastMove(text); }
    void clearHold() override { w_.frameHold().clear(); }
    void log(const std::string& line) override { diagLog("%s", line.c_str()); }

   private:
    WorldPlugin& w_;
  };
  // Holds only a reference to this instance, and its methods are called from later drag steps, not
  // while the members are being built.
  DragLink dragLink_{*this};
  // The film viewer's view of this instance.
  class ViewerLink : public world::FilmViewerHost {
   public:
    explicit ViewerLink(WorldPlugin& w) : w_(w) {}
    std::string scenePath() override { return w_.sceneFilePath(); }
    world::FilmOverlayFrame frameForOverlay(double time, int width, int height) override {
      return w_.filmFrameForOverlay(time, width, height);
    }
    void setLiveDrag(const std::string& text) override { w_.setLiveDrag(text); }
    void setLastMove(const std::string& text) override { w_.setLastMove(text); }
    void clearHold() override { w_.frameHold().clear(); }
    std::vector<std::string> messageLines() override { return w_.filmMessageLines(); }
    int32_t nextSerial() override { return ++w_.liveDragSerial_; }

   private:
    WorldPlugin& w_;
  };
  ViewerLink viewerLink_{*this};
  world::OverlayFrames overlayFrames_;
  world::FilmViewer filmViewer_;
  world::PieceDrag drag_{liveDragSerial_};
  std::string lastNote_;     // under liveDragMutex
  int64_t lastNoteTime_ = 0;  // under liveDragMutex
};

}  // namespace

void describeWorld(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) {
  // OFX requires a source clip in the filter context, so it is declared there although the picture
  // comes from the file. The output clip and the parameters are the same in each context.
  if (context == OFX::eContextFilter) defineClip(desc, kOfxImageEffectSimpleSourceClipName, false);
  defineOutputClip(desc);
  describeWorldParams(desc);
}

// The OFX support library owns the returned instance and deletes it when the host destroys the
// effect.
OFX::ImageEffect* createWorldInstance(OfxImageEffectHandle handle) { return new WorldPlugin(handle); }
