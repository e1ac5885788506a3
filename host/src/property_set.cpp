/*
 * Stores named, typed lists of values behind OFX property set handles, with mu_ guarding the
 * lists. Entries sit in props_, and index_ maps a name to its position there, so the two must
 * change together. The define methods create entries with their defaults; the C-style setters and
 * getters look them up through find, check name, type and range, and answer with an OFX status.
 * Host-side readers such as intOr and strings give a fallback or an empty list instead of a
 * status. find and Prop::resize leave locking to their caller, so no path here takes mu_ twice.
 */
#include "vellora_host/property_set.h"

#include <cstdio>
#include <cstring>

namespace vh {

const char* propTypeName(PropType t) {
  switch (t) {
    case PropType::Int: return "int";
    case PropType::Double: return "double";
    case PropType::String: return "string";
    case PropType::Pointer: return "pointer";
  }
  return "?";
}

// A Prop has one vector per type, and type tells which one holds the values, so the size is read
// from that one alone.
size_t PropertySet::Prop::size() const {
  switch (type) {
    case PropType::Int: return i.size();
    case PropType::Double: return d.size();
    case PropType::String: return s.size();
    case PropType::Pointer: return p.size();
  }
  return 0;
}

// Growing fills the new places with 0, 0.0, an empty string or nullptr, so a gap left by a setter
// reads as a defined value.
void PropertySet::Prop::resize(size_t n) {
  switch (type) {
    case PropType::Int: i.resize(n, 0); break;
    case PropType::Double: d.resize(n, 0.0); break;
    case PropType::String: s.resize(n); break;
    case PropType::Pointer: p.resize(n, nullptr); break;
  }
}

// Both members are copied under one lock of the source, because positions in index_ are only right
// for the props_ of the same moment. The new object is not yet visible to other threads, so its
// own mutex stays untouched.
PropertySet::PropertySet(const PropertySet& other) {
  std::lock_guard lock(other.mu_);
  props_ = other.props_;
  index_ = other.index_;
}

PropertySet& PropertySet::operator=(const PropertySet& other) {
  if (this == &other) return *this;
  // The source is copied into locals first and its lock released before this object's lock is
  // taken. Holding one lock at a time means a = b and b = a on two threads cannot deadlock.
  std::vector<Prop> props;
  std::map<std::string, size_t, std::less<>> index;
  {
    std::lock_guard lock(other.mu_);
    props = other.props_;
    index = other.index_;
  }
  std::lock_guard lock(mu_);
  props_ = std::move(props);
  index_ = std::move(index);
  return *this;
}

PropertySet::~PropertySet() { magic_ = 0; }

// A handle is the object's own address, so this is a cast plus a test of magic_. Null and a
// mismatch both give nullptr, which the suite functions turn into kOfxStatErrBadHandle.
PropertySet* PropertySet::fromHandle(OfxPropertySetHandle h) {
  auto* p = reinterpret_cast<PropertySet*>(h);
  if (!p || p->magic_ != kMagic) return nullptr;
  return p;
}

PropertySet::Prop& PropertySet::add(const std::string& name, PropType t, int dimension, size_t ndefaults) {
  std::lock_guard lock(mu_);
  auto it = index_.find(name);
  size_t at;
  if (it == index_.end()) {
    at = props_.size();
    props_.emplace_back();
    index_.emplace(name, at);
  } else {
    at = it->second;
    // Defining a name again clears its old values, defaults and type but keeps its position, so
    // index_ needs no change.
    props_[at] = Prop{};
  }
  Prop& p = props_[at];
  p.name = name;
  p.type = t;
  // A negative dimension means "as many as there are defaults": -1 with three defaults gives fixed
  // = 3. A fixed of 0 marks a variable property that setters may grow, so a negative dimension
  // with no defaults is variable too.
  p.fixed = dimension < 0 ? static_cast<int>(ndefaults) : dimension;
  return p;
}

void PropertySet::defineInt(const std::string& name, std::vector<int> defaults, int dimension) {
  Prop& p = add(name, PropType::Int, dimension, defaults.size());
  // The assignment runs right to left: the defaults are moved into di, then copied from there into
  // i. The property starts at its defaults, and reset can bring them back. The other three define
  // methods work the same way.
  p.i = p.di = std::move(defaults);
}
void PropertySet::defineDouble(const std::string& name, std::vector<double> defaults, int dimension) {
  Prop& p = add(name, PropType::Double, dimension, defaults.size());
  p.d = p.dd = std::move(defaults);
}
void PropertySet::defineString(const std::string& name, std::vector<std::string> defaults, int dimension) {
  Prop& p = add(name, PropType::String, dimension, defaults.size());
  p.s = p.ds = std::move(defaults);
}
void PropertySet::definePointer(const std::string& name, std::vector<void*> defaults, int dimension) {
  Prop& p = add(name, PropType::Pointer, dimension, defaults.size());
  p.p = p.dp = std::move(defaults);
}

// The caller must hold mu_ and keep it while using the result, which points into props_ and can
// dangle once an entry is added or removed. A null name counts as not found.
PropertySet::Prop* PropertySet::find(const char* name) {
  if (!name) return nullptr;
  auto it = index_.find(std::string_view(name));
  return it == index_.end() ? nullptr : &props_[it->second];
}
const PropertySet::Prop* PropertySet::find(const char* name) const {
  if (!name) return nullptr;
  auto it = index_.find(std::string_view(name));
  return it == index_.end() ? nullptr : &props_[it->second];
}

void PropertySet::remove(const std::string& name) {
  std::lock_guard lock(mu_);
  auto it = index_.find(name);
  if (it == index_.end()) return;
  const size_t at = it->second;
  props_.erase(props_.begin() + static_cast<std::ptrdiff_t>(at));
  index_.erase(it);
  // Erasing moves the later entries down one place, so their positions must follow. With a, b, c
  // at 0, 1, 2, removing b leaves c at 1.
  for (auto& [n, i] : index_)
    if (i > at) --i;
}

bool PropertySet::has(const std::string& name) const {
  std::lock_guard lock(mu_);
  return find(name.c_str()) != nullptr;
}
std::vector<std::string> PropertySet::names() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (auto& p : props_) out.push_back(p.name);
  return out;
}
// An unknown name also answers Int, so a caller that must tell the two apart has to ask has first.
PropType PropertySet::type(const std::string& name) const {
  std::lock_guard lock(mu_);
  auto* p = find(name.c_str());
  return p ? p->type : PropType::Int;
}
// Gives the current number of values, not the fixed limit; -1 means the name is unknown, while 0
// is a known property without values.
int PropertySet::dimension(const std::string& name) const {
  std::lock_guard lock(mu_);
  auto* p = find(name.c_str());
  return p ? static_cast<int>(p->size()) : -1;
}
bool PropertySet::variable(const std::string& name) const {
  std::lock_guard lock(mu_);
  auto* p = find(name.c_str());
  return p && p->fixed == 0;
}

