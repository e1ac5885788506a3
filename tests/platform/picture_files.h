#pragma once
// Picture files made byte by byte for the codec tests: PNGs with any header,
// chunk or checksum, JPEGs from libjpeg-turbo, and ways to damage both.
#include <turbojpeg.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace picfiles {

inline void put32(std::string& s, uint32_t v) {
  for (int k = 24; k >= 0; k -= 8) s.push_back(char((v >> k) & 0xff));
}

inline std::string chunk(const char* type, const std::string& data) {
  std::string c;
  put32(c, uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  c += body;
  put32(c, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  return c;
}

inline std::string ihdr(uint32_t w, uint32_t h, int depth, int colourType) {
  std::string d;
  put32(d, w);
  put32(d, h);
  d.push_back(char(depth));
  d.push_back(char(colourType));
  d += std::string(3, '\0');  // deflate, adaptive filters, no interlace
  return chunk("IHDR", d);
}

inline std::string zlibOf(const std::string& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                uLong(raw.size()), 6) != Z_OK)
    throw std::runtime_error("zlib failed");
  out.resize(size);
  return out;
}

inline const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// rows: packed samples of each row (big-endian for 16-bit), filter 0 added here.
inline std::string png(uint32_t w, uint32_t h, int depth, int colourType, const std::vector<std::string>& rows,
                       const std::string& beforeData = {}) {
  std::string raw;
  for (const std::string& r : rows) raw += '\0' + r;
  return kSignature + ihdr(w, h, depth, colourType) + beforeData + chunk("IDAT", zlibOf(raw)) + chunk("IEND", "");
}

// Offset of the first chunk of that type (its length field), or npos.
inline size_t findChunk(const std::string& file, const char* type) {
  const size_t at = file.find(std::string(type, 4), 8);
  return at == std::string::npos ? at : at - 4;
}

// w x h RGB (channels 3) or grey (channels 1) JPEG at quality 90.
inline std::string jpeg(int w, int h, int channels, bool progressive) {
  std::vector<uint8_t> px(size_t(w) * h * size_t(channels));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) px[(size_t(y) * w + x) * channels + c] = uint8_t((x * 7 + y * 3 + c * 80) & 255);
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
  const int rc = tjCompress2(tj, px.data(), w, 0, h, channels == 1 ? TJPF_GRAY : TJPF_RGB, &out, &size,
                             channels == 1 ? TJSAMP_GRAY : TJSAMP_420, 90, flags);
  std::string file;
  if (rc == 0) file.assign(reinterpret_cast<const char*>(out), size);
  tjFree(out);
  tjDestroy(tj);
  if (rc != 0) throw std::runtime_error("tjCompress2 failed");
  return file;
}

// A Huffman table whose code counts add up past 256: the kind of table that
// once sent a decoder past the end of its size table.
inline std::string badHuffmanTable(std::string file) {
  const size_t dht = file.find("\xff\xc4");
  if (dht == std::string::npos) throw std::runtime_error("no DHT");
  for (size_t k = 0; k < 16; ++k) file[dht + 5 + k] = char(0x20);
  return file;
}

// The frame header's height and width set to h x w.
inline std::string jpegSize(std::string file, int w, int h) {
  size_t sof = file.find("\xff\xc0");
  if (sof == std::string::npos) sof = file.find("\xff\xc2");
  if (sof == std::string::npos) throw std::runtime_error("no SOF");
  file[sof + 5] = char(h >> 8);
  file[sof + 6] = char(h & 0xff);
  file[sof + 7] = char(w >> 8);
  file[sof + 8] = char(w & 0xff);
  return file;
}

}  // namespace picfiles
