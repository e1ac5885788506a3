// The parameter pages of both effects as a host sees them: order, groups,
// labels, defaults, ranges and slider ranges, hints and the retired switch.
#include "host_fixture.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

struct Row {
  const char* name;
  const char* parent;  // "" for none
  const char* label;
  vh::ParamValue def;
  double min, max, displayMin, displayMax;  // NAN: not numeric
  const char* hint;
};

void expectPage(const vh::ContextDescription& d, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const vh::ParamDescription* p = d.param(r.name);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->label, r.label);
    EXPECT_EQ(p->shortLabel, r.label);
    EXPECT_EQ(p->scriptName, r.name);
    EXPECT_EQ(p->parent, r.parent);
    if (r.def.isText || !r.def.numbers.empty()) {
      EXPECT_EQ(p->defaultValue, r.def);
    }
    if (!std::isnan(r.min)) {
      ASSERT_FALSE(p->min.empty());
      EXPECT_EQ(p->min[0], r.min);
      EXPECT_EQ(p->max[0], r.max);
      EXPECT_EQ(p->displayMin[0], r.displayMin);
      EXPECT_EQ(p->displayMax[0], r.displayMax);
    }
    EXPECT_EQ(p->hint, r.hint);
    EXPECT_FALSE(p->secret);
    EXPECT_EQ(p->page, "Controls");
  }
}

// The effect's own rows in definition order, after checking that they lie
// between the house header rows and the house footer rows.
std::vector<std::string> ownRows(const vh::ContextDescription& d) {
  std::vector<std::string> names, own;
  for (const vh::ParamDescription& p : d.params)
    if (p.type != "OfxParamTypePage") names.push_back(p.name);
  const auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  const auto header = at("houseOff"), footer = at("houseFooter");
  EXPECT_LT(header, footer);
  EXPECT_LT(footer, std::ptrdiff_t(names.size()));
  for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(names.size()); ++i) {
    if (names[i].rfind("house", 0) == 0) continue;
    own.push_back(names[i]);
    // Between the house rows, apart from the host's Transition and the retired switch.
    if (names[i] != "Transition" && names[i] != "ease") {
      EXPECT_GT(i, header) << names[i];
      EXPECT_LT(i, footer) << names[i];
    }
  }
  return own;
}

class Pages : public HostEffect {};

TEST_F(Pages, CameraPage) {
  vh::InstanceSettings s;
  s.width = 32;
  s.height = 18;
  auto inst = create("com.tolvane.vellora.camera", s);
  ASSERT_TRUE(inst);
  const vh::ContextDescription& d = inst->description();
  EXPECT_EQ(ownRows(d), (std::vector<std::string>{"camVignetteGroup", "vignette", "vignetteSoftness",
                                                          "camMovementGroup", "stopMotion", "wiggle", "wander"}));
  const double no = NAN;
  expectPage(d, {
                    {"camVignetteGroup", "", "Vignette", {}, no, no, no, no, ""},
                    {"vignette", "camVignetteGroup", "Vignette", 0.3, 0, 1, 0, 1, ""},
                    {"vignetteSoftness", "camVignetteGroup", "Vignette Softness", 0.8, 0, 1, 0, 1, ""},
                    {"camMovementGroup", "", "Movement", {}, no, no, no, no, ""},
                    {"stopMotion", "camMovementGroup", "Stop Motion", 5.0, 0, 30, 0, 30,
                     "Frames (at 24 fps) each pose is held; 0 = every frame."},
                    {"wiggle", "camMovementGroup", "Wiggle", 2.0, 0, 10, 0, 10, "Stepped rocking of the whole scene."},
                    {"wander", "camMovementGroup", "Wander", 0.1, 0, 2, 0, 2, "Stepped drifting of the whole scene."},
                });
}

