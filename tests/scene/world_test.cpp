// The World's defaults and the scene top level: the steps' effects and messages.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/fields.h"
#include "scene/scene.h"
#include "scene/world.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using namespace deduv;
using C3 = std::array<double, 3>;

// A World as constructed, before parseWorld has touched it. A parsed scene can differ even where
// its file says nothing: see the sheet colour in DeduvSection.
TEST(World, DefaultsTable) {
  const World w;
  EXPECT_EQ(w.path, "");
  EXPECT_EQ(w.look, "deduv");
  EXPECT_TRUE(w.errors.empty() && w.warnings.empty() && w.words.empty() && w.pieces.empty() && w.stops.empty());
  EXPECT_EQ(w.lettering, "");
  EXPECT_FALSE(w.endsOnWholeWorld || w.letterTitles || w.draft || w.multiplane || w.cardContent);
  EXPECT_TRUE(w.wiggleOn && w.textureFlickerOn);
  EXPECT_EQ(w.lampX, 0);
  EXPECT_EQ(w.fold, 0);
  EXPECT_EQ(w.hand, "right");
  EXPECT_EQ(w.drawSpeed, 0.6);
  EXPECT_EQ(w.markerWidth, 0.006);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(w.markerColor, (C3{0.1, 0.1, 0.11}));
  EXPECT_EQ(w.duration, 0);
  EXPECT_EQ(w.fps, 24);
  EXPECT_EQ(w.generation, 0u);
  EXPECT_EQ(w.stage, nullptr);
  EXPECT_EQ(w.subWorlds.size(), w.stageNames.size());

  const PrintSettings& p = w.print;
  EXPECT_FALSE(p.on);
  EXPECT_EQ(p.inkCount, 0);
  EXPECT_EQ(p.deduv, (C3{0.957, 0.937, 0.894}));
  EXPECT_EQ(p.dots, 5);
  EXPECT_EQ(p.offset, 2);
  EXPECT_EQ(p.grain, 0.5);
  EXPECT_EQ(p.deduvGrain, 0.5);
  EXPECT_EQ(p.amount, 1);
  EXPECT_EQ(p.angles, (C3{15, 75, 45}));
  EXPECT_EQ(p.levels, 0);
  EXPECT_EQ(p.solid, 0);

  // The look header starts at the flat frame's scene defaults.
  const FlatFrame& f = w.frame;
  // White and untextured here, while a parsed scene without a "deduv" section has a sheet of 28,
  // 28, 30 (out of 255) and a texture amount of 0.35.
  EXPECT_EQ(f.style.deduvColor, (C3{1, 1, 1}));
  EXPECT_EQ(f.style.textureAmount, 0);
  EXPECT_EQ(f.style.grain, 1.0);  // canvas amount
  // Colours run from 0 to 1, so -1 can't be mistaken for a chosen one.
  EXPECT_EQ(f.style.lineColor, (C3{-1, -1, -1}));
  EXPECT_EQ(f.style.deduvTexture, 1);
  EXPECT_EQ(f.edgeThickness, 0.014);
  EXPECT_EQ(f.deduvTexture, 3);  // crinkle
  EXPECT_EQ(f.shadowAngle, 37.5);
  EXPECT_EQ(f.spareHold, 8);  // clipStopMotion
  EXPECT_EQ(f.vignette, 0.3);
  EXPECT_EQ(f.vignetteSoftness, 0.8);
  EXPECT_EQ(f.lightRadius, 0.6);
  EXPECT_EQ(f.lightStrength, 0);
  EXPECT_EQ(f.lightWarmth, 0.5);

  const CameraStop stop;
  EXPECT_EQ(stop.zoom, 1.0);
  EXPECT_TRUE(stop.smooth);
  // NaN is unequal even to itself, so EXPECT_EQ could not check these two.
  EXPECT_TRUE(std::isnan(stop.focus) && std::isnan(stop.rackTo));
  EXPECT_EQ(stop.rackSeconds, 0.8);
  // Here and in the indexes below, -1 can't be a position in a list, while 0 could.
  EXPECT_EQ(stop.chapter, -1);
  EXPECT_EQ(stop.spare, -1);
  EXPECT_EQ(stop.stageIndex, -1);
  EXPECT_EQ(ChapterTitle().size, 0.04);
  EXPECT_EQ(ChapterInfo().overviewStop, -1);
}

