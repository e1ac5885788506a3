// The parameter suite: definitions, values through varargs, keyframes and
// edit blocks.

#include <cmath>
#include <cstdarg>
#include <mutex>

#include "objects.h"
#include "normalised.h"
#include "profile.h"

namespace vh::detail {

ParamObject* paramFrom(const void* h) { return checked<ParamObject>(h); }
ParamSetObject* paramSetFrom(const void* h) { return checked<ParamSetObject>(h); }

namespace {

InstanceState* instOf(const ParamObject& p) { return p.set && p.set->effect ? p.set->effect->inst : nullptr; }

double nowOf(const ParamObject& p) {
  InstanceState* inst = instOf(p);
  return inst ? inst->time.load() : 0.0;
}

OfxStatus paramDefine(OfxParamSetHandle h, const char* type, const char* name, OfxPropertySetHandle* props) {
  ParamSetObject* set = paramSetFrom(h);
  if (!set || !type || !name) return kOfxStatErrBadHandle;
  if (set->effect && set->effect->isInstance) return kOfxStatErrBadHandle;
  if (set->find(name)) return kOfxStatErrExists;
  // Remembered so that the failing describe is explained by name.
  auto lacking = [&](OfxStatus st) {
    if (set->effect && set->effect->plugin)
      set->effect->plugin->refusal = set->effect->plugin->info.id + " defines a parameter of type " + type +
                                     ", which vellora-host does not implement";
    return st;
  };
  if (std::string(type) == kOfxParamTypeParametric || std::string(type) == kOfxParamTypeBytes)
    return lacking(kOfxStatErrUnsupported);
  if (set->effect && typeOutsideProfile(*set->effect->bundle, type)) return lacking(kOfxStatErrUnknown);
  auto p = std::make_unique<ParamObject>();
  if (!defineParamDescriptor(p->props, type, name)) return lacking(kOfxStatErrUnknown);
  if (set->effect) stripToProfile(*set->effect->bundle, p->props);
  p->name = name;
  p->type = type;
  p->info = paramTypeInfo(type);
  p->set = set;
  p->props.setOwner(p.get(), kKindParam);
  if (set->effect) p->props.setHook(set->effect->bundle, std::string("parameter ") + name + " descriptor");
  if (props) *props = p->props.handle();
  set->byName[name] = p.get();
  set->params.push_back(std::move(p));
  return kOfxStatOK;
}

OfxStatus paramGetHandle(OfxParamSetHandle h, const char* name, OfxParamHandle* param, OfxPropertySetHandle* props) {
  ParamSetObject* set = paramSetFrom(h);
  if (!set || !name || !param) return kOfxStatErrBadHandle;
  if (set->effect && set->effect->inst)
    if (OfxStatus f = set->effect->inst->failure("paramGetHandle", name)) return f;
  ParamObject* p = set->find(name);
  if (!p) return kOfxStatErrUnknown;
  *param = reinterpret_cast<OfxParamHandle>(p);
  if (props) *props = p->props.handle();
  return kOfxStatOK;
}

OfxStatus paramSetGetPropertySet(OfxParamSetHandle h, OfxPropertySetHandle* props) {
  ParamSetObject* set = paramSetFrom(h);
  if (!set || !props) return kOfxStatErrBadHandle;
  *props = set->props.handle();
  return kOfxStatOK;
}

OfxStatus paramGetPropertySet(OfxParamHandle h, OfxPropertySetHandle* props) {
  ParamObject* p = paramFrom(h);
  if (!p || !props) return kOfxStatErrBadHandle;
  *props = p->props.handle();
  return kOfxStatOK;
}

// A value parameter of an instance, or why not.
OfxStatus valueParam(OfxParamHandle h, ParamObject*& p, InstanceState*& inst) {
  p = paramFrom(h);
  if (!p) return kOfxStatErrBadHandle;
  inst = instOf(*p);
  if (!inst) return kOfxStatErrBadHandle;  // descriptors hold no values
  if (!p->info || p->info->kind == ValueKind::None) return kOfxStatErrUnsupported;
  return kOfxStatOK;
}

// Values go out in canonical coordinates and come back from them.
void writeValue(const ParamObject& p, double t, const CanonicalMap& m, va_list ap) {
  std::shared_lock lock(p.mu);
  if (p.info->kind == ValueKind::String) {
    const ParamValue& v = p.curve.stepValueAt(t);
    if (char** out = va_arg(ap, char**)) *out = const_cast<char*>(v.text.c_str());
    return;
  }
  ParamValue v = p.curve.valueAt(t);
  for (int i = 0; i < p.info->dims; ++i) {
    if (p.info->kind == ValueKind::Int) {
      if (int* out = va_arg(ap, int*)) *out = v.integer(i);
    } else {
      if (double* out = va_arg(ap, double*)) *out = m.active ? m.toCanonical(i, v.number(i)) : v.number(i);
    }
  }
}

ParamValue readValue(const ParamObject& p, const CanonicalMap& m, va_list ap) {
  ParamValue v;
  if (p.info->kind == ValueKind::String) {
    const char* s = va_arg(ap, const char*);
    return ParamValue(s ? s : "");
  }
  for (int i = 0; i < p.info->dims; ++i)
    v.numbers.push_back(p.info->kind == ValueKind::Int ? va_arg(ap, int) : va_arg(ap, double));
  if (m.active)
    for (int i = 0; i < p.info->dims && i < 3; ++i) v.numbers[i] = m.fromCanonical(i, v.numbers[i]);
  return v;
}

OfxStatus paramGetValue(OfxParamHandle h, ...) {
  ParamObject* p;
  InstanceState* inst;
  if (OfxStatus st = valueParam(h, p, inst)) return st;
  if (OfxStatus f = inst->failure("paramGetValue", p->name)) return f;
  va_list ap;
  va_start(ap, h);
  writeValue(*p, inst->time.load(), valueMapOf(*p, *inst), ap);
  va_end(ap);
  return kOfxStatOK;
}

OfxStatus paramGetValueAtTime(OfxParamHandle h, OfxTime time, ...) {
  ParamObject* p;
  InstanceState* inst;
  if (OfxStatus st = valueParam(h, p, inst)) return st;
  if (OfxStatus f = inst->failure("paramGetValueAtTime", p->name)) return f;
  va_list ap;
  va_start(ap, time);
  writeValue(*p, time, valueMapOf(*p, *inst), ap);
  va_end(ap);
  return kOfxStatOK;
}

OfxStatus writeNumbers(ParamObject& p, const std::vector<double>& v, va_list ap) {
  for (int i = 0; i < p.info->dims; ++i)
    if (double* out = va_arg(ap, double*)) *out = i < static_cast<int>(v.size()) ? v[i] : 0.0;
  return kOfxStatOK;
}

OfxStatus paramGetDerivative(OfxParamHandle h, OfxTime time, ...) {
  ParamObject* p;
  InstanceState* inst;
  if (OfxStatus st = valueParam(h, p, inst)) return st;
  if (p->info->kind != ValueKind::Double) return kOfxStatErrUnsupported;
  std::vector<double> d;
  {
    std::shared_lock lock(p->mu);
    d = p->curve.derivativeAt(time);
  }
  const CanonicalMap m = valueMapOf(*p, *inst);
  for (size_t i = 0; m.active && i < d.size() && i < 3; ++i) d[i] *= m.scale[i];
  va_list ap;
  va_start(ap, time);
  writeNumbers(*p, d, ap);
  va_end(ap);
  return kOfxStatOK;
}

OfxStatus paramGetIntegral(OfxParamHandle h, OfxTime t1, OfxTime t2, ...) {
  ParamObject* p;
  InstanceState* inst;
  if (OfxStatus st = valueParam(h, p, inst)) return st;
  if (p->info->kind != ValueKind::Double) return kOfxStatErrUnsupported;
  std::vector<double> d;
  {
    std::shared_lock lock(p->mu);
    d = p->curve.integral(t1, t2);
  }
  const CanonicalMap m = valueMapOf(*p, *inst);
  for (size_t i = 0; m.active && i < d.size() && i < 3; ++i) d[i] = d[i] * m.scale[i] + m.offset[i] * (t2 - t1);
  va_list ap;
  va_start(ap, t2);
  writeNumbers(*p, d, ap);
  va_end(ap);
  return kOfxStatOK;
}

OfxStatus paramSetValue(OfxParamHandle h, ...) {
  ParamObject* p;
  InstanceState* inst;
  if (OfxStatus st = valueParam(h, p, inst)) return st;
  if (OfxStatus f = inst->failure("paramSetValue", p->name)) return f;
  va_list ap;
  va_start(ap, h);
  ParamValue v = readValue(*p, valueMapOf(*p, *inst), ap);
  va_end(ap);
  OfxStatus st = storeParamValue(*p, std::nullopt, std::move(v), false);
  if (st == kOfxStatOK) inst->pluginChanged(*p);
  return st;
}

OfxStatus paramSetValueAtTime(OfxParamHandle h, OfxTime time, ...) {
  ParamObject* p;
  InstanceState* inst;
  if (OfxStatus st = valueParam(h, p, inst)) return st;
  if (OfxStatus f = inst->failure("paramSetValueAtTime", p->name)) return f;
  va_list ap;
  va_start(ap, time);
  ParamValue v = readValue(*p, valueMapOf(*p, *inst), ap);
  va_end(ap);
  OfxStatus st = storeParamValue(*p, time, std::move(v), false);
  if (st == kOfxStatOK) inst->pluginChanged(*p);
  return st;
}

OfxStatus paramGetNumKeys(OfxParamHandle h, unsigned int* n) {
  ParamObject* p;
  InstanceState* inst;
  if (OfxStatus st = valueParam(h, p, inst)) return st;
  if (!n) return kOfxStatErrBadHandle;
  std::shared_lock lock(p->mu);
  *n = static_cast<unsigned>(p->curve.keyCount());
  return kOfxStatOK;
}

OfxStatus paramGetKeyTime(OfxParamHandle h, unsigned int nth, OfxTime* time) {
  ParamObject* p;
  InstanceState* inst;
  if (OfxStatus st = valueParam(h, p, inst)) return st;
  if (!time) return kOfxStatErrBadHandle;
  std::shared_lock lock(p->mu);
  return p->curve.keyTime(nth, *time) ? kOfxStatOK : kOfxStatErrBadIndex;
}

OfxStatus paramGetKeyIndex(OfxParamHandle h, OfxTime time, int direction, int* index) {
  ParamObject* p;
  InstanceState* inst;
  if (OfxStatus st = valueParam(h, p, inst)) return st;
  if (!index) return kOfxStatErrBadHandle;
  std::shared_lock lock(p->mu);
  int i = p->curve.keyIndex(time, direction);
  if (i < 0) return kOfxStatFailed;
  *index = i;
  return kOfxStatOK;
}

void updateAnimating(ParamObject& p) {
  bool animated;
  {
    std::shared_lock lock(p.mu);
    animated = p.curve.animated();
  }
  if (p.props.has(kOfxParamPropIsAnimating)) p.props.setInt(kOfxParamPropIsAnimating, 0, animated ? 1 : 0);
}

OfxStatus paramDeleteKey(OfxParamHandle h, OfxTime time) {
  ParamObject* p;
  InstanceState* inst;
  if (OfxStatus st = valueParam(h, p, inst)) return st;
  {
    std::unique_lock lock(p->mu);
    if (!p->curve.deleteKey(time)) return kOfxStatErrBadIndex;
  }
  updateAnimating(*p);
  inst->pluginChanged(*p);
  return kOfxStatOK;
}

OfxStatus paramDeleteAllKeys(OfxParamHandle h) {
  ParamObject* p;
  InstanceState* inst;
  if (OfxStatus st = valueParam(h, p, inst)) return st;
  {
    std::unique_lock lock(p->mu);
    // The curve keeps the value it showed at the current time.
    ParamValue now = p->curve.valueAt(nowOf(*p));
    p->curve.deleteAllKeys();
    p->curve.setStatic(now);
  }
  updateAnimating(*p);
  inst->pluginChanged(*p);
  return kOfxStatOK;
}

OfxStatus paramCopy(OfxParamHandle to, OfxParamHandle from, OfxTime offset, const OfxRangeD* range) {
  ParamObject *dst, *src;
  InstanceState *inst, *srcInst;
  if (OfxStatus st = valueParam(to, dst, inst)) return st;
  if (OfxStatus st = valueParam(from, src, srcInst)) return st;
  if (dst->type != src->type) return kOfxStatErrValue;
  if (dst == src) return kOfxStatOK;
  ParamCurve copy;
  {
    std::shared_lock lock(src->mu);
    copy = src->curve;
  }
  {
    std::unique_lock lock(dst->mu);
    dst->curve.deleteAllKeys();
    dst->curve.copyFrom(copy, offset, range ? range->min : -1e300, range ? range->max : 1e300);
  }
  updateAnimating(*dst);
  inst->pluginChanged(*dst);
  return kOfxStatOK;
}

OfxStatus paramEditBegin(OfxParamSetHandle h, const char* name) {
  ParamSetObject* set = paramSetFrom(h);
  if (!set || !set->effect || !set->effect->inst) return kOfxStatErrBadHandle;
  InstanceState* inst = set->effect->inst;
  std::lock_guard lock(inst->logMu);
  if (inst->editDepth++ == 0) inst->undo.push_back(UndoStep{name ? name : "", true, {}});
  return kOfxStatOK;
}

OfxStatus paramEditEnd(OfxParamSetHandle h) {
  ParamSetObject* set = paramSetFrom(h);
  if (!set || !set->effect || !set->effect->inst) return kOfxStatErrBadHandle;
  InstanceState* inst = set->effect->inst;
  std::lock_guard lock(inst->logMu);
  if (inst->editDepth == 0) return kOfxStatFailed;
  --inst->editDepth;
  return kOfxStatOK;
}

const OfxParameterSuiteV1 kParameterSuite = {
    paramDefine,     paramGetHandle,      paramSetGetPropertySet, paramGetPropertySet, paramGetValue,
    paramGetValueAtTime, paramGetDerivative, paramGetIntegral,     paramSetValue,       paramSetValueAtTime,
    paramGetNumKeys, paramGetKeyTime,     paramGetKeyIndex,       paramDeleteKey,      paramDeleteAllKeys,
    paramCopy,       paramEditBegin,      paramEditEnd,
};

}  // namespace

const OfxParameterSuiteV1* parameterSuite() { return &kParameterSuite; }

OfxStatus storeParamValue(ParamObject& p, std::optional<double> time, ParamValue v, bool user) {
  if (!p.info || p.info->kind == ValueKind::None) return kOfxStatErrUnsupported;
  if (p.info->kind == ValueKind::String) {
    if (!v.isText) return kOfxStatErrValue;
  } else {
    if (v.isText || static_cast<int>(v.numbers.size()) != p.info->dims) return kOfxStatErrValue;
    for (auto& n : v.numbers)
      if (!std::isfinite(n)) return kOfxStatErrValue;
    std::string type = p.type;
    if (p.info->kind == ValueKind::Int)
      for (auto& n : v.numbers) {
        if (n != std::floor(n)) {
          if (user) return kOfxStatErrValue;
          n = std::floor(n);
        }
      }
    if (type == kOfxParamTypeBoolean) {
      if (user && v.numbers[0] != 0 && v.numbers[0] != 1) return kOfxStatErrValue;
      v.numbers[0] = v.numbers[0] != 0 ? 1 : 0;
    } else if (type == kOfxParamTypeChoice) {
      int n = p.props.dimension(kOfxParamPropChoiceOption);
      if (v.numbers[0] < 0 || (n > 0 && v.numbers[0] >= n)) return kOfxStatErrValue;
    } else if (p.props.has(kOfxParamPropMin)) {
      std::vector<double> lo, hi;
      if (p.info->kind == ValueKind::Int) {
        for (int i : p.props.ints(kOfxParamPropMin)) lo.push_back(i);
        for (int i : p.props.ints(kOfxParamPropMax)) hi.push_back(i);
      } else {
        lo = p.props.doubles(kOfxParamPropMin);
        hi = p.props.doubles(kOfxParamPropMax);
      }
      for (size_t i = 0; i < v.numbers.size(); ++i) {
        double& n = v.numbers[i];
        if (i < lo.size() && n < lo[i]) {
          if (user) return kOfxStatErrValue;
          n = lo[i];
        }
        if (i < hi.size() && n > hi[i]) {
          if (user) return kOfxStatErrValue;
          n = hi[i];
        }
      }
    }
  }
  bool animates = p.props.intOr(kOfxParamPropAnimates, 0) != 0;
  {
    std::unique_lock lock(p.mu);
    if (time && animates) p.curve.setKey(*time, std::move(v));
    else if (p.curve.animated()) p.curve.setKey(nowOf(p), std::move(v));
    else p.curve.setStatic(std::move(v));
  }
  updateAnimating(p);
  return kOfxStatOK;
}

}  // namespace vh::detail
