// The World effect on a storyloom/1 film through the host: the frame and
// its look parameters, the problem panel, the viewer overlay recorded by the
// host's draw suite (compared with reference texts), and a drag in the
// viewer written into the film and taken back by Undo Last Move.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "unlisted_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One line per draw-suite call, numbers to two decimals.
std::string callsText(const std::vector<vh::DrawCall>& calls) {
  std::string out;
  char buf[96];
  for (const vh::DrawCall& c : calls) {
    switch (c.op) {
      case vh::DrawCall::SetColour:
        std::snprintf(buf, sizeof buf, "colour %.4g %.4g %.4g %.4g\n", c.colour.r, c.colour.g, c.colour.b, c.colour.a);
        out += buf;
        break;
      case vh::DrawCall::SetLineWidth:
        std::snprintf(buf, sizeof buf, "width %.4g\n", c.width);
        out += buf;
        break;
      case vh::DrawCall::Draw:
        out += "draw " + std::to_string(c.code);
        for (const OfxPointD& p : c.points) {
          std::snprintf(buf, sizeof buf, " %.2f,%.2f", p.x, p.y);
          out += buf;
        }
        out += "\n";
        break;
      case vh::DrawCall::DrawText:
        std::snprintf(buf, sizeof buf, "text %.2f,%.2f ", c.points.at(0).x, c.points.at(0).y);
        out += buf + c.text + "\n";
        break;
      default:
        out += "other\n";
    }
  }
  return out;
}