// Wraps the given members in an object that already has the right format line, so the errors a
// test sees come from its own members. The comma is added only when there is a body, because
// "velloraworld/0", } would not be valid JSON.
std::shared_ptr<World> scene(const std::string& body, const std::string& path = "/show/world.json") {
  return parseWorld("{\"format\": \"velloraworld/0\"" + (body.empty() ? "" : ", " + body) + "}", path);
}

// These texts end the reading at once: there is one error and not even the "start" stop that a
// readable scene gets. The folder and the file list are filled in all the same.
TEST(TopLevel, StopsBeforeReadingWhenNotOneObject) {
  for (const std::string text : {"", "[1, 2]", "  \n"}) {
    const auto w = parseWorld(text, "w.json");
    // An ASSERT, because errors[0] is read on the next line.
    ASSERT_EQ(w->errors.size(), 1u) << text;
    EXPECT_EQ(w->problemText, w->errors[0]);
    EXPECT_TRUE(w->stops.empty());
    // A path without a folder part gives ".", not an empty text.
    EXPECT_EQ(w->folder, ".");
    EXPECT_EQ(w->files, std::vector<std::string>{"w.json"});
  }
  EXPECT_EQ(parseWorld("[1]", "x")->errors[0], "the file should be one { ... } object");
}

TEST(TopLevel, ExtraTextIsAnErrorAndReadingGoesOn) {
  const auto w = parseWorld("{\"format\": \"velloraworld/0\", \"fps\": 30}\n}", "a\\b\\w.json");
  ASSERT_EQ(w->errors.size(), 1u);
  EXPECT_EQ(w->errors[0],
            "the file isn't valid JSON: extra text after the end of the main { ... } (line 2, column 1)");
  EXPECT_EQ(w->fps, 30);
  EXPECT_EQ(w->folder, "a\\b");
  // A scene that names no stops still gets one.
  ASSERT_EQ(w->stops.size(), 1u);
  EXPECT_EQ(w->stops[0].name, "start");
}

