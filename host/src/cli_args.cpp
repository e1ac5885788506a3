// Command-line parsing for vellora-host.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "vellora_host/cli.h"
#include "vellora_host/description.h"
#include "vellora_host/image_io.h"

namespace vh {

std::string cliHelp() {
  return R"(vellora-host: a command-line OpenFX host for testing image effects.

Usage:
  vellora-host list BUNDLE [--host P]
  vellora-host describe BUNDLE EFFECT [--context C] [--host P]
  vellora-host render BUNDLE EFFECT [options] --out FILE.png|FILE.jpg
  vellora-host --help

BUNDLE is a NAME.ofx.bundle folder or the .ofx binary inside it.
Contexts: generator, filter, transition, general, paint, retimer (or the full
OfxImageEffectContext... names); the default is the effect's first context.

--host P   the host profile: default, or strict (OpenFX 1.4 only, no GPU
           render or time line, padded rows, guarded NaN-filled output; reports
           unwritten pixels, writes outside the window or image, images not
           released, threads alive after unload and a binary still mapped
           after it is closed, and then fails)

list       one line per effect: identifier, label and contexts, tab-separated.
describe   JSON with labels, flags, contexts, clips and every parameter.
render     renders frames to 8-bit PNG (straight alpha) or JPEG (quality 95,
           laid over black); options:
  --context C           context to create the instance in
  --time T              the frame to render (default 0)
  --frames A-B          render frames A to B, at most 100000 frames per command;
                        a run of '#' in --out becomes the frame number padded
                        with zeros to its length (f####.png: f0007.png). In
                        the transition context Transition goes from 0 at A to
                        1 at B unless --param Transition=V fixes it
  --size WxH            project size in pixels (default 1920x1080)
  --param NAME=VALUE    set a parameter as the user would; values by type:
                        bool true/false/1/0/on/off, int, double, choice (index
                        or option label), 2D "x,y", RGB "r,g,b", string
  --press BUTTON        press a push button (in order with --param)
  --drag X0,Y0:X1,Y1    drag in the effect's viewer overlay (in order with
                        --param): pen down at X0,Y0, motions towards X1,Y1 and
                        pen up there, in canonical coordinates at the render time
  --clip NAME=FILE      input clip from a PNG or JPEG picture (a regular file),
                        at its own size from the bottom-left corner: the
                        effect decides what lies outside it
  --threads N           render each frame N times at once on N threads and
                        check that every copy is identical (default 1)
  --answer yes|no       the answer to the effect's questions (default yes)
  --out FILE            output file, .png, .jpg or .jpeg, written under a
                        temporary name and renamed
  --overlay FILE        also write the frame with the effect's viewer overlay
                        drawn on it (its lines, frames and texts as recorded
                        from the draw suite; texts in a small built-in font);
                        '#' runs as in --out
  --cuda                render with CUDA enabled (the GPU render suite's render
                        arguments), for effects that declare CUDA render; the
                        images stay in host memory, so this is for effects in
                        a CPU execution mode (VelloraSuite: VELLORA_SUITE_GPU_EXEC=cpu)
  --cuda-stream         with --cuda, also hand the effect a stream (a stand-in
                        handle: it must not reach a real CUDA runtime)
  --verbose             also print the effect's other messages (notes, logs,
                        questions and their answers) on stderr

Errors are printed as one line on stderr. The exit status is 2 for a usage
error: an unknown command or option, a bad value, or an effect, context,
parameter, button or input clip the bundle does not have, and a value a
parameter does not take. It is 1 for a file or folder that can't be read or
written (the bundle, a clip's picture, the output's folder) and for any other
failure. The errors and warnings an effect tells its host are printed on
stderr (each text once, its control characters written out as \n or \xHH);
a render the effect reported an error for still writes its frames, and ends
with status 1.
)";
}

