// The figure kit (figures/figures.json): jointed cut-paper people for the
// scene's figure pieces. Bodies stand on y = 0 facing right (+x), head up
// (negative y), in SVG path numbers. Each limb is a tapered piece with round
// ends centred on its joints, so a limb turned about its pivot never opens
// a gap; the scene turns a bone anticlockwise (seen y-up) for a positive
// angle, which swings a hanging leg or arm forwards and folds a knee back
// for a negative one.
#include <string>
#include <utility>
#include <vector>

#include "figure_looks.h"
#include "figure_paths.h"
#include "kit_text.h"
#include "registry.h"

namespace resgen {
namespace {

using figpath::capsule;
using figpath::Node;
using figpath::smooth;

// Where the joints of one body are, and how thick its pieces.
struct BodySpec {
    std::string name;
    double height;
    double hipY, kneeY, ankleY;
    double shoulderY, elbowY, wristY, neckY;
    double headHeight, headX, headY;
    double thighR, kneeR, ankleR;  // leg radii at hip, knee and ankle
    double armR, elbowR, wristR, handR;
    double shoe;                   // shoe length scale
    std::vector<Node> torso;       // the shirt's outline
    double pelvisR;                // the seat about the hips
    double neckR;
    bool skirt;                    // a skirt over the thighs instead of trousers
    bool shortSleeves;             // bare forearms (the sleeve ends at the elbow)
    std::vector<std::pair<std::string, std::string>> colors;
};

struct Bone {
    std::string name, parent;
    double x, y;
};

struct Part {
    std::string name, slot, bone, shape;
    double z;
};


std::string point(double x, double y) {
    std::string t(1, '[');
    t += num(x);
    t += ", ";
    t += num(y);
    return t + "]";
}

// A shoe about the ankle, toe forwards, sole on y = 0; its top covers the
// shin's round end.
std::string shoe(double ankleY, double s) {
    const double top = ankleY - 5 * s;
    return smooth({{-8.5 * s, -3 * s},
                   {-8 * s, top + 3 * s},
                   {-4 * s, top},
                   {3 * s, top + 0.5 * s},
                   {8 * s, ankleY},
                   {14.5 * s, -7.5 * s},
                   {18.5 * s, -3.5 * s},
                   {17.5 * s, 0, true},
                   {-7 * s, 0, true}});
}

// A hand as a soft mitten hanging from the wrist, thumb forwards.
std::string hand(double wristY, double r) {
    const double y = wristY + r * 0.7;
    return smooth({{-r * 0.9, y - r * 0.9},
                   {r * 0.7, y - r * 1.1},
                   {r * 1.35, y - r * 0.2},
                   {r * 1.05, y + r * 0.5},
                   {r * 0.55, y + r * 1.15},
                   {-r * 0.3, y + r * 1.2},
                   {-r * 0.95, y + r * 0.55}});
}

std::vector<Bone> bonesOf(const BodySpec& b) {
    return {
        {"root", "", 0, b.hipY},           {"torso", "root", 0, b.hipY},
        {"head", "torso", 0, b.neckY},     {"armFar", "torso", 0, b.shoulderY},
        {"foreFar", "armFar", 0, b.elbowY}, {"armNear", "torso", 0, b.shoulderY},
        {"foreNear", "armNear", 0, b.elbowY}, {"legFar", "root", 0, b.hipY},
        {"shinFar", "legFar", 0, b.kneeY}, {"legNear", "root", 0, b.hipY},
        {"shinNear", "legNear", 0, b.kneeY},
    };
}

// Far limbs behind the torso, near limbs in front (the near legs under the
// shirt's hem), the head (z 9 and up) over everything but a prop in the
// near hand (12); a prop in the far hand lies just behind the near leg
// (4.5).
std::vector<Part> partsOf(const BodySpec& b) {
    std::vector<Part> parts;
    const Node hip{0, b.hipY}, knee{0, b.kneeY}, ankle{0, b.ankleY};
    const Node shoulder{0, b.shoulderY}, elbow{0, b.elbowY}, wrist{0, b.wristY};
    const std::string legSlot = b.skirt ? "skin" : "trousers";
    const std::string foreSlot = b.shortSleeves ? "skin" : "shirt";
    auto leg = [&](const std::string& side, double z) {
        parts.push_back({"thigh" + side, legSlot, "leg" + side, capsule(hip, b.thighR, knee, b.kneeR), z});
        parts.push_back({"shin" + side, legSlot, "shin" + side, capsule(knee, b.kneeR, ankle, b.ankleR), z - 0.05});
        parts.push_back({"shoe" + side, "shoes", "shin" + side, shoe(b.ankleY, b.shoe), z + 0.1});
        if (b.skirt) {
            // An A-line panel from the waist to the knee; the two panels part
            // as the legs swing and lie over the lap when sitting.
            const double top = b.hipY - b.thighR - 2, bottom = b.kneeY + b.kneeR * 0.4, w = b.thighR + 3;
            parts.push_back({"skirt" + side, "skirt", "leg" + side,
                             smooth({{-w + 1, top}, {w - 1, top}, {w + 1.5, (top + bottom) / 2},
                                     {w + 6, bottom, true}, {-w - 5, bottom, true}, {-w - 0.5, (top + bottom) / 2}}),
                             z + 0.2});
        }
    };
    auto arm = [&](const std::string& side, double z) {
        parts.push_back({"arm" + side, "shirt", "arm" + side, capsule(shoulder, b.armR, elbow, b.elbowR), z});
        parts.push_back({"fore" + side, foreSlot, "fore" + side, capsule(elbow, b.elbowR, wrist, b.wristR), z + 0.1});
        parts.push_back({"hand" + side, "skin", "fore" + side, hand(b.wristY, b.handR), z + 0.2});
    };
    leg("Far", 1.0);
    arm("Far", 2.0);
    // The seat fills the hips behind the hem when the torso bends or the
    // thighs lift.
    parts.push_back({"seat", b.skirt ? "skirt" : "trousers", "root",
                     figpath::ellipse(-b.pelvisR * 0.12, b.hipY + 1, b.pelvisR, b.pelvisR * 0.85), 3.0});
    // In front of a prop in the far hand (4.5), behind the shirt.
    leg("Near", 4.6);
    parts.push_back({"neck", "skin", "torso", capsule({0, b.neckY - 8}, b.neckR, {0, b.neckY + 7}, b.neckR), 4.0});
    parts.push_back({"torso", "shirt", "torso", smooth(b.torso), 5.0});
    // Behind the head, so a raised or waving arm never hides the face.
    arm("Near", 6.0);
    return parts;
}

std::vector<BodySpec> bodies() {
    // Joints in kit units (y down, feet at 0); radii of the pieces about them.
    // Arms are long enough that a raised or waving hand clears the big head.
    BodySpec adult{.name = "adult", .height = 200,
                   .hipY = -95, .kneeY = -48, .ankleY = -9,
                   .shoulderY = -144, .elbowY = -110, .wristY = -77, .neckY = -151,
                   .headHeight = 42, .headX = 1, .headY = -175,
                   .thighR = 10.5, .kneeR = 8, .ankleR = 6,
                   .armR = 7.2, .elbowR = 6, .wristR = 5, .handR = 6.4, .shoe = 1.0,
                   .torso = {{-5, -153.5}, {5.5, -153.5}, {13, -148.5}, {16.6, -134}, {15.6, -114},
                             {14.6, -91, true}, {-13.6, -91, true}, {-14, -110}, {-15.2, -132}, {-12.6, -148}},
                   .pelvisR = 13, .neckR = 5.6, .skirt = false, .shortSleeves = false,
                   .colors = {{"skin", "#e0a878"}, {"hair", "#4b3222"}, {"shirt", "#3d6fa8"},
                              {"trousers", "#3b4252"}, {"shoes", "#2e2622"}, {"hat", "#c8553d"},
                              {"band", "#2f2a28"}, {"gold", "#e8b43a"}}};
    BodySpec woman{.name = "woman", .height = 190,
                   .hipY = -91, .kneeY = -46, .ankleY = -9,
                   .shoulderY = -135, .elbowY = -103, .wristY = -71, .neckY = -143,
                   .headHeight = 40, .headX = 1, .headY = -166,
                   .thighR = 9.5, .kneeR = 7, .ankleR = 5.2,
                   .armR = 6.2, .elbowR = 5.2, .wristR = 4.4, .handR = 5.8, .shoe = 0.9,
                   .torso = {{-5, -145}, {5, -145}, {11, -139}, {15.5, -124}, {12.5, -108},
                             {14.5, -88, true}, {-14, -88, true}, {-12, -108}, {-14, -126}, {-11, -140}},
                   .pelvisR = 12.5, .neckR = 5, .skirt = true, .shortSleeves = true,
                   .colors = {{"skin", "#c68b59"}, {"hair", "#2b1d16"}, {"shirt", "#d9685a"},
                              {"skirt", "#41507a"}, {"trousers", "#41507a"}, {"shoes", "#6b3326"},
                              {"hat", "#3f8f7a"}, {"band", "#f0e2c0"}, {"gold", "#e8b43a"}}};
    BodySpec child{.name = "child", .height = 140,
                   .hipY = -62, .kneeY = -32, .ankleY = -6,
                   .shoulderY = -95, .elbowY = -72, .wristY = -48, .neckY = -100,
                   .headHeight = 38, .headX = 1, .headY = -118,
                   .thighR = 8, .kneeR = 6.4, .ankleR = 5,
                   .armR = 5.6, .elbowR = 4.8, .wristR = 4.2, .handR = 5.4, .shoe = 0.75,
                   .torso = {{-4, -101}, {4, -101}, {10, -97}, {13, -85}, {12.5, -70},
                             {12, -58, true}, {-11, -58, true}, {-12, -72}, {-12.5, -87}, {-10, -97}},
                   .pelvisR = 9.5, .neckR = 4.2, .skirt = false, .shortSleeves = true,
                   .colors = {{"skin", "#f0c29a"}, {"hair", "#a8652f"}, {"shirt", "#f2b134"},
                              {"trousers", "#4f7cac"}, {"shoes", "#c0392b"}, {"hat", "#5aa469"},
                              {"band", "#f4efe2"}, {"gold", "#e8b43a"}}};
    return {adult, woman, child};
}

std::string bodyJson(const BodySpec& b) {
    std::string t = "    " + quoted(b.name) + ": {\n";
    t += "      \"height\": " + num(b.height) + ",\n";
    t += "      \"lengths\": {\"thigh\": " + num(b.kneeY - b.hipY) + "},\n";
    t += "      \"colors\": {";
    for (size_t i = 0; i < b.colors.size(); ++i)
        t += (i ? ", " : "") + quoted(b.colors[i].first) + ": " + quoted(b.colors[i].second);
    t += "},\n";
    t += "      \"headHeight\": " + num(b.headHeight) + ",\n";
    t += "      \"headCentre\": " + point(b.headX, b.headY) + ",\n";
    const double handY = b.wristY + b.handR * 0.8;
    t += "      \"hand\": {\"near\": " + point(0.5, handY) + ", \"far\": " + point(0.5, handY) + "},\n";
    t += "      \"bones\": [\n";
    const auto bones = bonesOf(b);
    for (size_t i = 0; i < bones.size(); ++i) {
        const Bone& bone = bones[i];
        t += "        {\"name\": " + quoted(bone.name);
        if (!bone.parent.empty()) t += ", \"parent\": " + quoted(bone.parent);
        t += ", \"pivot\": " + point(bone.x, bone.y) + "}" + (i + 1 < bones.size() ? ",\n" : "\n");
    }
    t += "      ],\n      \"parts\": [\n";
    const auto parts = partsOf(b);
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        t += "        {\"name\": " + quoted(p.name) + ", \"slot\": " + quoted(p.slot) +
             ", \"bone\": " + quoted(p.bone) + ", \"z\": " + num(p.z) + ",\n         \"shape\": " + quoted(p.shape) +
             "}" + (i + 1 < parts.size() ? ",\n" : "\n");
    }
    return t + "      ]\n    }";
}

template <class List, class Write>
std::string section(const char* name, const List& list, Write write, bool last = false) {
    std::string t = "  " + quoted(name) + ": {\n";
    for (size_t i = 0; i < list.size(); ++i) t += write(list[i]) + (i + 1 < list.size() ? ",\n" : "\n");
    return t + (last ? "  }\n" : "  },\n");
}

std::string groupJson(const figlooks::Group& g) {
    std::string t = "    " + quoted(g.name) + ": [\n";
    for (size_t i = 0; i < g.pieces.size(); ++i) {
        const figlooks::Piece& p = g.pieces[i];
        t += "      {\"slot\": " + quoted(p.slot);
        if (!p.color.empty()) t += ", \"color\": " + quoted(p.color);
        t += ", \"shape\": " + quoted(p.shape) + "}" + (i + 1 < g.pieces.size() ? ",\n" : "\n");
    }
    return t + "    ]";
}

std::vector<unsigned char> kitJson() {
    std::string t = "{\n  \"version\": 1,\n";
    t += section("bodies", bodies(), bodyJson);
    t += section("heads", figlooks::heads(), [](const figlooks::Head& h) {
        std::string e = "    " + quoted(h.name) + ": {\"skin\": " + quoted(h.skin);
        if (!h.hair.empty()) e += ",\n      \"hair\": " + quoted(h.hair);
        return e + "}";
    });
    auto named = [](const figlooks::Named& n) { return "    " + quoted(n.name) + ": " + quoted(n.shape); };
    t += section("faces", figlooks::faces(), named);
    t += section("beards", figlooks::beards(), named);
    t += section("hats", figlooks::hats(), groupJson);
    t += section("props", figlooks::props(), groupJson, true);
    t += "}\n";
    return {t.begin(), t.end()};
}

void addFiguresKitJobs(std::vector<Job>& jobs) {
    jobs.push_back({"figures/figures.json", 0.01, [](const Options&) { return kitJson(); }});
}

}  // namespace

VELLORA_RESOURCE_FAMILY(figures_kit, addFiguresKitJobs);

}  // namespace resgen
