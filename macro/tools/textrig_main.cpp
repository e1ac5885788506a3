// vellora-textrig: the text macro from the command line.
//   --time T --dump NAME,NAME,...   evaluated values (Tool.Input, or a VT control by name;
//                                   "controls" for all 62 published controls)
//   --root TOOL --out FILE.png      the tool graph from TOOL on the CPU rig
//   --card FILE.png                 the text card as the effect draws it (TextRig::render, then
//                                   the composite; --gpu: the GPU rig and launchVelloraText),
//                                   from the effect's defaults and the --set controls;
//                                   --frames T,T,... puts the card at those times side by side
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "deduv/rig.h"
#include "deduv/worker_pool.h"
#include "macro/lua_bridge.h"
#include "macro/rig_graph.h"
#include "macro/text_controls.h"
#include "gpu/cuda_rig.h"
#include "gpu/cuda_services.h"
#include "macro/text_gpu.h"
#include "macro/text_rig.h"
#include "platform/command_line.h"
#include "platform/picture_codec.h"
#include "platform/printable.h"

namespace {

// Reads the command line, then takes one of two paths. With --card, renderCard draws the text card
// at one or more times, joins the cropped frames into a strip and writes it as a PNG. Otherwise
// main loads the macro, applies the controls, runs the expressions, prints the requested values
// and, given --root, evaluates that one tool on the CPU rig and writes its picture. Arguments are
// checked before the macro is loaded, and the exit status also reports expression failures or a
// card that stayed empty.
const char* const kUsage =
               "usage: vellora-textrig [--resources DIR] [--time T] [--size WxH] [--rate FPS] [--end FRAMES]\n"
               "                       [--set CONTROL=VALUE]... [--dump NAME,NAME,...] [--root TOOL --out FILE.png]\n"
               "                       [--card FILE.png [--frames T,T,...] [--crop X,Y,W,H]] (a strip of the card at those\n"
               "                        times, each frame cut to the window)\n"
               "                       [--card FILE.png [--line1 TEXT] [--line2 TEXT] [--font FAMILY[:STYLE]]\n"
               "                        [--align 0|1|2] [--edge AMOUNT] [--draft] [--rotation DEGREES] [--gpu]]\n";

// For wrong arguments, where the usage text helps; failed is for trouble with files or rendering.
// Both give the exit status that main returns.
int mistake(const std::string& what) { return platform::cli::usageMistake("vellora-textrig", what, kUsage); }
int failed(const std::string& what) { return platform::cli::failed("vellora-textrig", what); }

// A tool's picture says it is its own (platform/written_by.h).
constexpr const char* kWriter = "vellora-textrig";

// The whole text is one finite number from lo to hi.
bool readNumber(const char* text, double lo, double hi, double& out) {
  // "1e3" gives 1000, while "12x" is refused because end stops at the x. The isfinite test is
  // needed for NaN, which would pass both range comparisons. out keeps its old value on failure.
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool isPublishedControl(const std::string& name) {
  return std::find_if(std::begin(macro::kPublishedControls), std::end(macro::kPublishedControls),
                      [&](const char* c) { return name == c; }) != std::end(macro::kPublishedControls);
}

std::string formatValue(const macro::LuaValue& v) {
  char buf[128];
  // The kinds are those parseLiteral produces: 1 a number, 2 a string, 3 a point. One %.9g takes
  // at most 16 characters, so even a point fits easily in the buffer.
  switch (v.kind) {
    case 1:
      std::snprintf(buf, sizeof buf, "%.9g", v.x);
      return buf;
    case 2: {
      std::string s = "\"";
      s += platform::printable(v.text);
      s += '"';
      return s;
    }
    case 3:
      std::snprintf(buf, sizeof buf, "(%.9g, %.9g)", v.x, v.y);
      return buf;
    default:
      return "nil";
  }
}

// Adding 0.5 before the cut rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128. The clamp
// comes first, so 1.0 gives 255 and nothing wraps.
uint8_t toByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Bottom-up premultiplied pixels over a mid grey, as a top-down RGB PNG.
bool writeOverGrey(const std::string& path, const float* px, int width, int height, std::string& error) {
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float* c = px + (size_t(y) * width + x) * 4;
      // Row 0 is the bottom of the picture and a PNG starts at the top, so row y lands in row
      // height - 1 - y.
      uint8_t* o = &rgb[(size_t(height - 1 - y) * width + x) * 3];
      // The colour is already multiplied by alpha, so only the grey is weighted, by what alpha
      // leaves over. A fully transparent pixel becomes 0.45, byte 115.
      for (int k = 0; k < 3; ++k) o[k] = toByte(c[k] + 0.45f * (1.0f - c[3]));
    }
  return codec::writePngFile(path, rgb.data(), width, height, 3, 8, &error);
}

// Filled by main's option loop and only read by renderCard. The crop is stored as typed and takes
// effect only when both its width and height are above 0.
struct CardOptions {
  std::string out;
  macro::TextSettings settings;
  std::vector<double> frames;  // a strip of these times; empty: the one --time
  int crop[4] = {0, 0, 0, 0};  // x, y (from the top), width, height of each frame kept; 0 width: all
  bool gpu = false;
};

// A published control by name onto the card's settings (the effect's page
// names); false for a name that is not one.
bool setCardControl(macro::TextSettings& s, const std::string& name, const std::string& value) {
  // The value is converted once for each kind of field, before the name is known. Text that is no
  // number gives 0; "2.5" gives 2.5 as a number, 3 as an integer and true as a switch, which needs
  // more than 0.5.
  const double v = std::atof(value.c_str());
  const int i = int(std::lround(v));
  const bool b = v > 0.5;
  // Each table pairs a control's name with a pointer to the settings member of that type, so a new
  // control needs just one row in the table that fits its type.
  struct Text { const char* name; std::string macro::TextSettings::*field; };
  struct Number { const char* name; double macro::TextSettings::*field; };
  struct Integer { const char* name; int macro::TextSettings::*field; };
  struct Switch { const char* name; bool macro::TextSettings::*field; };
  static const Text texts[] = {{"Line1", &macro::TextSettings::line1}, {"Line2", &macro::TextSettings::line2},
                               {"FontOverride", &macro::TextSettings::fontOverride},
                               {"FontOverrideStyle", &macro::TextSettings::fontOverrideStyle}};
  static const Number numbers[] = {
      {"TailPosition", &macro::TextSettings::tailPosition},     {"DeduvSize", &macro::TextSettings::deduvSize},
      {"Rotation", &macro::TextSettings::rotation},             {"BuildInLength", &macro::TextSettings::buildInLength},
      {"WriteSpeed", &macro::TextSettings::writeSpeed},         {"WriteDelay", &macro::TextSettings::writeDelay},
      {"BuildOutLength", &macro::TextSettings::buildOutLength}, {"MoveTime", &macro::TextSettings::moveTime},
      {"TextureAmount", &macro::TextSettings::textureAmount},   {"Grain", &macro::TextSettings::grain},
      {"TextureSize", &macro::TextSettings::textureSize},       {"Edge", &macro::TextSettings::edge},
      {"ShadowStrength", &macro::TextSettings::shadowStrength}, {"ShadowAngle", &macro::TextSettings::shadowAngle},
      {"ShadowDistance", &macro::TextSettings::shadowDistance}, {"ShadowBlur", &macro::TextSettings::shadowBlur},
      {"BoxWidth", &macro::TextSettings::boxWidth},             {"BoxHeight", &macro::TextSettings::boxHeight},
      {"DeduvPadding", &macro::TextSettings::deduvPadding},     {"Wiggle", &macro::TextSettings::wiggle},
      {"Wander", &macro::TextSettings::wander},                 {"Padding", &macro::TextSettings::padding},
      {"Mess", &macro::TextSettings::mess},                     {"TextSize", &macro::TextSettings::textSize},
      {"HandJitter", &macro::TextSettings::handJitter}};
  static const Integer integers[] = {
      {"Type", &macro::TextSettings::type},                   {"Alignment", &macro::TextSettings::alignment},
      {"TextStyle", &macro::TextSettings::textStyle},         {"InkMode", &macro::TextSettings::inkMode},
      {"DeduvType", &macro::TextSettings::deduvType},         {"DeduvColor", &macro::TextSettings::deduvColor},
      {"Tape", &macro::TextSettings::tape},                   {"TapeStyle", &macro::TextSettings::tapeStyle},
      {"TailSide", &macro::TextSettings::tailSide},           {"PositionPreset", &macro::TextSettings::positionPreset},
      {"BuildIn", &macro::TextSettings::buildIn},             {"BuildOut", &macro::TextSettings::buildOut},
      {"MoveIn", &macro::TextSettings::moveIn},               {"MoveOut", &macro::TextSettings::moveOut},
      {"MoveStopMotion", &macro::TextSettings::moveStopMotion}, {"DeduvTexture", &macro::TextSettings::deduvTexture},
      {"TextureFlicker", &macro::TextSettings::textureFlicker}, {"EdgeColor", &macro::TextSettings::edgeColor},
      {"BoxSize", &macro::TextSettings::boxSize},             {"Variation", &macro::TextSettings::variation},
      {"DeduvStopMotion", &macro::TextSettings::deduvStopMotion}, {"StopMotion", &macro::TextSettings::stopMotion}};
  static const Switch switches[] = {{"WriteOn", &macro::TextSettings::writeOn},
                                    {"OwnEdge", &macro::TextSettings::ownEdge},
                                    {"DropShadow", &macro::TextSettings::dropShadow},
                                    {"CanvasMode", &macro::TextSettings::canvasMode},
                                    {"Draft", &macro::TextSettings::draft}};
  // The comma expression stores the value and then returns true, so the search ends at the first
  // name that matches.
  for (const Text& t : texts)
    if (name == t.name) return s.*t.field = value, true;
  for (const Number& n : numbers)
    if (name == n.name) return s.*n.field = v, true;
  for (const Integer& n : integers)
    if (name == n.name) return s.*n.field = i, true;
  for (const Switch& n : switches)
    if (name == n.name) return s.*n.field = b, true;
  // True only when both numbers are read, as from "0.5,0.25". Otherwise main treats the control
  // like a name this function does not know.
  if (name == "Position") return std::sscanf(value.c_str(), "%lf,%lf", &s.position[0], &s.position[1]) == 2;
  return false;
}

// The card as the text effect draws it, over the whole frame.
int renderCard(const std::string& resources, const CardOptions& o, double time, double end, double rate, int width,
               int height) {
  macro::TextRig rig;
  std::string error;
  if (!rig.load(resources, &error)) return failed(error);
  if (o.gpu) {
    // The rig gets a null stream here, and launchVelloraText is given the same below; the two
    // should be changed together.
    deduv::cu::CudaRig::instance().setStream(nullptr);
    rig.setBackend(&deduv::cu::CudaRig::instance());
  }
  const std::vector<double> times = o.frames.empty() ? std::vector<double>{time} : o.frames;
  const size_t n = times.size();
  // The window of each frame that goes into the strip, in bottom-up rows.
  int cx = 0, cy = 0, cw = width, chh = height;
  if (o.crop[2] > 0 && o.crop[3] > 0) {
    // Position and size are clamped one after the other, so at least one pixel is kept and the
    // window never leaves the frame.
    cx = std::clamp(o.crop[0], 0, width - 1);
    cw = std::clamp(o.crop[2], 1, width - cx);
    chh = std::clamp(o.crop[3], 1, height - std::clamp(o.crop[1], 0, height - 1));
    // The crop counts from the top and the rows from the bottom. With height 1080, y 200 and
    // height 400, cy is 1080 - 200 - 400 = 480, so rows 480 to 879 are kept.
    cy = height - std::clamp(o.crop[1], 0, height - 1) - chh;
  }
  // The strip: each time's window side by side, bottom-up rows like the frames.
  std::vector<float> strip(size_t(cw) * n * chh * 4, 0.0f);
  bool drawn = false;
  std::string report;  // said once the strip is written: a failed write is its one line
  for (size_t k = 0; k < n; ++k) {
    macro::TextRenderInfo info;
    // The time covers the render and the composite, including the copy back from the device with
    // --gpu, but not the writing of the strip.
    const auto start = std::chrono::steady_clock::now();
    const macro::TextFrame* frame = rig.render(o.settings, times[k], end, rate, width, height, &info);
    // Starts as transparent black for every time, so nothing of the previous frame shows through.
    std::vector<float> px(size_t(width) * height * 4, 0.0f);
    if (o.gpu) {
      // The device output: host memory in the CPU execution mode, else a device buffer.
      deduv::cu::TextDeviceCache cache;
      void* device = nullptr;
      const size_t bytes = px.size() * sizeof(float);
      // These device calls return 0 on success.
      if (deduv::cu::device().malloc(&device, bytes) != 0) {
        std::fprintf(stderr, "vellora-textrig: no device memory for the output\n");
        return 1;
      }
      const pk::ImgDesc desc{0, 0, width, height, width * 4, {0, 0, 0}};
      // The && keeps the copy from running after a failed launch, when the device buffer would
      // hold no picture.
      const bool ok = deduv::cu::launchVelloraText(nullptr, *frame, cache, static_cast<float*>(device), desc, 0, 0,
                                                   width, height, true) &&
                      deduv::cu::device().copy(px.data(), device, bytes, deduv::cu::CopyKind::deviceToHost) == 0;
      // Freed before ok is looked at, so the failure path gives the buffer back too.
      deduv::cu::device().free(device);
      if (!ok) {
        std::fprintf(stderr, "vellora-textrig: text cuda failed: %s\n", deduv::cu::lastError().c_str());
        return 1;
      }
    } else {
      frame->compositeOnto(px.data(), 0, 0, width, height, ptrdiff_t(width) * 4, deduv::workerPool());
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Copies one row of the window into its slot in the strip. With cw 300 and three times, k = 1
    // starts at pixel 300 of a row 900 pixels wide.
    for (int y = 0; y < chh; ++y)
      std::copy_n(&px[(size_t(y + cy) * width + cx) * 4], size_t(cw) * 4, &strip[(size_t(y) * cw * n + k * cw) * 4]);
    // One frame with something on it is enough for success. If all are empty the strip is still
    // written, but the exit status is 1.
    drawn = drawn || !frame->empty;
    char line[512];
    std::snprintf(line, sizeof line, ": t=%g %dx%d card box %d,%d %dx%d on the %s rig, font %s %s, %d expression errors, %.1f ms",
                  times[k], width, height, frame->x0, frame->y0, frame->width, frame->height, o.gpu ? "GPU" : "CPU",
                  info.fontFamily.c_str(), info.fontStyle.c_str(), info.errorCount, ms);
    report += platform::printable(o.out + line) + "\n";
    if (!info.warning.empty()) report += "warning: " + platform::printable(info.warning) + "\n";
    if (!info.note.empty()) report += "note: " + platform::printable(info.note) + "\n";
  }
  // The writer's message names the file.
  if (!writeOverGrey(o.out, strip.data(), int(cw * n), chh, error)) return failed(error);
  std::fputs(report.c_str(), stdout);
  return drawn ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (platform::cli::helpAsked(argc, argv, kUsage)) return 0;
  // Options are only collected at first; checks that involve several of them, or the file system,
  // wait until the loop is done.
  std::string resources = VELLORA_DEFAULT_RESOURCES, dump, root, out;
  std::vector<std::pair<std::string, std::string>> sets;
  CardOptions card;
  double time = 0, rate = 25, end = 250;
  int width = 1920, height = 1080;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i on to the value, so after the call argv[i] is the value and a still holds the
    // option's name for messages. A lambda can't return from main, hence the exit.
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) std::exit(mistake(a + " needs a value"));
      return argv[++i];
    };
    // A number option's value, or the usage mistake that says what it takes.
    auto number = [&](double lo, double hi, const char* what, double& out) {
      // Reads the value through next, so it too moves i. The variable passed in is changed only
      // when the number is valid.
      const char* text = next();
      if (!readNumber(text, lo, hi, out)) std::exit(mistake(a + " " + text + ": " + what));
    };
    if (platform::cli::isHelp(argv[i])) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--resources") resources = next();
    else if (a == "--time") number(-1e9, 1e9, "a frame number", time);
    else if (a == "--rate") number(1e-3, 1000, "frames per second, above 0 and up to 1000", rate);
    else if (a == "--end") number(-1e9, 1e9, "a frame number", end);
    else if (a == "--dump") dump = next();
    else if (a == "--set") {
      const std::string kv = next();
      // The first equals sign splits the pair, so a value may contain more of them: "Line1=a=b"
      // sets Line1 to "a=b". An empty name is refused.
      const size_t eq = kv.find('=');
      if (eq == std::string::npos || eq == 0) {
        return mistake("--set wants CONTROL=VALUE");
      }
      // A page control goes through the settings, as the effect writes it; any other name is
      // written into "VT" as it is.
      if (!setCardControl(card.settings, kv.substr(0, eq), kv.substr(eq + 1))) {
        if (!isPublishedControl(kv.substr(0, eq)))
          return mistake("unknown control \"" + kv.substr(0, eq) + "\" (--dump controls lists them)");
        sets.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
      }
    }
    else if (a == "--crop") {
      // Only the form is checked here; renderCard fits the window to the frame, whose size may
      // come from a later option.
      if (std::sscanf(next(), "%d,%d,%d,%d", &card.crop[0], &card.crop[1], &card.crop[2], &card.crop[3]) != 4) {
        return mistake("--crop wants X,Y,W,H");
      }
    }
    else if (a == "--frames") {  // a strip of the card at these times, side by side
      std::stringstream list(next());
      std::string item;
      double t = 0;
      while (std::getline(list, item, ',')) {
        // Empty items are passed over, so "1,,2" gives two times.
        if (item.empty()) continue;
        if (!readNumber(item.c_str(), -1e9, 1e9, t)) return mistake("--frames " + item + ": a frame number");
        card.frames.push_back(t);
      }
      // Counts all times gathered so far, since a second --frames adds to the list. The limit also
      // bounds the strip's size.
      if (card.frames.empty() || card.frames.size() > 64) return mistake("--frames wants 1 to 64 times");
    }
    else if (a == "--root") root = next();
    else if (a == "--out") out = next();
    else if (a == "--card") card.out = next();
    else if (a == "--line1") card.settings.line1 = next();
    else if (a == "--line2") card.settings.line2 = next();
    else if (a == "--draft") card.settings.draft = true;
    else if (a == "--gpu") card.gpu = true;
    else if (a == "--rotation") number(-1e6, 1e6, "degrees", card.settings.rotation);
    else if (a == "--align") {
      double align = 0;
      number(0, 2, "0, 1 or 2", align);
      // number accepts any value from 0 to 2, so fractions such as 1.5 are refused here. argv[i]
      // is already the value, because number moved i.
      if (align != std::floor(align)) return mistake("--align " + std::string(argv[i]) + ": 0, 1 or 2");
      card.settings.alignment = int(align);
    } else if (a == "--edge") {  // the card's own torn edge, 0 .. 1
      // Giving an amount also switches the edge on, so even --edge 0 sets ownEdge.
      card.settings.ownEdge = true;
      number(0, 1, "an amount from 0 to 1", card.settings.edge);
    }
    else if (a == "--font") {
      const std::string f = next();
      const size_t colon = f.find(':');
      // Without a colon, substr receives npos as its length and takes the whole text as the
      // family, and the style is left empty.
      card.settings.fontOverride = f.substr(0, colon);
      card.settings.fontOverrideStyle = colon == std::string::npos ? "" : f.substr(colon + 1);
    }
    else if (a == "--size") {
      // sscanf writes straight into width and height, which does no harm on a bad value because
      // the program then ends. The upper limit bounds the float buffers: a 16384x16384 frame takes
      // 4 GiB.
      if (std::sscanf(next(), "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 16384 ||
          height > 16384) {
        return mistake("--size wants WxH up to 16384x16384");
      }
    } else {
      return platform::cli::unknownOption("vellora-textrig", argv[i], true, kUsage);
    }
  }
  // A bare name, or VT.NAME, is one of the published controls; other tools' inputs are not checked here.
  if (dump != "controls") {
    std::stringstream names(dump);
    std::string name;
    while (std::getline(names, name, ',')) {
      // "VT.Rotation" and "Rotation" both come down to "Rotation" for the check, while a name with
      // a dot left in it passes.
      const std::string control = name.rfind("VT.", 0) == 0 ? name.substr(3) : name;
      if (!name.empty() && control.find('.') == std::string::npos && !isPublishedControl(control))
        return mistake("unknown control \"" + control + "\" (--dump controls lists them)");
    }
  }
  // NAME.png for a tool's picture is a name of its own choosing: it replaces
  // only a picture it wrote.
  const bool outNamed = out.empty() && !root.empty();
  // The root "Paper1" gives "Paper1.png" in the current folder.
  if (outNamed) out = root + ".png";
  // Files and folders it can't use, before the macro is read.
  for (const std::string& file : {card.out, out})
    if (const std::string why = platform::cli::outputMistake(file); !why.empty()) return failed(why);
  if (outNamed)
    if (const std::string why = platform::cli::ownFileMistake(out, kWriter, "name the picture with --out");
        !why.empty())
      return failed(why);
  if (const std::string why = platform::cli::inputFolderMistake(resources); !why.empty()) return failed(why);
  // --card ends the run here, so --dump and --root have no effect together with it.
  if (!card.out.empty()) return renderCard(resources, card, time, end, rate, width, height);