// Expands each run of '#' on its own and copies the rest. A pattern without '#' gives the same
// name for each frame, which is why parseCli insists on one when several frames are rendered.
std::string frameFileName(const std::string& pattern, int frame) {
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] != '#') {
      out += pattern[i++];
      continue;
    }
    size_t run = 0;
    while (i + run < pattern.size() && pattern[i + run] == '#') ++run;
    // As printf's %0Nd: the sign counts towards the width.
    char buf[32];
    // The width is the length of the run, capped at 20 so that the text fits in buf. With "####",
    // frame 7 gives 0007 and frame -7 gives -007. The width is a minimum: "##" with frame 12345
    // gives 12345, not a cut number.
    std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(std::min<size_t>(run, 20)), frame);
    out += buf;
    i += run;
  }
  return out;
}

namespace {

// Accepts s only if strtod consumed all of it, so "1.5px" fails. The empty string is refused
// first, since there strtod stops at the terminator and would look like a full match. "inf" and
// "nan" parse but fail the isfinite test. v may have been overwritten even when the result is
// false.
bool number(const std::string& s, double& v) {
  if (s.empty()) return false;
  // strtod reports overflow through errno but does not clear it on success, so a value left by an
  // earlier call would otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(v);
}

// The whole-number twin of number(), fixed to base 10, so "010" is ten. It checks only that the
// value fits in a long; callers apply their own limits before narrowing to int.
bool integer(const std::string& s, long& v) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  v = std::strtol(s.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

// Splits at the first '=', so a value may hold more of them: "a=b=c" gives "a" and "b=c". An empty
// name is refused but an empty value is not; a caller that needs a value has to test for it, as
// --clip does.
bool nameValue(const std::string& s, std::string& name, std::string& value) {
  size_t eq = s.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  name = s.substr(0, eq);
  value = s.substr(eq + 1);
  return true;
}

}  // namespace

// Fills points in the order X0, Y0, X1, Y1: "1,2:30,40" gives 1, 2, 30, 40. A surplus comma or
// colon stays in one of the pieces and makes number() fail there. On false, some entries may
// already be written. parseCli uses this to check the text and drag() to read the points again.
bool parseDragPoints(const std::string& text, double points[4]) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string halves[2] = {text.substr(0, colon), text.substr(colon + 1)};
  for (int h = 0; h < 2; ++h) {
    const size_t comma = halves[h].find(',');
    if (comma == std::string::npos || !number(halves[h].substr(0, comma), points[2 * h]) ||
        !number(halves[h].substr(comma + 1), points[2 * h + 1]))
      return false;
  }
  return true;
}

