#pragma once
// Text that depends on the camera stops: chapter titles shown while the
// camera holds at a chapter's overview stop (fading over the travel, plain
// or in cut-out letters that arrive one by one), the title weight that
// letter pieces fade by, and text pieces hidden where a stop's frame would
// cut through them. Pure functions of a read-only World.
#include <cstdint>
#include <map>
#include <vector>

#include "deduv/flat_frame.h"
#include "scene/world.h"

namespace deduv {

// Whether `title` shows at stop `stop`: an overview stop of its chapter, or
// the closing overview of the whole world.
bool titleShowsAt(const World& world, const ChapterTitle& title, int32_t stop);

// How strongly chapter titles show at t seconds, 0..1: 1 holding at a stop
// that shows one, fading over the travel to or from it.
double chapterTitleWeight(const World& world, double t);

// For every text piece (by its index in "pieces") the visibility 0..1 at t:
// 0 at a stop whose frame cuts through the text, 1 where it lies wholly
// inside or wholly outside, mixed over the travel between two stops.
// Empty without stops. width, height: the frame's pixels.
std::map<int32_t, double> cutTextVisibility(const World& world, double t, int width, int height);

// How long `title` has been showing at t, seconds at the scene's fps,
// looking back at most 4 s (1e9 when it showed all that time).
double titleShownSeconds(const World& world, const ChapterTitle& title, double t, double fps);

// The chapter title items at t, in title order (the builder appends them
// after the on-top pieces).
std::vector<FlatItem> chapterTitleItems(const World& world, double t, double fps, int width, int height);

}  // namespace deduv
