// The bundle in both host profiles: every listed effect describes and
// renders in every context, the same picture in the strict profile, with
// every pixel written and nothing outside; the last unload joins the
// bundle's threads. Effects join these tests by being listed.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "ofxGPURender.h"
#include "bundle_fixture.h"
#include "elf_facts.h"
#include "vellora_host/bundle.h"
#include "vellora_host/instance.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::unique_ptr<vh::Bundle> openBundle(vh::HostProfile profile) { return openTestBundle(VELLORA_BUNDLE, profile); }

// A soft two-colour ramp with some alpha, for input clips.
vh::Image inputPicture(int w, int h) {
  vh::Image img = vh::Image::make(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float* p = img.at(x, y);
      const float a = 0.5f + 0.5f * float(y) / float(h);
      p[0] = a * float(x) / float(w);
      p[1] = a * 0.6f;
      p[2] = a * (1.0f - float(x) / float(w));
      p[3] = a;
    }
  return img;
}

struct Rendered {
  std::map<std::string, vh::Image> images;  // "<id> <context>"
};

void describeAndRenderAll(vh::HostProfile profile, Rendered& out) {
  auto bundle = openBundle(profile);
  if (!bundle) return;
  const bool strict = profile == vh::HostProfile::Strict;
  EXPECT_FALSE(bundle->plugins().empty());
  for (const vh::PluginInfo& info : bundle->plugins()) {
    SCOPED_TRACE(info.id + (strict ? " strict" : " default"));
    std::string err;
    const vh::PluginDescription* d = bundle->describe(info.id, &err);
    ASSERT_TRUE(d) << err;
    // The default profile offers CUDA render and every effect takes it; the
    // strict one has no such property.
    if (strict)
      EXPECT_FALSE(d->props.has(kOfxImageEffectPropCudaRenderSupported));
    else
      EXPECT_EQ(d->props.stringOr(kOfxImageEffectPropCudaRenderSupported), "true");
    for (const std::string& context : d->contexts) {
      SCOPED_TRACE(context);
      const vh::ContextDescription* cd = bundle->describeInContext(info.id, context, &err);
      ASSERT_TRUE(cd) << err;
      vh::InstanceSettings s;
      s.context = context;
      s.width = 64;
      s.height = 36;
      auto inst = vh::Instance::create(*bundle, info.id, s, &err);
      ASSERT_TRUE(inst) << err;
      for (const vh::ClipDescription& clip : cd->clips)
        if (clip.name != kOfxImageEffectOutputClipName) inst->setClipImage(clip.name, inputPicture(64, 36));
      vh::RenderResult r = inst->render({});
      if (r.status != kOfxStatOK) {
        ADD_FAILURE() << "failed in " << r.failedAction;
        continue;
      }
      EXPECT_EQ(r.pixelsUnwritten, 0);
      EXPECT_EQ(r.writesOutside, 0);
      EXPECT_EQ(r.imagesNotReleased, 0);
      out.images[info.id + " " + context] = std::move(r.image);
    }
  }
  std::string err;
  EXPECT_TRUE(bundle->unload(&err)) << err;
  for (const std::string& f : bundle->faults()) ADD_FAILURE() << f;
}

TEST(HostProfiles, EveryListedEffectDescribesAndRendersAlikeInBothProfiles) {
  TempDir dir;
  dir.useAsTemp();
  dir.write("VelloraSuite-debug.txt", "diag");
  // Strict first: its count of threads alive after unload starts from a
  // process where the binary has not run yet.
  Rendered def, strict;
  describeAndRenderAll(vh::HostProfile::Strict, strict);
  describeAndRenderAll(vh::HostProfile::Default, def);
  ASSERT_EQ(def.images.size(), strict.images.size());
  EXPECT_TRUE(def.images.count("com.tolvane.vellora.background OfxImageEffectContextGenerator"));
  for (const auto& [key, image] : def.images) {
    auto other = strict.images.find(key);
    ASSERT_NE(other, strict.images.end()) << key;
    EXPECT_TRUE(image.sameAs(other->second)) << key;
  }
}

