#pragma once
// What the export finds at its names, and how a file standing at one is
// judged: the export's own earlier file (its bytes in the record beside it)
// or a user's, which it never replaces.
#include <string>
#include <vector>

#include "export_record.h"
#include "platform/kept_files.h"

namespace sl::export_files {

// What stands at a path, looked at without following a link or waiting on
// a pipe; a regular file is held open.
class Standing {
 public:
  enum Kind { nothing, folder, file, other };
  // name and shown (the path as messages print it) word the obstacle.
  Standing(const std::string& path, const std::string& name, const std::string& shown);
  ~Standing();
  Standing(const Standing&) = delete;
  Standing& operator=(const Standing&) = delete;

  Kind kind() const { return kind_; }
  int fd() const { return fd_; }
  // For a folder or other: "NAME is a link (PATH)", "NAME is a named pipe
  // (PATH)", "NAME is a folder (PATH)" ...
  const std::string& obstacle() const { return obstacle_; }

 private:
  Kind kind_ = nothing;
  int fd_ = -1;
  std::string obstacle_;
};

// Why the regular file open at fd, standing at the name of file (shown as
// shown), is not the export's to replace: "" when its bytes are among
// accepted (matched, when given, then set to the one they are); else
// "NAME is not an export's file: WHY (PATH)", WHY judged against record
// (null when none was found): no record of an export here, not in the
// export's record, changed since the export wrote it. remembered: see
// digestOf.
std::string judgeFile(int fd, int file, const Record* record, const std::vector<std::string>& accepted,
                      const std::string& shown, std::string* matched = nullptr, bool remembered = false);

// "" when the file open at fd is an export's record (then in record, when
// given); else why it is not.
std::string judgeRecord(int fd, const std::string& shown, Record* record = nullptr);

// The folder as the export finds it before it writes.
struct Survey {
  std::vector<std::string> obstacles;  // as soundExportObstacles gives them
  bool recorded = false;               // an export's record stands there,
  Record record;                       // holding these;
  std::string matched[kFiles];         // its digest of the file at each name that is the export's
};

Survey surveyFolder(const platform::KeptFiles& kept, const std::string& dir);

}  // namespace sl::export_files