  macro::TextRig rig;
  std::string error;
  if (!rig.load(resources, &error)) return failed(error);
  return rig.withState([&](macro::TextRigState& s) {
    // A tool the macro does not have draws nothing: the name is the mistake.
    if (!root.empty() && s.toolLiterals.find(root) == s.toolLiterals.end())
      return mistake("--root " + root + ": the macro has no tool of that name");
    // Compile errors of the load; the run below starts a fresh list.
    for (const auto& e : s.bridge.errors) platform::cli::printLine(stdout, "load: ", e);
    // All values must be in the bridge before runExpressions, as the expressions read them from
    // there. The overrides follow so that they win over the card's settings.
    macro::applyTextControls(s.bridge, card.settings);
    // Overrides on top of the defaults: numbers stay numbers, the rest is text.
    for (const auto& [control, value] : sets) {
      char* endp = nullptr;
      const double number = std::strtod(value.c_str(), &endp);
      // Only text that is a number to its last character is set as one; "12px" stays text. The
      // empty check matters because strtod stops at the end of an empty string too, which would
      // pass it off as the number 0.
      if (!value.empty() && endp && *endp == '\0') macro::setToolNumber(s.bridge, control, number);
      else macro::setToolText(s.bridge, control, value);
    }
    macro::setExpressionPrefs(s.bridge, width, height, rate, time, end);
    // The number of failures decides the exit status, even when a picture is written.
    const int32_t failures = macro::runExpressions(s.bridge);
    if (dump == "controls") {  // every published control of "VT"
      dump.clear();
      for (const char* c : macro::kPublishedControls) dump += std::string(c) + ",";
    }
    std::stringstream names(dump);
    std::string name;
    while (std::getline(names, name, ',')) {
      if (name.empty()) continue;
      // The first dot parts the tool from the input; a name without one is an input of "VT", so
      // "Rotation" is printed as VT.Rotation.
      const size_t dot = name.find('.');
      const std::string tool = dot == std::string::npos ? "VT" : name.substr(0, dot);
      const std::string input = dot == std::string::npos ? name : name.substr(dot + 1);
      macro::LuaValue v;
      macro::readExprValue(s.bridge, tool, input, v);
      platform::cli::printLine(stdout, "", tool + "." + input + " = " + formatValue(v));
    }
    std::printf("errors: %d\n", failures);
    for (const auto& e : s.bridge.errors) platform::cli::printLine(stdout, "  ", e);
    // Without --root the printed values are the whole result.
    if (root.empty()) return failures == 0 ? 0 : 1;

    deduv::RigBackend& backend = deduv::cpuRigFor(deduv::workerPool());
    const auto start = std::chrono::steady_clock::now();
    // The window passed to the graph starts at 0, 0 and spans the full width and height, so the
    // tool is evaluated for the whole frame.
    macro::RigGraph graph(s.toolLiterals, s.bridge, width, height, 0, 0, width, height, backend);
    const deduv::RImgPtr img = macro::evalRigNode(graph, root);
    // Called before the clock is read and before the download, so that work the backend may still
    // have pending is timed and its pixels are complete.
    backend.finish();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Over a mid grey, so transparency shows; rig rows are bottom-up.
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    // An image without pixels leaves px empty; the loop below then draws plain grey and the report
    // says "(blank)".
    std::vector<float> px(img->pixels ? size_t(img->width) * img->height * 4 : 0);
    if (!px.empty()) backend.download(*img, px.data());
    const pk::RView v = deduv::rigView(img);
    // A copy of the view whose pixels point at the downloaded floats, since the image's own pixels
    // belong to the backend.
    pk::RView local = v;
    local.pixels = px.empty() ? nullptr : px.data();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        float c[4] = {0, 0, 0, 0};
        // The image may cover only part of the frame, at an offset; outside it the pixel stays
        // transparent. With x0 100, y0 50 and width 200, frame pixel (120, 60) is read at (10 *
        // 200 + 20) * 4 = 8080.
        if (local.pixels && x >= v.x0 && y >= v.y0 && x < v.x0 + v.width && y < v.y0 + v.height) {
          const float* p = local.pixels + (size_t(y - v.y0) * v.width + (x - v.x0)) * 4;
          for (int k = 0; k < 4; ++k) c[k] = p[k];
        }
        uint8_t* o = &rgb[(size_t(height - 1 - y) * width + x) * 3];
        // The same grey and the same row flip as in writeOverGrey, so both kinds of picture can be
        // compared.
        for (int k = 0; k < 3; ++k) o[k] = toByte(c[k] + 0.45f * (1.0f - c[3]));
      }
    // Written under kWriter, the same name ownFileMistake was given above, so a later run without
    // --out can tell the picture is the tool's own.
    if (!codec::writeOwnPngFile(kWriter, out, rgb.data(), width, height, 3, 8, &error)) return failed(error);
    char what[160];
    std::snprintf(what, sizeof what, ", %lld tool evaluations in %.1f ms%s", (long long)graph.dispatches, ms,
                  img->empty ? " (blank)" : "");
    platform::cli::printLine(stdout, "",
                             out + ": " + std::to_string(width) + "x" + std::to_string(height) + " from " + root + what);
    // The picture is written even when some expressions failed, but the status is then 1.
    return failures == 0 ? 0 : 1;
  });
}
