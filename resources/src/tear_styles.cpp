// Resources/vellora-transitions-1.0.0/: the tearing transitions' styles. Each
// style is a small Fusion macro in settings/ ("<Family> - <Style>.setting")
// whose Loaders name the paper poses and mattes in poses/, the textures in
// textures/ and the ripple maps in maps/. The poses are the chapter
// transitions' drawings with a variation per look.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "fast_png.h"
#include "transitions.h"

namespace resgen {

namespace {

constexpr const char* kFolder = "vellora-transitions-1.0.0/";

struct PoseSet {
    const char* name;
    int kind;  // TransitionStyleIndex
    int frames;
    TearVariant variant;
};

TearVariant wipe(float slant, float rough, float rim, float wobble, int strips, uint32_t seed) {
    TearVariant v;
    v.slant = slant;
    v.rough = rough;
    v.rim = rim;
    v.wobble = wobble;
    v.strips = strips;
    v.seed = seed;
    return v;
}
TearVariant punch(int petals, float length, uint32_t seed) {
    TearVariant v;
    v.petals = petals;
    v.petalLength = length;
    v.seed = seed;
    return v;
}
TearVariant curtain(float rough, float rim, float swing, float vee, float wobble, uint32_t seed) {
    TearVariant v;
    v.rough = rough;
    v.rim = rim;
    v.swing = swing;
    v.vee = vee;
    v.wobble = wobble;
    v.seed = seed;
    return v;
}
TearVariant split() {
    TearVariant v;
    v.split = true;
    return v;
}

const std::vector<PoseSet>& poseSets() {
    static const std::vector<PoseSet> sets = {
        {"wipe_classic", kEdgeWipeStyle, 8, TearVariant{}},
        {"wipe_diagonal", kEdgeWipeStyle, 8, wipe(0.55f, 1.2f, 1, 0, 0, 1)},
        {"wipe_lift", kEdgeWipeStyle, 8, wipe(0.05f, 0.8f, 1.4f, 0, 0, 41)},
        {"wipe_shuffle", kEdgeWipeStyle, 8, wipe(-0.12f, 1.4f, 1, 0, 0, 5)},
        {"wipe_steep", kEdgeWipeStyle, 8, wipe(0.28f, 1, 1, 0, 0, 2)},
        {"wipe_strips", kEdgeWipeStyle, 8, wipe(0.02f, 0.7f, 1, 0, 6, 3)},
        {"wipe_thin", kEdgeWipeStyle, 8, wipe(0.085f, 0.6f, 0.3f, 0, 0, 4)},
        {"wipe_torn", kEdgeWipeStyle, 8, wipe(0.1f, 2.6f, 1.7f, 0, 0, 11)},
        {"wipe_wobble", kEdgeWipeStyle, 8, wipe(0.04f, 1, 1, 70, 0, 6)},
        {"punch_classic", kCentreStyle, 8, TearVariant{}},
        {"punch_curl", kCentreStyle, 8, punch(6, 1.5f, 3)},
        {"punch_flaps", kCentreStyle, 8, punch(4, 1.9f, 7)},
        {"punch_star", kCentreStyle, 8, punch(15, 0.8f, 9)},
        {"curtain_smooth", kCurtainStyle, 6, TearVariant{}},
        {"curtain_crackle", kCurtainStyle, 6, curtain(2.2f, 0.6f, 1, 0, 0, 21)},
        {"curtain_slant", kCurtainStyle, 6, curtain(1, 1, 3.5f, 0, 0, 22)},
        {"curtain_thick", kCurtainStyle, 6, curtain(1, 2.6f, 1, 0, 0, 23)},
        {"curtain_twisted", kCurtainStyle, 6, curtain(1.3f, 1, 1, 0, 60, 24)},
        {"curtain_vsplit", kCurtainStyle, 6, curtain(1, 1, -1, 1.6f, 0, 25)},
        {"curtain_wild", kCurtainStyle, 6, curtain(3, 1.2f, 2, 0, 25, 33)},
        {"roll_edge", kEdgeRollStyle, 12, TearVariant{}},
        {"roll_split", kEdgeRollStyle, 12, split()},
    };
    return sets;
}

const PoseSet& poseSet(const std::string& name) {
    for (const PoseSet& s : poseSets())
        if (name == s.name) return s;
    return poseSets().front();
}

std::string posePath(const PoseSet& set, int frame, bool matte) {
    char name[128];
    std::snprintf(name, sizeof name, "poses/%s/%s_p%02d_%s.png", set.name, set.name, frame, matte ? "mattes" : "deduv");
    return name;
}

// A frame's two files come from one drawing.
struct EncodedPose {
    std::once_flag once;
    std::vector<unsigned char> files[2];
    int taken = 0;
};

std::vector<unsigned char> poseFile(size_t set, int frame, bool matte, const Options& options) {
    static std::mutex mutex;
    static std::map<std::tuple<size_t, int, int>, std::shared_ptr<EncodedPose>> poses;
    const auto key = std::make_tuple(set, frame, options.shrink);
    std::shared_ptr<EncodedPose> entry;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto& slot = poses[key];
        if (!slot) slot = std::make_shared<EncodedPose>();
        entry = slot;
    }
    std::call_once(entry->once, [&] {
        const PoseSet& s = poseSets()[set];
        FramePair pair = drawTearFrame(s.kind, s.variant, frame, options);
        // The shader adds the paper to the old shot, so the old shot must
        // not show where the paper lies on top of it.
        const size_t n = static_cast<size_t>(pair.matte.width) * pair.matte.height;
        for (size_t i = 0; i < n; ++i) {
            const unsigned cover = 255u - pair.sheet.pixels[4 * i + 3];
            for (int c = 0; c < 2; ++c) {
                uint8_t& v = pair.matte.pixels[3 * i + c];
                v = static_cast<uint8_t>((v * cover + 127) / 255);
            }
        }
        entry->files[0] = encodePngFast(pair.sheet.pixels.data(), pair.sheet.width, pair.sheet.height, pair.sheet.channels);
        entry->files[1] = encodePngFast(pair.matte.pixels.data(), pair.matte.width, pair.matte.height, pair.matte.channels);
    });
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<unsigned char> out = std::move(entry->files[matte ? 1 : 0]);
    if (++entry->taken == 2) poses.erase(key);
    return out;
}

// Grey ripple maps: 126 is no displacement.
std::vector<unsigned char> rippleMap(bool rings, const Options& options) {
    const int size = std::max(16, 1024 >> std::clamp(options.shrink, 0, 8));
    std::vector<uint8_t> grey(static_cast<size_t>(size) * size);
    const float k = 1024.f / size, pi = 3.14159265f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = (x + 0.5f) * k, v = (y + 0.5f) * k;
            float s;
            if (rings) {
                const float r = std::hypot(u - 512, v - 512);
                s = std::sin(2 * pi * r / 92) * (0.6f + 0.4f * std::sin(std::atan2(v - 512, u - 512) * 5));
            } else {
                s = std::sin(2 * pi * u / 170 + 0.8f * std::sin(2 * pi * v / 310)) * 0.8f + 0.2f * std::sin(2 * pi * v / 57);
            }
            grey[static_cast<size_t>(y) * size + x] = static_cast<uint8_t>(std::clamp(std::lround(126 + 40 * s), 0L, 255L));
        }
    return encodePngFast(grey.data(), size, size, 1);
}

