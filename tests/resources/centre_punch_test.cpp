// The centre punch's torn petals, drawn at full size: clean corners and
// anti-aliased edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "transitions.h"

namespace { namespace VELLORA_TEST_FILE {

namespace {

struct Alpha {
    int w = 0, h = 0;
    std::vector<uint8_t> a, red;
    int at(int x, int y) const { return a[static_cast<size_t>(y) * w + x]; }
};

Alpha alphaOf(const resgen::Picture8& sheet) {
    Alpha out{sheet.width, sheet.height, {}, {}};
    const size_t n = static_cast<size_t>(sheet.width) * sheet.height;
    out.a.resize(n);
    out.red.resize(n);
    for (size_t i = 0; i < n; ++i) {
        out.a[i] = sheet.pixels[i * 4 + 3];
        out.red[i] = sheet.pixels[i * 4];
    }
    return out;
}

// Bright, nearly opaque paper thinner than three pixels: what is left of
// it after an opening with a 3 x 3 square. Returns the size of the largest
// 8-connected piece.
int largestThinBrightRun(const Alpha& p) {
    const int w = p.w, h = p.h;
    auto solid = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && p.at(x, y) >= 200; };
    std::vector<uint8_t> core(static_cast<size_t>(w) * h, 0), thin(core.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool all = true;
            for (int j = -1; j <= 1 && all; ++j)
                for (int i = -1; i <= 1 && all; ++i) all = solid(x + i, y + j);
            core[static_cast<size_t>(y) * w + x] = all;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!solid(x, y) || p.red[static_cast<size_t>(y) * w + x] < 235) continue;
            bool covered = false;
            for (int j = -1; j <= 1 && !covered; ++j)
                for (int i = -1; i <= 1 && !covered; ++i) {
                    const int u = x + i, v = y + j;
                    covered = u >= 0 && v >= 0 && u < w && v < h && core[static_cast<size_t>(v) * w + u];
                }
            thin[static_cast<size_t>(y) * w + x] = !covered;
        }
    int largest = 0;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (!thin[static_cast<size_t>(start)]) continue;
        int size = 0;
        stack.push_back(start);
        thin[static_cast<size_t>(start)] = 0;
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            ++size;
            const int cx = c % w, cy = c / w;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const int u = cx + i, v = cy + j;
                    if (u < 0 || v < 0 || u >= w || v >= h || !thin[static_cast<size_t>(v) * w + u]) continue;
                    thin[static_cast<size_t>(v) * w + u] = 0;
                    stack.push_back(v * w + u);
                }
        }
        largest = std::max(largest, size);
    }
    return largest;
}

// Neighbouring pixels that jump straight from opaque to clear, and pixels
// of partial cover: an anti-aliased outline has many of the second and
// hardly any of the first.
struct EdgeSteps {
    size_t hard = 0, soft = 0;
};
EdgeSteps edgeSteps(const Alpha& p) {
    EdgeSteps s;
    auto hardPair = [](int a, int b) { return (a >= 250 && b <= 5) || (b >= 250 && a <= 5); };
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const int a = p.at(x, y);
            s.soft += a > 5 && a < 250;
            if (x + 1 < p.w) s.hard += hardPair(a, p.at(x + 1, y));
            if (y + 1 < p.h) s.hard += hardPair(a, p.at(x, y + 1));
        }
    return s;
}

struct Look {
    const char* name;
    resgen::TearVariant variant;
};

std::vector<Look> looks() {
    resgen::TearVariant star;
    star.petals = 15;
    star.petalLength = 0.8f;
    star.seed = 9;
    resgen::TearVariant flaps;
    flaps.petals = 4;
    flaps.petalLength = 1.9f;
    flaps.seed = 7;
    return {{"classic", resgen::TearVariant{}}, {"star", star}, {"flaps", flaps}};
}

TEST(CentrePunch, FlapCornersGrowNoNeedlesAndEdgesAreAntiAliased) {
    // The tears once ran on past the hole's corners as white hairlines 10
    // to 40 pixels long; the petal sides stepped from opaque to clear.
    for (const Look& look : looks()) {
        for (int frame : {4, 6}) {
            SCOPED_TRACE(std::string(look.name) + " frame " + std::to_string(frame));
            const resgen::FramePair f = resgen::drawTearFrame(resgen::kCentreStyle, look.variant, frame, resgen::Options{});
            const Alpha p = alphaOf(f.sheet);
            EXPECT_LT(largestThinBrightRun(p), 10);
            const EdgeSteps s = edgeSteps(p);
            ASSERT_GT(s.soft, 1000u);
            EXPECT_LT(static_cast<double>(s.hard) / static_cast<double>(s.soft), 0.03) << s.hard << " hard steps";
        }
    }
}

}  // namespace

}}  // namespace VELLORA_TEST_FILE
