// A plug-in written straight against the C API that reports what it sees
// through log messages, so host tests can check the host's answers.

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "ofxDrawSuite.h"
#include "ofxGPURender.h"
#include "ofxImageEffect.h"
#include "ofxMessage.h"
#include "ofxMultiThread.h"
#include "ofxProperty.h"
#include "ofxResolve.h"
#include "ofxTimeLine.h"

// Declared ahead of the unnamed namespace because describe() hands out its address, while the body
// stands near the end, after the param() helper it calls.
OfxStatus overlayMain(const char*, const void*, OfxPropertySetHandle, OfxPropertySetHandle);

namespace {

// Set by setHost() and read by load(), which fills the suite pointers below. Both plug-ins in this
// binary share all of them.
OfxHost* gHost = nullptr;
const OfxPropertySuiteV1* gProp = nullptr;
const OfxImageEffectSuiteV1* gFx = nullptr;
const OfxParameterSuiteV1* gParam = nullptr;
const OfxMessageSuiteV2* gMsg = nullptr;
const OfxMultiThreadSuiteV1* gMt = nullptr;
// May stay null: load() does not insist on this suite, and probe() tests the pointer before
// calling through it.
const OfxTimeLineSuiteV1* gTime = nullptr;
const OfxDrawSuiteV1* gDraw = nullptr;

// Formats into a fixed buffer, so text beyond 511 characters is cut. The result is passed on
// through "%s" so that a percent sign in it is not read as a format again. The attribute lets the
// compiler check the arguments against fmt.
__attribute__((format(printf, 2, 3))) void logf(OfxImageEffectHandle fx, const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  gMsg->message(fx, kOfxMessageLog, "probe", "%s", buf);
}

// Looks the parameter up afresh on each call instead of caching handles per instance. p starts as
// null, so a lookup that leaves it untouched yields null.
OfxParamHandle param(OfxImageEffectHandle fx, const char* name) {
  OfxParamSetHandle ps;
  gFx->getParamSet(fx, &ps);
  OfxParamHandle p = nullptr;
  gParam->paramGetHandle(ps, name, &p, nullptr);
  return p;
}

OfxParamSetHandle paramSet(OfxImageEffectHandle fx) {
  OfxParamSetHandle ps;
  gFx->getParamSet(fx, &ps);
  return ps;
}

OfxStatus describe(OfxImageEffectHandle fx) {
  OfxPropertySetHandle p;
  gFx->getPropertySet(fx, &p);
  gProp->propSetString(p, kOfxPropLabel, 0, "Host Probe");
  gProp->propSetString(p, kOfxImageEffectPluginPropGrouping, 0, "Vellora Tests");
  gProp->propSetString(p, kOfxImageEffectPropSupportedContexts, 0, kOfxImageEffectContextGeneral);
  // Index 1 appends a second context; the host test expects the two in this order, General and
  // then Filter.
  gProp->propSetString(p, kOfxImageEffectPropSupportedContexts, 1, kOfxImageEffectContextFilter);
  gProp->propSetString(p, kOfxImageEffectPropSupportedPixelDepths, 0, kOfxBitDepthFloat);
  gProp->propSetString(p, kOfxImageEffectPluginRenderThreadSafety, 0, kOfxImageEffectRenderFullySafe);
  gProp->propSetInt(p, kOfxImageEffectPropTemporalClipAccess, 0, 1);
  gProp->propSetString(p, kOfxImageEffectPropCudaRenderSupported, 0, "true");
  // The property holds a plain void pointer, so the function's address has to be cast.
  gProp->propSetPointer(p, kOfxImageEffectPluginPropOverlayInteractV1, 0, reinterpret_cast<void*>(&overlayMain));
  // Strict hosts must refuse names they do not know.
  OfxStatus st = gProp->propSetInt(p, "ProbeNoSuchProperty", 0, 1);
  // The status goes out as a number that the tests compare: a strict host gives
  // kOfxStatErrUnknown, a lenient one 0.
  logf(fx, "unknown set=%d", st);
  return kOfxStatOK;
}

// Runs once for a context and defines the clips and parameters for it; only the Source clip's
// optional flag depends on which context it is.
OfxStatus describeInContext(OfxImageEffectHandle fx, OfxPropertySetHandle in) {
  char* ctx = nullptr;
  gProp->propGetString(in, kOfxImageEffectPropContext, 0, &ctx);
  OfxPropertySetHandle c;
  gFx->clipDefine(fx, kOfxImageEffectSimpleSourceClipName, &c);
  gProp->propSetString(c, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA);
  // strcmp gives 0 on a match, so the flag is 1 in the General context and 0 in Filter, where a
  // source is required.
  gProp->propSetInt(c, kOfxImageClipPropOptional, 0, std::strcmp(ctx, kOfxImageEffectContextGeneral) == 0);
  gFx->clipDefine(fx, kOfxImageEffectOutputClipName, &c);
  gProp->propSetString(c, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA);

  OfxParamSetHandle ps = paramSet(fx);
  OfxPropertySetHandle p;
  // paramDefine points p at the new parameter's property set, so the propSet calls up to the next
  // paramDefine belong to this one.
  gParam->paramDefine(ps, kOfxParamTypeDouble, "gain", &p);
  gProp->propSetString(p, kOfxPropLabel, 0, "Gain");
  gProp->propSetDouble(p, kOfxParamPropDefault, 0, 1.0);
  gProp->propSetDouble(p, kOfxParamPropMin, 0, 0.0);
  gProp->propSetDouble(p, kOfxParamPropMax, 0, 4.0);
  gParam->paramDefine(ps, kOfxParamTypeInteger, "steps", &p);
  gProp->propSetInt(p, kOfxParamPropDefault, 0, 3);
  gProp->propSetInt(p, kOfxParamPropMin, 0, 0);
  gProp->propSetInt(p, kOfxParamPropMax, 0, 10);
  gParam->paramDefine(ps, kOfxParamTypeString, "note", &p);
  gProp->propSetString(p, kOfxParamPropDefault, 0, "hi");
  gParam->paramDefine(ps, kOfxParamTypePushButton, "poke", &p);
  gParam->paramDefine(ps, kOfxParamTypePushButton, "ask", &p);
  gParam->paramDefine(ps, kOfxParamTypePushButton, "probe", &p);
  gParam->paramDefine(ps, kOfxParamTypePage, "Main", &p);
  // "ask" and "probe" are left out on purpose of the count: the host test expects a parameter
  // outside this list to have an empty page name.
  const char* children[] = {"gain", "steps", "note", "poke"};
  gProp->propSetStringN(p, kOfxParamPropPageChild, 4, children);
  // Defines a name that is already taken. The host has to refuse it, and the logged status lets
  // the test see that it did.
  OfxStatus dup = gParam->paramDefine(ps, kOfxParamTypeDouble, "gain", &p);
  logf(fx, "duplicate define=%d", dup);
  return kOfxStatOK;
}

// Logs one of three outcomes that the tests tell apart: no argument set at all, a page name, or an
// argument set without the page property, in which case the status is shown.
OfxStatus createInstance(OfxImageEffectHandle fx, OfxPropertySetHandle in) {
  if (!in) {
    logf(fx, "page=(null args)");
    return kOfxStatOK;
  }
  char* page = nullptr;
  OfxStatus st = gProp->propGetString(in, kOfxImageEffectPropResolvePage, 0, &page);
  if (st == kOfxStatOK) logf(fx, "page=%s", page);
  else logf(fx, "page=(absent %d)", st);
  return kOfxStatOK;
}

// Asks the host for clip and timeline facts and logs each status beside its value on one line. The
// outputs are preset, mostly to -1, so a query that fails without writing shows it: a refused
// frame rate reads "rate=1:-1".
void probe(OfxImageEffectHandle fx) {
  OfxImageClipHandle clip;
  OfxPropertySetHandle cp;
  gFx->clipGetHandle(fx, kOfxImageEffectSimpleSourceClipName, &clip, &cp);
  double rate = -1, range[2] = {-1, -1};
  OfxStatus sRate = gProp->propGetDouble(cp, kOfxImageEffectPropFrameRate, 0, &rate);
  OfxStatus sRange = gProp->propGetDoubleN(cp, kOfxImageEffectPropFrameRange, 2, range);
  OfxRectD rod{0, 0, 0, 0};
  OfxStatus sRod = gFx->clipGetRegionOfDefinition(clip, 0, &rod);
  double a = -1, b = -1;
  // -1 is no OFX status, so in the log it marks a missing suite as distinct from a call that
  // failed.
  OfxStatus sBounds = gTime ? gTime->getTimeBounds(fx, &a, &b) : -1;
  OfxPropertySetHandle img = nullptr;
  OfxStatus sImg = gFx->clipGetImage(clip, 0, nullptr, &img);
  // Only a successful clipGetImage hands over an image that has to be given back.
  if (sImg == kOfxStatOK) gFx->clipReleaseImage(img);
  logf(fx, "probe rate=%d:%g range=%d:%g,%g rod=%d:%g,%g,%g,%g bounds=%d:%g,%g image=%d", sRate, rate, sRange,
       range[0], range[1], sRod, rod.x1, rod.y1, rod.x2, rod.y2, sBounds, a, b, sImg);
}

// Acts on the button named in the arguments. The edits made here come back later as further calls
// with the plug-in as the reason; since "gain" and "note" match no branch, those calls only log
// and the chain ends.
OfxStatus instanceChanged(OfxImageEffectHandle fx, OfxPropertySetHandle in) {
  char *name = nullptr, *reason = nullptr;
  gProp->propGetString(in, kOfxPropName, 0, &name);
  gProp->propGetString(in, kOfxPropChangeReason, 0, &reason);
  logf(fx, "changed %s %s", name, reason);
  std::string n = name;
  if (n == "poke") {
    // The begin and end pair groups both edits into a single undo step called "Poke".
    gParam->paramEditBegin(paramSet(fx), "Poke");
    // paramSetValue is variadic, so the literal must already have the parameter's type: 2.0 for a
    // Double, where a plain 2 would be passed as an int.
    gParam->paramSetValue(param(fx, "gain"), 2.0);
    gParam->paramSetValue(param(fx, "note"), "poked");
    gParam->paramEditEnd(paramSet(fx));
  } else if (n == "ask") {
    OfxStatus r = gMsg->message(fx, kOfxMessageQuestion, "ask", "Proceed?");
    // Any reply other than yes, including an error status, is stored as "no".
    gParam->paramSetValue(param(fx, "note"), r == kOfxStatReplyYes ? "yes" : "no");
  } else if (n == "probe") {
    probe(fx);
  }
  return kOfxStatOK;
}

// What the render threads share; rows() only reads it. The window x1..x2, y1..y2 and the source
// bounds sx1..sx2, sy1..sy2 exclude their upper ends. bx1, by1 is the output buffer's first pixel,
// and the row strides count floats, not bytes. A null src means no source is connected.
struct RowJob {
  float* out;
  int x1, y1, x2, y2, bx1, by1, rowFloats;
  const float* src;
  int sx1, sy1, sx2, sy2, srcRowFloats;
  double gain;
};

// Thread i of n takes rows y1+i, y1+i+n and so on, so no two threads write the same row and no
// locking is needed. With y1 = 10 and n = 4, thread 1 fills rows 11, 15, 19.
void rows(unsigned i, unsigned n, void* arg) {
  auto* j = static_cast<RowJob*>(arg);
  for (int y = j->y1 + static_cast<int>(i); y < j->y2; y += static_cast<int>(n))
    for (int x = j->x1; x < j->x2; ++x) {
      // Offsets are measured from the buffer's own corner, not from the window, as the window may
      // cover only part of the buffer. With bx1 = 10, x = 12 lands 8 floats into the row.
      float* d = j->out + (y - j->by1) * j->rowFloats + (x - j->bx1) * 4;
      if (j->src) {
        // Pixels outside the source bounds come out as transparent black, so the source may be
        // smaller than the render window.
        bool in = x >= j->sx1 && x < j->sx2 && y >= j->sy1 && y < j->sy2;
        const float* s = in ? j->src + (y - j->sy1) * j->srcRowFloats + (x - j->sx1) * 4 : nullptr;
        // Gain scales the three colour channels and leaves alpha alone: 0.25 at gain 2 gives 0.5,
        // while an alpha of 0.5 stays 0.5.
        for (int c = 0; c < 4; ++c) d[c] = s ? static_cast<float>(s[c] * (c < 3 ? j->gain : 1.0)) : 0.0f;
      } else {
        // Without a source the pixel encodes its own position, so a test can spot a flipped or
        // shifted image: x = 7 gives red 7/255. The ramps restart after 256 pixels. Blue carries
        // the gain over its maximum of 4, so the default 1 gives 0.25.
        d[0] = static_cast<float>((x % 256) / 255.0);
        d[1] = static_cast<float>((y % 256) / 255.0);
        d[2] = static_cast<float>(j->gain / 4.0);
        d[3] = 1.0f;
      }
    }
}

// Reads the arguments, fetches the images, fills a RowJob and lets rows() do the pixels. From the
// moment an image is fetched, a way out must release it, because the host counts images left open.
OfxStatus render(OfxImageEffectHandle fx, OfxPropertySetHandle in) {
  double t = 0;
  gProp->propGetDouble(in, kOfxPropTime, 0, &t);
  int win[4];
  gProp->propGetIntN(in, kOfxImageEffectPropRenderWindow, 4, win);
  // Starts at -1 so that the log shows a host that did not supply the flag.
  int cuda = -1;
  void* stream = nullptr;
  gProp->propGetInt(in, kOfxImageEffectPropCudaEnabled, 0, &cuda);
  gProp->propGetPointer(in, kOfxImageEffectPropCudaStream, 0, &stream);
  logf(fx, "render t=%g cuda=%d stream=%p", t, cuda, stream);
  int steps = 0;
  gParam->paramGetValueAtTime(param(fx, "steps"), t, &steps);
  // Leaves before an image is fetched, so there is nothing to release. A test uses this value to
  // see a render status passed back.
  if (steps == 9) return kOfxStatErrUnsupported;
  // steps 7: an error the effect tells the host (and draws the frame anyway)
  if (steps == 7 && gMsg) gMsg->setPersistentMessage(fx, kOfxMessageError, "probe", "the probe complains at %g", t);
  double gain = 1;
  gParam->paramGetValueAtTime(param(fx, "gain"), t, &gain);

  OfxImageClipHandle out, src;
  gFx->clipGetHandle(fx, kOfxImageEffectOutputClipName, &out, nullptr);
  gFx->clipGetHandle(fx, kOfxImageEffectSimpleSourceClipName, &src, nullptr);
  OfxPropertySetHandle oi = nullptr, si = nullptr;
  if (gFx->clipGetImage(out, t, nullptr, &oi) != kOfxStatOK) return kOfxStatFailed;
  OfxPropertySetHandle sp;
  gFx->clipGetPropertySet(src, &sp);
  int connected = 0;
  gProp->propGetInt(sp, kOfxImageClipPropConnected, 0, &connected);
  // An unconnected source is no error: si stays null and rows() draws its position pattern
  // instead. A connected source that gives no image does fail the render.
  if (connected && gFx->clipGetImage(src, t, nullptr, &si) != kOfxStatOK) {
    // The output image is already held at this point and has to go back before leaving.
    gFx->clipReleaseImage(oi);
    return kOfxStatFailed;
  }
  RowJob j{};
  void* data;
  int b[4], rb;
  gProp->propGetPointer(oi, kOfxImagePropData, 0, &data);
  gProp->propGetIntN(oi, kOfxImagePropBounds, 4, b);
  gProp->propGetInt(oi, kOfxImagePropRowBytes, 0, &rb);
  j.out = static_cast<float*>(data);
  j.x1 = win[0], j.y1 = win[1], j.x2 = win[2], j.y2 = win[3];
  // rowFloats is the byte stride divided by the 4 bytes of a float: 40 RGBA pixels without padding
  // take 640 bytes, or 160 floats.
  j.bx1 = b[0], j.by1 = b[1], j.rowFloats = rb / 4;
  j.gain = gain;
  if (si) {
    void* sd;
    int sb[4], srb;
    gProp->propGetPointer(si, kOfxImagePropData, 0, &sd);
    gProp->propGetIntN(si, kOfxImagePropBounds, 4, sb);
    gProp->propGetInt(si, kOfxImagePropRowBytes, 0, &srb);
    j.src = static_cast<const float*>(sd);
    j.sx1 = sb[0], j.sy1 = sb[1], j.sx2 = sb[2], j.sy2 = sb[3], j.srcRowFloats = srb / 4;
  }
  // Returns once the threads are done, which is why j can live on the stack and the images can be
  // released right after. Four is what is asked for; rows() splits the work by the count it is
  // actually given.
  gMt->multiThread(rows, 4, &j);
  if (si) gFx->clipReleaseImage(si);
  gFx->clipReleaseImage(oi);
  return kOfxStatOK;
}

// Runs on the load action, after setHost() has stored the host. The other actions use these
// pointers, so load has to come first.
OfxStatus load() {
  gProp = static_cast<const OfxPropertySuiteV1*>(gHost->fetchSuite(gHost->host, kOfxPropertySuite, 1));
  gFx = static_cast<const OfxImageEffectSuiteV1*>(gHost->fetchSuite(gHost->host, kOfxImageEffectSuite, 1));
  gParam = static_cast<const OfxParameterSuiteV1*>(gHost->fetchSuite(gHost->host, kOfxParameterSuite, 1));
  gMsg = static_cast<const OfxMessageSuiteV2*>(gHost->fetchSuite(gHost->host, kOfxMessageSuite, 2));
  gMt = static_cast<const OfxMultiThreadSuiteV1*>(gHost->fetchSuite(gHost->host, kOfxMultiThreadSuite, 1));
  gTime = static_cast<const OfxTimeLineSuiteV1*>(gHost->fetchSuite(gHost->host, kOfxTimeLineSuite, 1));
  gDraw = static_cast<const OfxDrawSuiteV1*>(gHost->fetchSuite(gHost->host, kOfxDrawSuite, 1));
  // The timeline and draw suites are left out of this check, so the plug-in still loads on a host
  // that withholds them.
  return gProp && gFx && gParam && gMsg && gMt ? kOfxStatOK : kOfxStatErrMissingHostFeature;
}

// The C API sends actions through this one function as strings, and they are compared by content
// because the pointers need not match. Actions not listed get kOfxStatReplyDefault, which leaves
// the host to its default behaviour.
OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle in, OfxPropertySetHandle) {
  auto fx = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
  std::string a = action;
  if (a == kOfxActionLoad) return load();
  if (a == kOfxActionDescribe) return describe(fx);
  if (a == kOfxImageEffectActionDescribeInContext) return describeInContext(fx, in);
  if (a == kOfxActionCreateInstance) return createInstance(fx, in);
  if (a == kOfxActionInstanceChanged) return instanceChanged(fx, in);
  if (a == kOfxImageEffectActionRender) return render(fx, in);
  return kOfxStatReplyDefault;
}

