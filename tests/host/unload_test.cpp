// The strict profile closes a binary after its last unload, as real hosts
// do, and reports one the loader left mapped; a later use loads it again,
// from scratch only when it really went. Two twin plug-ins: one keeps a
// thread-local std::string (its destructor, registered on the host's thread,
// pins the binary), one a plain array.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "elf_facts.h"
#include "vellora_host/bundle.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

namespace fs = std::filesystem;

const char* const kId = "com.vellora.unloadprobe";
const char* const kStillMapped = "binary still mapped after unload";

fs::path binaryOf(const char* bundle, const char* name) {
  return fs::canonical(fs::path(bundle) / "Contents" / "Linux-x86-64" / name);
}

bool mappedNow(const fs::path& binary) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.size() >= binary.string().size() &&
        line.compare(line.size() - binary.string().size(), std::string::npos, binary.string()) == 0)
      return true;
  return false;
}

// The load count the plug-in's description reports.
std::string loadsSeen(vh::Bundle& b) {
  std::string err;
  const vh::PluginDescription* d = b.describe(kId, &err);
  EXPECT_TRUE(d) << err;
  return d ? d->props.stringOr(kOfxPropPluginDescription) : std::string();
}

struct Twin {
  const char* bundle;
  const char* binary;
  bool pinsItself;
};

const Twin kTwins[] = {
    {VH_UNLOAD_STICKY_BUNDLE, "UnloadSticky.ofx", true},
    {VH_UNLOAD_CLEAN_BUNDLE, "UnloadClean.ofx", false},
};

class Unload : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "sanitizer builds keep every binary mapped on purpose";
#endif
  }
};

TEST_F(Unload, StrictHostReportsABinaryStillMappedAndAReloadShowsWhy) {
  for (const Twin& t : kTwins) {
    SCOPED_TRACE(t.binary);
    const fs::path binary = binaryOf(t.bundle, t.binary);
    std::string err;
    vh::HostOptions o;
    o.profile = vh::HostProfile::Strict;
    auto b = vh::Bundle::open(t.bundle, &err, o);
    ASSERT_TRUE(b) << err;
    EXPECT_EQ(loadsSeen(*b), "loads=1");
    ASSERT_TRUE(b->unload(&err)) << err;
    EXPECT_EQ(mappedNow(binary), t.pinsItself);
    const std::vector<std::string> faults = b->faults();
    EXPECT_EQ(std::count(faults.begin(), faults.end(), kStillMapped), t.pinsItself ? 1 : 0);
    EXPECT_EQ(faults.size(), t.pinsItself ? 1u : 0u);

    // The next describe loads the binary again: a fresh copy counts from
    // one, the one left behind goes on counting.
    EXPECT_EQ(loadsSeen(*b), t.pinsItself ? "loads=2" : "loads=1");
    EXPECT_TRUE(mappedNow(binary));
    ASSERT_TRUE(b->unload(&err)) << err;
    EXPECT_EQ(mappedNow(binary), t.pinsItself);
  }
}

// The binary check the bundle's own test relies on tells the twins apart.
TEST(UnloadTwins, OnlyTheStickyOneRegistersAThreadDestructor) {
  for (const Twin& t : kTwins) {
    SCOPED_TRACE(t.binary);
    const ElfFacts f = readElfFacts(binaryOf(t.bundle, t.binary).string());
    ASSERT_TRUE(f.read);
    EXPECT_EQ(f.threadDestructors, t.pinsItself);
    EXPECT_FALSE(f.nodelete);
    EXPECT_TRUE(f.uniqueSymbols.empty());
  }
}

TEST_F(Unload, DefaultHostKeepsTheBinaryLoadedAndReportsNothing) {
  std::string err;
  auto b = vh::Bundle::open(VH_UNLOAD_CLEAN_BUNDLE, &err);
  ASSERT_TRUE(b) << err;
  EXPECT_EQ(loadsSeen(*b), "loads=1");
  ASSERT_TRUE(b->unload(&err)) << err;
  EXPECT_TRUE(mappedNow(binaryOf(VH_UNLOAD_CLEAN_BUNDLE, "UnloadClean.ofx")));
  EXPECT_TRUE(b->faults().empty());
}

// Another bundle holding the same binary keeps it mapped: not a finding.
TEST_F(Unload, OnlyTheLastCloseOfABinaryIsChecked) {
  std::string err;
  vh::HostOptions o;
  o.profile = vh::HostProfile::Strict;
  auto keeper = vh::Bundle::open(VH_UNLOAD_CLEAN_BUNDLE, &err);
  ASSERT_TRUE(keeper) << err;
  auto b = vh::Bundle::open(VH_UNLOAD_CLEAN_BUNDLE, &err, o);
  ASSERT_TRUE(b) << err;
  EXPECT_EQ(loadsSeen(*b), "loads=1");
  ASSERT_TRUE(b->unload(&err)) << err;
  EXPECT_TRUE(b->faults().empty());
  keeper.reset();
  EXPECT_FALSE(mappedNow(binaryOf(VH_UNLOAD_CLEAN_BUNDLE, "UnloadClean.ofx")));
}

TEST_F(Unload, CommandLineFailsOnABinaryStillMapped) {
  const fs::path dir = fs::temp_directory_path() / ("vh_unload_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto run = [&](const char* bundle, std::string& err) {
    const std::string cmd = std::string("'") + VH_HOST_EXE + "' describe '" + bundle + "' " + kId +
                            " --host strict >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    const int rc = std::system(cmd.c_str());
    std::ifstream f(dir / "err");
    std::stringstream ss;
    ss << f.rdbuf();
    err = ss.str();
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  std::string err;
  EXPECT_EQ(run(VH_UNLOAD_STICKY_BUNDLE, err), 1);
  EXPECT_EQ(err, std::string("vellora-host: strict host: ") + kStillMapped + "\n");
  EXPECT_EQ(run(VH_UNLOAD_CLEAN_BUNDLE, err), 0) << err;
  EXPECT_EQ(err, "");
  fs::remove_all(dir);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
