// Running vellora-host commands.

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <set>
#include <sstream>
#include <utility>

#include "ofxGPURender.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/kept_files.h"
#include "platform/printable.h"
#include "vellora_host/bundle.h"
#include "vellora_host/capabilities.h"
#include "vellora_host/cli.h"
#include "vellora_host/image_io.h"
#include "vellora_host/instance.h"
#include "vellora_host/overlay.h"
#include "vellora_host/overlay_image.h"
#include "vellora_host/status.h"

namespace vh {

namespace {

// A small pretty-printing JSON writer: enough for the describe output.
class Json {
 public:
  // Keeps a reference, so the stream must outlive the writer. Callers have to pair open and close
  // with matching brackets and put exactly one value after each key; none of this is checked.
  explicit Json(std::ostream& os) : os_(os) {}
  // sep() runs first because the bracket is itself an item of the surrounding container; only then
  // does the state switch to the new, still empty one.
  void open(char c) {
    sep();
    os_ << c;
    first_ = true;
    ++depth_;
  }
  // The depth drops first, so the bracket lines up with the line that opened it. An empty
  // container gets no line break and prints as [] or {}. first_ ends up false because the closed
  // container was an item of its parent, so the next sibling needs a comma.
  void close(char c) {
    --depth_;
    if (!first_) newline();
    os_ << c;
    first_ = false;
  }
  void key(const std::string& k) {
    sep();
    str(k);
    os_ << ": ";
    // Tells the next sep() to do nothing, so the value follows on the key's line without a comma
    // or line break.
    afterKey_ = true;
  }
  void value(const std::string& s) {
    sep();
    str(s);
  }
  // Needed for string literals: without this overload a const char* would convert to bool in
  // preference to std::string, and a text would print as true.
  void value(const char* s) { value(std::string(s)); }
  void value(bool b) {
    sep();
    os_ << (b ? "true" : "false");
  }
  void value(double d) {
    sep();
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(d)) {
      os_ << "null";
      return;
    }
    // Whole numbers print as integers, 1920.0 as 1920. The bound keeps the cast well inside long
    // long. Anything else gets 17 significant digits, enough to read back the same double, so 0.1
    // prints as 0.10000000000000001.
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
      os_ << static_cast<long long>(d);
      return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    os_ << buf;
  }
  void null() {
    sep();
    os_ << "null";
  }
  // The type of v selects the value() overload. A plain int would be ambiguous between bool and
  // double, so integer properties are passed as comparisons such as != 0.
  template <class T>
  void field(const std::string& k, const T& v) {
    key(k);
    value(v);
  }
  void strings(const std::string& k, const std::vector<std::string>& v) {
    key(k);
    open('[');
    for (auto& s : v) value(s);
    close(']');
  }

 private:
  void newline() {
    os_ << '\n';
    for (int i = 0; i < depth_; ++i) os_ << "  ";
  }
  // Runs before each key, value and opening bracket. After a key it only clears the flag; inside a
  // container it writes a comma, unless the item is the first, and a new indented line; at depth 0
  // it writes nothing.
  void sep() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (depth_ > 0) {
      if (!first_) os_ << ',';
      newline();
    }
    first_ = false;
  }
  void str(const std::string& s) {
    os_ << '"';
    for (std::size_t i = 0; i < s.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (c >= 0x7f) {
        // DEL, C1 and the direction controls: escaped, as a terminal obeys them.
        std::string letter;
        // The call may take several bytes of s for one character; one is subtracted because the
        // loop's ++i adds it again.
        i += platform::appendJsonLetter(letter, s, i) - 1;
        os_ << letter;
        continue;
      }
      switch (c) {
        case '"': os_ << "\\\""; break;
        case '\\': os_ << "\\\\"; break;
        case '\n': os_ << "\\n"; break;
        case '\r': os_ << "\\r"; break;
        case '\t': os_ << "\\t"; break;
        default:
          if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            os_ << buf;
          } else {
            os_ << c;
          }
      }
    }
    os_ << '"';
  }
  std::ostream& os_;
  int depth_ = 0;
  // One first_ flag serves all levels: open sets it for the new container, and close sets it to
  // false for the parent, which then holds at least one item.
  bool first_ = true, afterKey_ = false;
};

// Carries a failure up to runCli, which turns it into the printed line and the exit status. It
// doesn't derive from std::exception, so it needs its own catch clause there.
struct CliError {
  std::string message;
  int status = 1;
};