// Only stores the pointer; suites are fetched later, in load().
void setHost(OfxHost* h) { gHost = h; }

// The fields are positional: API name and version, identifier, major and minor plug-in version,
// then the two entry points. The tests look up this identifier and expect major version 1.
OfxPlugin gPlugin = {kOfxImageEffectPluginApi, 1, "com.vellora.hostprobe", 1, 2, setHost, mainEntry};

// A transition that draws its Transition value: red = Transition at the
// render time, green = 1 when SourceFrom is connected. Like real transitions
// it fails when neither source is connected.
OfxStatus transitionDescribe(OfxImageEffectHandle fx) {
  OfxPropertySetHandle p;
  gFx->getPropertySet(fx, &p);
  gProp->propSetString(p, kOfxPropLabel, 0, "Host Probe Transition");
  // Transition is the sole context declared, so the describe-in-context step below needs no
  // context argument.
  gProp->propSetString(p, kOfxImageEffectPropSupportedContexts, 0, kOfxImageEffectContextTransition);
  gProp->propSetString(p, kOfxImageEffectPropSupportedPixelDepths, 0, kOfxBitDepthFloat);
  gProp->propSetString(p, kOfxImageEffectPluginRenderThreadSafety, 0, kOfxImageEffectRenderFullySafe);
  return kOfxStatOK;
}

