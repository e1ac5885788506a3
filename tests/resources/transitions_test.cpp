// The chapter transitions' frames, textures and map: where the renderer
// looks for them, their sizes, and what their pixels must mean to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "picture_read.h"
#include "transitions.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

const std::string kResources = VELLORA_TEST_RESOURCES_DIR;

// What the renderer reads: folder and frame count of each style.
struct Expected {
    const char* folder;
    int frames;
};
const Expected kRendererStyles[] = {{"curtain", 6}, {"edgewipe", 8}, {"center", 8}, {"edgerollfree", 12}};

TEST(TransitionFiles, StylesAndPathsAreTheOnesTheRendererReads) {
    const auto& styles = resgen::transitionStyles();
    ASSERT_EQ(styles.size(), std::size(kRendererStyles));
    for (size_t i = 0; i < styles.size(); ++i) {
        EXPECT_STREQ(styles[i].folder, kRendererStyles[i].folder);
        EXPECT_EQ(styles[i].frameCount, kRendererStyles[i].frames);
    }
    EXPECT_EQ(resgen::transitionFramePath(resgen::kCurtainStyle, 1, false), "transitions/curtain/curtain_p01_deduv.png");
    EXPECT_EQ(resgen::transitionFramePath(resgen::kEdgeRollStyle, 12, true),
              "transitions/edgerollfree/edgerollfree_p12_mattes.png");
}

struct Info {
    bool ok = false;
    int w = 0, h = 0, channels = 0;
};
Info info(const std::string& relative) {
    Info i;
    codec::PictureInfo p;
    std::string error;
    i.ok = codec::probeFile(kResources + "/" + relative, &p, &error);
    i.w = p.width;
    i.h = p.height;
    i.channels = p.channels;
    return i;
}

TEST(BuiltTransitions, EveryFileIsWhereAndAsLargeAsTheRendererNeeds) {
    // A missing or wrong-sized frame makes the renderer drop its whole style.
    for (const Expected& s : kRendererStyles) {
        for (int k = 1; k <= s.frames; ++k) {
            for (const char* part : {"deduv", "mattes"}) {
                char path[128];
                std::snprintf(path, sizeof path, "transitions/%s/%s_p%02d_%s.png", s.folder, s.folder, k, part);
                SCOPED_TRACE(path);
                const Info i = info(path);
                ASSERT_TRUE(i.ok);
                EXPECT_EQ(i.w, 1920);
                EXPECT_EQ(i.h, 1080);
            }
        }
    }
    for (const char* tex : {"deduv_texture2.png", "deduv_texture2_relief.png", "center_texture.png"}) {
        SCOPED_TRACE(tex);
        const Info i = info(std::string("transitions/tex/") + tex);
        ASSERT_TRUE(i.ok);
        EXPECT_EQ(i.w, 1920);
        EXPECT_EQ(i.h, 1080);
        EXPECT_EQ(i.channels, 3);
    }
    const Info map = info("transitions/maps_l4c/displace2.png");
    ASSERT_TRUE(map.ok);
    EXPECT_EQ(map.w, 1920);
    EXPECT_EQ(map.h, 1920);
    EXPECT_EQ(map.channels, 1);
}

struct Decoded {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
};
Decoded decode(const std::string& relative, int channels) {
    Decoded d;
    picread::Picture p = picread::load(kResources + "/" + relative, channels);
    d.w = p.w;
    d.h = p.h;
    d.px = std::move(p.px);
    return d;
}

double channelMean(const std::vector<uint8_t>& px, int channels, int c) {
    double s = 0;
    for (size_t i = static_cast<size_t>(c); i < px.size(); i += static_cast<size_t>(channels)) s += px[i];
    return s / (px.size() / channels);
}

TEST(BuiltTransitions, TexturesAreNeutralUnderTheRenderersGains) {
    // The sheets are tinted by texel x gain / 255: on average that must give white back.
    struct Tex {
        const char* file;
        double gain[3];
    };
    for (const Tex& t : {Tex{"deduv_texture2.png", {1.18771, 1.18601, 1.21563}},
                         Tex{"center_texture.png", {1.42903, 1.4281, 1.45601}}}) {
        SCOPED_TRACE(t.file);
        const Decoded d = decode(std::string("transitions/tex/") + t.file, 3);
        ASSERT_FALSE(d.px.empty());
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(channelMean(d.px, 3, c) * t.gain[c], 255.0, 3.0) << "channel " << c;
    }
    // The relief is overlay-blended: grey 128 is no change.
    const Decoded relief = decode("transitions/tex/deduv_texture2_relief.png", 3);
    ASSERT_FALSE(relief.px.empty());
    EXPECT_NEAR(channelMean(relief.px, 3, 0), 128.0, 2.0);

    // The map shifts the picture by (grey - 126) / 255: no shift along its
    // border, where it meets the zero the renderer reads outside it, and
    // real folds in the middle.
    const Decoded map = decode("transitions/maps_l4c/displace2.png", 1);
    ASSERT_EQ(map.w, 1920);
    int worstBorder = 0, lo = 255, hi = 0;
    for (int i = 0; i < map.w; ++i) {
        for (int v : {map.px[static_cast<size_t>(i)], map.px[static_cast<size_t>(map.w - 1) * map.w + i],
                      map.px[static_cast<size_t>(i) * map.w], map.px[static_cast<size_t>(i) * map.w + map.w - 1]})
            worstBorder = std::max(worstBorder, std::abs(v - 126));
        const int mid = map.px[static_cast<size_t>(map.h / 2) * map.w + i];
        lo = std::min(lo, mid);
        hi = std::max(hi, mid);
    }
    EXPECT_EQ(worstBorder, 0);
    EXPECT_GT(hi - lo, 30);
    EXPECT_LT(hi - lo, 110);
}