// A failure of the work: a file it can't read or write, an effect that fails.
[[noreturn]] void fail(const std::string& m) { throw CliError{m}; }
// Nonsense on the command line that only the bundle can tell: an effect,
// parameter, clip, context or button it does not have, a value a parameter
// does not take.
[[noreturn]] void failUsage(const std::string& m) { throw CliError{m, 2}; }

// Commas without spaces; runList puts this text in a tab-separated column, and requireContext uses
// it in its message.
std::string joinContexts(const std::vector<std::string>& contexts) {
  std::string out;
  for (auto& c : contexts) {
    if (!out.empty()) out += ',';
    out += shortContextName(c);
  }
  return out;
}

// Throws instead of returning null, so callers use the result without a check.
std::unique_ptr<Bundle> openBundle(const CliOptions& o) {
  std::string err;
  HostOptions options;
  if (o.strictHost) options.profile = HostProfile::Strict;
  auto b = Bundle::open(o.bundle, &err, options);
  if (!b) fail(err);
  return b;
}

// Strict profile: unload, then every fault on its own line and a failure.
void finishStrict(const CliOptions& o, Bundle& b) {
  if (!o.strictHost) return;
  std::string err;
  // The bundle is unloaded before its faults are read, so those seen during the unload are
  // included. Instances and overlays must be gone by now, and descriptions must not be used
  // afterwards.
  if (!b.unload(&err)) fail("cannot unload: " + err);
  const std::vector<std::string> faults = b.faults();
  if (faults.empty()) return;
  // Prints all faults but the last, which goes through fail() so that runCli prints it and sets
  // the status. With three faults, two lines come from here and the third from there.
  for (size_t i = 0; i + 1 < faults.size(); ++i)
    platform::cli::printLine(stderr, "vellora-host: strict host: ", faults[i]);
  fail("strict host: " + faults.back());
}

// An effect the bundle lacks is a usage error, status 2, and the message lists the identifiers it
// does have.
void requireEffect(Bundle& b, const std::string& id) {
  if (b.find(id)) return;
  std::string known;
  for (auto& p : b.plugins()) known += (known.empty() ? "" : ", ") + p.id;
  failUsage("unknown effect " + id + " (the bundle has: " + (known.empty() ? "none" : known) + ")");
}

// A context named on the command line that the effect does not declare.
void requireContext(Bundle& b, const std::string& id, const std::string& context) {
  // No context named means the default is used, so there is nothing to check.
  if (context.empty()) return;
  std::string err;
  const PluginDescription* d = b.describe(id, &err);
  if (!d) fail(err);
  // Both sides are compared as full names, so a short and a full spelling of the same context are
  // treated alike.
  const std::string full = contextFromName(context);
  for (const std::string& c : d->contexts)
    if (c == full) return;
  failUsage(id + " does not support the " + shortContextName(full) + " context (it supports: " +
            joinContexts(d->contexts) + ")");
}

int runList(const CliOptions& o) {
  auto b = openBundle(o);
  std::string firstError;
  for (auto& p : b->plugins()) {
    std::string err;
    const PluginDescription* d = b->describe(p.id, &err);
    if (!d) {
      // An effect that can't be described doesn't stop the listing: the rest are still printed,
      // and the first error makes the command fail at the end.
      if (firstError.empty()) firstError = err;
      continue;
    }
    // The bundle names its effects: one line each, whatever they hold.
    std::cout << platform::printable(p.id) << '\t' << platform::printable(d->label) << '\t'
              << joinContexts(d->contexts) << '\n';
  }
  // Flushed before a failure can be reported, so the finished lines reach stdout ahead of the
  // error on stderr.
  std::cout.flush();
  if (!firstError.empty()) fail(firstError);
  finishStrict(o, *b);
  return 0;
}

// No values means no field at all, one value a bare number, several an array. A reader of the JSON
// has to expect all three.
void numbersField(Json& j, const std::string& k, const std::vector<double>& v) {
  if (v.empty()) return;
  j.key(k);
  if (v.size() == 1) {
    j.value(v[0]);
    return;
  }
  j.open('[');
  for (double d : v) j.value(d);
  j.close(']');
}

void defaultField(Json& j, const ParamDescription& p) {
  j.key("default");
  if (!p.hasValue) {
    j.null();
    return;
  }
  if (p.defaultValue.isText) {
    j.value(p.defaultValue.text);
  } else if (p.shortType == "Boolean") {
    // Tested before the single-number case: a Boolean is kept as a number too and would otherwise
    // print as 1 or 0 instead of true or false.
    j.value(p.defaultValue.boolean());
  } else if (p.defaultValue.numbers.size() == 1) {
    j.value(p.defaultValue.number());
  } else {
    j.open('[');
    for (double d : p.defaultValue.numbers) j.value(d);
    j.close(']');
  }
}