TEST(TopLevel, FormatAndLook) {
  EXPECT_EQ(scene("")->errors.size(), 0u);
  EXPECT_EQ(parseWorld("{}", "w")->errors.at(0), "the file needs \"format\": \"velloraworld/0\" at the top");
  // The format must match in case too, unlike "look" below.
  EXPECT_EQ(parseWorld("{\"format\": \"VelloraWorld/0\"}", "w")->errors.at(0),
            "format: this file says \"VelloraWorld/0\"; this plugin reads \"velloraworld/0\"");
  const auto n = parseWorld("{\"format\": 0}", "w");
  // A format of the wrong type gives the type message alone, without a second one saying that the
  // format is needed.
  ASSERT_EQ(n->errors.size(), 1u);
  EXPECT_EQ(n->errors[0], "format: should be text in quotes, not a number");
  // Control bytes in the value are shown escaped, so the message stays one
  // readable line (a raw NUL would cut it short in C strings and logs).
  const auto nul = parseWorld(R"({"format": "velloraworld/0\u0000\n\u001b[2J\u007f"})", "w");
  ASSERT_EQ(nul->errors.size(), 1u);
  EXPECT_EQ(nul->errors[0],
            "format: this file says \"velloraworld/0\\u0000\\n\\u001b[2J\\u007f\"; this plugin reads "
            "\"velloraworld/0\"");
  // problemText carries the escaped form as well, not just the error list.
  EXPECT_EQ(nul->problemText.find('\0'), std::string::npos);
  EXPECT_EQ(nul->problemText.find('\n'), std::string::npos);
  // C1, the direction controls and bytes that are no UTF-8 too: a terminal
  // obeys them. Other letters are kept.
  const char raw[] = "a\0b\tc\rd\x01\x1f\x7f\x80\xc3\xa9\xc2\x9b\xe2\x80\xae\xe6\xbc\xa2";
  // The length is passed because raw holds a NUL: from the bare pointer the string would end after
  // "a". The -1 leaves out the array's own terminator. A lone byte 80 is shown as \x80, while the
  // C1 control and the direction control, which are valid UTF-8, are shown by their code points.
  EXPECT_EQ(printableText(std::string(raw, sizeof raw - 1)),
            "a\\u0000b\\tc\\rd\\u0001\\u001f\\u007f\\x80\xc3\xa9\\u009b\\u202e\xe6\xbc\xa2");
  // A refused look leaves the default in place; an accepted one is stored in lower case.
  const auto look = scene("\"look\": \"Chalk\"");
  EXPECT_EQ(look->errors.at(0), "look: \"Chalk\" isn't a look; use \"deduv\" or \"whiteboard\"");
  EXPECT_EQ(look->look, "deduv");
  EXPECT_EQ(scene("\"look\": \"WhiteBoard\"")->look, "whiteboard");
}

TEST(TopLevel, DeduvSection) {
  // "Card Stock" and "Dot-Grid" show that case, and a blank for the hyphen, are forgiven in these
  // two keys. "stainStyle" is strict: "Tea" is refused though "tea" is in its list.
  const auto w = scene(R"("deduv": {"deduvType": "Card Stock", "lines": "Dot-Grid", "stainStyle": "Tea",
    "crinkle": 4.9, "clipStopMotion": 12, "fold": "clean", "textureFlickerOn": false, "mystery": 1})");
  EXPECT_EQ(w->frame.style.deduvType, 2);
  EXPECT_EQ(w->frame.style.deduvColor, (C3{1, 1, 1}));  // a named type turns the sheet white
  EXPECT_EQ(w->frame.style.lineKind, 4);
  EXPECT_EQ(w->frame.style.stainStyle, 0);
  // The fraction is cut off, not rounded: 4.9 becomes 4.
  EXPECT_EQ(w->frame.deduvTexture, 4);
  EXPECT_EQ(w->frame.spareHold, 12);
  EXPECT_EQ(w->fold, 1);
  EXPECT_FALSE(w->textureFlickerOn);
  EXPECT_EQ(w->frame.edgeThickness, 0.008);
  EXPECT_EQ(w->errors, std::vector<std::string>{
                           "deduv.stainStyle: \"Tea\" isn't a stain style; use light, tea, big-tea or rings"});
  // An unknown key is a warning, so it doesn't end up in problemText with the errors.
  EXPECT_EQ(w->warnings, std::vector<std::string>{"deduv: unknown key \"mystery\" (ignored)"});

  // An own sheetColor beats the white that a named type brings. Each pair of hex digits is divided
  // by 255.
  const auto dark = scene(R"("deduv": {"deduvType": "kraft", "sheetColor": "#102030"})");
  EXPECT_EQ(dark->frame.style.deduvColor, (C3{0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0}));
  const auto plain = scene("");
  EXPECT_EQ(plain->frame.style.deduvColor, (C3{28 / 255.0, 28 / 255.0, 30 / 255.0}));
  EXPECT_EQ(plain->frame.style.textureAmount, 0.35);
  EXPECT_EQ(plain->frame.style.mottle, 0.3);
  EXPECT_EQ(scene("\"deduv\": 3")->errors.at(0), "deduv: should be an object { ... }");
  EXPECT_EQ(scene(R"("deduv": {"deduvType": "vellum"})")->errors.at(0),
            "deduv.deduvType: \"vellum\" isn't a deduv type; use white, canvas, card-stock, construction, copy, "
            "copy-2, kraft or heavy-brown");
}

TEST(TopLevel, WhiteboardForcesItsLook) {
  // The "deduv" values here differ from what the whiteboard look ends up with: wiggle 5 becomes 0,
  // shadow 1 becomes 0.15, and edge and grain become 0. The "whiteboard" section's own settings
  // are kept.
  const auto w = scene(R"("look": "whiteboard", "deduv": {"wiggle": 5, "shadow": 1, "edge": 0.05, "grain": 2},
    "whiteboard": {"hand": "LEFT", "drawSpeed": 2})");
  const FlatFrame& f = w->frame;
  EXPECT_EQ(f.style.deduvColor, (C3{0.985, 0.985, 0.985}));
  EXPECT_EQ(f.style.grain, 0.12);
  EXPECT_EQ(f.wiggle, 0);
  EXPECT_EQ(f.shadowStrength, 0.15);
  EXPECT_EQ(f.grain, 0);
  EXPECT_EQ(f.edgeThickness, 0);
  EXPECT_EQ(w->hand, "left");
  EXPECT_EQ(w->drawSpeed, 2);
  // Overruling those values is silent.
  EXPECT_TRUE(w->warnings.empty());
  // Without the look the section is reported as unused, even when it isn't an object.
  EXPECT_EQ(scene(R"("whiteboard": 1)")->warnings.at(0),
            "whiteboard: whiteboard settings are only used with \"look\": \"whiteboard\"");
}

TEST(TopLevel, PrintLampDataAndSmallKeys) {
  // The section being there is enough to switch printing on, with two default inks. World itself
  // starts with printing off and no inks.
  const auto p = scene(R"("print": {})");
  EXPECT_TRUE(p->print.on);
  EXPECT_EQ(p->print.inkCount, 2);
  EXPECT_EQ(p->print.inks[0], (C3{1, 0x48 / 255.0, 0xb0 / 255.0}));
  EXPECT_EQ(p->print.inks[1], (C3{0, 0x78 / 255.0, 0xbf / 255.0}));
  EXPECT_EQ(p->print.solid, 0);
  // "plates" brings the 0.7. On the next line a "solid" given without plates has no effect.
  EXPECT_EQ(scene(R"("print": {"plates": true})")->print.solid, 0.7);
  EXPECT_EQ(scene(R"("print": {"solid": 0.5})")->print.solid, 0);
  EXPECT_FALSE(scene(R"("print": {"on": false})")->print.on);
  const auto blue = scene(R"("print": {"inks": ["Blue"]})");
  // A refused ink leaves the count at 0; the two default inks don't step in.
  EXPECT_EQ(blue->print.inkCount, 0);
  EXPECT_EQ(blue->errors.at(0),
            "print.inks[0].ink: should be a colour like \"#f4efe4\" (or [r, g, b] from 0 to 1)");
  const auto four = scene(R"("print": {"inks": ["red", "red", "red", "red"]})");
  EXPECT_EQ(four->print.inkCount, 0);
  // One error for the whole list, not one for each entry.
  EXPECT_EQ(four->errors.size(), 1u);
  EXPECT_EQ(scene(R"("print": {"angles": 5})")->errors.at(0),
            "print.angles: should be a list of degrees, one per ink, like [15, 75, 45]");
  // A bare true is not a section and doesn't switch printing on.
  EXPECT_FALSE(scene(R"("print": true)")->print.on);

  // An empty section lights the lamp: the strength goes from World's 0 to 0.6.
  const auto lamp = scene(R"("lamp": {})");
  EXPECT_EQ(lamp->frame.lightStrength, 0.6);
  EXPECT_EQ(lamp->frame.lightRadius, 0.6);
  EXPECT_EQ(lamp->frame.lightWarmth, 0.5);
  EXPECT_EQ(lamp->lampX, 0);
  EXPECT_EQ(scene(R"("lamp": [1])")->errors.at(0),
            "lamp: should be { \"x\": -0.4, \"y\": 0.5, \"radius\": 0.6, \"strength\": 0.6, \"warmth\": 0.5 }");

  const auto d = scene(R"("data": {"cop": 3, "note": "x", "e": "1"}, "lettering": "Kit", "titleStyle": "Big")");
  // "cop" alone is stored. The text in "note" is passed over without an error, while the text in
  // "e" is reported.
  EXPECT_EQ(d->data.size(), 1u);
  EXPECT_EQ(d->data.at("cop"), 3);
  // "Kit" is accepted in any case and stored as the empty default, so no error about it appears in
  // the list below.
  EXPECT_EQ(d->lettering, "");
  const std::vector<std::string> errors = {
      "data.e: should be a number",
      "titleStyle: \"Big\" isn't a title style; use \"plain\" or \"letters\"",
  };
  EXPECT_EQ(d->errors, errors);
  EXPECT_EQ(scene(R"("lettering": "bold")")->errors.at(0),
            "lettering: should be \"heavy\" (solid, bold labels) or \"kit\"");
  EXPECT_EQ(scene(R"("pieces": {})")->errors.at(0), "pieces: should be a list [ ... ]");
  EXPECT_EQ(scene(R"("style": [])")->errors.at(0), "style: should be an object { \"energy\": 0.5, ... }");
  const auto st = scene(R"("style": {"mess": 0.2, "energy": 0.9, "preset": "calm"})");
  // The preset is kept apart and is not counted among the values.
  ASSERT_EQ(st->styleValues.size(), 2u);
  EXPECT_EQ(st->styleValues[0].first, "energy");  // the fixed order, not the file's
  EXPECT_EQ(st->stylePreset, "calm");
}

TEST(TopLevel, WordsAndDuration) {
  const auto w = scene(R"("words": [{"word": "go", "start": 2, "end": 2.5}])");
  EXPECT_EQ(w->words.size(), 1u);
  // Without a "duration" the scene runs to 2.5 + 1 = 3.5 seconds, or to 3 when it has no words.
  EXPECT_EQ(w->duration, 3.5);  // the last word's end + 1
  EXPECT_EQ(scene("")->duration, 3);
  EXPECT_EQ(scene(R"("duration": 20)")->duration, 20);
  // The shortest scene is one frame, 1/24 s at the default 24 fps. A duration of 0 is held at the
  // same length but is also an error.
  EXPECT_EQ(scene(R"("duration": 0.01)")->duration, 1.0 / 24.0);
  const auto zero = scene(R"("duration": 0)");
  EXPECT_EQ(zero->errors.at(0), "duration: should be more than 0");
  EXPECT_EQ(zero->duration, 1.0 / 24.0);
  const auto missing = scene(R"("words": "gone.json", "voiceover": "v.wav")", "/nowhere/w.json");
  EXPECT_EQ(missing->errors.at(0), "words: can't open \"gone.json\" (it should be next to the scene file)");
  // The words file is listed although it couldn't be opened.
  EXPECT_EQ(missing->files, (std::vector<std::string>{"/nowhere/w.json", "/nowhere/gone.json"}));
  EXPECT_EQ(missing->warnings.at(0), "voiceover: \"v.wav\" isn't next to the scene file");
  // A missing voiceover is only a warning, and its full path is stored anyway.
  EXPECT_EQ(missing->voiceoverPath, "/nowhere/v.wav");
  // The warning about the voiceover is not part of problemText.
  EXPECT_EQ(missing->problemText, missing->errors[0]);
}

TEST(TopLevel, ProblemTextJoinsErrors) {
  const auto w = scene(R"("fps": 1, "draft": 2)");
  ASSERT_EQ(w->errors.size(), 2u);
  // Line feeds stand between the errors, with none after the last.
  EXPECT_EQ(w->problemText, w->errors[0] + "\n" + w->errors[1]);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
