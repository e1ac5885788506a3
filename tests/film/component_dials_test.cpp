// A component layer's "dials" as the film reader keeps them: every dial as
// written, of any kind and unclamped, the defaults added after; warnings for
// a dial outside its range, one no parameter names and one of a kind its
// component cannot read; and a flag dial given as a number drawn as the
// component reads it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "component_test_film.h"
#include "film/document/film_reader.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

using Lines = std::vector<std::string>;

std::shared_ptr<sl::World> readLayer(const std::string& component, const std::string& dials) {
  const std::string given = dials.empty() ? "" : ", \"dials\": " + dials;
  const std::string text = R"({"format": "storyloom/1", "meta": {}, "layers": [{"id": "a", "component": ")" +
                           component + "\"" + given + R"(, "at": [960, 540]}]})";
  sl::Json json;
  std::string error;
  EXPECT_TRUE(sl::parseJson(text, json, error)) << error;
  return sl::buildWorld(json, "/no/such/folder/film.json", "");
}

TEST(ComponentDials, KeptAsWritten) {
  const std::string components =
      "chart, crowd, counter, diagram, loop, myth-truth, gauge, burst, stream, water, motion-arrow, clock, heap, "
      "fill-dots, pop-word";
  const struct {
    const char* component;
    const char* dials;
    Lines errors, warnings;
    const char* dial;  // the dial looked at afterwards, as JSON text
    const char* kept;
  } cases[] = {
      {"chart", R"({"grow": 2})", {}, {R"(layer 0 "a": dial "grow" = 2 is outside 0..1)"}, "grow", "2"},
      {"chart", R"({"grow": 0.5, "max": 2e9})", {},
       {R"(layer 0 "a": dial "max" = 2000000000 is outside 0..1000000000)"}, "max", "2000000000"},
      {"counter", R"({"from": -2e15})", {},
       {R"(layer 0 "a": dial "from" = -2000000000000000 is outside -1000000000000000..1000000000000000)"}, "from",
       "-2000000000000000"},
      {"stream", R"({"spread": 400.5, "gravity": 0.65})", {},
       {R"(layer 0 "a": dial "spread" = 400.5 is outside 0..360)"}, "spread", "400.5"},
      {"clock", R"({"time": 5000, "hue": 1})", {},
       {R"(layer 0 "a": dial "time" = 5000 is outside 0..1000)",
        R"(layer 0 "a": component "clock" has no dial "hue" (ignored))"},
       "time", "5000"},
      {"clock", R"({"hue": 1})", {}, {R"(layer 0 "a": component "clock" has no dial "hue" (ignored))"}, "hue", ""},
      // A number given for a flag: kept, and the component reads only the
      // boolean that is not the flag's default; the warning says so.
      {"fill-dots", R"({"glow": 0})", {},
       {R"(layer 0 "a" dials.glow: should be true or false, not a number (taken as true: only false turns it off))"},
       "glow", "0"},
      {"loop", R"({"reverse": 1, "running": "no"})", {},
       {R"(layer 0 "a" dials.reverse: should be true or false, not a number (taken as false: only true turns it on))",
        R"(layer 0 "a" dials.running: should be true or false, not text (taken as true: only false turns it off))"},
       "reverse", "1"},
      {"clock", R"({"time": "noon", "numerals": "yes", "pages": "one", "label": 5, "kind": 3, "sweep": -1})", {},
       {R"(layer 0 "a" dials.time: should be a number, not text (ignored))",
        R"(layer 0 "a" dials.numerals: should be true or false, not text (taken as true: only false turns it off))",
        R"(layer 0 "a" dials.label: should be text in quotes, not a number (ignored))",
        R"(layer 0 "a" dials.kind: should be text in quotes, not a number (ignored))",
        R"(layer 0 "a": dial "sweep" = -1 is outside 0..600)"},
       "time", R"("noon")"},
      // A list dial's forms are its component's: a stream starts at a port.
      {"stream", R"({"from": "sack.tip"})", {}, {}, "from", R"("sack.tip")"},
      {"clock", R"({"pages": "one"})", {}, {}, "pages", R"("one")"},
      {"clock", R"([5000])", {},
       {R"(layer 0 "a" dials: should be an object {"dial": value, ...}, not a list (ignored))"}, "time", "3"},
      {"clock", "", {}, {}, "time", "3"},
      {"gizmo", R"({"grow": 2})", {std::string(R"(layer 0 "a": no component "gizmo" (components: )") + components + ")"},
       {}, "grow", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.component) + " " + c.dials);
    const auto film = readLayer(c.component, c.dials);
    EXPECT_EQ(film->errors, c.errors);
    Lines warnings = c.warnings;
    warnings.push_back("no shots: the camera shows the whole stage");
    EXPECT_EQ(film->warnings, warnings);
    ASSERT_EQ(film->layers.size(), 1u);
    const sl::Json* kept = film->layers[0].dials.find(c.dial);
    EXPECT_EQ(kept ? sl::jsonText(*kept) : std::string(), *c.kept ? std::string(c.kept) + "\n" : std::string());
  }
}

// Read and drawn: a glow given as 0 keeps the glow, false takes it away.
TEST(ComponentDials, AFlagGivenAsANumberDrawsAsItsComponentReadsIt) {
  for (const auto& [given, glows] : {std::pair<const char*, bool>{"0", true}, {"false", false}, {"\"off\"", true}}) {
    SCOPED_TRACE(given);
    const auto film = readLayer("fill-dots", std::string(R"({"glow": )") + given + "}");
    comptest::Drawn d;
    d.film.drawings = film->drawings;
    bool screen = false;
    for (const sl::DrawOp& op : d.draw("fill-dots", film->layers.at(0).dials))
      screen = screen || op.blend == sl::kBlendScreen;
    EXPECT_EQ(screen, glows);
  }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