int runDescribe(const CliOptions& o) {
  auto b = openBundle(o);
  requireEffect(*b, o.effect);
  requireContext(*b, o.effect, o.context);
  std::string err;
  const PluginDescription* d = b->describe(o.effect, &err);
  if (!d) fail(err);
  // Without --context the effect's first declared context is described. A context that was named
  // has already passed requireContext.
  std::string context = o.context.empty() ? (d->contexts.empty() ? "" : d->contexts.front()) : contextFromName(o.context);
  if (context.empty()) fail(o.effect + " declares no context");
  const ContextDescription* c = b->describeInContext(o.effect, context, &err);
  if (!c) fail(err);
  const PropertySet& ps = c->props;
  // The text is collected here and printed in one go at the end, so a failure along the way leaves
  // no half-written JSON on stdout.
  std::ostringstream os;
  Json j(os);
  j.open('{');
  j.field("identifier", d->info.id);
  j.field("version", std::to_string(d->info.major) + "." + std::to_string(d->info.minor));
  j.field("label", d->label);
  j.field("shortLabel", d->shortLabel);
  j.field("longLabel", d->longLabel);
  j.field("description", d->description);
  j.field("grouping", d->grouping);
  std::vector<std::string> contexts;
  for (auto& x : d->contexts) contexts.push_back(shortContextName(x));
  j.strings("contexts", contexts);
  j.field("context", shortContextName(context));
  j.key("flags");
  j.open('{');
  j.field("renderThreadSafety", ps.stringOr(kOfxImageEffectPluginRenderThreadSafety));
  j.field("singleInstance", ps.intOr(kOfxImageEffectPluginPropSingleInstance) != 0);
  j.field("hostFrameThreading", ps.intOr(kOfxImageEffectPluginPropHostFrameThreading) != 0);
  j.field("hostRenders", hostRenderNote(ps));
  j.field("supportsTiles", ps.intOr(kOfxImageEffectPropSupportsTiles) != 0);
  j.field("supportsMultiResolution", ps.intOr(kOfxImageEffectPropSupportsMultiResolution) != 0);
  j.field("temporalClipAccess", ps.intOr(kOfxImageEffectPropTemporalClipAccess) != 0);
  j.field("fieldRenderTwiceAlways", ps.intOr(kOfxImageEffectPluginPropFieldRenderTwiceAlways) != 0);
  j.field("multipleClipDepths", ps.intOr(kOfxImageEffectPropSupportsMultipleClipDepths) != 0);
  j.field("multipleClipPARs", ps.intOr(kOfxImageEffectPropSupportsMultipleClipPARs) != 0);
  j.strings("supportedPixelDepths", ps.strings(kOfxImageEffectPropSupportedPixelDepths));
  // A profile without GPU render has none of these.
  const std::pair<const char*, const char*> gpu[] = {
      {"cudaRenderSupported", kOfxImageEffectPropCudaRenderSupported},
      {"cudaStreamSupported", kOfxImageEffectPropCudaStreamSupported},
      {"metalRenderSupported", kOfxImageEffectPropMetalRenderSupported},
      {"openCLRenderSupported", kOfxImageEffectPropOpenCLRenderSupported},
      {"openGLRenderSupported", kOfxImageEffectPropOpenGLRenderSupported}};
  for (const auto& [key, name] : gpu)
    if (ps.has(name)) j.field(key, ps.stringOr(name));
  // Only the presence of the pointer counts; the overlay isn't created here.
  j.field("overlay", ps.pointerOr(kOfxImageEffectPluginPropOverlayInteractV1) != nullptr);
  j.close('}');
  j.key("clips");
  j.open('[');
  for (auto& clip : c->clips) {
    j.open('{');
    j.field("name", clip.name);
    j.field("label", clip.label);
    j.field("optional", clip.optional);
    j.field("isMask", clip.isMask);
    j.strings("components", clip.components);
    j.field("temporalClipAccess", clip.temporalAccess);
    j.field("supportsTiles", clip.supportsTiles);
    j.field("fieldExtraction", clip.fieldExtraction);
    j.close('}');
  }
  j.close(']');
  j.strings("pageOrder", c->pageOrder);
  j.key("params");
  j.open('[');
  for (auto& p : c->params) {
    j.open('{');
    j.field("name", p.name);
    j.field("type", p.shortType);
    j.field("label", p.label);
    // The short and long labels are left out when they repeat the label, so a missing field means
    // "same as label".
    if (p.shortLabel != p.label) j.field("shortLabel", p.shortLabel);
    if (p.longLabel != p.label) j.field("longLabel", p.longLabel);
    j.field("hint", p.hint);
    j.field("scriptName", p.scriptName);
    defaultField(j, p);
    numbersField(j, "min", p.min);
    numbersField(j, "max", p.max);
    numbersField(j, "displayMin", p.displayMin);
    numbersField(j, "displayMax", p.displayMax);
    if (!p.options.empty()) j.strings("options", p.options);
    if (!p.children.empty()) j.strings("children", p.children);
    // The key is already written, so one of the two branches below must supply a value: null when
    // there is no parent.
    j.key("parent");
    if (p.parent.empty()) j.null();
    else j.value(p.parent);
    j.key("page");
    if (p.page.empty()) j.null();
    else j.value(p.page);
    j.field("secret", p.secret);
    j.field("enabled", p.enabled);
    if (p.hasValue) j.field("animates", p.animates);
    j.close('}');
  }
  j.close(']');
  j.close('}');
  std::cout << os.str() << '\n';
  std::cout.flush();
  // Runs after the JSON is out, so a strict fault makes the command fail but doesn't withhold the
  // description.
  finishStrict(o, *b);
  return 0;
}

