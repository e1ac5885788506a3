// The built test bundle, opened as a host opens it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "fake_host.h"
#include "ofxImageEffect.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

// Opens the plugin module once and shares it, with its two entry points, between all the tests
// here. State inside the module, such as an installed host, therefore carries over from one test
// to the next.
class Bundle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW resolves the functions the module needs at once, so a missing one fails here and
    // not in the middle of a test. RTLD_LOCAL keeps the module's symbols from being used by
    // libraries loaded later.
    module_ = dlopen(VELLORA_TEST_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << dlerror();
    // dlsym gives null for a name that isn't exported; the first test checks both pointers before
    // it calls through them.
    count_ = reinterpret_cast<int (*)()>(dlsym(module_, "OfxGetNumberOfPlugins"));
    get_ = reinterpret_cast<OfxPlugin* (*)(int)>(dlsym(module_, "OfxGetPlugin"));
  }

  // Walks the list and compares the identifiers by content; null when no effect has this id, which
  // callers must check.
  OfxPlugin* find(const std::string& id) {
    for (int i = 0; i < count_(); ++i)
      if (id == get_(i)->pluginIdentifier) return get_(i);
    return nullptr;
  }

  static inline void* module_ = nullptr;
  static inline int (*count_)() = nullptr;
  static inline OfxPlugin* (*get_)(int) = nullptr;
};

// Runs first: nothing has called setHost on this module yet.
TEST_F(Bundle, ListsItsEffectsBeforeAnyHost) {
  ASSERT_NE(count_, nullptr);
  ASSERT_NE(get_, nullptr);
  const char* ids[] = {"com.vellora.test.generator",  "com.vellora.test.filter",    "com.vellora.test.params",
                       "com.vellora.test.throws",     "com.vellora.test.byteinvert", "com.vellora.test.rectangle",
                       "com.vellora.test.careless"};
  const int n = static_cast<int>(std::size(ids));
  // An ASSERT, because the loop below takes n entries from the module and reads through them.
  ASSERT_EQ(count_(), n);
  for (int i = 0; i < n; ++i) {
    const OfxPlugin* p = get_(i);
    ASSERT_NE(p, nullptr);
    // Compared by index, so the order of the list is fixed as well as its content.
    EXPECT_STREQ(p->pluginIdentifier, ids[i]);
    EXPECT_STREQ(p->pluginApi, kOfxImageEffectPluginApi);
    EXPECT_EQ(p->apiVersion, 1);
    EXPECT_EQ(p->pluginVersionMajor, 1u);
    EXPECT_EQ(p->pluginVersionMinor, 0u);
    EXPECT_NE(p->setHost, nullptr);
    EXPECT_NE(p->mainEntry, nullptr);
    // mainEntry isn't told which effect it is called for, so each effect needs a function of its
    // own; a shared one couldn't tell them apart.
    for (int j = 0; j < i; ++j) EXPECT_NE(p->mainEntry, get_(j)->mainEntry) << "one entry per factory";
  }
  // An index just past the end or below zero gives null instead of reading outside the list.
  EXPECT_EQ(get_(n), nullptr);
  EXPECT_EQ(get_(-1), nullptr);
  // Same list on every call.
  EXPECT_EQ(get_(0), get_(0));
  // Loading without a host must fail with this status. Once another test has installed a host in
  // the shared module, this could no longer be seen, hence the need to run first.
  EXPECT_EQ(get_(0)->mainEntry(kOfxActionLoad, nullptr, nullptr, nullptr), kOfxStatErrMissingHostFeature);
}

TEST_F(Bundle, ExportsOnlyTheEntryPoints) {
  // The names are looked up in their mangled form, as C++ functions appear in a symbol table. Null
  // means that the support layer's functions don't show outside the module.
  EXPECT_EQ(dlsym(module_, "_ZN3OFX6Plugin12getPluginIDsERSt6vectorIPNS_13PluginFactoryESaIS3_EE"), nullptr);
  EXPECT_EQ(dlsym(module_, "_ZN3OFX25throwSuiteStatusExceptionEi"), nullptr);
}