OfxStatus transitionDescribeInContext(OfxImageEffectHandle fx) {
  // The three clips get identical settings. Neither source is marked optional here;
  // transitionRender() checks the connections itself.
  for (const char* name : {kOfxImageEffectTransitionSourceFromClipName, kOfxImageEffectTransitionSourceToClipName,
                           kOfxImageEffectOutputClipName}) {
    OfxPropertySetHandle c;
    gFx->clipDefine(fx, name, &c);
    gProp->propSetString(c, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA);
  }
  OfxPropertySetHandle p;
  // The parameter uses the name the standard reserves for a transition's progress, which the host
  // drives from 0 to 1.
  gParam->paramDefine(paramSet(fx), kOfxParamTypeDouble, kOfxImageEffectTransitionParamName, &p);
  gProp->propSetDouble(p, kOfxParamPropDefault, 0, 0.0);
  gProp->propSetDouble(p, kOfxParamPropMin, 0, 0.0);
  gProp->propSetDouble(p, kOfxParamPropMax, 0, 1.0);
  return kOfxStatOK;
}

// A clip that cannot be found counts as not connected, since on keeps its 0.
bool connected(OfxImageEffectHandle fx, const char* clip) {
  OfxImageClipHandle h;
  OfxPropertySetHandle cp;
  int on = 0;
  if (gFx->clipGetHandle(fx, clip, &h, &cp) == kOfxStatOK) gProp->propGetInt(cp, kOfxImageClipPropConnected, 0, &on);
  return on != 0;
}