std::string rangeText(double lo, double hi) {
  auto fmt = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return std::string(buf);
  };
  return fmt(lo) + ".." + fmt(hi);
}

// Takes one --param text from name to setParam. Mistakes that can be seen before the effect is
// involved, such as an unknown name, a bad value or one out of range, are usage errors with status
// 2; a refusal by setParam is a failure with status 1.
void applyParam(Instance& inst, const std::string& effect, const std::string& text) {
  // parseCli let only texts with a '=' through, so the search finds one.
  size_t eq = text.find('=');
  std::string name = text.substr(0, eq), value = text.substr(eq + 1);
  const ParamDescription* p = inst.description().param(name);
  if (!p) failUsage("unknown parameter " + name + " of " + effect);
  const ParamTypeInfo* info = paramTypeInfo(p->type);
  if (!info) failUsage("parameter " + name + " has a type the host cannot set (" + p->type + ")");
  ParamValue v;
  std::string err;
  if (!parseParamValue(*info, p->options, value, v, err)) failUsage("--param " + name + ": " + err);
  // Boolean, Choice and text values skip the range check.
  if (!v.isText && p->shortType != "Boolean" && p->shortType != "Choice") {
    for (size_t i = 0; i < v.numbers.size(); ++i) {
      // Limits go component by component, and a missing one counts as unlimited. With min {0, 0}
      // and max {1, 1}, the value "0.5,2" passes for its first number and fails for its second,
      // with the message "outside the range 0..1".
      double lo = i < p->min.size() ? p->min[i] : -DBL_MAX, hi = i < p->max.size() ? p->max[i] : DBL_MAX;
      if (v.numbers[i] < lo || v.numbers[i] > hi)
        failUsage("--param " + name + ": " + value + " is outside the range " + rangeText(lo, hi));
    }
  }
  OfxStatus st = inst.setParam(name, v);
  // In OFX, kOfxStatReplyDefault means the effect left the action to the host's default behaviour,
  // which is no failure. The checks for buttons, drags and overlays treat it the same way.
  if (st != kOfxStatOK && st != kOfxStatReplyDefault)
    fail("setting " + name + " failed: " + statusName(st));
}

// The instance's answer for an effect that declares no overlay at all.
bool hasNoOverlay(const std::string& error) { return error.find(" has no overlay interact") != std::string::npos; }

void press(Instance& inst, const std::string& effect, const std::string& name) {
  const ParamDescription* p = inst.description().param(name);
  if (!p) failUsage("unknown parameter " + name + " of " + effect);
  // A parameter of another type exists but can't be pressed, so the message tells its type.
  if (p->shortType != "PushButton") failUsage(name + " is not a push button (it is a " + p->shortType + ")");
  OfxStatus st = inst.pressButton(name);
  if (st != kOfxStatOK && st != kOfxStatReplyDefault) fail("pressing " + name + " failed: " + statusName(st));
}