void expectMatchesText(const std::string& text, const std::string& path) {
  if (std::getenv("VELLORA_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  EXPECT_EQ(text, readText(path)) << "reference " << path << " (VELLORA_UPDATE_GOLDEN=1 rewrites it)";
}

class Film : public UnlistedHost {
 protected:
  // A copy of the test film (or of another one beside it) as the Scene File.
  std::string film(const std::string& name = "world.json") {
    const std::string copy = pictures.file(name);
    std::filesystem::copy_file(std::string(VELLORA_WORLD_FILM_DIR) + "/" + name, copy,
                               std::filesystem::copy_options::overwrite_existing);
    return copy;
  }
  static double difference(const vh::Image& a, const vh::Image& b) {
    double d = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) d += std::fabs(a.pixels[i] - b.pixels[i]);
    return d / double(std::max<size_t>(a.pixels.size(), 1));
  }
};

TEST_P(Film, AFilmRendersItsFrameAndTheLookParametersChangeIt) {
  make(kWorldId, 320, 180);
  const std::string path = film();
  ASSERT_EQ(instance->setParam("scenefile", path), kOfxStatOK);
  const vh::RenderResult plain = render(24);
  // The grey crate on the left, the orange drum on the right, a pale sky between.
  const float* crate = plain.image.at(68, 180 - 105);
  const float* drum = plain.image.at(258, 180 - 98);
  EXPECT_NEAR(crate[0], crate[2], 0.1);
  EXPECT_GT(drum[0], drum[2] + 0.3);
  EXPECT_EQ(plain.image.at(160, 10)[3], 1.0f);
  UnlistedHost::keep(plain.image, "film-plain.png");

  ASSERT_EQ(instance->setParam("v1zoom", 2.0), kOfxStatOK);
  const vh::RenderResult zoomed = render(24);
  EXPECT_GT(difference(plain.image, zoomed.image), 0.01);
  UnlistedHost::keep(zoomed.image, "film-zoom.png");
  ASSERT_EQ(instance->setParam("v1zoom", 1.0), kOfxStatOK);
  ASSERT_EQ(instance->setParam("v1layer", 5), kOfxStatOK);  // labels only, clear
  const vh::RenderResult labels = render(24);
  EXPECT_LT(labels.image.at(68, 180 - 105)[3], 0.01f);
  ASSERT_EQ(instance->setParam("v1layer", 0), kOfxStatOK);
  EXPECT_TRUE(render(24).image.sameAs(plain.image));
}

TEST_P(Film, AFilmWithErrorsFillsTheFrameWithItsProblemPanelAndDrawsNoOverlay) {
  make(kWorldId, 320, 180);
  const std::string path = pictures.file("broken.json");
  std::ofstream(path) << "{\"format\": \"storyloom/1\", \"layers\": 3";
  ASSERT_EQ(instance->setParam("scenefile", path), kOfxStatOK);
  const vh::RenderResult r = render(0);
  for (int y : {0, 90, 179})
    for (int x : {0, 160, 319}) EXPECT_EQ(r.image.at(x, y)[3], 1.0f);
  openOverlay();
  EXPECT_NE(overlay->draw(), kOfxStatOK);
  EXPECT_TRUE(overlay->drawCalls().empty());
}

// The overlay of a 16:9 film and of a square one (mini frames 176 x 99 and
// 158 x 158), after a pick of the crate.
TEST_P(Film, TheOverlayDrawsItemsSelectionAndTheShotPanel) {
  const struct {
    const char* file;
    int w, h;
    const char* golden;
  } cases[] = {{"world.json", 1280, 720, "film-overlay-16x9.txt"}, {"square.json", 720, 720, "film-overlay-square.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    make(kWorldId, c.w, c.h);
    ASSERT_EQ(instance->setParam("scenefile", film(c.file)), kOfxStatOK);
    openOverlay();
    vh::OverlayView view;
    view.time = 24;
    ASSERT_EQ(overlay->draw(view), kOfxStatOK);
    const std::string first = callsText(overlay->drawCalls());
    expectMatchesText(first, std::string(VELLORA_WORLD_GOLDEN_DIR) + "/" + c.golden);
    // A pick on empty film selects nothing and draws the same.
    overlay->penDown(c.w / 2.0, 4, view);
    overlay->penUp(c.w / 2.0, 4, view);
    ASSERT_EQ(overlay->draw(view), kOfxStatOK);
    EXPECT_EQ(callsText(overlay->drawCalls()), first);
  }
}

// The overlay drag writes the crate's new place into the film, and Undo Last
// Move takes it back; Redo puts it there again.
TEST_P(Film, ADragInTheViewerWritesTheFilmAndUndoTakesItBack) {
  make(kWorldId, 1280, 720);
  const std::string path = film();
  const std::string original = readText(path);
  ASSERT_EQ(instance->setParam("scenefile", path), kOfxStatOK);
  openOverlay();
  vh::OverlayView view;
  view.time = 24;
  // The crate's centre is near (300, 300) in viewer units (y up).
  ASSERT_EQ(overlay->penDown(300, 300, view), kOfxStatOK);
  vh::ParamValue last;
  ASSERT_EQ(instance->getParam("lastmove", last), kOfxStatOK);
  EXPECT_EQ(last.str().rfind("Selected the ", 0), 0u) << last.str();
  ASSERT_EQ(overlay->penMotion(350, 300, view), kOfxStatOK);
  ASSERT_EQ(overlay->penMotion(400, 300, view), kOfxStatOK);
  ASSERT_EQ(overlay->penUp(400, 300, view), kOfxStatOK);
  const std::string moved = readText(path);
  EXPECT_NE(moved, original);
  EXPECT_EQ(moved.find("\"at\": [300, 420]"), std::string::npos);
  EXPECT_NE(moved.find("// left"), std::string::npos);
  ASSERT_EQ(instance->getParam("lastmove", last), kOfxStatOK);
  EXPECT_EQ(last.str().rfind("Moved the ", 0), 0u) << last.str();

  ASSERT_EQ(instance->pressButton("undomove"), kOfxStatOK);
  EXPECT_EQ(readText(path), original);
  ASSERT_EQ(instance->getParam("lastmove", last), kOfxStatOK);
  EXPECT_EQ(last.str().rfind("Undone: Moved the ", 0), 0u) << last.str();
  ASSERT_EQ(instance->pressButton("redomove"), kOfxStatOK);
  EXPECT_EQ(readText(path), moved);
  // The render follows the file.
  render(24);
}

TEST_P(Film, ExportSoundWritesTheTracksBesideTheFilmAndReloadRendersAgain) {
  make(kWorldId, 320, 180);
  const std::string path = film();
  ASSERT_EQ(instance->setParam("scenefile", path), kOfxStatOK);
  ASSERT_EQ(instance->pressButton("v1exportsound"), kOfxStatOK);
  vh::ParamValue last;
  ASSERT_EQ(instance->getParam("lastmove", last), kOfxStatOK);
  EXPECT_EQ(last.str(),
            "Wrote voice.wav, music.wav, sfx-1.wav, sfx-2.wav beside the film: drop them on audio tracks A1 to A4 at "
            "the clip's start.");
  for (const char* f : {"voice.wav", "music.wav", "sfx-1.wav", "sfx-2.wav", "sound-cues.txt"})
    EXPECT_TRUE(std::filesystem::exists(pictures.file(f))) << f;

  const vh::RenderResult before = render(24);
  std::string text = readText(path);
  text.replace(text.find("\"at\": [300, 420]"), 16, "\"at\": [900, 420]");
  std::ofstream(path, std::ios::binary) << text;
  ASSERT_EQ(instance->pressButton("v1reload"), kOfxStatOK);
  vh::ParamValue live;
  ASSERT_EQ(instance->getParam("livedrag", live), kOfxStatOK);
  EXPECT_EQ(live.str().rfind("reload ", 0), 0u);
  EXPECT_FALSE(render(24).image.sameAs(before.image));
}

// An export that leaves out a file the film names, or writes nothing, says
// so on the Last Move line and as the effect's error message; a good export
// takes the message away.
TEST_P(Film, ExportSoundFaultsReachTheHost) {
  make(kWorldId, 320, 180);
  const std::string path = film();
  const std::string text = readText(path);
  const size_t meta = text.find("\"meta\": {");
  ASSERT_NE(meta, std::string::npos);
  const auto withVoice = [&](const std::string& voice) {
    std::ofstream(path, std::ios::binary) << text.substr(0, meta + 9) + "\"voice\": \"" + voice + "\", " +
                                                 text.substr(meta + 9);
  };
  const auto press = [&] {
    EXPECT_EQ(instance->pressButton("v1exportsound"), kOfxStatOK);
    vh::ParamValue last;
    EXPECT_EQ(instance->getParam("lastmove", last), kOfxStatOK);
    return last.str();
  };
  const auto lastMessage = [&] {
    const std::vector<vh::MessageRecord> messages = instance->messages();
    return messages.empty() ? vh::MessageRecord{} : messages.back();
  };
  ASSERT_EQ(instance->setParam("scenefile", path), kOfxStatOK);

  withVoice("gone.wav");
  const std::string without = press();
  EXPECT_EQ(without.rfind("Wrote the sound tracks beside the film without a file it names (", 0), 0u) << without;
  EXPECT_NE(without.find("gone.wav"), std::string::npos) << without;
  EXPECT_EQ(lastMessage().type, "OfxMessageError");
  EXPECT_TRUE(lastMessage().persistent);
  EXPECT_EQ(lastMessage().text, without);

  // A named pipe is never waited on: the mix goes on without it, as without
  // a missing voice.
  const std::string pipe = pictures.file("pipe.wav");
  std::filesystem::remove(pipe);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  withVoice("pipe.wav");
  const std::string piped = press();
  EXPECT_EQ(piped, "Wrote the sound tracks beside the film without a file it names (the voice: can't read the sound "
                   "file (" + pipe + ")).");
  EXPECT_EQ(lastMessage().text, piped);

  std::ofstream(path, std::ios::binary) << text;
  EXPECT_EQ(press().rfind("Wrote voice.wav", 0), 0u);
  EXPECT_TRUE(lastMessage().cleared);

  // A voice that is one of the tracks beside the film: nothing is written
  // over it, nor anything else.
  const std::string track = pictures.file("sfx-1.wav"), sheet = pictures.file("sound-cues.txt");
  const std::string trackBytes = readText(track), sheetBytes = readText(sheet);
  withVoice("sfx-1.wav");
  const std::string refused = press();
  EXPECT_EQ(refused, "Couldn't write the sound tracks beside the film: sfx-1.wav would replace its voice (" + track +
                         "): nothing was written; rename or move that file.");
  EXPECT_EQ(lastMessage().text, refused);
  EXPECT_EQ(readText(track), trackBytes);
  EXPECT_EQ(readText(sheet), sheetBytes);
}

// "storyloom/1" beginning at byte 599 makes a film (Export Sound answers
// for it); at byte 600 the file is a scene, which has no sound tracks.
TEST_P(Film, TheFormatIdMustBeginBeforeByte600) {
  make(kWorldId, 320, 180);
  const std::string text = readText(std::string(VELLORA_WORLD_FILM_DIR) + "/world.json");
  const size_t brace = text.find("{\n  \"format\"");
  ASSERT_NE(brace, std::string::npos);
  const std::string body = "{\"format\": " + text.substr(text.find("\"storyloom/1\"", brace));
  for (const size_t at : {size_t(599), size_t(600)}) {
    SCOPED_TRACE(at);
    const std::string path = pictures.file("at" + std::to_string(at) + ".json");
    std::ofstream(path, std::ios::binary) << std::string(at - 12, ' ') + body;
    ASSERT_EQ(readText(path).find("storyloom/1"), at);
    ASSERT_EQ(instance->setParam("scenefile", path), kOfxStatOK);
    ASSERT_EQ(instance->pressButton("v1exportsound"), kOfxStatOK);
    vh::ParamValue last;
    ASSERT_EQ(instance->getParam("lastmove", last), kOfxStatOK);
    EXPECT_EQ(last.str().rfind(at == 599 ? "Wrote voice.wav" : "Set the Scene File first.", 0), 0u) << last.str();
  }
}

VELLORA_BOTH_PROFILES(Film);

}  // namespace

}}  // namespace VELLORA_TEST_FILE
