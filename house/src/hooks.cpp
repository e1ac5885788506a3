#include "house/hooks.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "house/helper.h"

namespace house {

namespace {

std::mutex g_hooksMutex;
CoreHooks g_core;
UpdateCheckHooks g_update;

CoreHooks core() {
  std::lock_guard<std::mutex> lock(g_hooksMutex);
  return g_core;
}

UpdateCheckHooks update() {
  std::lock_guard<std::mutex> lock(g_hooksMutex);
  return g_update;
}

}  // namespace

void setCoreHooks(const CoreHooks& hooks) {
  std::lock_guard<std::mutex> lock(g_hooksMutex);
  g_core = hooks;
}

void setUpdateCheckHooks(const UpdateCheckHooks& hooks) {
  std::lock_guard<std::mutex> lock(g_hooksMutex);
  g_update = hooks;
}

void houseLoadAction() {
  const UpdateCheckHooks u = update();
  try {
    if (u.configure) u.configure();
    loadHouseHelper();
  } catch (...) {
  }
  if (u.start) u.start();
}

void houseUnloadAction() {
  const UpdateCheckHooks u = update();
  if (u.stop) u.stop();
}

void houseLog(const char* format, ...) {
  const CoreHooks h = core();
  if (!h.log) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  h.log(line);
}

std::string houseDebugText() {
  const CoreHooks h = core();
  return h.debugText ? h.debugText() : std::string();
}

std::string houseCreatePageName() {
  const CoreHooks h = core();
  return h.createPageName ? h.createPageName() : std::string();
}

}  // namespace house