// A drag in the viewer: pen down, motions on the way and pen up, each sent
// to the effect's overlay as a viewer of the project's size would.
void drag(Instance& inst, const CliOptions& o, const std::string& text, double time) {
  double p[4];
  // parseCli has already checked this text; it is parsed again because only the text is kept in
  // the edit list.
  if (!parseDragPoints(text, p)) fail("--drag: expected X0,Y0:X1,Y1, got '" + text + "'");
  std::string err;
  std::unique_ptr<Overlay> overlay = inst.createOverlay(&err);
  // An effect without any overlay makes the option itself a mistake, status 2; an overlay that
  // exists but can't be created is a failure, status 1.
  if (!overlay && hasNoOverlay(err)) failUsage("--drag: " + err);
  if (!overlay) fail("--drag: " + (err.empty() ? o.effect + " has no viewer overlay" : err));
  OverlayView view;
  view.time = time;
  view.viewport = {double(o.width), double(o.height)};
  const auto check = [](OfxStatus st, const char* what) {
    if (st != kOfxStatOK && st != kOfxStatReplyDefault)
      fail(std::string("--drag: ") + what + " failed: " + statusName(st));
  };
  check(overlay->penDown(p[0], p[1], view), "pen down");
  constexpr int kMotions = 8;
  // f goes from 1/8 to 1, so a drag from x = 0 to x = 80 sends motions at 10, 20 and so on up to
  // 80. The last motion is at the end point, where the pen then goes up.
  for (int i = 1; i <= kMotions; ++i) {
    const double f = double(i) / kMotions;
    check(overlay->penMotion(p[0] + (p[2] - p[0]) * f, p[1] + (p[3] - p[1]) * f, view), "pen motion");
  }
  check(overlay->penUp(p[2], p[3], view), "pen up");
}

// The writer's own message when it names the file already.
std::string writeFailure(const std::string& file, const std::string& err) {
  return err.find(file) != std::string::npos ? err : "cannot write " + file + ": " + err;
}

bool isProblem(const MessageRecord& m) {
  return m.type == kOfxMessageError || m.type == kOfxMessageFatal || m.type == kOfxMessageWarning;
}

// What the effect told its host: problems (errors and warnings) always, the
// other messages with --verbose; a text the effect repeats is printed once.
// True when an error was among them.
bool printMessages(const std::vector<MessageRecord>& messages, bool verbose) {
  std::set<std::pair<std::string, std::string>> printed;
  bool error = false;
  for (auto& m : messages) {
    // A message the effect has since cleared is neither printed nor counted as an error.
    if (m.cleared || !(verbose || isProblem(m))) continue;
    // Type and text together form the key, so the same text as a warning and as an error prints
    // twice. Other messages, shown with --verbose, aren't filtered. Skipping a repeat can't lose
    // an error, as its first appearance has already set the flag.
    if (isProblem(m) && !printed.insert({m.type, m.text}).second) continue;
    error = error || m.type == kOfxMessageError || m.type == kOfxMessageFatal;
    // The effect's text may quote a name from the user's files: one line.
    std::cerr << "vellora-host: " << m.type << ": " << platform::printableMessage(m.text);
    // A reply other than yes is shown as "no".
    if (m.type == "OfxMessageQuestion") std::cerr << " -> " << (m.reply == kOfxStatReplyYes ? "yes" : "no");
    std::cerr << '\n';
  }
  return error;
}

// A failed render with a required input clip left without a picture: name it
// (or them), since the effect's status alone does not say.
std::string missingClips(Instance& inst, const CliOptions& o) {
  std::vector<std::string> names;
  for (const ClipDescription& c : inst.description().clips) {
    // The output is not something the user supplies, and an optional clip may stay empty.
    if (c.name == kOfxImageEffectOutputClipName || c.optional) continue;
    bool given = false;
    for (const auto& [clip, file] : o.clips) given = given || clip == c.name;
    if (!given) names.push_back(c.name);
  }
  if (names.empty()) return "";
  // The text is appended to a failure message, hence the leading semicolon. For clips A and B it
  // ends "clips A and B (--clip A=FILE --clip B=FILE)".
  std::string out = names.size() > 1 ? "; no picture was given for the input clips " : "; no picture was given for the input clip ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  out += " (";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ' ';
    out += "--clip ";
    out += names[i];
    out += "=FILE";
  }
  out += ')';
  return out;
}

