// The fold pose pictures: where the renderer looks for them, their size, and
// what their pixels must mean to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "picture_read.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

const std::string kResources = VELLORA_TEST_RESOURCES_DIR;

// Kind names and picture counts as the renderer reads them (its pose count
// minus the final plain pose).
struct Kind {
    const char* name;
    int poses;
};
const Kind kKinds[] = {{"flat", 5},      {"flat2", 7},     {"flat3", 7},    {"crumpled", 6},
                       {"crumpled2", 7}, {"crumpled3", 7}, {"airplane", 11}};

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    unsigned char alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * w + x) * 4 + 3]; }
};

std::string path(const Kind& k, int pose, bool matte) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s/folds/%s_%s/%s_p%02d_%s.png", kResources.c_str(), k.name,
                  matte ? "matte" : "ring", k.name, pose, matte ? "matte" : "ring");
    return buf;
}

Image load(const std::string& file) {
    Image img;
    picread::Picture pic = picread::load(file, 4);
    if (!pic.ok) return img;
    img.w = pic.w;
    img.h = pic.h;
    img.rgba = std::move(pic.px);
    return img;
}

struct Coverage {
    long ring = 0, matte = 0, matteOutsideRing = 0;
    long anyMatte = 0;  // alpha >= 9, what the renderer counts as a matte
    int left = 960, right = -1;
};

Coverage measure(const Image& ring, const Image& matte) {
    Coverage c;
    for (int y = 0; y < ring.h; ++y) {
        for (int x = 0; x < ring.w; ++x) {
            const int r = ring.alpha(x, y), m = matte.alpha(x, y);
            c.ring += r >= 128;
            c.matte += m >= 128;
            c.anyMatte += m >= 9;
            c.matteOutsideRing += m > r + 1;
            if (r > 0) c.left = std::min(c.left, x), c.right = std::max(c.right, x);
        }
    }
    return c;
}

class FoldPoses : public ::testing::TestWithParam<Kind> {};

TEST_P(FoldPoses, EveryPoseIsAnExactlySizedPairThatOpensUp) {
    // A missing or wrongly sized pose disables the whole kind in the renderer.
    const Kind k = GetParam();
    std::vector<Coverage> cov;
    for (int p = 0; p < k.poses; ++p) {
        SCOPED_TRACE(path(k, p, false));
        const Image ring = load(path(k, p, false)), matte = load(path(k, p, true));
        ASSERT_EQ(ring.w, 960);
        ASSERT_EQ(ring.h, 540);
        ASSERT_EQ(matte.w, 960);
        ASSERT_EQ(matte.h, 540);
        cov.push_back(measure(ring, matte));
        EXPECT_GT(cov.back().ring, 0);
        // The picture only shows on the sheet.
        EXPECT_EQ(cov.back().matteOutsideRing, 0);
        // A border stays empty, so the loader's crop never touches the frame edge.
        EXPECT_EQ(ring.alpha(0, 0), 0);
        EXPECT_EQ(ring.alpha(959, 539), 0);
    }
    // The last pose is nearly the open sheet: wide, and mostly showing the
    // picture, so the renderer does not shrink pictures to fit it.
    const Coverage& last = cov.back();
    EXPECT_GT(last.right - last.left, 0.85 * 960);
    EXPECT_GT(double(last.matte) / double(last.ring), 0.8);
    // The folded sheet is smaller at first than at the end.
    EXPECT_LT(cov.front().ring, last.ring);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, FoldPoses, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& i) { return std::string(i.param.name); });

TEST(FoldPoses, TheAirplaneFliesWithoutAMatteAndLandsAtPoseFive) {
    // The renderer draws poses before the first one with a matte as flying.
    const Kind airplane = kKinds[6];
    for (int p = 0; p < airplane.poses; ++p) {
        SCOPED_TRACE(p);
        const Coverage c = measure(load(path(airplane, p, false)), load(path(airplane, p, true)));
        if (p < 5) EXPECT_EQ(c.anyMatte, 0);
        else EXPECT_GT(c.anyMatte, 1000);
    }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
