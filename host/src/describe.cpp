// Snapshots of descriptors for tests and the describe command.

#include <algorithm>

#include "ofxGPURender.h"
#include "objects.h"

namespace vh {

namespace {
struct ContextName {
  const char* shortName;
  const char* full;
};
// Both lookups below scan this table, so a context added here becomes known to each of them.
const ContextName kContexts[] = {
    {"generator", kOfxImageEffectContextGenerator}, {"filter", kOfxImageEffectContextFilter},
    {"transition", kOfxImageEffectContextTransition}, {"general", kOfxImageEffectContextGeneral},
    {"paint", kOfxImageEffectContextPaint},           {"retimer", kOfxImageEffectContextRetimer},
};
}  // namespace

// Accepts either spelling and returns the full one; an unknown name gives an empty string, which
// callers can test for.
std::string contextFromName(const std::string& name) {
  for (auto& c : kContexts)
    if (name == c.shortName || name == c.full) return c.full;
  return {};
}

// Unlike the reverse lookup, an unknown context comes back unchanged, so there is still something
// to print.
std::string shortContextName(const std::string& full) {
  for (auto& c : kContexts)
    if (full == c.full) return c.shortName;
  return full;
}

// The pointer refers to an element of params and is invalidated if that vector reallocates. Null
// means no parameter has that name.
const ParamDescription* ContextDescription::param(const std::string& name) const {
  for (auto& p : params)
    if (p.name == name) return &p;
  return nullptr;
}

const ClipDescription* ContextDescription::clip(const std::string& name) const {
  for (auto& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

namespace detail {

PluginDescription describePlugin(const PluginRecord& p, const EffectObject& d) {
  PluginDescription out;
  out.info = p.info;
  const PropertySet& ps = d.props;
  out.label = ps.stringOr(kOfxPropLabel);
  out.shortLabel = ps.stringOr(kOfxPropShortLabel);
  out.longLabel = ps.stringOr(kOfxPropLongLabel);
  out.description = ps.stringOr(kOfxPropPluginDescription);
  out.grouping = ps.stringOr(kOfxImageEffectPluginPropGrouping);
  out.contexts = ps.strings(kOfxImageEffectPropSupportedContexts);
  out.renderThreadSafety = ps.stringOr(kOfxImageEffectPluginRenderThreadSafety);
  // Only the presence of an overlay entry point is recorded here; the pointer is not called.
  out.overlay = ps.pointerOr(kOfxImageEffectPluginPropOverlayInteractV1) != nullptr;
  out.props = ps;
  return out;
}

// Numeric defaults are stored as doubles whatever their kind, and always have exactly dims
// entries. Strings return early and skip that sizing, while parameters without a value yield an
// empty ParamValue.
ParamValue defaultOf(const ParamObject& p) {
  ParamValue v;
  if (!p.info || p.info->kind == ValueKind::None) return v;
  if (p.info->kind == ValueKind::String) return ParamValue(p.props.stringOr(kOfxParamPropDefault));
  if (p.info->kind == ValueKind::Int) {
    for (int i : p.props.ints(kOfxParamPropDefault)) v.numbers.push_back(i);
  } else {
    v.numbers = p.props.doubles(kOfxParamPropDefault);
  }
  // Missing components become 0 and surplus ones are dropped: 0.5, 1 with dims 3 becomes 0.5, 1,
  // 0.
  v.numbers.resize(p.info->dims, 0.0);
  return v;
}

namespace {

// Limits may be declared as ints or doubles depending on the parameter, so the property's own type
// picks the getter and the caller sees doubles either way.
std::vector<double> numbers(const PropertySet& ps, const char* name) {
  if (ps.type(name) == PropType::Int) {
    std::vector<double> out;
    for (int i : ps.ints(name)) out.push_back(i);
    return out;
  }
  return ps.doubles(name);
}

}  // namespace

ContextDescription describeContext(const std::string& context, OfxStatus status, const EffectObject& d) {
  ContextDescription out;
  out.context = context;
  // The status is recorded without being acted on, so a failed describe still yields a snapshot of
  // whatever was defined.
  out.status = status;
  out.props = d.props;
  out.pageOrder = d.params.props.strings(kOfxPluginPropParamPageOrder);
  for (auto& c : d.clips) {
    ClipDescription cd;
    const PropertySet& ps = c->props;
    cd.name = c->name;
    cd.label = ps.stringOr(kOfxPropLabel);
    cd.optional = ps.intOr(kOfxImageClipPropOptional) != 0;
    cd.isMask = ps.intOr(kOfxImageClipPropIsMask) != 0;
    cd.temporalAccess = ps.intOr(kOfxImageEffectPropTemporalClipAccess) != 0;
    // A clip that doesn't state this counts as supporting tiles, hence the explicit fallback of 1.
    cd.supportsTiles = ps.intOr(kOfxImageEffectPropSupportsTiles, 1) != 0;
    cd.components = ps.strings(kOfxImageEffectPropSupportedComponents);
    cd.fieldExtraction = ps.stringOr(kOfxImageClipPropFieldExtraction);
    cd.props = ps;
    out.clips.push_back(std::move(cd));
  }
  for (auto& p : d.params.params) {
    ParamDescription pd;
    const PropertySet& ps = p->props;
    pd.name = p->name;
    pd.type = p->type;
    // A type without an info entry shows its raw type string, and hasValue below is then false.
    pd.shortType = p->info ? p->info->shortName : p->type;
    pd.label = ps.stringOr(kOfxPropLabel);
    pd.shortLabel = ps.stringOr(kOfxPropShortLabel);
    pd.longLabel = ps.stringOr(kOfxPropLongLabel);
    pd.hint = ps.stringOr(kOfxParamPropHint);
    pd.scriptName = ps.stringOr(kOfxParamPropScriptName);
    pd.parent = ps.stringOr(kOfxParamPropParent);
    pd.secret = ps.intOr(kOfxParamPropSecret) != 0;
    pd.enabled = ps.intOr(kOfxParamPropEnabled, 1) != 0;
    pd.animates = ps.intOr(kOfxParamPropAnimates) != 0;
    pd.evaluateOnChange = ps.intOr(kOfxParamPropEvaluateOnChange, 1) != 0;
    pd.hasValue = p->info && p->info->kind != ValueKind::None;
    pd.defaultValue = defaultOf(*p);
    pd.min = numbers(ps, kOfxParamPropMin);
    pd.max = numbers(ps, kOfxParamPropMax);
    pd.displayMin = numbers(ps, kOfxParamPropDisplayMin);
    pd.displayMax = numbers(ps, kOfxParamPropDisplayMax);
    pd.options = ps.strings(kOfxParamPropChoiceOption);
    // Pages list their own children, whereas group members name their parent; groups are therefore
    // filled in afterwards, once all parameters have been collected.
    if (p->type == kOfxParamTypePage) pd.children = ps.strings(kOfxParamPropPageChild);
    pd.props = ps;
    out.params.push_back(std::move(pd));
  }
  // Page membership, group members, and the page a parameter shows on.
  for (auto& page : out.params)
    if (page.type == kOfxParamTypePage)
      for (auto& child : page.children)
        for (auto& pd : out.params)
          if (pd.name == child) pd.pages.push_back(page.name);
  // Runs over the finished list, so a member is found whether it was defined before or after its
  // group.
  for (auto& g : out.params)
    if (g.type == kOfxParamTypeGroup)
      for (auto& pd : out.params)
        if (pd.parent == g.name) g.children.push_back(pd.name);
  // A parameter listed on no page inherits one from its nearest ancestor that has one. If x sits
  // in group g and g is on page Main, x has no pages of its own, the walk moves to g, and x.page
  // becomes Main. With several pages, the first in parameter order wins.
  for (auto& pd : out.params) {
    const ParamDescription* at = &pd;
    // The depth limit ends the walk when parent names form a loop, such as two groups naming each
    // other; page is then not assigned.
    for (int depth = 0; at && depth < 32; ++depth) {
      if (!at->pages.empty()) {
        pd.page = at->pages.front();
        break;
      }
      at = at->parent.empty() ? nullptr : out.param(at->parent);
    }
  }
  return out;
}

}  // namespace detail
}  // namespace vh
