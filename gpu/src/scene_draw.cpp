// The scene frame on the GPU: tiles and pictures on the device, the per-frame
// tables, and the scene, print and blur launches.
#include "gpu/scene_draw.h"

#include <algorithm>
#include <string>
#include <vector>

#include "deduv/picture.h"
#include "deduv/scene_frame.h"
#include "deduv/tiles.h"
#include "gpu/cuda_services.h"
#include "gpu/device.h"
#include "gpu/memory.h"
#include "scene_kernels.h"

namespace deduv::cu {

namespace {

// Process-wide device data, each published once it exists.
std::atomic<void*> g_tileStore{nullptr};
std::atomic<void*> g_tileTable{nullptr};
std::atomic<void*> g_zeroFallback{nullptr};
std::atomic<void*> g_farFallback{nullptr};

// A small process-lifetime upload counted in the shared bytes.
bool uploadShared(std::atomic<void*>& where, const void* host, size_t bytes) {
  if (where.load()) return true;
  Device& dev = device();
  void* d = nullptr;
  if (!check(dev.malloc(&d, bytes), "cudaMalloc")) return false;
  if (!upload(d, host, bytes)) {
    dev.free(d);
    return false;
  }
  accounts().sharedBytes.fetch_add(int64_t(bytes));
  where.store(d);
  return true;
}

void freeSlotHook(std::atomic<void*>* slot) { freeTrackedSlot(slot); }
void freePointerHook(void* d) { freeTracked(d); }

pk::ImgDesc windowDesc(const RenderRect& r) {
  pk::ImgDesc d{};
  d.x0 = r.x0;
  d.y0 = r.y0;
  d.x1 = r.x1;
  d.y1 = r.y1;
  d.stride = 4 * (r.x1 - r.x0);
  return d;
}

// Frees what a draw allocated on the stream, however it ends.
struct StreamBuffers {
  Stream stream;
  std::vector<void*> buffers;
  ~StreamBuffers() {
    for (void* b : buffers) device().freeAsync(b, stream);
  }
  void* allocate(size_t bytes) {
    void* d = nullptr;
    if (!check(device().mallocAsync(&d, bytes, stream), "cudaMallocAsync")) return nullptr;
    buffers.push_back(d);
    return d;
  }
};

}  // namespace

bool ensureTilesOnDevice() {
  if (g_tileStore.load() && g_tileTable.load() && g_zeroFallback.load() && g_farFallback.load()) return true;
  const TileLibrary& lib = tileLibrary();
  if (!lib.allLoaded) {
    setLastError("tiles", lib.error.empty() ? "tile library not loaded" : lib.error);
    return false;
  }
  static const uint8_t zero[4] = {0, 0, 0, 0};
  static const float far[1] = {1e9f};
  if (!uploadShared(g_tileTable, lib.tiles.data(), sizeof(pk::TileDesc) * lib.tiles.size())) return false;
  if (!uploadShared(g_zeroFallback, zero, sizeof zero)) return false;
  if (!uploadShared(g_farFallback, far, sizeof far)) return false;
  if (!g_tileStore.load()) {
    void* d = uploadTracked(lib.texels.data(), lib.texels.size(), true);
    if (!d) return false;
    g_tileStore.store(d);
  }
  setDeviceReleaseHooks(&freeSlotHook, &freePointerHook);
  return true;
}

const void* devicePixels(const Picture& p, bool evictable) {
  if (p.devicePixels) return p.devicePixels;
  void* d = p.deviceCopy.load();
  bool uploaded = false;
  if (!d) {
    // Whole rows; an owned store may end right after the last row's pixels.
    const size_t unit = p.isFloat ? 4 : 1;
    const size_t rows = size_t(std::max(p.height, 0)), stride = size_t(std::max(p.stride, 0));
    const size_t needed = rows == 0 ? 0 : unit * (stride * (rows - 1) + size_t(std::max(p.width, 0)) * 4);
    const size_t have = p.hostPixels ? unit * stride * rows : p.pixels.size();
    const size_t bytes = std::min(unit * stride * rows, have);
    if (needed == 0 || have < needed || stride < size_t(std::max(p.width, 0)) * 4) {
      setLastError("upload", "picture pixels do not fill their " + std::to_string(p.width) + " x " +
                                 std::to_string(p.height) + " size");
      return nullptr;
    }
    // A picture that owns a device copy must give it back when it goes.
    setDeviceReleaseHooks(&freeSlotHook, &freePointerHook);
    d = uploadTracked(p.data(), bytes, false);
    if (!d) return nullptr;
    void* expected = nullptr;
    if (p.deviceCopy.compare_exchange_strong(expected, d)) {
      uploaded = true;
    } else {  // another render uploaded it first
      freeTracked(d);
      d = expected;
    }
  }
  markCached(&p.deviceCopy, evictable && !p.hostPixels && !p.pixels.empty());
  if (uploaded) enforceCap(nullptr);
  return d;
}

const float* deviceField(const Outline& o) {
  void* d = o.deviceField.load();
  bool uploaded = false;
  if (!d) {
    if (o.field.empty()) return nullptr;
    setDeviceReleaseHooks(&freeSlotHook, &freePointerHook);
    d = uploadTracked(o.field.data(), o.field.size() * sizeof(float), false);
    if (!d) return nullptr;
    void* expected = nullptr;
    if (o.deviceField.compare_exchange_strong(expected, d)) {
      uploaded = true;
    } else {
      freeTracked(d);
      d = expected;
    }
  }
  markCached(&o.deviceField, !o.field.empty());
  if (uploaded) enforceCap(nullptr);
  return static_cast<const float*>(d);
}

bool drawSceneFrame(void* stream, const SceneFrame& frame, float* devicePixelsOut, const ImageWindow& view,
                    const RenderRect& rect, bool wait) {
  std::lock_guard<std::mutex> renderLock(renderMutex());
  RenderScope mark(true);
  if (!ensureTilesOnDevice()) return false;
  if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1 || !devicePixelsOut) return true;