// ---- the macros ----

enum class Timing { Even, Flicker, Shuffle, Eased };
enum class Tex { Paper, Centre };

struct StyleSpec {
    const char* family;
    const char* style;
    const char* poses;
    Timing timing = Timing::Even;
    Tex texture = Tex::Paper;
    bool relief = false;
    bool flap = false;
    bool mirror = false;       // the style's default Mirror
    bool reverse = false;      // drawn the other way round
    bool textureBoil = false;  // the texture flips every few frames
    bool textureSwitch = false;
    double size = 1;           // paper placement zoom
    double shadowSoftness = 0; // blur of the shade before the ShadowBlur control adds its own
    double shade = 1;          // shade strength before ShadowAmount
};

const std::vector<StyleSpec>& styleSpecs() {
    static const std::vector<StyleSpec> specs = [] {
        std::vector<StyleSpec> v;
        auto add = [&](const char* family, const char* style, const char* poses) -> StyleSpec& {
            StyleSpec s;
            s.family = family;
            s.style = style;
            s.poses = poses;
            v.push_back(s);
            return v.back();
        };
        add("Edge Wipe", "Classic", "wipe_classic");
        add("Edge Wipe", "Diagonal", "wipe_diagonal").relief = true;
        {
            StyleSpec& s = add("Edge Wipe", "Flicker", "wipe_classic");
            s.timing = Timing::Flicker;
            s.textureBoil = true;
        }
        {
            StyleSpec& s = add("Edge Wipe", "Lift", "wipe_lift");
            s.shadowSoftness = 14;
            s.shade = 1.3;
            s.size = 1.03;
        }
        {
            StyleSpec& s = add("Edge Wipe", "Shuffle", "wipe_shuffle");
            s.timing = Timing::Shuffle;
            s.mirror = true;
            s.textureSwitch = true;
        }
        add("Edge Wipe", "Steep Diagonal", "wipe_steep");
        add("Edge Wipe", "Strips", "wipe_strips").relief = true;
        add("Edge Wipe", "Thin Edge", "wipe_thin");
        {
            StyleSpec& s = add("Edge Wipe", "Torn", "wipe_torn");
            s.relief = true;
            s.shadowSoftness = 4;
        }
        add("Edge Wipe", "Wobble", "wipe_wobble");
        {
            StyleSpec& s = add("Center Punch", "Classic", "punch_classic");
            s.texture = Tex::Centre;
            s.relief = true;
        }
        {
            StyleSpec& s = add("Center Punch", "Curl", "punch_curl");
            s.relief = true;
            s.shadowSoftness = 8;
        }
        {
            StyleSpec& s = add("Center Punch", "Folded Flaps", "punch_flaps");
            s.flap = true;
            s.texture = Tex::Centre;
        }
        {
            StyleSpec& s = add("Center Punch", "Soft Burst", "punch_classic");
            s.timing = Timing::Eased;
            s.size = 1.15;
            s.shadowSoftness = 12;
            s.mirror = true;
        }
        add("Center Punch", "Starburst", "punch_star").textureBoil = true;
        add("Curtain", "Crackle", "curtain_crackle").relief = true;
        {
            StyleSpec& s = add("Curtain", "Shuffle", "curtain_smooth");
            s.timing = Timing::Shuffle;
            s.mirror = true;
        }
        add("Curtain", "Slant", "curtain_slant");
        add("Curtain", "Smooth", "curtain_smooth");
        {
            StyleSpec& s = add("Curtain", "Thick", "curtain_thick");
            s.shadowSoftness = 6;
        }
        add("Curtain", "Twisted Crack", "curtain_twisted").relief = true;
        add("Curtain", "V Split", "curtain_vsplit");
        {
            StyleSpec& s = add("Curtain", "Wild", "curtain_wild");
            s.relief = true;
            s.timing = Timing::Flicker;
        }
        add("Roll", "Edge Wipe", "roll_edge");
        add("Roll", "Edge Wipe Reverse", "roll_edge").reverse = true;
        add("Roll", "Curtain", "roll_split");
        return v;
    }();
    return specs;
}