// One setter body for the four types: member picks the vector of the type.
template <class T, class Get>
OfxStatus PropertySet::setOne(const char* name, int index, PropType t, const T& v, Get member) {
  std::lock_guard lock(mu_);
  Prop* p = find(name);
  // The checks run before the first change, so a refused call leaves the property as it was. An
  // unknown name must keep its own status, since the suite's afterSet reacts to that one alone.
  if (!p) return kOfxStatErrUnknown;
  if (p->type != t) return kOfxStatErrValue;
  if (index < 0) return kOfxStatErrBadIndex;
  if (p->fixed > 0 && index >= p->fixed) return kOfxStatErrBadIndex;
  // A variable property grows to reach the index: writing index 3 when one value is held gives
  // four values, with 1 and 2 filled by resize.
  if (static_cast<size_t>(index) >= p->size()) p->resize(index + 1);
  (p->*member)[index] = v;
  return kOfxStatOK;
}

OfxStatus PropertySet::setInt(const char* name, int index, int value) {
  return setOne(name, index, PropType::Int, value, &Prop::i);
}
OfxStatus PropertySet::setDouble(const char* name, int index, double value) {
  return setOne(name, index, PropType::Double, value, &Prop::d);
}
// A null value is stored as an empty string, because std::string cannot be built from a null
// pointer.
OfxStatus PropertySet::setString(const char* name, int index, const char* value) {
  return setOne(name, index, PropType::String, std::string(value ? value : ""), &Prop::s);
}
OfxStatus PropertySet::setPointer(const char* name, int index, void* value) {
  return setOne(name, index, PropType::Pointer, value, &Prop::p);
}

