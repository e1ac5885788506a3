#pragma once
// The Storyloom editor's claim: a small file in the temporary folder naming
// the scene or film a new World instance should show. The folder is shared
// with other users, so a claim counts only from a regular file we own.
#include <cstdint>
#include <functional>
#include <string>

namespace world {

inline constexpr const char* kClaimFile = "VelloraSuite-claim.txt";
inline constexpr const char* kClaimTakenFile = "VelloraSuite-claim-taken.txt";

// What the claim rules ask of the process; tests pass their own.
struct ClaimEnv {
  std::string folder;                // where both files lie
  std::function<int64_t()> now;      // seconds since 1970
  int64_t pid = 0;                   // this process
  int64_t uid = 0;                   // the owner a claim file must have
};
ClaimEnv processClaimEnv();

// Quotes, blanks and a "file://" prefix removed.
std::string trimScenePath(const std::string& text);
// The part after the last "/" or "\"; the whole path without one.
std::string fileNameOfPath(const std::string& path);
// Reads decimal like atoll / atof: leading blanks, the longest number at the front, else 0.
int64_t leadingInteger(const std::string& text);
double leadingNumber(const std::string& text);

// The path a claim this process took in the last 120 seconds, else empty.
std::string readClaimTaken(const ClaimEnv& env);

struct ClaimResult {
  enum Kind { None, FromTaken, Taken } kind = None;
  std::string path;  // as the claim gave it (FromTaken: trimmed)
};
// Takes a valid claim: deletes the claim file and writes the claim-taken
// file. Without a claim file falls back to readClaimTaken.
ClaimResult takeClaim(const ClaimEnv& env);

}  // namespace world