// Fusion writes tools at four tabs, their inputs at six.
class MacroWriter {
public:
    explicit MacroWriter(const std::string& group) {
        line(0, "{");
        line(1, "Tools = ordered() {");
        line(2, group + " = GroupOperator {");
        line(3, "CtrlWZoom = false,");
        line(3, "Tools = ordered() {");
    }
    void tool(const std::string& name, const std::string& type) {
        closeTool();
        line(4, name + " = " + type + " {");
        line(5, "Inputs = {");
        open_ = true;
    }
    void value(const std::string& input, const std::string& v) { line(6, input + " = Input { Value = " + v + ", },"); }
    void expr(const std::string& input, const std::string& e) {
        line(6, input + " = Input { Value = 0, Expression = \"" + e + "\", },");
    }
    void source(const std::string& input, const std::string& tool) {
        line(6, input + " = Input {");
        line(7, "SourceOp = \"" + tool + "\",");
        line(7, "Source = \"Output\",");
        line(6, "},");
    }
    void loader(const std::string& name, const std::string& file) {
        closeTool();
        line(4, name + " = Loader {");
        line(5, "Clips = {");
        line(6, "Clip {");
        line(7, "ID = \"Clip1\",");
        std::string escaped;
        for (char c : file) escaped += c == '/' ? std::string("\\\\") : std::string(1, c);
        line(7, "Filename = \"setting:" + escaped + "\",");
        line(7, "Length = 1,");
        line(6, "},");
        line(5, "},");
        line(5, "Inputs = {");
        open_ = true;
    }
    std::string finish() {
        closeTool();
        line(3, "},");
        line(2, "},");
        line(1, "},");
        line(0, "}");
        return text_;
    }

private:
    void closeTool() {
        if (!open_) return;
        line(5, "},");
        line(4, "},");
        open_ = false;
    }
    void line(int tabs, const std::string& s) { text_ += std::string(static_cast<size_t>(tabs), '\t') + s + "\n"; }
    std::string text_;
    bool open_ = false;
};