// Drawn at a quarter of the size, which is quick; the shapes are the same.
struct FrameStats {
    double old = 0;        // share of the frame where the old view shows
    double paper = 0;      // share covered by the paper on top
    double paperOnEdge = 0;  // share of the paper that lies near the old view's edge
    double maxShade = 0;
    bool greenIsRed = true;
};
FrameStats measure(const resgen::FramePair& f) {
    FrameStats s;
    const int w = f.matte.width, h = f.matte.height;
    auto old = [&](int x, int y) { return f.matte.pixels[(static_cast<size_t>(y) * w + x) * 3]; };
    size_t paper = 0, onEdge = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            s.old += old(x, y) / 255.0;
            s.greenIsRed = s.greenIsRed && f.matte.pixels[i * 3 + 1] == f.matte.pixels[i * 3];
            s.maxShade = std::max(s.maxShade, f.matte.pixels[i * 3 + 2] / 255.0);
            if (f.sheet.pixels[i * 4 + 3] == 0) continue;
            ++paper;
            // Near (8 px of this size) an edge between the old and the new view?
            int lo = 255, hi = 0;
            for (int dy = -8; dy <= 8; dy += 2)
                for (int dx = -8; dx <= 8; dx += 2) {
                    const int v = old(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1));
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            onEdge += hi - lo > 128;
        }
    s.old /= static_cast<double>(w) * h;
    s.paper = static_cast<double>(paper) / (static_cast<double>(w) * h);
    s.paperOnEdge = paper ? static_cast<double>(onEdge) / paper : 1;
    return s;
}

TEST(DrawnTransitions, TheNewViewGrowsFrameByFrameUnderPaperAtTheEdge) {
    resgen::Options options;
    options.shrink = 2;
    struct Limits {
        double firstOld, lastOld;  // the old view's share: at least in frame 1, at most in the last
        double edgePaper;          // least share of the paper lying at the edge between the views
    };
    // The centre's petals and the roll reach further from the edge than a rim.
    const Limits limits[] = {{0.95, 0.35, 0.9}, {0.9, 0.12, 0.9}, {0.98, 0.2, 0.25}, {0.97, 0.0, 0.3}};
    const auto& styles = resgen::transitionStyles();
    for (size_t s = 0; s < styles.size(); ++s) {
        SCOPED_TRACE(styles[s].folder);
        double previous = 1.01;
        for (int k = 1; k <= styles[s].frameCount; ++k) {
            SCOPED_TRACE("frame " + std::to_string(k));
            const resgen::FramePair f = resgen::drawTransitionFrame(static_cast<int>(s), k, options);
            ASSERT_EQ(f.sheet.width, 480);
            ASSERT_EQ(f.sheet.height, 270);
            ASSERT_EQ(f.matte.channels, 3);
            ASSERT_EQ(f.sheet.channels, 4);
            const FrameStats st = measure(f);
            EXPECT_LT(st.old, previous);  // the old view only ever shrinks
            previous = st.old;
            if (k == 1) {
                EXPECT_GT(st.old, limits[s].firstOld);
            }
            if (k == styles[s].frameCount) {
                EXPECT_LE(st.old, limits[s].lastOld);
            }
            EXPECT_TRUE(st.greenIsRed);
            EXPECT_LE(st.maxShade, 0.5);  // shade darkens, never blacks out
            EXPECT_LT(st.paper, 0.4);     // the paper never hides the views
            EXPECT_GE(st.paperOnEdge, limits[s].edgePaper);
            if (k < styles[s].frameCount) {
                EXPECT_GT(st.paper, 0.0);
            }
        }
    }
}

TEST(DrawnTransitions, TheSameFrameEveryRun) {
    resgen::Options options;
    options.shrink = 3;
    const resgen::FramePair a = resgen::drawTransitionFrame(resgen::kCentreStyle, 3, options);
    const resgen::FramePair b = resgen::drawTransitionFrame(resgen::kCentreStyle, 3, options);
    EXPECT_EQ(a.sheet.pixels, b.sheet.pixels);
    EXPECT_EQ(a.matte.pixels, b.matte.pixels);
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