// Body of the four array setters. A variable property takes count as its new size, so 0 empties
// it. A fixed one refuses more than its limit and keeps what a shorter call does not reach: a
// count of 2 on four held values changes only the first two.
#define VH_SETN(NAME, TYPE, MEMBER, CONV)                           \
  OfxStatus PropertySet::NAME(const char* name, int count, TYPE values) { \
    std::lock_guard lock(mu_);                                      \
    Prop* p = find(name);                                           \
    if (!p) return kOfxStatErrUnknown;                              \
    if (p->type != PropType::MEMBER) return kOfxStatErrValue;       \
    if (count < 0 || (p->fixed > 0 && count > p->fixed)) return kOfxStatErrBadIndex; \
    if (count > 0 && !values) return kOfxStatErrBadHandle;          \
    if (p->fixed == 0) p->resize(count);                            \
    for (int k = 0; k < count; ++k) CONV;                           \
    return kOfxStatOK;                                              \
  }
// The last argument is the statement run for element k. The string form stores a null entry as an
// empty string, as setString does.
VH_SETN(setIntN, const int*, Int, p->i[k] = values[k])
VH_SETN(setDoubleN, const double*, Double, p->d[k] = values[k])
VH_SETN(setStringN, const char* const*, String, p->s[k] = values[k] ? values[k] : "")
VH_SETN(setPointerN, void* const*, Pointer, p->p[k] = values[k])
#undef VH_SETN

#define VH_GET(NAME, TYPE, MEMBER, CONV)                                  \
  OfxStatus PropertySet::NAME(const char* name, int index, TYPE value) const { \
    std::lock_guard lock(mu_);                                            \
    const Prop* p = find(name);                                           \
    if (!p) return kOfxStatErrUnknown;                                    \
    if (p->type != PropType::MEMBER) return kOfxStatErrValue;             \
    if (index < 0 || static_cast<size_t>(index) >= p->size()) return kOfxStatErrBadIndex; \
    if (!value) return kOfxStatErrBadHandle;                              \
    *value = CONV;                                                        \
    return kOfxStatOK;                                                    \
  }
VH_GET(getInt, int*, Int, p->i[index])
VH_GET(getDouble, double*, Double, p->d[index])
VH_GET(getString, char**, String, const_cast<char*>(p->s[index].c_str()))
VH_GET(getPointer, void**, Pointer, p->p[index])
#undef VH_GET

#define VH_GETN(NAME, TYPE, MEMBER, CONV)                                 \
  OfxStatus PropertySet::NAME(const char* name, int count, TYPE values) const { \
    std::lock_guard lock(mu_);                                            \
    const Prop* p = find(name);                                           \
    if (!p) return kOfxStatErrUnknown;                                    \
    if (p->type != PropType::MEMBER) return kOfxStatErrValue;             \
    if (count < 0 || static_cast<size_t>(count) > p->size()) return kOfxStatErrBadIndex; \
    if (count > 0 && !values) return kOfxStatErrBadHandle;                \
    for (int k = 0; k < count; ++k) values[k] = CONV;                     \
    return kOfxStatOK;                                                    \
  }
VH_GETN(getIntN, int*, Int, p->i[k])
VH_GETN(getDoubleN, double*, Double, p->d[k])
VH_GETN(getStringN, char**, String, const_cast<char*>(p->s[k].c_str()))
VH_GETN(getPointerN, void**, Pointer, p->p[k])
#undef VH_GETN

OfxStatus PropertySet::reset(const char* name) {
  std::lock_guard lock(mu_);
  Prop* p = find(name);
  if (!p) return kOfxStatErrUnknown;
  // The four pairs are copied without a look at type, as the vectors of the other types are empty
  // on both sides. A variable property also gets its default number of values back.
  p->i = p->di;
  p->d = p->dd;
  p->s = p->ds;
  p->p = p->dp;
  return kOfxStatOK;
}