std::string fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", v);
    return b;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

constexpr const char* kProgress = "(time - comp.RenderStart) / max(comp.RenderEnd - comp.RenderStart, 1)";
constexpr const char* kWidth = "comp:GetPrefs('Comp.FrameFormat.Width')";

// The pose index over the entries: 0 the whole old shot, 1..N the poses,
// N + 1 the new shot alone.
std::string poseSource(Timing timing, int steps) {
    const std::string S = std::to_string(steps);
    switch (timing) {
        case Timing::Flicker: return "floor(P * S + 0.5) - iif(fmod(time, 4) == 3 and P < 0.97, 1, 0)";
        case Timing::Shuffle:
            return "floor(P * S + 0.5 + 0.8 * sin(time * 2.1) * min(P * 4, 1) * min((1 - P) * 4, 1))";
        case Timing::Eased: return "floor(sqrt(P) * S + 0.5)";
        default: return "floor(P * S + 0.5)";
    }
}

std::string styleMacro(const StyleSpec& spec, int kind) {
    const PoseSet& set = poseSet(spec.poses);
    const int steps = set.frames + 1;
    const std::string P = std::string("(") + kProgress + ")";
    const std::string source = replaceAll(replaceAll(poseSource(spec.timing, steps), "S", std::to_string(steps)), "P", P);
    // The ripple's own time: on the pose rhythm, or smooth.
    const std::string Q = "iif(Controls.RippleStepped, floor(" + P + " * " + std::to_string(steps) + " + 0.5) / " +
                          std::to_string(steps) + ", " + P + ")";
    const std::string amount = "iif(Controls.RippleShape > 0.5, Controls.RippleAmount * (1 - " + Q + ") * min(" + Q +
                               " * 8, 1), Controls.RippleAmount * " + Q + ")";
    const std::string group = replaceAll(std::string(spec.family) + "_" + spec.style, " ", "");
    MacroWriter w(group);

    w.tool("Controls", "UserControls");
    w.value("Mirror", spec.mirror ? "1" : "0");

    // Poses and mattes, chosen together.
    const std::string count = std::to_string(set.frames + 2);
    for (const char* which : {"Deduv", "Mattes"}) {
        const bool matte = which[0] == 'M';
        const std::string sw = std::string(which) + "Poses";
        w.tool(std::string(which) + "Style", "Dissolve");
        w.source("Input0", sw);
        w.tool(sw, "Switch");
        w.expr("Source", source);
        w.value("NumberOfInputs", count);
        w.source("Input0", matte ? "WholeOld" : "NoPaper");
        for (int f = 1; f <= set.frames; ++f) w.source("Input" + std::to_string(f), std::string(which) + std::to_string(f));
        w.source("Input" + std::to_string(set.frames + 1), matte ? "AllNew" : "NoPaper");
        for (int f = 1; f <= set.frames; ++f) w.loader(std::string(which) + std::to_string(f), posePath(set, f, matte));
    }
    w.tool("WholeOld", "Background");
    w.value("TopLeftRed", "1");
    w.tool("AllNew", "Background");
    w.value("TopLeftRed", "0");
    w.tool("NoPaper", "Background");
    w.value("TopLeftAlpha", "0");

    w.tool("DeduvPlace", "Transform");
    w.source("Input", "DeduvStyle");
    w.expr("Size", std::string(kWidth) + " / 1920 * " + fmt(spec.size));
    w.value("Center", "{ 0.5, 0.5 }");
    w.expr("FlipHoriz", spec.reverse ? "1 - Controls.Mirror" : "Controls.Mirror");

    const bool centre = spec.texture == Tex::Centre;
    const char* gains[3] = {centre ? "1.4294" : "1.1877", centre ? "1.4278" : "1.186", centre ? "1.4563" : "1.2154"};
    w.loader("PaperTex", "textures/paper.png");
    w.loader("CentreTex", "textures/center.png");
    std::string texTool = centre ? "CentreTex" : "PaperTex";
    if (spec.textureSwitch) {
        texTool = "TexSwitch";
        w.tool("TexSwitch", "Switch");
        w.expr("Source", "fmod(floor(time / 3), 2)");
        w.value("NumberOfInputs", "2");
        w.source("Input0", "PaperTex");
        w.source("Input1", "CentreTex");
    }
    auto place = [&](const std::string& tool, bool boil) {
        w.tool(tool, "Transform");
        w.source("Foreground", texTool);
        w.expr("Size", std::string(kWidth) + " / 1920");
        w.value("Center", "{ 0.5, 0.5 }");
        if (boil) {
            w.expr("FlipHoriz", "floor(time / 2)");
            w.expr("FlipVert", "floor(time / 3)");
            w.expr("Angle", "iif(fmod(floor(time / 5), 2) == 1, 180, 0)");
        }
        w.value("Edges", "3");
    };
    auto gain = [&](const std::string& tool) {
        w.tool(tool, "ColorGain");
        w.value("GainRed", gains[0]);
        w.value("GainGreen", gains[1]);
        w.value("GainBlue", gains[2]);
    };
    if (spec.flap) {
        place("FlapTexPlace", spec.textureBoil);
        gain("FlapTexGain");
    }
    place("TexPlace", spec.textureBoil);
    gain("TexGain");

    w.tool("DeduvTex", "Merge");
    w.source("Background", "DeduvPlace");
    w.source("Foreground", spec.flap ? "FlapTexGain" : "TexGain");
    w.expr("Blend", "Controls.TearTexture");
    w.tool("TexA", spec.relief ? "Merge" : "Dissolve");
    w.expr("Blend", "Controls.BackgroundTexture * " + std::string(spec.relief ? "0.45" : "0.5"));
    if (spec.relief) {
        w.source("Foreground", "ReliefPlace");
        w.loader("ReliefTex", "textures/relief.png");
        w.tool("ReliefPlace", "Transform");
        w.source("Foreground", "ReliefTex");
    }
    w.tool("TearTint", "ColorGain");
    for (const char* c : {"Red", "Green", "Blue"})
        w.expr(std::string("Gain") + c, std::string("1 + (Controls.TearTint") + c + " - 1) * Controls.TintAmount");
    w.tool("ShadowSoft", "Blur");
    w.source("Input", "MattesStyle");
    w.expr("XBlurSize", fmt(spec.shadowSoftness) + " + Controls.ShadowBlur * 10");
    w.tool("DarkA", "Merge");
    w.source("EffectMask", "ShadowSoft");
    w.expr("Blend", "min(Controls.ShadowAmount * " + fmt(spec.shade) + ", 2)");

    // Ripple of the old shot as it tears; maps by the Ripple Type / Map choice.
    const char* maps[3] = {"MapFolds", "MapWaves", "MapRings"};
    w.loader("MapFolds", "maps/folds.png");
    w.loader("MapWaves", "maps/waves.png");
    w.loader("MapRings", "maps/rings.png");
    w.tool("MapSwitch", "Switch");
    w.expr("Source", "Controls.RippleMap");
    if (kind == 1) {
        // Auto, then the named maps, drawn from the three map pictures.
        w.value("NumberOfInputs", "39");
        w.source("Input0", "MapRings");
        for (int i = 1; i < 39; ++i) w.source("Input" + std::to_string(i), maps[(i + 2) % 3]);
    } else {
        w.value("NumberOfInputs", "3");
        for (int i = 0; i < 3; ++i) w.source("Input" + std::to_string(i), maps[i]);
    }
    w.tool("MapCanvas", "Background");
    w.value("TopLeftRed", "0.494");
    w.tool("MapPlace", "Transform");
    w.source("Foreground", "MapSwitch");
    w.expr("Size", std::string(kWidth) + " / 1024 * 1.25");
    w.expr("Center", "Point(0.5, 0.5 + 0.3 * " + Q + " * Controls.RippleSpeed)");
    w.tool("Ripple", "Displace");
    w.source("Foreground", "MapPlace");
    const std::string radial = kind == 1 ? "1" : (kind == 0 ? "0" : "Controls.RippleDir > 0.5");
    w.expr("Type", "iif(" + radial + ", 0, 1)");
    w.value("Center", "{ 0.5, 0.5 }");
    w.value("Offset", "-0.494");
    w.value("XOffset", "-0.494");
    w.value("YOffset", "-0.494");
    w.expr("RefractionStrength", amount + " * 0.25");
    w.expr("XRefraction", amount + " * 0.06");
    w.expr("YRefraction", amount + " * 0.02");
    w.tool("RippleSwitch", "Switch");
    w.expr("Source", "iif(Controls.RippleAmount > 0, 1, 0)");
    return w.finish();
}

