#pragma once
// The chapter transitions' prepared pictures in Resources/transitions/: for
// each style a numbered sequence of 1920 x 1080 frames (the moving paper
// sheet on transparency, and a matte: red = the old view still shows, blue =
// the sheet's shade), the sheet textures in tex/ and the curtain's
// displacement map in maps_l4c/.

#include <cstdint>
#include <string>
#include <vector>

#include "registry.h"

namespace resgen {

inline constexpr const char* kTransitionsFolder = "transitions";
inline constexpr int kFrameWidth = 1920;
inline constexpr int kFrameHeight = 1080;

// The renderer reads <folder>/<folder>_pNN_deduv.png and _mattes.png for
// NN = 01 .. frameCount, and drops the whole style when any is missing.
struct TransitionStyle {
    const char* folder;
    int frameCount;
};
enum TransitionStyleIndex { kCurtainStyle = 0, kEdgeWipeStyle = 1, kCentreStyle = 2, kEdgeRollStyle = 3 };
const std::vector<TransitionStyle>& transitionStyles();

// Pixels, top row first. channels: 1 grey, 3 RGB, 4 RGBA (straight alpha).
struct Picture8 {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;
};

struct FramePair {
    Picture8 sheet;  // RGBA
    Picture8 matte;  // RGB
};

// Frame 1..frameCount of a style, each side divided by 2^shrink.
FramePair drawTransitionFrame(int style, int frame, const Options& options);

// Variations of the same drawings for the tearing transitions' styles; the
// defaults draw exactly the frames above.
struct TearVariant {
    float slant = 0.085f;   // edge wipe: drift of the tear over the height, fraction of the width
    float rough = 1;        // amplitude of the torn profile
    float rim = 1;          // width of the white core beyond the print
    float wobble = 0;       // a broad sideways wave of the tear, frame pixels
    int strips = 0;         // edge wipe: bands that tore at staggered places
    float swing = 1;        // curtain: how far the halves swing apart at the bottom
    float vee = 0;          // curtain: extra opening towards the top, in gaps
    int petals = 9;         // centre punch: 3 .. 16
    float petalLength = 1;  // centre punch
    bool split = false;     // edge roll: two rolls from the middle out
    uint32_t seed = 0;      // added to the drawing's seeds
};
FramePair drawTearFrame(int style, const TearVariant& variant, int frame, const Options& options);

// tex/deduv_texture2.png (centre = false) and tex/center_texture.png: the
// paper texture that tints the sheets; its mean times the renderer's gains
// (about 1.19, and 1.43 for the centre one) is white.
Picture8 transitionSheetTexture(bool centre, const Options& options);
// tex/deduv_texture2_relief.png: crumpled-paper relief, grey 128 = flat.
Picture8 transitionRelief(const Options& options);
// maps_l4c/displace2.png, 1920 x 1920 grey: 126 = no displacement (the
// curtain's folds).
Picture8 transitionDisplaceMap(const Options& options);

// Paths under Resources.
std::string transitionFramePath(int style, int frame, bool matte);

void addTransitionJobs(std::vector<Job>& jobs);

}  // namespace resgen

namespace resgen {

// The tearing transitions' style macros ("settings/<Family> - <Style>.setting",
// relative to vellora-transitions-1.0.0/) and the text of each.
std::vector<std::string> tearStyleFiles();
std::string tearStyleMacro(size_t index);

}  // namespace resgen