OfxStatus PropertySet::getDimension(const char* name, int* count) const {
  std::lock_guard lock(mu_);
  const Prop* p = find(name);
  if (!p) return kOfxStatErrUnknown;
  if (!count) return kOfxStatErrBadHandle;
  *count = static_cast<int>(p->size());
  return kOfxStatOK;
}

// An unknown name, another type and an index out of range all give the fallback. v is read only
// after kOfxStatOK, the one case in which getInt has written it.
int PropertySet::intOr(const std::string& name, int fallback, int index) const {
  int v;
  return getInt(name.c_str(), index, &v) == kOfxStatOK ? v : fallback;
}
double PropertySet::doubleOr(const std::string& name, double fallback, int index) const {
  double v;
  return getDouble(name.c_str(), index, &v) == kOfxStatOK ? v : fallback;
}
// Does its own lookup instead of calling getString, which hands out a pointer into the stored
// string. The copy has to be made while mu_ is still held, or another thread could change the
// string meanwhile.
std::string PropertySet::stringOr(const std::string& name, const std::string& fallback, int index) const {
  std::lock_guard lock(mu_);
  const Prop* p = find(name.c_str());
  if (!p || p->type != PropType::String || index < 0 || static_cast<size_t>(index) >= p->s.size()) return fallback;
  return p->s[index];
}
void* PropertySet::pointerOr(const std::string& name, void* fallback, int index) const {
  void* v;
  return getPointer(name.c_str(), index, &v) == kOfxStatOK ? v : fallback;
}
// Returns a copy the caller may keep. A wrong type or unknown name gives an empty list, the same
// answer as a property without values.
std::vector<int> PropertySet::ints(const std::string& name) const {
  std::lock_guard lock(mu_);
  const Prop* p = find(name.c_str());
  return p && p->type == PropType::Int ? p->i : std::vector<int>{};
}
std::vector<double> PropertySet::doubles(const std::string& name) const {
  std::lock_guard lock(mu_);
  const Prop* p = find(name.c_str());
  return p && p->type == PropType::Double ? p->d : std::vector<double>{};
}
std::vector<std::string> PropertySet::strings(const std::string& name) const {
  std::lock_guard lock(mu_);
  const Prop* p = find(name.c_str());
  return p && p->type == PropType::String ? p->s : std::vector<std::string>{};
}

std::vector<std::string> PropertySet::valuesAsText(const std::string& name) const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  const Prop* p = find(name.c_str());
  if (!p) return out;
  char buf[64];
  for (size_t k = 0; k < p->size(); ++k) {
    switch (p->type) {
      case PropType::Int: out.push_back(std::to_string(p->i[k])); break;
      case PropType::Double:
        // Seventeen significant digits are enough to read the same double back, at the price of
        // long text: 0.1 becomes 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", p->d[k]);
        out.push_back(buf);
        break;
      case PropType::String: out.push_back(p->s[k]); break;
      case PropType::Pointer:
        std::snprintf(buf, sizeof buf, "%p", p->p[k]);
        out.push_back(buf);
        break;
    }
  }
  return out;
}

// Takes over values only, for names that both sets have with the same type. This set's own names,
// defaults and limits stay, and entries of the source without a match are skipped. As in
// operator=, the two locks are never held together.
void PropertySet::assignFrom(const PropertySet& other) {
  if (this == &other) return;
  std::vector<Prop> src;
  {
    std::lock_guard lock(other.mu_);
    src = other.props_;
  }
  std::lock_guard lock(mu_);
  for (auto& o : src) {
    Prop* p = find(o.name.c_str());
    if (!p || p->type != o.type) continue;
    p->i = o.i;
    p->d = o.d;
    p->s = o.s;
    p->p = o.p;
    // The source may hold another number of values, so the list is cut or padded to this set's
    // limit: four values into a property fixed at 2 keep the first two.
    if (p->fixed > 0) p->resize(p->fixed);
  }
}

}  // namespace vh
