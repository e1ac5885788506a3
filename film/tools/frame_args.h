#pragma once
// Command-line values the frame-writing commands share.

namespace sl {

// "A-B": 0 <= A <= B <= 10,000,000 and fewer than maxFrames frames.
bool readFrameRange(const char* text, long maxFrames, long& a, long& b);

// "WxH" with both sides in minSide..maxSide.
bool readFrameSize(const char* text, int minSide, int maxSide, int& w, int& h);

}  // namespace sl
