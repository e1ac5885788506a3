// The live drag of a World piece and its write-back at most every 100 ms
// (the overlay's pace) and at pen up.
#include "world/world_drag.h"

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/clock.h"
#include "scene/moves_file.h"
#include "scene/scene.h"
#include "scene/write_back.h"

namespace world {

namespace {

// Carries one drag of a scene piece from the pen to the file. A grab remembers the piece's place,
// each motion sends a numbered text record through the host's control, and renders parse that
// record and move the piece in a private copy. Drops write the place to the scene file; the final
// one also records the move and zeroes gToken, after which old records no longer match. Token and
// stamps are process-wide, while the grab and file places belong to one PieceDrag.
std::atomic<uint64_t> gToken{0};
std::array<int64_t, 64> gStamps{};  // under liveDragMutex

// The unsigned cast keeps the slot within 0 to 63 even for a negative number. Moves 1 and 65 share
// slot 1.
size_t stampSlot(int32_t move) { return size_t(uint32_t(move) % 64u); }

// Written as negated comparisons so that a NaN counts as different.
bool differs(double ax, double ay, double bx, double by) {
  return !(std::fabs(ax - bx) <= 1e-6) || !(std::fabs(ay - by) <= 1e-6);
}

std::string printf200(const char* format, const std::string& name, double x, double y) {
  char buf[200];
  std::snprintf(buf, sizeof buf, format, name.c_str(), x, y);
  return buf;
}

// Whole decimal fields only: the control's text may come from a saved project.
bool readUnsigned(const char*& p, uint64_t& out) {
  // strtoull would accept blanks and a sign, and wrap "-1" to a huge value; asking for a digit
  // first rules both out.
  if (*p < '0' || *p > '9') return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoull(p, &end, 10);
  if (errno != 0) return false;
  p = end;
  return true;
}

bool readInt(const char*& p, int32_t& out) {
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(p, &end, 10);
  if (end == p || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  out = int32_t(v);
  p = end;
  return true;
}

bool readDouble(const char*& p, double& out) {
  char* end = nullptr;
  out = std::strtod(p, &end);
  // strtod also reads "inf" and "nan", which must not become a piece's place.
  if (end == p || !std::isfinite(out)) return false;
  p = end;
  return true;
}

bool space(const char*& p) {
  if (*p != ' ') return false;
  while (*p == ' ') ++p;
  return true;
}

}  // namespace

std::mutex& liveDragMutex() {
  static std::mutex m;
  return m;
}

uint64_t liveDragToken() { return gToken.load(); }

int64_t liveDragStamp(int32_t move) {
  std::lock_guard<std::mutex> lock(liveDragMutex());
  return gStamps[stampSlot(move)];
}

std::string formatDragRecord(const DragRecord& r) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "drag %llu %d %.5f %.5f %d", static_cast<unsigned long long>(r.token), r.piece, r.x,
                r.y, r.move);
  return buf;
}

bool parseDragRecord(const std::string& text, DragRecord& r) {
  if (text.compare(0, 4, "drag") != 0) return false;
  const char* p = text.c_str() + 4;
  // Filled apart from r, so a text that fails halfway leaves the caller's record untouched.
  DragRecord out;
  if (!space(p) || !readUnsigned(p, out.token) || !space(p) || !readInt(p, out.piece) || !space(p) ||
      !readDouble(p, out.x) || !space(p) || !readDouble(p, out.y) || !space(p) || !readInt(p, out.move))
    return false;
  r = out;
  return true;
}

deduv::WorldPtr applyLiveDrag(const deduv::WorldPtr& scene, const std::string& record, int32_t* move) {
  const uint64_t token = gToken.load();
  if (!scene || token == 0) return scene;
  DragRecord r;
  if (!parseDragRecord(record, r) || r.token != token) return scene;
  // The cached scene is shared by every render: the drag moves a copy.
  auto copy = std::make_shared<deduv::World>(*scene);
  bool matched = false;
  for (deduv::Piece& piece : copy->pieces) {
    if (piece.index != r.piece) continue;
    piece.x = r.x;
    piece.y = r.y;
    matched = true;
  }
  // Without a match the shared scene goes back and move keeps the caller's value.
  if (!matched) return scene;
  if (move) *move = r.move;
  return copy;
}

