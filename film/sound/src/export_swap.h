#pragma once
// Finished files put in place of what stands at their names, with no window
// between the look and the write: what stood there is swapped out to a
// private name in the same call that puts the new file in (or, where the
// file system has no such call, moved aside), judged there, and swapped back
// when it is not the export's to replace. A new file only ever takes a name
// that is free or that it has just swapped out, so a file that appears
// meanwhile is never written over. Until commit(), every step can be undone.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace sl::export_files {

// How a file moves in the folder: swapped with what stands at a name; put
// at a name that must be free, by a rename that replaces nothing or, where
// renames take no such flag, by a link and an unlink; or moved from a name
// to a private one.
enum class Move { exchange, place, link, aside };

// Tests only: called before each move with its kind, its source and its
// target; 0 lets the move go on, anything else is the errno it fails with.
using MoveHook = std::function<int(Move move, const std::string& from, const std::string& to)>;
void setMoveHookForTests(MoveHook hook);

class Swap {
 public:
  // Judges what came out of a name, now at path: "" when it is the
  // export's to replace, else the obstacle to say.
  using Judge = std::function<std::string(const std::string& path)>;

  explicit Swap(std::string dir);
  ~Swap();  // rolls back what commit() didn't keep
  Swap(const Swap&) = delete;
  Swap& operator=(const Swap&) = delete;

  enum Result { placed, refused, failed };
  // Puts the finished file at temp in place of what stands at name in the
  // folder. refused: what stood there was not the export's and stands there
  // again (the obstacle in obstacles); failed: a move failed (error set),
  // and the caller rolls back. Whatever the result, the new file is no
  // longer at temp: it is in place, or removed.
  Result put(const std::string& name, const std::string& temp, const Judge& judge);

  // Puts back every earlier file and takes out every new one, last first.
  // Where a file can't go back, the first file placed stays in place (the
  // export places first a record that takes both the earlier files and the
  // new), so the folder's files and record still agree.
  void rollBack();
  // Removes the earlier files the new ones replaced.
  void commit();

  const std::vector<std::string>& obstacles() const { return obstacles_; }
  // The first failure ("cannot rename onto PATH: ..."), or "".
  const std::string& error() const { return error_; }
  // Where a file that stood at a name is kept when it could not go back
  // (a file took the name meanwhile): "; the file that stood at PATH is
  // kept as PRIVATE" for each, or "".
  std::string keptNote() const;

 private:
  struct Placed {
    std::string path;  // the name in the folder
    std::string old;   // where what stood there is now; "" for nothing
    dev_t dev = 0;     // the new file's
    ino_t ino = 0;
  };
  int move(Move how, const std::string& from, const std::string& to);
  int placeFree(const std::string& from, const std::string& to);
  std::string privateName(const std::string& name);
  bool isOurs(const std::string& path, const Placed& p) const;
  void undo(const Placed& p);
  void fail(const std::string& path, int err);
  void keep(const std::string& path, const std::string& of);

  std::string dir_;
  bool exchange_ = true;
  std::vector<Placed> placed_;
  std::vector<std::string> obstacles_;
  std::string error_;
  std::vector<std::string> kept_;  // "NAME is kept as PRIVATE", for each file that could not go back
  bool troubled_ = false;          // some file could not go back
};

}  // namespace sl::export_files