// As an editing application plays a transition: Transition from 0 at the
// first frame to 1 at the last, unless the command line set it.
void driveTransition(Instance& inst, const CliOptions& o, int first, int last) {
  if (inst.context() != kOfxImageEffectContextTransition) return;
  const char* name = kOfxImageEffectTransitionParamName;
  for (const auto& [kind, text] : o.edits)
    if (kind == "param" && text.compare(0, text.find('='), name) == 0) return;
  const ParamDescription* p = inst.description().param(name);
  // Does nothing for an effect without the parameter or with another type, as the two values set
  // below are doubles.
  if (!p || p->shortType != "Double") return;
  // Sets two values at two times: for frames 10 to 20, 0 at 10 and 1 at 20. The caller makes sure
  // last is greater than first, or both would fall on the same time.
  for (const auto& [t, v] : {std::pair{first, 0.0}, std::pair{last, 1.0}}) {
    const OfxStatus st = inst.setParamAtTime(name, t, ParamValue(v));
    if (st != kOfxStatOK && st != kOfxStatReplyDefault)
      fail(std::string("setting ") + name + " failed: " + statusName(st));
  }
}

// No frame goes over a file the run reads: a clip's picture, or the file a
// file-path parameter names (a World's scene file). Said before the first
// frame is drawn. last < first: the one frame at first.
void refuseWritingOverInputs(const Instance& inst, const CliOptions& o, int first, int last) {
  platform::KeptFiles kept;
  for (const auto& [clip, file] : o.clips) kept.add({file, "the picture of clip " + clip});
  for (const ParamDescription& p : inst.description().params) {
    // Of the string parameters, only those declared as file paths name a file; the text of any
    // other is not a place on disk.
    if (p.shortType != "String" || p.props.stringOr(kOfxParamPropStringMode) != kOfxParamStringIsFilePath) continue;
    ParamValue value;
    if (inst.getParam(p.name, value) == kOfxStatOK && !value.str().empty())
      kept.add({value.str(), "the file of parameter " + p.name});
  }
  for (int frame = first; frame <= std::max(first, last); ++frame)
    for (const auto& [pattern, option] : {std::pair{&o.out, "--out"}, std::pair{&o.overlay, "--overlay"}})
      if (!pattern->empty()) {
        // Each frame is checked under its own name, since '#' makes the names differ and only one
        // of them may hit an input.
        const std::string name = frameFileName(*pattern, frame);
        if (const std::string why = platform::cli::keptFileMistake(kept, name, option); !why.empty()) fail(why);
        // A device or pipe is written into; a folder, block device or socket
        // takes no frame.
        if (const platform::OutputPlace place = platform::outputPlace(name); place.kind == platform::OutputPlace::refused)
          fail(place.error);
      }
}