bool PieceDrag::grabPiece(DragHost& host, int index, double& x, double& y) {
  const deduv::WorldPtr scene = deduv::loadWorldCached(host.scenePath());
  if (!scene) return false;
  for (const deduv::Piece& piece : scene->pieces) {
    if (piece.index != index) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    x = grabX_ = fileX_ = piece.x;
    y = grabY_ = fileY_ = piece.y;
    grabName_ = piece.name;
    return true;
  }
  return false;
}

void PieceDrag::notePieceDrag(DragHost& host, int index, double x, double y) {
  uint64_t token = gToken.load();
  if (token == 0) {
    // The low bit is set so the token can't be 0, which means no drag: 1000 becomes 1001.
    const uint64_t fresh = uint64_t(platform::steadyNowNs()) | 1u;
    // Another instance may start its drag at the same moment: one token wins.
    token = gToken.compare_exchange_strong(token, fresh) ? fresh : token;
  }
  const int32_t n = serial_.fetch_add(1) + 1;
  {
    std::lock_guard<std::mutex> lock(liveDragMutex());
    // Stamped before the record is published, since a render may look the stamp up as soon as it
    // sees the move number.
    gStamps[stampSlot(n)] = platform::steadyNowNs();
  }
  host.setLiveDrag(formatDragRecord({token, int32_t(index), x, y, n}));
}

void PieceDrag::dropPiece(DragHost& host, int index, double x, double y, bool final) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int64_t t0 = platform::steadyNowNs();
  const std::string path = host.scenePath();
  // Written whenever the file holds another place, so a drag that wrote a
  // place on its way and ends where it began puts the piece back.
  const bool write = differs(x, y, fileX_, fileY_);
  bool written = false;
  std::string error;
  if (write) {
    written = deduv::writePiecePosition(path, index, x, y, &error);
    // The file place advances only after a successful write, so a failed one is tried again at the
    // next drop.
    if (written) {
      fileX_ = x;
      fileY_ = y;
    }
  }
  const std::string status = !write ? "unchanged" : written ? "written" : "NOT written: " + error;
  char line[160];
  std::snprintf(line, sizeof line, "world drag: piece %d -> %.3f, %.3f ", index, x, y);
  char tail[80];
  std::snprintf(tail, sizeof tail, " (%.1f ms)%s", double(platform::steadyNowNs() - t0) / 1e6, final ? " final" : "");
  host.log(line + status + tail);
  host.clearHold();
  if (!final) return;

  const bool moved = differs(x, y, grabX_, grabY_);
  // An unchanged place counts as held: an earlier step of this drag may have written it already.
  // History then gets one entry, from the grab to the final place, however many writes came
  // between.
  const bool fileHoldsIt = !write || written;
  bool historyWritten = true;
  if (moved && fileHoldsIt) {
    std::string moveError;
    historyWritten = deduv::recordMove(path, index, grabName_, grabX_, grabY_, x, y, &moveError);
    if (!historyWritten) host.log("world drag: " + moveError);
  }
  // Zeroed before the "done" text goes out, so a render started by that text draws the file's
  // place and not the last record.
  gToken.store(0);
  host.setLiveDrag("done " + std::to_string(serial_.fetch_add(1) + 1));
  if (write && !written) {
    host.setLastMove("Move NOT written: " + error);
  } else if (moved) {
    std::string text = printf200("Moved \"%s\" to %.3f, %.3f", grabName_, x, y);
    if (!historyWritten) text += deduv::kHistoryNotWritten;
    host.setLastMove(text);
  }
}

}  // namespace world
