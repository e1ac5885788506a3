// The vellora-host command run as a user would, against the probe plug-in.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "picture_files.h"
#include "vellora_host/image_io.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int code = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vh_cli_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Arguments are ours (build paths and fixed words), quoted for the shell.
  RunResult run(const std::vector<std::string>& args) {
    std::string cmd = std::string("'") + VH_HOST_EXE + "'";
    for (auto& a : args) cmd += " '" + a + "'";
    cmd += " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
    int rc = std::system(cmd.c_str());
    RunResult r;
    r.code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = slurp(dir / "stdout");
    r.err = slurp(dir / "stderr");
    return r;
  }
  std::string path(const std::string& name) { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(CliTest, ListAndDescribe) {
  RunResult r = run({"list", VH_PROBE_BUNDLE});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "com.vellora.hostprobe\tHost Probe\tgeneral,filter\n");
  r = run({"describe", VH_PROBE_BUNDLE, "com.vellora.hostprobe", "--context", "filter"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\"context\": \"filter\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"name\": \"gain\""), std::string::npos);
  EXPECT_NE(r.out.find("\"renderThreadSafety\": \"OfxImageEffectRenderFullySafe\""), std::string::npos);
  EXPECT_NE(r.out.find("\"page\": \"Main\""), std::string::npos);
  EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, RendersFramesToPng) {
  RunResult r = run({"render", VH_PROBE_BUNDLE, "com.vellora.hostprobe", "--size", "16x8", "--frames", "2-4", "--param",
               "gain=2", "--press", "poke", "--threads", "3", "--out", path("f#.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  for (int f = 2; f <= 4; ++f) {
    vh::Image img;
    std::string err;
    ASSERT_TRUE(vh::readImageFile(path("f" + std::to_string(f) + ".png"), img, err)) << err;
    EXPECT_EQ(img.width(), 16);
    EXPECT_NEAR(img.at(0, 0)[2], 0.5f, 1.0f / 255);
  }
  EXPECT_FALSE(fs::exists(path("f1.png")));
}

TEST_F(CliTest, FiltersReadTheirInputPicture) {
  vh::Image in = vh::Image::make(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) in.at(x, y)[0] = 0.25f, in.at(x, y)[3] = 1.0f;
  std::string err;
  ASSERT_TRUE(vh::writePng(path("in.png"), in, err));
  RunResult r = run({"render", VH_PROBE_BUNDLE, "com.vellora.hostprobe", "--context", "filter", "--size", "4x4", "--clip",
               "Source=" + path("in.png"), "--param", "gain=2", "--out", path("o.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  vh::Image out;
  ASSERT_TRUE(vh::readImageFile(path("o.png"), out, err));
  EXPECT_NEAR(out.at(1, 1)[0], 0.5f, 1.0f / 255);
}

TEST_F(CliTest, EveryErrorIsOneLine) {
  const std::string b = VH_PROBE_BUNDLE, id = "com.vellora.hostprobe";
  std::ofstream(path("junk.png")) << "junk";
  std::ofstream(path("bad.jpg"), std::ios::binary) << picfiles::badHuffmanTable(picfiles::jpeg(16, 16, 3, false));
  struct {
    std::vector<std::string> args;
    int code;
    std::string error;
  } cases[] = {
      {{"render", b, id}, 2, "render needs --out FILE.png"},
      {{"list", path("nothing.ofx.bundle")}, 1, "no such bundle or binary"},
      {{"describe", b, "com.nope"}, 1, "unknown effect com.nope (the bundle has: com.vellora.hostprobe)"},
      {{"describe", b, id, "--context", "transition"}, 1, "does not support the transition context"},
      {{"render", b, id, "--param", "volume=1", "--out", path("o.png")}, 1, "unknown parameter volume of " + id},
      {{"render", b, id, "--param", "gain=loud", "--out", path("o.png")}, 1, "--param gain: expected a number"},
      {{"render", b, id, "--param", "gain=9", "--out", path("o.png")}, 1, "--param gain: 9 is outside the range 0..4"},
      {{"render", b, id, "--param", "steps=1.5", "--out", path("o.png")}, 1, "expected an integer"},
      {{"render", b, id, "--press", "gain", "--out", path("o.png")}, 1, "gain is not a push button"},
      {{"render", b, id, "--clip", "Matte=x.png", "--out", path("o.png")}, 1, "unknown input clip Matte"},
      {{"render", b, id, "--clip", "Source=" + path("junk.png"), "--out", path("o.png")}, 1, "cannot read"},
      {{"render", b, id, "--clip", "Source=" + path("bad.jpg"), "--out", path("o.png")}, 1, "damaged JPEG: "},
      {{"render", b, id, "--param", "steps=9", "--out", path("o.png")}, 1,
       "render of frame 0 failed in OfxImageEffectActionRender: kOfxStatErrUnsupported"},
      {{"render", b, id, "--size", "4x4", "--out", path("missing/o.png")}, 1, "cannot write"},
      {{"render", b, id, "--cuda-stream", "--out", path("o.png")}, 1, id + " does not declare CUDA streams"},
      {{"render", b, id, "--frames", "0-4294967296", "--out", path("o#.png")}, 2, "must lie between"},
      {{"render", b, id, "--frames", "-2147483648-2147483647", "--out", path("o#.png")}, 2, "at most 100000 frames"},
  };
  for (auto& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.error << ": " << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << "got: " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_FALSE(fs::exists(path("o.png")));
}

TEST_F(CliTest, HelpDocumentsThreads) {
  RunResult r = run({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("--threads N"), std::string::npos);
  EXPECT_NE(r.out.find("identical"), std::string::npos);
  EXPECT_NE(r.out.find("at most 100000 frames per command"), std::string::npos);
}

}  // namespace
