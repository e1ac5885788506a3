#pragma once
// Films loaded through one process-wide cache: every render, overlay and
// edit of the same file with the same look options shares one built World,
// rebuilt when the file, its words file or the cache's generation change.
// Safe from any thread; a slow build never blocks look-ups of other films.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "film/document/film_options.h"
#include "film/document/world.h"

namespace sl {

// Films kept at once; the least recently used goes first. An animated look
// option gives a new key per value, so an unbounded cache would keep a World
// per frame for the host's life.
constexpr std::size_t kWorldCacheEntries = 16;

// Never null. A path that can't be examined (or is not a regular file) gives
// a World with the one error "there's no world file at <path>" (followed by
// ": it is a named pipe, not a regular file" when something else stands
// there), not cached; a file that can't be read or parsed gives a cached
// World holding the read message. options (may be null) are this thread's film options while the
// film is built.
std::shared_ptr<const World> loadWorldCached(const std::string& path, const std::string& kitOverride,
                                             const FilmLook* options);
// loadWorldCached(path, the options' kit, options).
std::shared_ptr<const World> loadWorld(const std::string& path, const FilmLook& options);

// Every cached film is rebuilt on its next load (the reload button, a film
// rewritten by the effect).
void bumpWorldGeneration();

// The part of the cache key after the path: the kit override, then, with
// options, "#" and every option that shapes the built film ("%g" numbers,
// "|" between them). The view options (zoom, pan, slip, shot, layer,
// transparent) take no part.
std::string filmOptionsKey(const std::string& kitOverride, const FilmLook* options);

// Tests only: called on the building thread after the film file was read and
// before it is built (null: nothing).
void setFilmBuildPauseForTests(std::function<void()> pause);

}  // namespace sl