TEST_F(Bundle, ParamsEffectDescribesEveryKind) {
  fake::Host host;
  OfxPlugin* plugin = find("com.vellora.test.params");
  ASSERT_NE(plugin, nullptr);
  // The host has to be installed before the load action, which is refused without one.
  host.install(plugin->setHost);
  ASSERT_EQ(plugin->mainEntry(kOfxActionLoad, nullptr, nullptr, nullptr), kOfxStatOK);

  fake::Effect desc;
  ASSERT_EQ(plugin->mainEntry(kOfxActionDescribe, desc.handle(), nullptr, nullptr), kOfxStatOK);
  EXPECT_EQ(desc.props.getString(kOfxPropLabel), "Test Params");
  EXPECT_EQ(desc.props.getString(kOfxImageEffectPropSupportedContexts), kOfxImageEffectContextGeneral);
  EXPECT_EQ(desc.props.getString(kOfxImageEffectPluginRenderThreadSafety), kOfxImageEffectRenderFullySafe);

  // A second, empty effect, so that what the context description defines can't be confused with
  // what the plain description set.
  fake::Effect ctx;
  fake::Props in;
  // The action reads the context it should describe from its input properties.
  in.set(kOfxImageEffectPropContext, std::string(kOfxImageEffectContextGeneral));
  ASSERT_EQ(plugin->mainEntry(kOfxImageEffectActionDescribeInContext, ctx.handle(), in.handle(), nullptr),
            kOfxStatOK);
  EXPECT_EQ(ctx.clips.at("Source")->props.getInt(kOfxImageClipPropOptional), 1);
  EXPECT_TRUE(ctx.clips.count("Output"));

  const struct {
    const char* name;
    const char* type;
  } kinds[] = {{"flag", kOfxParamTypeBoolean},      {"mode", kOfxParamTypeChoice},  {"amount", kOfxParamTypeDouble},
               {"position", kOfxParamTypeDouble2D}, {"count", kOfxParamTypeInteger}, {"tint", kOfxParamTypeRGB},
               {"label", kOfxParamTypeString},      {"apply", kOfxParamTypePushButton},
               {"ask", kOfxParamTypePushButton},    {"detailsGroup", kOfxParamTypeGroup},
               {"secretThing", kOfxParamTypeDouble}, {"Controls", kOfxParamTypePage}};
  for (const auto& k : kinds) {
    // Ends the test on a missing name, before at() would throw on it.
    ASSERT_TRUE(ctx.params.count(k.name)) << k.name;
    EXPECT_EQ(ctx.params.at(k.name)->type, k.type) << k.name;
  }
  // The return type is spelled out because a lambda would otherwise return a copy of the
  // properties instead of a reference.
  auto props = [&](const char* name) -> const fake::Props& { return ctx.params.at(name)->props; };
  EXPECT_EQ(props("flag").getInt(kOfxParamPropDefault), 1);
  // A parameter without a hint has no such property at all, not an empty one.
  EXPECT_FALSE(props("flag").has(kOfxParamPropHint));
  EXPECT_EQ(props("mode").getString(kOfxParamPropHint), "pick one");
  EXPECT_EQ(props("mode").dim(kOfxParamPropChoiceOption), 3);
  EXPECT_EQ(props("mode").getString(kOfxParamPropChoiceOption, 2), "Three");
  // The choice default is an index counted from 0, so 1 selects the second of the three options.
  EXPECT_EQ(props("mode").getInt(kOfxParamPropDefault), 1);
  EXPECT_EQ(props("amount").getDouble(kOfxParamPropDefault), 2.5);
  EXPECT_EQ(props("amount").getDouble(kOfxParamPropMax), 10.0);
  // The range shown to the user ends at 5, while values up to 10 are accepted.
  EXPECT_EQ(props("amount").getDouble(kOfxParamPropDisplayMax), 5.0);
  EXPECT_EQ(props("position").getDouble(kOfxParamPropDefault, 1), 0.5);
  EXPECT_EQ(props("count").getInt(kOfxParamPropDefault), 7);
  EXPECT_EQ(props("count").getInt(kOfxParamPropMax), 100);
  EXPECT_EQ(props("count").getString(kOfxParamPropParent), "detailsGroup");
  // Index 2 is the third component of the colour, blue.
  EXPECT_EQ(props("tint").getDouble(kOfxParamPropDefault, 2), 0.6);
  EXPECT_EQ(props("tint").getString(kOfxParamPropParent), "detailsGroup");
  EXPECT_EQ(props("label").getString(kOfxParamPropDefault), "hello");
  EXPECT_EQ(props("detailsGroup").getInt(kOfxParamPropGroupOpen), 1);
  EXPECT_EQ(props("secretThing").getInt(kOfxParamPropSecret), 1);
  const fake::Props& page = props("Controls");
  for (int i = 0; i < page.dim(kOfxParamPropPageChild); ++i)
    EXPECT_NE(page.getString(kOfxParamPropPageChild, i), "secretThing");
  // The twelve names in the table above, less the page itself and secretThing, leave ten children.
  EXPECT_EQ(page.dim(kOfxParamPropPageChild), 10);
}

TEST_F(Bundle, GeneratorDeclaresCudaAndFullThreadSafety) {
  fake::Host host;
  OfxPlugin* plugin = find("com.vellora.test.generator");
  ASSERT_NE(plugin, nullptr);
  // The host of an earlier test was a local variable and is gone by now, so each test that calls
  // mainEntry for real work installs its own.
  host.install(plugin->setHost);
  fake::Effect desc;
  ASSERT_EQ(plugin->mainEntry(kOfxActionDescribe, desc.handle(), nullptr, nullptr), kOfxStatOK);
  EXPECT_EQ(desc.props.getString(kOfxPropLabel), "Test Generator");
  EXPECT_EQ(desc.props.getString(kOfxImageEffectPropSupportedContexts), kOfxImageEffectContextGenerator);
  // These properties are strings holding "true", not integers like the other flags, so they are
  // read with getString.
  EXPECT_EQ(desc.props.getString("OfxImageEffectPropCudaRenderSupported"), "true");
  EXPECT_EQ(desc.props.getString("OfxImageEffectPropCudaStreamSupported"), "true");
  EXPECT_EQ(desc.props.getString(kOfxImageEffectPluginRenderThreadSafety), kOfxImageEffectRenderFullySafe);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