int runRender(const CliOptions& o) {
  auto b = openBundle(o);
  if (o.cuda) {
    // The host's properties are what an effect consults when it describes itself, so they are set
    // before requireContext, the first step here that asks for a description.
    b->hostProperties().setString(kOfxImageEffectPropCudaRenderSupported, 0, "true");
    if (o.cudaStream) b->hostProperties().setString(kOfxImageEffectPropCudaStreamSupported, 0, "true");
  }
  requireEffect(*b, o.effect);
  requireContext(*b, o.effect, o.context);
  // The folders the frames go to, before any frame is drawn.
  const int firstFrame = o.frames ? o.frames->first : static_cast<int>(std::lround(o.time.value_or(0)));
  for (const std::string& pattern : {o.out, o.overlay})
    if (!pattern.empty())
      if (const std::string why = platform::cli::folderMistake(frameFileName(pattern, firstFrame)); !why.empty())
        fail("cannot write " + frameFileName(pattern, firstFrame) + ": " + why);
  b->setDefaultAnswer(o.answerYes ? kOfxStatReplyYes : kOfxStatReplyNo);
  InstanceSettings s;
  s.context = o.context;
  s.width = o.width;
  s.height = o.height;
  // Without --frames both stay 0 and the time line below covers the default duration; with it, the
  // time line is exactly the range asked for.
  int first = o.frames ? o.frames->first : 0, last = o.frames ? o.frames->second : 0;
  s.timeLineFirst = o.frames ? first : 0;
  s.timeLineLast = o.frames ? last : s.duration - 1;
  // The time of a single frame. With --frames it is the first frame, where the instance starts and
  // where drags take place.
  double single = o.time.value_or(first);
  s.currentTime = single;
  std::string err;
  auto inst = Instance::create(*b, o.effect, s, &err);
  if (!inst) fail(err);
  // Asked before any picture is read or frame drawn, so an effect the host can't serve fails early
  // with a clear reason.
  if (std::string why = refusalFor(inst->plugin(), inst->description()); !why.empty()) fail(why);
  // Printed on the way out of a failure too; a run that ends well but was
  // told of an error ends with status 1.
  struct Report {
    Bundle& b;
    bool verbose;
    // Keeps the destructor from printing the messages a second time after the normal end.
    bool done = false;
    bool print() {
      done = true;
      return printMessages(b.messages(), verbose);
    }
    // Runs while a failure unwinds, before runCli's handler, so the effect's own messages appear
    // above the final error line. report is declared after b, so the bundle still exists here.
    ~Report() {
      if (!done) print();
    }
  } report{*b, o.verbose};

  inst->beginEdit();
  // Pictures are set before the edits, so a button or drag that looks at an input finds it in
  // place.
  for (auto& [clip, file] : o.clips) {
    if (!inst->clipProperties(clip) || clip == "Output") {
      std::string names;
      for (auto& n : inst->clipNames())
        if (n != "Output") names += (names.empty() ? "" : ", ") + n;
      failUsage("unknown input clip " + clip + " of " + o.effect + " (inputs: " + (names.empty() ? "none" : names) + ")");
    }
    Image img;
    if (!readImageFile(file, img, err))
      fail("cannot read clip " + clip + ": " + (err.find(file) == std::string::npos ? file + ": " : "") + err);
    inst->setClipImage(clip, std::move(img));
  }
  // Applied in command-line order, so a later edit works on the state that the earlier ones left.
  for (auto& [kind, text] : o.edits) {
    if (kind == "param") applyParam(*inst, o.effect, text);
    else if (kind == "drag") drag(*inst, o, text, single);
    else press(*inst, o.effect, text);
  }
  if (o.frames && last > first) driveTransition(*inst, o, first, last);
  inst->endEdit();
  refuseWritingOverInputs(*inst, o, o.frames ? first : static_cast<int>(std::lround(single)), o.frames ? last : -1);

  RenderRequest req;
  if (o.cuda) {
    // As a GPU host: only effects that declare CUDA render (and streams) get it.
    const PluginDescription* d = b->describe(o.effect, &err);
    // Taken from the instance and not from the options, since --context may have been left out.
    const std::string context = inst->context();
    const ContextDescription* c = d ? b->describeInContext(o.effect, context, &err) : nullptr;
    if (!c) fail(err);
    if (c->props.stringOr(kOfxImageEffectPropCudaRenderSupported) != "true")
      failUsage(o.effect + " does not declare CUDA render");
    if (o.cudaStream && c->props.stringOr(kOfxImageEffectPropCudaStreamSupported) != "true")
      failUsage(o.effect + " does not declare CUDA streams");
    // Only its address is used. Being static, it stays valid for the whole run and is never null.
    static char standInStream;
    req.cudaEnabled = true;
    req.cudaStream = o.cudaStream ? &standInStream : nullptr;
  }
  // Made after the edits, as a viewer opens once the clip is set up; it goes
  // before the instance.
  std::unique_ptr<Overlay> overlay;
  // overlay is declared after inst, so it is also destroyed first when a failure unwinds.
  if (!o.overlay.empty()) {
    overlay = inst->createOverlay(&err);
    if (!overlay && hasNoOverlay(err)) failUsage("--overlay: " + err);
    if (!overlay) fail(err);
  }
  // Times before 0 go to the effect as they are (an editing host's time line
  // may start there); a person who asked for one by mistake hears of it.
  if (const double from = o.frames ? first : single; from < 0) {
    char tb[32];
    std::snprintf(tb, sizeof tb, "%g", from);
    std::cerr << "vellora-host: note: frame " << tb
              << " is before 0; the effect draws it as its own time (a World film shows its frame at 0 there)\n";
  }
  // The counter is shown only for several frames and when stderr is a terminal, so redirected
  // output isn't filled with it.
  bool progress = o.frames && last > first && ::isatty(2);
  // The parser bounds the range, so the count fits.
  const int count = o.frames ? static_cast<int>(static_cast<long long>(last) - first + 1) : 1;
  int done = 0;
  // The one way out for a finished frame, whichever of the three branches below rendered it. It
  // throws on a failed render or write, and that ends the run; frames already written stay.
  auto write = [&](double t, RenderResult& r) {
    char tb[32];
    std::snprintf(tb, sizeof tb, "%g", t);
    if (r.status != kOfxStatOK) {
      // The effect's own reason, when it left one for the user.
      std::string reason;
      // The last persistent message decides: a later one replaces the reason, and if that one was
      // cleared the reason is empty again.
      for (const MessageRecord& m : b->messages())
        if (m.persistent) reason = m.cleared ? "" : m.text;
      const std::string missing = missingClips(*inst, o);
      fail("render of frame " + std::string(tb) + " failed in " + (r.failedAction.empty() ? "render" : r.failedAction) +
           ": " + statusName(r.status) + (reason.empty() ? "" : " (" + reason + ")") + missing);
    }
    std::string file = frameFileName(o.out, static_cast<int>(std::lround(t)));
    if (!writeImageFile(file, r.image, err)) fail(writeFailure(file, err));
    if (overlay) {
      OverlayView view;
      view.time = t;
      // The viewport follows the size of the rendered picture, not the --size option, because the
      // recorded drawing is laid over that picture.
      view.viewport = {double(r.image.width()), double(r.image.height())};
      const OfxStatus st = overlay->draw(view);
      if (st != kOfxStatOK && st != kOfxStatReplyDefault) fail(std::string("the overlay's draw failed: ") + statusName(st));
      const std::string pictureFile = frameFileName(o.overlay, static_cast<int>(std::lround(t)));
      if (!writeImageFile(pictureFile, drawOverlayCalls(r.image, overlay->drawCalls()), err))
        fail(writeFailure(pictureFile, err));
    }
    ++done;
    // The carriage return makes each count overwrite the one before on the same line.
    if (progress) std::fprintf(stderr, "\rframe %d/%d", done, count);
  };
  struct ProgressLine {
    bool on;
    // Ends the counter's line on a failure too. As line is declared after report, the line break
    // comes before the messages that report prints while unwinding.
    ~ProgressLine() {
      if (on) std::fputc('\n', stderr);
    }
  } line{progress};
  if (o.threads > 1) {
    for (int f = 0; f < count; ++f) {
      // Without --frames count is 1, so the loop runs once with the single time.
      req.time = o.frames ? first + f : single;
      auto results = inst->renderConcurrent(req, o.threads);
      // Any failed copy is handed to write, which throws; the comparison below therefore sees
      // successful renders only.
      for (auto& r : results)
        if (r.status != kOfxStatOK) write(req.time, r);
      // Every copy is compared with the first, and only then is that one written. With --threads
      // 4, copies 1, 2 and 3 are held against copy 0, and a difference stops the run before this
      // frame reaches the disk.
      for (size_t i = 1; i < results.size(); ++i)
        if (!results[i].image.sameAs(results[0].image)) {
          char tb[32];
          std::snprintf(tb, sizeof tb, "%g", req.time);
          fail("the " + std::to_string(o.threads) + " concurrent renders of frame " + tb + " are not identical");
        }
      write(req.time, results[0]);
    }
  } else if (o.frames) {
    inst->renderSequence(first, last, req, write);
  } else {
    req.time = single;
    RenderResult r = inst->render(req);
    write(single, r);
  }
  // The overlay belongs to the instance and the instance to the bundle, so they go in this order.
  // Both must be gone before finishStrict unloads the bundle.
  overlay.reset();
  inst.reset();
  finishStrict(o, *b);
  // The messages are read after the instance is destroyed, so what the effect reported up to then
  // can still turn the status into 1.
  return report.print() ? 1 : 0;
}

}  // namespace

int runCli(const std::vector<std::string>& args) {
  CliOptions o;
  std::string err;
  // A command line that can't be parsed ends here, before any bundle is opened.
  if (!parseCli(args, o, err)) return platform::cli::usageMistake("vellora-host", err, nullptr);
  try {
    switch (o.command) {
      case CliOptions::Help: std::cout << cliHelp(); return 0;
      case CliOptions::List: return runList(o);
      case CliOptions::Describe: return runDescribe(o);
      case CliOptions::Render: return runRender(o);
      case CliOptions::None: break;
    }
  } catch (const CliError& e) {
    std::cerr.flush();
    // Status 2 goes out as a usage mistake and any other as a failure, so callers can tell a wrong
    // command from work that went wrong.
    if (e.status == 2) return platform::cli::usageMistake("vellora-host", e.message, nullptr);
    return platform::cli::failed("vellora-host", e.message);
  } catch (const std::exception& e) {
    std::cerr.flush();
    return platform::cli::failed("vellora-host", e.what());
  }
  // Reached only for the command None, which parseCli doesn't leave in place when it succeeds.
  return 2;
}

}  // namespace vh