TEST(HostProfiles, LastUnloadJoinsTheWorkerPoolAndALaterLoadRendersAgain) {
  const int before = threadsNow();
  auto bundle = openBundle(vh::HostProfile::Default);
  ASSERT_TRUE(bundle);
  auto render = [&] {
    vh::InstanceSettings s;
    s.width = 160;
    s.height = 90;
    std::string err;
    auto inst = vh::Instance::create(*bundle, "com.tolvane.vellora.background", s, &err);
    EXPECT_TRUE(inst) << err;
    vh::RenderResult r = inst ? inst->render({}) : vh::RenderResult{};
    EXPECT_EQ(r.status, kOfxStatOK) << r.failedAction;
    return r.image;
  };
  const vh::Image first = render();
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_GT(threadsNow(), before);
  }
  std::string err;
  ASSERT_TRUE(bundle->unload(&err)) << err;
  int now = threadsNow();
  for (int i = 0; i < 200 && now > before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    now = threadsNow();
  }
  EXPECT_EQ(now, before);
  const vh::Image second = render();
  EXPECT_TRUE(first.sameAs(second));
}

bool mappedNow(const std::string& binary) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.size() >= binary.size() && line.compare(line.size() - binary.size(), std::string::npos, binary) == 0)
      return true;
  return false;
}

// Whatever code a test happens to reach: no thread-local in the bundle has a
// destructor, and nothing else asks the loader to keep it.
TEST(HostProfiles, NothingInTheBundleBinaryPinsItInMemory) {
  auto bundle = openBundle(vh::HostProfile::Default);
  ASSERT_TRUE(bundle);
  const ElfFacts f = readElfFacts(bundle->binaryPath());
  ASSERT_TRUE(f.read);
  EXPECT_FALSE(f.threadDestructors);
  EXPECT_FALSE(f.nodelete);
  for (const std::string& s : f.uniqueSymbols) ADD_FAILURE() << "GNU unique symbol " << s;
}

// The strict host closes the bundle after the last unload and finds it gone:
// a page name kept per host thread leaves no destructor behind on that
// thread. A reload then starts from fresh statics, the render counters of
// the statistics file among them.
TEST(HostProfiles, LastUnloadUnmapsTheBundleAndAReloadStartsAfresh) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer builds keep the bundle mapped on purpose";
#endif
  TempDir dir;
  dir.useAsTemp();
  auto bundle = openBundle(vh::HostProfile::Strict);
  ASSERT_TRUE(bundle);
  const std::string binary = std::filesystem::canonical(bundle->binaryPath()).string();
  // Eight text renders write the statistics file once; the page name is
  // set and cleared on this thread by every create.
  auto renderEight = [&] {
    vh::InstanceSettings s;
    s.width = 64;
    s.height = 36;
    std::string err;
    auto inst = vh::Instance::create(*bundle, "com.tolvane.vellora.text", s, &err);
    ASSERT_TRUE(inst) << err;
    for (int i = 0; i < 8; ++i) {
      vh::RenderRequest req;
      req.time = i;
      EXPECT_EQ(inst->render(req).status, kOfxStatOK);
    }
  };
  auto textRenders = [&] {
    for (const std::string& l : dir.lines("VelloraSuite-stats.txt"))
      if (l.rfind("canvasmove cpu ", 0) == 0) return l.substr(0, l.find(" metal"));
    return std::string("no statistics");
  };
  renderEight();
  EXPECT_EQ(textRenders(), "canvasmove cpu 8");
  std::string err;
  ASSERT_TRUE(bundle->unload(&err)) << err;
  for (const std::string& f : bundle->faults()) ADD_FAILURE() << f;
  EXPECT_FALSE(mappedNow(binary));

  renderEight();
  EXPECT_TRUE(mappedNow(binary));
  EXPECT_EQ(textRenders(), "canvasmove cpu 8");
  ASSERT_TRUE(bundle->unload(&err)) << err;
  for (const std::string& f : bundle->faults()) ADD_FAILURE() << f;
  EXPECT_FALSE(mappedNow(binary));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