OfxStatus transitionRender(OfxImageEffectHandle fx, OfxPropertySetHandle in) {
  const bool from = connected(fx, kOfxImageEffectTransitionSourceFromClipName);
  // Checked before the output image is fetched, so this early return has nothing to release.
  if (!from && !connected(fx, kOfxImageEffectTransitionSourceToClipName)) return kOfxStatFailed;
  // amount starts outside the parameter's 0..1 range, so a value that was never delivered shows up
  // as -1 in the red channel.
  double t = 0, amount = -1;
  gProp->propGetDouble(in, kOfxPropTime, 0, &t);
  gParam->paramGetValueAtTime(param(fx, kOfxImageEffectTransitionParamName), t, &amount);
  int win[4];
  gProp->propGetIntN(in, kOfxImageEffectPropRenderWindow, 4, win);
  OfxImageClipHandle out;
  gFx->clipGetHandle(fx, kOfxImageEffectOutputClipName, &out, nullptr);
  OfxPropertySetHandle oi = nullptr;
  if (gFx->clipGetImage(out, t, nullptr, &oi) != kOfxStatOK) return kOfxStatFailed;
  void* data;
  int b[4], rb;
  gProp->propGetPointer(oi, kOfxImagePropData, 0, &data);
  gProp->propGetIntN(oi, kOfxImagePropBounds, 4, b);
  gProp->propGetInt(oi, kOfxImagePropRowBytes, 0, &rb);
  for (int y = win[1]; y < win[3]; ++y)
    for (int x = win[0]; x < win[2]; ++x) {
      // The row step is taken in bytes on a char pointer and only then turned into floats, so the
      // stride need not be a multiple of 4. Widening to ptrdiff_t keeps the product from
      // overflowing an int on large images.
      float* d = reinterpret_cast<float*>(static_cast<char*>(data) + static_cast<std::ptrdiff_t>(y - b[1]) * rb) +
                 (x - b[0]) * 4;
      d[0] = static_cast<float>(amount);
      d[1] = from ? 1.0f : 0.0f;
      d[2] = 0.0f;
      d[3] = 1.0f;
    }
  gFx->clipReleaseImage(oi);
  return kOfxStatOK;
}