int familyKind(const char* family) {
    const std::string f = family;
    return f == "Edge Wipe" ? 0 : f == "Center Punch" ? 1 : f == "Curtain" ? 2 : 3;
}

}  // namespace

std::vector<std::string> tearStyleFiles() {
    std::vector<std::string> out;
    for (const StyleSpec& s : styleSpecs()) out.push_back(std::string("settings/") + s.family + " - " + s.style + ".setting");
    return out;
}

std::string tearStyleMacro(size_t index) {
    const StyleSpec& s = styleSpecs().at(index);
    return styleMacro(s, familyKind(s.family));
}

void addTearStyleJobs(std::vector<Job>& jobs) {
    const double frameCost = static_cast<double>(kFrameWidth) * kFrameHeight;
    const auto& sets = poseSets();
    for (size_t s = 0; s < sets.size(); ++s)
        for (int f = 1; f <= sets[s].frames; ++f) {
            jobs.push_back({kFolder + posePath(sets[s], f, false), frameCost * 1.05,
                            [s, f](const Options& o) { return poseFile(s, f, false, o); }});
            jobs.push_back({kFolder + posePath(sets[s], f, true), frameCost,
                            [s, f](const Options& o) { return poseFile(s, f, true, o); }});
        }
    auto encode = [](const Picture8& p) { return encodePngFast(p.pixels.data(), p.width, p.height, p.channels); };
    const std::string folder = kFolder;
    jobs.push_back({folder + "textures/paper.png", frameCost * 2,
                    [encode](const Options& o) { return encode(transitionSheetTexture(false, o)); }});
    jobs.push_back({folder + "textures/center.png", frameCost * 2,
                    [encode](const Options& o) { return encode(transitionSheetTexture(true, o)); }});
    jobs.push_back({folder + "textures/relief.png", frameCost * 2,
                    [encode](const Options& o) { return encode(transitionRelief(o)); }});
    jobs.push_back({folder + "maps/folds.png", frameCost * 2,
                    [encode](const Options& o) { return encode(transitionDisplaceMap(o)); }});
    jobs.push_back({folder + "maps/waves.png", frameCost / 2, [](const Options& o) { return rippleMap(false, o); }});
    jobs.push_back({folder + "maps/rings.png", frameCost / 2, [](const Options& o) { return rippleMap(true, o); }});
    const std::vector<std::string> names = tearStyleFiles();
    for (size_t i = 0; i < names.size(); ++i)
        jobs.push_back({folder + names[i], 1, [i](const Options&) {
                            const std::string text = tearStyleMacro(i);
                            return std::vector<unsigned char>(text.begin(), text.end());
                        }});
}

VELLORA_RESOURCE_FAMILY(tear_styles, addTearStyleJobs);

}  // namespace resgen