  // The same slots the CPU draw reads, with device copies in place of host pixels.
  SceneTables tables;
  SceneSlotSources sources;
  sceneSlotSources(frame, tables.tables, sources, true);
  const void* zero = g_zeroFallback.load();
  const void* far = g_farFallback.load();
  for (int i = 0; i < kSceneSlots; ++i) {
    tables.slots[i] = zero;
    tables.slots[kSceneSlots + i] = far;
    if (const Picture* p = sources.picture[i]) {
      // A picture that cannot be put on the device fails the frame: drawn
      // without it, the frame would be wrong and then held.
      const void* d = devicePixels(*p, true);
      if (!d) return false;
      tables.slots[i] = d;
    }
    if (const Outline* o = sources.field[i]) {
      const float* d = deviceField(*o);
      if (!d) return false;
      tables.slots[kSceneSlots + i] = d;
    }
  }

  pk::SceneU sc = frame.scene;
  const size_t pieceCount = std::min<size_t>(frame.pieces.size(), kMaxScenePieces);
  sc.pieceCount = std::clamp(sc.pieceCount, 0, int32_t(pieceCount));

  Device& dev = device();
  StreamBuffers buffers{stream, {}};
  void* deviceTables = buffers.allocate(sizeof tables);
  if (!deviceTables) return false;
  if (!check(dev.copyAsync(deviceTables, &tables, sizeof tables, CopyKind::hostToDevice, stream), "tables"))
    return false;
  void* pieces = nullptr;
  if (pieceCount > 0) {
    const size_t bytes = pieceCount * sizeof(pk::PieceU);
    if (!(pieces = buffers.allocate(bytes))) return false;
    if (!check(dev.copyAsync(pieces, frame.pieces.data(), bytes, CopyKind::hostToDevice, stream), "pieces"))
      return false;
  }

  const pk::ImgDesc outDesc = view.desc();
  const pk::ImgDesc tempDesc = windowDesc(rect);
  const size_t windowBytes = size_t(rect.x1 - rect.x0) * size_t(rect.y1 - rect.y0) * 4 * sizeof(float);
  const bool printOn = frame.print.on != 0;
  float* sceneOut = devicePixelsOut;
  pk::ImgDesc sceneDesc = outDesc;
  if (printOn) {
    if (!(sceneOut = static_cast<float*>(buffers.allocate(windowBytes)))) return false;
    sceneDesc = tempDesc;
  }
  if (!launchWindow(sceneKernelRef(), stream, "launch", rect.x0, rect.y0, rect.x1, rect.y1, sc, frame.background,
                    static_cast<const pk::PieceU*>(pieces), static_cast<const SceneTables*>(deviceTables),
                    static_cast<const uint8_t*>(g_tileStore.load()),
                    static_cast<const pk::TileDesc*>(g_tileTable.load()), sceneOut, sceneDesc))
    return false;
  if (printOn && !launchWindow(printKernelRef(), stream, "launch print", rect.x0, rect.y0, rect.x1, rect.y1,
                               frame.print, static_cast<const float*>(sceneOut), sceneDesc, devicePixelsOut, outDesc))
    return false;
  if (frame.blur.sigma > 0.0f) {
    float* across = static_cast<float*>(buffers.allocate(windowBytes));
    if (!across) return false;
    pk::BlurU rows = frame.blur;
    rows.vertical = 0;
    pk::BlurU columns = frame.blur;
    columns.vertical = 1;
    if (!launchWindow(blurKernelRef(), stream, "launch blur", rect.x0, rect.y0, rect.x1, rect.y1, rows,
                      static_cast<const float*>(devicePixelsOut), outDesc, across, tempDesc) ||
        !launchWindow(blurKernelRef(), stream, "launch blur", rect.x0, rect.y0, rect.x1, rect.y1, columns,
                      static_cast<const float*>(across), tempDesc, devicePixelsOut, outDesc))
      return false;
  }
  return !wait || syncStream(stream);
}

}  // namespace deduv::cu