// Same scheme as mainEntry(), without cases for instance creation or parameter changes, which
// therefore get the default reply. Its load fetches the suites into the same shared pointers.
OfxStatus transitionEntry(const char* action, const void* handle, OfxPropertySetHandle in, OfxPropertySetHandle) {
  auto fx = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
  std::string a = action;
  if (a == kOfxActionLoad) return load();
  if (a == kOfxActionDescribe) return transitionDescribe(fx);
  if (a == kOfxImageEffectActionDescribeInContext) return transitionDescribeInContext(fx);
  if (a == kOfxImageEffectActionRender) return transitionRender(fx, in);
  return kOfxStatReplyDefault;
}

OfxPlugin gTransition = {kOfxImageEffectPluginApi, 1, "com.vellora.hostprobe.transition", 1, 0, setHost,
                         transitionEntry};

}  // namespace

// The overlay: a line as long as the gain and the gain as text; a pen
// press, and each pen motion, sets the gain from the pen's x.
OfxStatus overlayMain(const char* action, const void* handle, OfxPropertySetHandle in, OfxPropertySetHandle) {
  std::string a = action;
  if (a == kOfxInteractActionDraw) {
    void* ctx = nullptr;
    void* effect = nullptr;
    gProp->propGetPointer(in, kOfxInteractPropDrawContext, 0, &ctx);
    // In an overlay call the handle argument is the interact, not the effect, so the effect
    // instance has to be taken from the arguments.
    gProp->propGetPointer(in, kOfxPropEffectInstance, 0, &effect);
    auto fx = static_cast<OfxImageEffectHandle>(effect);
    double gain = 0;
    gParam->paramGetValue(param(fx, "gain"), &gain);
    auto dc = static_cast<OfxDrawContextHandle>(ctx);
    OfxRGBAColourF red{1, 0, 0, 1};
    // The order of the four draw calls matters: the host test reads them back by index as colour,
    // width, line and text.
    gDraw->setColour(dc, &red);
    gDraw->setLineWidth(dc, 2.0f);
    // The line's far end is at x = gain * 100, so the default gain 1 ends at 100 and gain 3 at
    // 300.
    OfxPointD line[2] = {{0, 0}, {gain * 100, 100}};
    gDraw->draw(dc, kOfxDrawPrimitiveLines, line, 2);
    OfxPointD at{10, 20};
    gDraw->drawText(dc, "gain", &at, kOfxDrawTextAlignmentLeft);
    return kOfxStatOK;
  }
  if (a == kOfxInteractActionPenDown || a == kOfxInteractActionPenMotion) {
    void* effect = nullptr;
    double pos[2];
    gProp->propGetPointer(in, kOfxPropEffectInstance, 0, &effect);
    gProp->propGetDoubleN(in, kOfxInteractPropPenPosition, 2, pos);
    auto fx = static_cast<OfxImageEffectHandle>(effect);
    // The inverse of the scale used for drawing, so the line's end follows the pen: a press at x =
    // 300 sets gain 3.
    gParam->paramSetValue(param(fx, "gain"), pos[0] / 100.0);
    return kOfxStatOK;
  }
  return kOfxStatReplyDefault;
}

// Has to agree with the indices that OfxGetPlugin() answers, 0 and 1; beyond them it returns null.
OfxExport int OfxGetNumberOfPlugins(void) { return 2; }
OfxExport OfxPlugin* OfxGetPlugin(int nth) { return nth == 0 ? &gPlugin : nth == 1 ? &gTransition : nullptr; }