// Checks what can be judged from the command line alone; whether the effect, context, parameter or
// clip exists is left to the commands in cli_run.cpp. On false, error holds the message and o may
// be half filled, so it must not be used. Values given twice replace each other, while edits and
// clips pile up in the order given.
bool parseCli(const std::vector<std::string>& args, CliOptions& o, std::string& error) {
  o = CliOptions{};
  if (args.empty()) {
    error = "no command given";
    return false;
  }
  const std::string& cmd = args[0];
  // Asked for wherever it stands, even where a value would.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      o.command = CliOptions::Help;
      return true;
    }
  if (cmd == "help") {
    o.command = CliOptions::Help;
    return true;
  }
  if (cmd == "list") o.command = CliOptions::List;
  else if (cmd == "describe") o.command = CliOptions::Describe;
  else if (cmd == "render") o.command = CliOptions::Render;
  else {
    error = "unknown command '" + cmd + "' (list, describe, render or --help)";
    return false;
  }
  std::vector<std::string> positional;
  bool sawOut = false;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string a = args[i];
    if (a == "--help" || a == "-h") {
      o.command = CliOptions::Help;
      return true;
    }
    // Only a leading "--" marks an option, so "-5" or "-" counts as a positional argument.
    if (a.size() < 2 || a.compare(0, 2, "--") != 0) {
      positional.push_back(a);
      continue;
    }
    std::string opt = a, value;
    bool inlineValue = false;
    // Splits at the first '=' only: "--param=Gain=2" gives the option --param with the value
    // "Gain=2". inlineValue is kept apart from the value because "--param=" has an empty value and
    // must not swallow the next argument.
    if (size_t eq = a.find('='); eq != std::string::npos) {
      opt = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    // A new render option has to be entered here as well as in the chain below; without this entry
    // it is rejected as unknown before the chain is reached.
    static const char* kRenderOnly[] = {"--time",   "--frames", "--size", "--param", "--press",
                                        "--clip",   "--threads", "--answer", "--out", "--drag",
                                        "--overlay"};
    bool known = opt == "--context" || opt == "--verbose" || opt == "--host" || opt == "--cuda" ||
                 opt == "--cuda-stream";
    bool renderOnly = false;
    for (auto* r : kRenderOnly)
      if (opt == r) known = renderOnly = true;
    if (!known) {
      error = "unknown option " + opt;
      return false;
    }
    // Flags are dealt with before the value step below, which would otherwise take the next
    // argument as their value.
    if (opt == "--verbose") {
      o.verbose = true;
      continue;
    }
    if (opt == "--cuda" || opt == "--cuda-stream") {
      if (o.command != CliOptions::Render) {
        error = opt + " is not an option of " + cmd;
        return false;
      }
      if (inlineValue) {
        error = opt + " takes no value";
        return false;
      }
      // --cuda-stream switches CUDA on too, so it also works without --cuda beside it.
      o.cuda = true;
      if (opt == "--cuda-stream") o.cudaStream = true;
      continue;
    }
    if ((renderOnly && o.command != CliOptions::Render) || (opt == "--context" && o.command == CliOptions::List)) {
      error = opt + " is not an option of " + cmd;
      return false;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        error = opt + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, so "--time -5" works. Advancing i keeps
      // it from being read again as an option or a positional argument.
      value = args[++i];
    }
    if (opt == "--host") {
      if (value != "strict" && value != "default") {
        error = "--host: expected default or strict, got '" + value + "'";
        return false;
      }
      o.strictHost = value == "strict";
    } else if (opt == "--context") {
      if (contextFromName(value).empty()) {
        error = "unknown context '" + value + "' (generator, filter, transition, general, paint, retimer)";
        return false;
      }
      // Stored as typed, not in its full form; requireContext and runDescribe convert it again
      // when they need the full name.
      o.context = value;
    } else if (opt == "--time") {
      double t;
      if (!number(value, t)) {
        error = "--time: expected a number, got '" + value + "'";
        return false;
      }
      o.time = t;
    } else if (opt == "--frames") {
      // The search starts at the second character so that a minus sign in front of A is not taken
      // for the separator: "-5--1" splits at index 2 into -5 and -1.
      size_t dash = value.find('-', 1);
      long a = 0, b = 0;
      if (dash == std::string::npos || !integer(value.substr(0, dash), a) || !integer(value.substr(dash + 1), b) ||
          a > b) {
        error = "--frames: expected A-B with whole numbers A <= B, got '" + value + "'";
        return false;
      }
      // long can be wider than int, so the bounds are tested before the casts below; otherwise a
      // large number would turn into some other frame.
      if (a < INT_MIN || b > INT_MAX) {
        error = "--frames: frame numbers must lie between " + std::to_string(INT_MIN) + " and " +
                std::to_string(INT_MAX) + ", got '" + value + "'";
        return false;
      }
      // Both fit in int, so their difference fits in long long.
      const long long count = static_cast<long long>(b) - static_cast<long long>(a) + 1;
      // Both ends count: 0-9 is 10 frames. Bounding the count here is what lets runRender keep it
      // in an int.
      if (count > kMaxFramesPerCommand) {
        error = "--frames: at most " + std::to_string(kMaxFramesPerCommand) + " frames per command, got " +
                std::to_string(count);
        return false;
      }
      o.frames = std::make_pair(static_cast<int>(a), static_cast<int>(b));
    } else if (opt == "--size") {
      size_t x = value.find('x');
      long w = 0, h = 0;
      // The limits are tested on the long values, so the casts below can't change a size. For
      // "640x480" the halves are 640 and 480; a missing half is an empty string, which integer()
      // refuses.
      if (x == std::string::npos || !integer(value.substr(0, x), w) || !integer(value.substr(x + 1), h) || w < 1 ||
          h < 1 || w > 32768 || h > 32768) {
        error = "--size: expected WxH with sizes from 1 to 32768, got '" + value + "'";
        return false;
      }
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
    } else if (opt == "--param") {
      std::string n, v;
      if (!nameValue(value, n, v)) {
        error = "--param: expected NAME=VALUE, got '" + value + "'";
        return false;
      }
      // n and v only prove the shape; the whole text is stored and applyParam splits it again.
      // Parameters, presses and drags share one list because their order on the command line
      // matters: a button may act on values set before it.
      o.edits.emplace_back("param", value);
    } else if (opt == "--press") {
      if (value.empty()) {
        error = "--press needs a button name";
        return false;
      }
      o.edits.emplace_back("press", value);
    } else if (opt == "--drag") {
      double points[4];
      if (!parseDragPoints(value, points)) {
        error = "--drag: expected X0,Y0:X1,Y1 with four numbers, got '" + value + "'";
        return false;
      }
      o.edits.emplace_back("drag", value);
    } else if (opt == "--clip") {
      std::string n, v;
      // Unlike --param, an empty right side is refused, as it would name no picture.
      if (!nameValue(value, n, v) || v.empty()) {
        error = "--clip: expected NAME=FILE, got '" + value + "'";
        return false;
      }
      o.clips.emplace_back(n, v);
    } else if (opt == "--threads") {
      long n;
      // integer() leaves n unset for an empty value, so it has to stand first: the || then stops
      // before n is read.
      if (!integer(value, n) || n < 1 || n > 64) {
        error = "--threads: expected a whole number from 1 to 64, got '" + value + "'";
        return false;
      }
      o.threads = static_cast<int>(n);
    } else if (opt == "--answer") {
      if (value != "yes" && value != "no") {
        error = "--answer: expected yes or no, got '" + value + "'";
        return false;
      }
      o.answerYes = value == "yes";
    } else if (opt == "--out") {
      if (value.empty()) {
        error = "--out needs a file name";
        return false;
      }
      // The ending selects the file format, so a name without a known one is refused here and not
      // after the frames have been rendered.
      if (imageFormatFor(value) == ImageFormat::Unknown) {
        error = "--out: the file name must end in .png, .jpg or .jpeg, got '" + value + "'";
        return false;
      }
      o.out = value;
      sawOut = true;
    } else if (opt == "--overlay") {
      if (imageFormatFor(value) == ImageFormat::Unknown) {
        error = "--overlay: the file name must end in .png, .jpg or .jpeg, got '" + value + "'";
        return false;
      }
      o.overlay = value;
    }
  }
  // list takes the bundle alone; describe and render also take an effect.
  size_t want = o.command == CliOptions::List ? 1 : 2;
  if (positional.size() < want) {
    error = cmd + (want == 1 ? " needs BUNDLE" : " needs BUNDLE and EFFECT");
    return false;
  }
  if (positional.size() > want) {
    error = "unexpected argument '" + positional[want] + "'";
    return false;
  }
  o.bundle = positional[0];
  if (want == 2) o.effect = positional[1];
  // Rules that join several options wait until the loop is over, since options may come in any
  // order.
  if (o.command == CliOptions::Render) {
    if (!sawOut) {
      error = "render needs --out FILE.png";
      return false;
    }
    if (o.time && o.frames) {
      error = "--time and --frames cannot be used together";
      return false;
    }
    // Without '#' each frame would go to the same name and replace the one before. A range of one
    // frame, such as 5-5, has nothing to replace and needs none.
    if (o.frames && o.frames->first != o.frames->second && o.out.find('#') == std::string::npos) {
      error = "--out needs a # for the frame number when rendering several frames";
      return false;
    }
    // The overlay pictures have the same problem and need their own '#'.
    if (o.frames && o.frames->first != o.frames->second && !o.overlay.empty() &&
        o.overlay.find('#') == std::string::npos) {
      error = "--overlay needs a # for the frame number when rendering several frames";
      return false;
    }
    if (o.cuda && o.strictHost) {
      error = "--cuda needs the default host profile (the strict one offers no GPU render)";
      return false;
    }
  }
  return true;
}

}  // namespace vh
