#include "vellora_host/status.h"

#include <cstdio>

#include "ofxStatusNames.h"

namespace vh {

const char* statusName(OfxStatus status) {
  if (const char* name = ofxStatusName(status)) return name;
  thread_local char buf[32];
  std::snprintf(buf, sizeof buf, "status %d", status);
  return buf;
}

}  // namespace vh