TEST_F(Pages, CanvasMovePage) {
  vh::InstanceSettings s;
  s.width = 32;
  s.height = 18;
  auto inst = create("com.tolvane.vellora.canvasmove", s);
  ASSERT_TRUE(inst);
  const vh::ContextDescription& d = inst->description();
  EXPECT_EQ(ownRows(d),
            (std::vector<std::string>{"Transition", "cmPathGroup", "layer", "direction", "move", "travel",
                                      "swingAngle", "easeMode", "bounce", "cmFeelGroup", "motionBlur", "blurAmount",
                                      "moveStyle", "framesHeld", "cmSpeedGroup", "draft", "ease"}));
  const double no = NAN;
  expectPage(d, {
                    {"layer", "cmPathGroup", "Layer", 0, no, no, no, no,
                     "Backgrounds on V1 (the deduv wraps, one sheet), Dorud Elements on V2 and up (the cut-outs ride "
                     "along)."},
                    {"direction", "cmPathGroup", "Direction", 0, no, no, no, no, ""},
                    {"move", "cmPathGroup", "Move", 0, no, no, no, no, ""},
                    {"travel", "cmPathGroup", "Travel", 1.0, 1, 4, 1, 2, ""},
                    {"swingAngle", "cmPathGroup", "Swing Angle", 6.0, 0, 10, 0, 10, ""},
                    {"easeMode", "cmPathGroup", "Ease", 1, no, no, no, no, ""},
                    {"bounce", "cmPathGroup", "Bounce Amount", 0.5, 0, 1, 0, 1, ""},
                    {"motionBlur", "cmFeelGroup", "Motion Blur", false, no, no, no, no, ""},
                    {"blurAmount", "cmFeelGroup", "Blur Amount", 0.5, 0, 1, 0, 1, ""},
                    {"moveStyle", "cmFeelGroup", "Move Style", 0, no, no, no, no, ""},
                    {"framesHeld", "cmFeelGroup", "Frames Held", 5, 1, 100, 1, 12,
                     "How many frames each step of the stepped move is held (measured at 24 fps; same speed at any "
                     "frame rate)."},
                    {"draft", "cmSpeedGroup", "Draft (fast preview)", false, no, no, no, no,
                     "Draft: a fast preview while you plan the move. Each scene slides as its own frame (no soft "
                     "seam, no motion blur); the path, easing, bounce and timing are unchanged. Untick before you "
                     "export."},
                });
  EXPECT_EQ(d.param("direction")->options,
            (std::vector<std::string>{"Right", "Left", "Up", "Down", "Up-Right", "Up-Left", "Down-Right", "Down-Left"}));
  EXPECT_EQ(d.param("layer")->options, (std::vector<std::string>{"Backgrounds", "Dorud Elements"}));
  EXPECT_EQ(d.param("moveStyle")->options, (std::vector<std::string>{"Smooth", "Stop-motion"}));
  // The retired switch: kept so old projects load, on no page, hidden, unread.
  const vh::ParamDescription* ease = d.param("ease");
  ASSERT_TRUE(ease);
  EXPECT_TRUE(ease->secret);
  EXPECT_TRUE(ease->pages.empty());
  EXPECT_EQ(d.params.back().name, "ease");  // after the footer
  EXPECT_EQ(ease->defaultValue, vh::ParamValue(true));
  ASSERT_EQ(inst->setClipImage("SourceFrom", picture(32, 18, 1)), kOfxStatOK);
  ASSERT_EQ(inst->setClipImage("SourceTo", picture(32, 18, 2)), kOfxStatOK);
  ASSERT_EQ(inst->setParam("Transition", 0.3), kOfxStatOK);
  const vh::Image before = render(*inst, 1).image;
  ASSERT_EQ(inst->setParam("ease", false), kOfxStatOK);
  EXPECT_TRUE(render(*inst, 1).image.sameAs(before));
}

}  // namespace

namespace {

bool hidden(vh::Instance& inst, const char* name) {
  vh::PropertySet* p = inst.paramProperties(name);
  EXPECT_TRUE(p) << name;
  return p && p->intOr(kOfxParamPropSecret) != 0;
}

// The house shows one page of groups at a time and hides rows not in use.
TEST_F(Pages, HousePagesShowTheirGroups) {
  vh::InstanceSettings s;
  s.width = 32;
  s.height = 18;
  auto camera = create("com.tolvane.vellora.camera", s);
  ASSERT_TRUE(camera);
  ASSERT_EQ(camera->pressButton("housePage2"), kOfxStatOK);
  EXPECT_TRUE(hidden(*camera, "camVignetteGroup"));
  EXPECT_FALSE(hidden(*camera, "camMovementGroup"));
  ASSERT_EQ(camera->pressButton("housePage1"), kOfxStatOK);
  EXPECT_FALSE(hidden(*camera, "camVignetteGroup"));
  EXPECT_TRUE(hidden(*camera, "camMovementGroup"));

  auto move = create("com.tolvane.vellora.canvasmove", s);
  ASSERT_TRUE(move);
  ASSERT_EQ(move->pressButton("housePage2"), kOfxStatOK);
  EXPECT_TRUE(hidden(*move, "cmPathGroup"));
  EXPECT_FALSE(hidden(*move, "cmFeelGroup"));
  EXPECT_FALSE(hidden(*move, "cmSpeedGroup"));
  EXPECT_TRUE(hidden(*move, "blurAmount"));  // motion blur is off
  ASSERT_EQ(move->setParam("motionBlur", true), kOfxStatOK);
  EXPECT_FALSE(hidden(*move, "blurAmount"));
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
