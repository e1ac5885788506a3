// PNGs in row bands (see png_bands.h). The reader accepts only the exact
// layout the writer makes and checks every checksum, so a file it takes is
// one any PNG decoder reads to the same pixels; anything else is left to the
// ordinary decode.
#include "platform/png_bands.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "png_chunk.h"

namespace codec {

namespace {

using platform::png::kSignature;
using platform::png::putChunk;
using platform::png::putU32;
using platform::png::readU32;

// Band threads beside the caller, whatever the machine: a first frame
// decodes its sheets and tiles beside other loads, which keep the cores busy
// anyway, so a few threads a file shorten its decode without crowding them.
constexpr unsigned kMaxHelpers = 3;

// ---- writing ----

// A row Sub-filtered into `to` (its filter byte first).
void subFilterRow(const uint8_t* row, size_t bytes, int bpp, uint8_t* to) {
  to[0] = 1;
  for (size_t i = 0; i < bytes; ++i) to[1 + i] = uint8_t(row[i] - (i >= size_t(bpp) ? row[i - size_t(bpp)] : 0));
}

struct Deflater {
  z_stream z{};
  bool open = false;
  ~Deflater() {
    if (open) deflateEnd(&z);
  }
};

// Deflates `in` with `flush`, appending everything it gives to `out`.
bool deflateAll(z_stream& z, const uint8_t* in, size_t n, int flush, std::vector<uint8_t>& out) {
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = uInt(n);
  uint8_t buf[64 * 1024];
  for (;;) {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    const int rc = deflate(&z, flush);
    if (rc == Z_STREAM_ERROR) return false;
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
    if (flush == Z_FINISH ? rc == Z_STREAM_END : z.avail_out != 0) return z.avail_in == 0;
  }
}

// ---- reading ----

struct Layout {
  int width = 0, height = 0, from = 0;  // from: the file's channels
  std::vector<uint32_t> rows;           // a band's rows
  std::vector<const uint8_t*> chunk;    // a band's IDAT chunk from its type
  std::vector<uint32_t> length;         // its data's length
};

// The file's chunks when they are exactly the banded layout, checksums of
// all but the data chunks checked (the bands check their own).
bool readLayout(const uint8_t* data, size_t size, Layout& l) {
  if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
  size_t at = 8;
  int index = 0;
  size_t bands = 0;
  for (;;) {
    if (size - at < 12) return false;
    const uint32_t n = readU32(data + at);
    if (n > uint32_t(INT_MAX) || size - at - 12 < n) return false;
    const uint8_t* type = data + at + 4;
    const uint8_t* body = type + 4;
    const bool isData = std::memcmp(type, "IDAT", 4) == 0;
    if (!isData && readU32(body + n) != uint32_t(crc32_z(0, type, size_t(n) + 4))) return false;
    if (index == 0) {
      if (std::memcmp(type, "IHDR", 4) != 0 || n != 13) return false;
      const uint32_t w = readU32(body), h = readU32(body + 4);
      if (w == 0 || h == 0 || w > uint32_t(INT_MAX) || h > uint32_t(INT_MAX)) return false;
      if (body[8] != 8 || (body[9] != 0 && body[9] != 2) || body[10] != 0 || body[11] != 0 || body[12] != 0)
        return false;
      l.width = int(w);
      l.height = int(h);
      l.from = body[9] == 2 ? 3 : 1;
    } else if (index == 1) {
      if (std::memcmp(type, "vlBD", 4) != 0 || n < 8 || (n - 4) % 4 != 0) return false;
      bands = readU32(body);
      if (bands < 1 || bands > size_t(kMaxPngBands) || n != 4 + 4 * bands) return false;
      uint64_t total = 0;
      l.rows.resize(bands);
      for (size_t k = 0; k < bands; ++k) {
        l.rows[k] = readU32(body + 4 + 4 * k);
        if (l.rows[k] == 0) return false;
        total += l.rows[k];
      }
      if (total != uint64_t(l.height)) return false;
    } else if (size_t(index) < 2 + bands) {
      if (!isData || n == 0) return false;
      l.chunk.push_back(type);
      l.length.push_back(n);
    } else {
      // The end, and nothing after it.
      return std::memcmp(type, "IEND", 4) == 0 && n == 0 && at + 12 == size;
    }
    at += 12 + size_t(n);
    ++index;
  }
}

uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes a row's filter in place; prior is the row above (zeros above the
// first). False on an unknown filter.
bool unfilter(int filter, uint8_t* row, const uint8_t* prior, size_t bytes, size_t bpp) {
  switch (filter) {
    case 0: return true;
    case 1:
      for (size_t i = bpp; i < bytes; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
      return true;
    case 2:
      for (size_t i = 0; i < bytes; ++i) row[i] = uint8_t(row[i] + prior[i]);
      return true;
    case 3:
      for (size_t i = 0; i < bytes; ++i)
        row[i] = uint8_t(row[i] + ((i >= bpp ? row[i - bpp] : 0) + prior[i]) / 2);
      return true;
    case 4:
      for (size_t i = 0; i < bytes; ++i)
        row[i] = uint8_t(row[i] + paeth(i >= bpp ? row[i - bpp] : 0, prior[i], i >= bpp ? prior[i - bpp] : 0));
      return true;
    default: return false;
  }
}

struct Inflater {
  z_stream z{};
  bool open = false;
  ~Inflater() {
    if (open) inflateEnd(&z);
  }
};

struct BandJob {
  const Layout& l;
  int channels;
  uint8_t* pixels;            // the result, rows packed
  std::vector<uint64_t> row;  // a band's first row
  std::vector<uint32_t> adler;
  std::vector<size_t> bytes;  // a band's inflated bytes
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
};

// Band k's compressed bytes, its zlib header and trailer left out, once its
// chunk's checksum holds.
bool bandInput(const Layout& l, size_t k, const uint8_t*& in, size_t& n) {
  in = l.chunk[k] + 4;
  n = l.length[k];
  if (uint32_t(crc32_z(0, l.chunk[k], n + 4)) != readU32(in + n)) return false;
  if (k == 0) {
    // The zlib header: deflate, a window zlib can hold, no preset dictionary.
    if (n < 2 || (in[0] & 0x0f) != 8 || (in[0] >> 4) > 7 || (in[1] & 0x20) || (in[0] * 256u + in[1]) % 31 != 0)
      return false;
    in += 2;
    n -= 2;
  }
  if (k + 1 == l.chunk.size()) {
    if (n < 4) return false;
    n -= 4;
  }
  return true;
}

// One row and its filter byte into `row`; false when the stream can't give it.
bool inflateRow(z_stream& z, uint8_t* row, size_t bytes, bool& ended) {
  z.next_out = row;
  z.avail_out = uInt(bytes);
  while (z.avail_out > 0 && !ended) {
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) ended = true;
    else if (rc != Z_OK) return false;
  }
  return z.avail_out == 0;
}

// Past the band's rows: nothing more comes out, all its bytes are read, and
// it ends the stream if it is the last band, else between blocks on a byte
// (a band that ran on into the next could not be read alone).
bool bandEnds(z_stream& z, bool last, bool ended) {
  uint8_t spare;
  z.next_out = &spare;
  z.avail_out = 1;
  int rc = ended ? Z_STREAM_END : Z_OK;
  while (rc == Z_OK && !(z.avail_in == 0 && (z.data_type & (128 | 64)) == 128)) rc = inflate(&z, Z_BLOCK);
  if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return false;
  if (z.avail_out != 1 || z.avail_in != 0) return false;
  return last ? rc == Z_STREAM_END : rc != Z_STREAM_END && (z.data_type & (128 | 64 | 63)) == 128;
}

// Band k into the result a row at a time: inflated, unfiltered, widened to
// RGBA if asked. rows holds two of the file's rows with their filter bytes.
bool decodeBand(BandJob& job, size_t k, std::vector<uint8_t>& rows) {
  const Layout& l = job.l;
  const size_t stride = size_t(l.width) * size_t(l.from), rowBytes = stride + 1, bpp = size_t(l.from);
  if (rowBytes >= size_t(UINT_MAX)) return false;
  const uint8_t* in;
  size_t n;
  if (!bandInput(l, k, in, n)) return false;
  Inflater inf;
  if (inflateInit2(&inf.z, -15) != Z_OK) return false;
  inf.open = true;
  inf.z.next_in = const_cast<Bytef*>(in);
  inf.z.avail_in = uInt(n);
  rows.assign(2 * rowBytes, 0);  // the first band's first row has zeros above
  uint8_t *cur = rows.data(), *prior = rows.data() + rowBytes;
  uint32_t adler = 1;
  bool ended = false;
  const size_t outStride = size_t(l.width) * size_t(job.channels);
  for (size_t r = 0; r < l.rows[k]; ++r, std::swap(cur, prior)) {
    if (!inflateRow(inf.z, cur, rowBytes, ended)) return false;
    adler = uint32_t(adler32_z(adler, cur, rowBytes));
    const int filter = cur[0];
    // A band after the first can't see the row above it.
    if (r == 0 && k > 0 && filter > 1) return false;
    if (!unfilter(filter, cur + 1, prior + 1, stride, bpp)) return false;
    uint8_t* dst = job.pixels + (job.row[k] + r) * outStride;
    if (job.channels == l.from) {
      std::memcpy(dst, cur + 1, stride);
      continue;
    }
    // Opaque RGBA, as the ordinary decode widens grey and RGB.
    for (size_t x = 0; x < size_t(l.width); ++x) {
      const uint8_t* src = cur + 1 + x * bpp;
      dst[4 * x] = src[0];
      dst[4 * x + 1] = src[bpp == 3 ? 1 : 0];
      dst[4 * x + 2] = src[bpp == 3 ? 2 : 0];
      dst[4 * x + 3] = 255;
    }
  }
  if (!bandEnds(inf.z, k + 1 == l.chunk.size(), ended)) return false;
  job.adler[k] = adler;
  job.bytes[k] = l.rows[k] * rowBytes;
  return true;
}

void runBands(BandJob& job) {
  std::vector<uint8_t> rows;
  try {
    for (size_t k; !job.failed.load(std::memory_order_relaxed) && (k = job.next.fetch_add(1)) < job.l.rows.size();)
      if (!decodeBand(job, k, rows)) job.failed.store(true);
  } catch (...) {
    job.failed.store(true);  // out of memory: the ordinary decode answers
  }
}

}  // namespace

bool encodePngBands(const uint8_t* pixels, int width, int height, int channels, int rowsPerBand, int level,
                    std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  if (!pixels || width <= 0 || height <= 0 || (channels != 1 && channels != 3) || rowsPerBand <= 0 ||
      size_t(width) * size_t(channels) >= size_t(INT_MAX)) {
    *error = "can't write PNG: bad picture";
    return false;
  }
  rowsPerBand = std::min(rowsPerBand, height);
  if (size_t(rowsPerBand) * (size_t(width) * size_t(channels) + 1) >= size_t(UINT_MAX)) {
    *error = "can't write PNG: bands too large";
    return false;
  }
  const size_t bands = size_t((int64_t(height) + rowsPerBand - 1) / rowsPerBand);
  if (bands > size_t(kMaxPngBands)) {
    *error = "can't write PNG: too many bands";
    return false;
  }
  Deflater d;
  if (deflateInit(&d.z, std::clamp(level, 0, 9)) != Z_OK) {
    *error = "can't write PNG: out of memory";
    return false;
  }
  d.open = true;
  const size_t stride = size_t(width) * size_t(channels);
  out->insert(out->end(), kSignature, kSignature + 8);
  std::vector<uint8_t> head;
  putU32(head, uint32_t(width));
  putU32(head, uint32_t(height));
  const uint8_t rest[5] = {8, uint8_t(channels == 3 ? 2 : 0), 0, 0, 0};
  head.insert(head.end(), rest, rest + 5);
  putChunk(*out, "IHDR", head.data(), head.size());
  std::vector<uint8_t> table;
  putU32(table, uint32_t(bands));
  for (size_t k = 0; k < bands; ++k)
    putU32(table, uint32_t(std::min<int64_t>(rowsPerBand, height - int64_t(k) * rowsPerBand)));
  putChunk(*out, "vlBD", table.data(), table.size());
  std::vector<uint8_t> filtered, packed;
  for (size_t k = 0; k < bands; ++k) {
    const size_t y0 = k * size_t(rowsPerBand), y1 = std::min(size_t(height), y0 + size_t(rowsPerBand));
    filtered.resize((y1 - y0) * (stride + 1));
    for (size_t y = y0; y < y1; ++y)
      subFilterRow(pixels + y * stride, stride, channels, filtered.data() + (y - y0) * (stride + 1));
    packed.clear();
    // Each band starts afresh: a full flush ends it on a byte, with no
    // reference into it from the next.
    if (!deflateAll(d.z, filtered.data(), filtered.size(), k + 1 < bands ? Z_FULL_FLUSH : Z_FINISH, packed) ||
        packed.size() > size_t(INT_MAX)) {
      out->clear();
      *error = "can't write PNG: deflate failed";
      return false;
    }
    putChunk(*out, "IDAT", packed.data(), packed.size());
  }
  putChunk(*out, "IEND", nullptr, 0);
  return true;
}

bool decodePngBands(const uint8_t* data, size_t size, const DecodeOptions& options, Decoded* out) {
  Layout l;
  if (!readLayout(data, size, l)) return false;
  if (options.sixteenBit || (options.channels != l.from && options.channels != 4)) return false;
  if (int64_t(l.width) * int64_t(l.height) > options.maxPixels) return false;
  std::vector<uint8_t> pixels(size_t(l.width) * size_t(l.height) * size_t(options.channels));
  BandJob job{l, options.channels, pixels.data(), {}, {}, {}};
  const size_t bands = l.rows.size();
  job.row.resize(bands);
  job.adler.resize(bands);
  job.bytes.resize(bands);
  for (size_t k = 1; k < bands; ++k) job.row[k] = job.row[k - 1] + l.rows[k - 1];
  std::vector<std::thread> helpers;
  const unsigned want = std::min<unsigned>({unsigned(bands) - 1, std::max(1u, std::thread::hardware_concurrency()) - 1,
                                            kMaxHelpers});
  for (unsigned i = 0; i < want; ++i) {
    try {
      helpers.emplace_back([&job] { runBands(job); });
    } catch (...) {
      break;  // a thread refused: the bands left run here
    }
  }
  runBands(job);
  for (std::thread& t : helpers) t.join();
  if (job.failed.load()) return false;
  // The stream's checksum, from the bands'.
  uint32_t adler = job.adler[0];
  for (size_t k = 1; k < bands; ++k) adler = uint32_t(adler32_combine(adler, job.adler[k], z_off_t(job.bytes[k])));
  const uint8_t* last = l.chunk.back() + 4 + l.length.back();
  if (adler != readU32(last - 4)) return false;
  out->width = l.width;
  out->height = l.height;
  out->channels = options.channels;
  out->bytesPerSample = 1;
  out->pixels = std::move(pixels);
  return true;
}

}  // namespace codec
