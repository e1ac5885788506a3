// Picture codec over libspng (PNG) and libjpeg-turbo's libjpeg interface
// (JPEG). A file is told by its first bytes; a PNG no larger than its pixels
// need is decoded from memory, a larger one and every JPEG stream from the
// file. The size is read from the header and checked before any pixel is
// decoded. Every call owns its own decoder context, so error texts never
// leak from one file (or thread) to another.
#include "platform/picture_codec.h"

#include <spng.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/file_read.h"
#include "platform/files.h"
#include "platform/png_bands.h"
#include "platform/written_by.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace codec {

namespace {

// A picture file above this is refused before it is read.
constexpr long kMaxFileBytes = 1L << 30;
// Ancillary chunks (text, profiles) are bounded so a file can't make the
// decoder hold more than this on the side.
constexpr size_t kMaxChunkBytes = size_t(16) << 20;
constexpr size_t kMaxChunkCacheBytes = size_t(64) << 20;
// Progressive JPEGs with more scans than this are refused: each scan walks
// the whole picture, so a small file could otherwise cost minutes.
constexpr int kMaxJpegScans = 500;
// A JPEG file's first scan starts within this many bytes (its metadata, at
// most 64 KB a marker, comes first): a file that starts like a JPEG and
// then holds no picture is refused here, not scanned to its end.
constexpr uint64_t kMaxJpegHeaderBytes = uint64_t(64) << 20;

// A picture file opened for reading (regular files only, never waiting on a
// FIFO put in its place) with its first bytes, which tell what it is before
// anything more is read.
struct PictureFile {
  platform::RegularFile file;
  uint8_t head[64] = {};
  size_t headSize = 0;
};

bool openPicture(const std::string& path, PictureFile* pf, std::string* error) {
  const platform::FileRead opened = pf->file.open(path);
  if (!opened) {
    *error = "can't open " + path + ": " +
             (opened.fault == platform::ReadFault::notRegular ? std::string("not a regular file")
                                                             : std::string(std::strerror(opened.error)));
    return false;
  }
  if (pf->file.size() > kMaxFileBytes) {
    *error = "can't read picture: file too large";
    return false;
  }
  if (!pf->file.readAt(0, pf->head, sizeof pf->head, &pf->headSize)) {
    *error = "can't read " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The whole file, no more than the size it had when opened.
bool readWhole(const PictureFile& pf, const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  bytes->resize(size_t(pf.file.size()));
  size_t got = 0;
  if (!pf.file.readAt(0, bytes->data(), bytes->size(), &got)) {
    *error = "can't read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (got != bytes->size()) {
    *error = "can't read picture: the file changed while it was read";
    return false;
  }
  return true;
}

// Sequential reads of an opened file through a buffer, for the decoders
// that stream: a file larger than its picture needs is never held whole.
class FileStream {
 public:
  explicit FileStream(const platform::RegularFile& file) : file_(file), buffer_(size_t(64) << 10) {}
  // Exactly n bytes, else false (the end came first, or a read failed).
  bool read(uint8_t* to, size_t n) {
    while (n > 0) {
      if (at_ == end_ && !refill()) return false;
      const size_t take = std::min(n, end_ - at_);
      std::memcpy(to, buffer_.data() + at_, take);
      at_ += take;
      to += take;
      n -= take;
    }
    return true;
  }
  // Up to the buffer's size; none at the end.
  size_t readSome(const uint8_t** at) {
    if (at_ == end_ && !refill()) return 0;
    *at = buffer_.data() + at_;
    const size_t n = end_ - at_;
    at_ = end_;
    return n;
  }
  void skip(uint64_t n) {
    const size_t inBuffer = std::min<uint64_t>(n, end_ - at_);
    at_ += inBuffer;
    offset_ += n - inBuffer;
  }
  bool failed() const { return failed_; }
  void rewind() {
    offset_ = 0;
    at_ = end_ = 0;
    failed_ = false;
  }
  // Reads stop at this offset, as at the file's end.
  void setLimit(uint64_t limit) { limit_ = limit; }

 private:
  bool refill() {
    size_t got = 0;
    const size_t want = size_t(std::min<uint64_t>(buffer_.size(), offset_ < limit_ ? limit_ - offset_ : 0));
    if (want > 0 && !file_.readAt(offset_, buffer_.data(), want, &got)) failed_ = true;
    offset_ += got;
    at_ = 0;
    end_ = got;
    return got > 0;
  }
  const platform::RegularFile& file_;
  std::vector<uint8_t> buffer_;
  uint64_t offset_ = 0;  // the next byte to buffer
  uint64_t limit_ = UINT64_MAX;
  size_t at_ = 0, end_ = 0;
  bool failed_ = false;
};

bool isPng(const uint8_t* d, size_t n) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  return d && n >= 8 && std::memcmp(d, sig, 8) == 0;
}
bool isJpeg(const uint8_t* d, size_t n) { return d && n >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff; }

std::string pngError(int code) { return std::string("damaged PNG: ") + spng_strerror(code); }

struct SpngFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using Spng = std::unique_ptr<spng_ctx, SpngFree>;

int readPngStream(spng_ctx*, void* user, void* to, size_t n) {
  FileStream* in = static_cast<FileStream*>(user);
  if (in->read(static_cast<uint8_t*>(to), n)) return 0;
  return in->failed() ? SPNG_IO_ERROR : SPNG_IO_EOF;
}

// Opens a PNG decoder on the bytes, or on a file streamed when `in` is
// given, and reads the header.
Spng openPng(const uint8_t* data, size_t size, spng_ihdr* ihdr, std::string* error, FileStream* in = nullptr) {
  Spng ctx(spng_ctx_new(0));
  if (!ctx) {
    *error = "can't read picture: out of memory";
    return nullptr;
  }
  spng_set_chunk_limits(ctx.get(), kMaxChunkBytes, kMaxChunkCacheBytes);
  int rc = in ? spng_set_png_stream(ctx.get(), readPngStream, in) : spng_set_png_buffer(ctx.get(), data, size);
  if (!rc) rc = spng_get_ihdr(ctx.get(), ihdr);
  if (rc) {
    *error = pngError(rc);
    return nullptr;
  }
  return ctx;
}

// The bytes of filtered rows a PNG's pixels take before compression, the
// interlaced passes' extra filter bytes and rounding included.
uint64_t pngRawBytes(const spng_ihdr& h) {
  const unsigned samples = h.color_type == SPNG_COLOR_TYPE_TRUECOLOR         ? 3
                           : h.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 4
                           : h.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
                                                                             : 1;
  const uint64_t rowBytes = (uint64_t(h.width) * samples * h.bit_depth + 7) / 8 + 1;
  return (rowBytes + (h.interlace_method ? 15 : 0)) * uint64_t(h.height);
}

// A PNG file no larger than this is decoded from memory: its pixels stored
// without compression (every deflate block adds a few bytes; a poor encoder
// an eighth more), and a megabyte of chunks beside them. A larger file
// holds more than its picture needs (an animation's other frames, big
// metadata, trailing bytes) and is streamed, so it never costs its size.
uint64_t pngInMemoryBytes(const spng_ihdr& h) {
  const uint64_t raw = pngRawBytes(h);
  return raw + raw / 8 + (uint64_t(1) << 20);
}

int pngChannels(const spng_ihdr& h) {
  switch (h.color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE: return 1;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
    default: return 3;  // indexed: RGB, or RGBA once a tRNS chunk is seen
  }
}

bool probePng(const uint8_t* data, size_t size, PictureInfo* info, std::string* error) {
  spng_ihdr h{};
  if (!openPng(data, size, &h, error)) return false;
  info->width = int(h.width);
  info->height = int(h.height);
  info->channels = pngChannels(h);
  info->bitsPerChannel = h.bit_depth == 16 ? 16 : 8;
  return true;
}

// ---- JPEG ----
// libjpeg leaves a failed decode by longjmp, so everything it touches lives in
// plain structs set up before the jump point, and no C++ object with a
// destructor is made between setjmp and the library calls.

struct JpegFault {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

struct JpegProgress {
  jpeg_progress_mgr mgr;
  JpegFault* fault;
};

void jpegFail(j_common_ptr c) {
  JpegFault* f = reinterpret_cast<JpegFault*>(c->err);
  c->err->format_message(c, f->text);
  std::longjmp(f->jump, 1);
}

// Warnings (corrupt data the library can step over, a file cut short) are
// counted, not printed: the picture still comes out whole.
void jpegMessage(j_common_ptr c, int level) {
  if (level < 0) ++c->err->num_warnings;
}

void jpegProgress(j_common_ptr c) {
  const j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(c);
  if (d->input_scan_number > kMaxJpegScans) {
    JpegProgress* p = reinterpret_cast<JpegProgress*>(c->progress);
    std::snprintf(p->fault->text, sizeof p->fault->text, "more than %d scans", kMaxJpegScans);
    std::longjmp(p->fault->jump, 1);
  }
}

// A JPEG read from a file as the decoder asks for it, as libjpeg's own
// file source does: a file cut short ends with an end marker and a warning.
struct JpegFileSource {
  jpeg_source_mgr mgr;
  FileStream* in;
};

void jpegSourceStart(j_decompress_ptr) {}
void jpegSourceEnd(j_decompress_ptr) {}

boolean jpegSourceFill(j_decompress_ptr c) {
  static const JOCTET kEnd[2] = {0xff, JPEG_EOI};
  JpegFileSource* src = reinterpret_cast<JpegFileSource*>(c->src);
  const uint8_t* at = nullptr;
  const size_t n = src->in->readSome(&at);
  if (n == 0) {
    if (src->in->failed()) ERREXIT(c, JERR_FILE_READ);
    WARNMS(c, JWRN_JPEG_EOF);
    src->mgr.next_input_byte = kEnd;
    src->mgr.bytes_in_buffer = 2;
    return TRUE;
  }
  src->mgr.next_input_byte = at;
  src->mgr.bytes_in_buffer = n;
  return TRUE;
}

void jpegSourceSkip(j_decompress_ptr c, long count) {
  if (count <= 0) return;
  JpegFileSource* src = reinterpret_cast<JpegFileSource*>(c->src);
  if (size_t(count) <= src->mgr.bytes_in_buffer) {
    src->mgr.next_input_byte += count;
    src->mgr.bytes_in_buffer -= size_t(count);
    return;
  }
  src->in->skip(uint64_t(count) - src->mgr.bytes_in_buffer);
  src->mgr.bytes_in_buffer = 0;
}

void jpegFileSource(j_decompress_ptr c, JpegFileSource* src, FileStream* in) {
  std::memset(src, 0, sizeof *src);
  src->in = in;
  src->mgr.init_source = jpegSourceStart;
  src->mgr.fill_input_buffer = jpegSourceFill;
  src->mgr.skip_input_data = jpegSourceSkip;
  src->mgr.resync_to_restart = jpeg_resync_to_restart;
  src->mgr.term_source = jpegSourceEnd;
  c->src = &src->mgr;
}

struct JpegJob {
  // in: the bytes, or a file when `in` is set
  const uint8_t* data;
  size_t size;
  FileStream* in;
  bool decode;             // false: header only
  J_COLOR_SPACE outSpace;  // when decoding
  int outComponents;
  uint8_t* out;  // outComponents bytes per pixel, width x height
  // out
  int width, height, components;
  J_COLOR_SPACE space;
  char text[JMSG_LENGTH_MAX];
};

bool runJpeg(JpegJob* job) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  JpegFault fault;
  std::memset(&fault, 0, sizeof fault);
  JpegProgress progress;
  std::memset(&progress, 0, sizeof progress);
  cinfo.err = jpeg_std_error(&fault.mgr);
  fault.mgr.error_exit = jpegFail;
  fault.mgr.emit_message = jpegMessage;
  progress.mgr.progress_monitor = jpegProgress;
  progress.fault = &fault;
  if (setjmp(fault.jump)) {
    std::memcpy(job->text, fault.text, sizeof job->text);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress.mgr;
  JpegFileSource fileSource;
  if (job->in) {
    job->in->rewind();
    job->in->setLimit(kMaxJpegHeaderBytes);
    jpegFileSource(&cinfo, &fileSource, job->in);
  }
  else
    jpeg_mem_src(&cinfo, job->data, static_cast<unsigned long>(job->size));
  jpeg_read_header(&cinfo, TRUE);
  if (job->in) job->in->setLimit(UINT64_MAX);
  job->width = int(cinfo.image_width);
  job->height = int(cinfo.image_height);
  job->components = cinfo.num_components;
  job->space = cinfo.jpeg_color_space;
  if (job->decode) {
    cinfo.out_color_space = job->outSpace;
    jpeg_start_decompress(&cinfo);
    if (int(cinfo.output_width) != job->width || int(cinfo.output_height) != job->height ||
        cinfo.output_components != job->outComponents) {
      std::snprintf(job->text, sizeof job->text, "unexpected output layout");
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    const size_t stride = size_t(job->width) * size_t(job->outComponents);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = job->out + size_t(cinfo.output_scanline) * stride;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool jpegHeader(const uint8_t* data, size_t size, JpegJob* job, std::string* error, FileStream* in = nullptr) {
  std::memset(job, 0, sizeof *job);
  job->data = data;
  job->size = size;
  job->in = in;
  if (size > ULONG_MAX || !runJpeg(job)) {
    *error = std::string("damaged JPEG: ") + (job->text[0] ? job->text : "unreadable header");
    return false;
  }
  if (job->width <= 0 || job->height <= 0) {
    *error = "damaged JPEG: zero size";
    return false;
  }
  return true;
}

bool probeJpeg(const uint8_t* data, size_t size, PictureInfo* info, std::string* error, FileStream* in = nullptr) {
  JpegJob job;
  if (!jpegHeader(data, size, &job, error, in)) return false;
  info->width = job.width;
  info->height = job.height;
  info->channels = job.components == 1 ? 1 : 3;
  info->bitsPerChannel = 8;
  return true;
}

bool fits(int w, int h, const DecodeOptions& options, std::string* error) {
  if (w <= 0 || h <= 0 || int64_t(w) * int64_t(h) > options.maxPixels) {
    *error = tooLargeText(w, h);
    return false;
  }
  return true;
}

bool pngFits(const spng_ihdr& h, const DecodeOptions& options, std::string* error) {
  return h.width <= uint32_t(INT_MAX) && h.height <= uint32_t(INT_MAX) &&
         fits(int(h.width), int(h.height), options, error);
}

// Luma as the project's pictures have always had it: (77 R + 150 G + 29 B) / 256.
template <class T>
T luma(T r, T g, T b) {
  return T((uint32_t(r) * 77u + uint32_t(g) * 150u + uint32_t(b) * 29u) >> 8);
}

// RGBA (8 or 16 bit) to the channels and sample size asked for.
template <class In, class Out>
void convert(const In* src, size_t pixels, int channels, Out* dst) {
  constexpr bool widen = sizeof(Out) > sizeof(In);
  constexpr bool narrow = sizeof(Out) < sizeof(In);
  auto cast = [](In v) -> Out {
    if constexpr (widen) return Out(uint32_t(v) * 257u);
    else if constexpr (narrow) return Out(v >> 8);
    else return Out(v);
  };
  for (size_t i = 0; i < pixels; ++i, src += 4, dst += channels) {
    switch (channels) {
      case 1: dst[0] = cast(luma(src[0], src[1], src[2])); break;
      case 2:
        dst[0] = cast(luma(src[0], src[1], src[2]));
        dst[1] = cast(src[3]);
        break;
      case 3:
        for (int c = 0; c < 3; ++c) dst[c] = cast(src[c]);
        break;
      default:
        for (int c = 0; c < 4; ++c) dst[c] = cast(src[c]);
        break;
    }
  }
}

void finish(int w, int h, const DecodeOptions& options, Decoded* out) {
  out->width = w;
  out->height = h;
  out->channels = options.channels;
  out->bytesPerSample = options.sixteenBit ? 2 : 1;
}

// 8-bit grey or RGB rows the codec can keep as the file has them: grey
// asked as grey, RGB as RGB, and either as RGBA when the file has no tRNS
// (which would make alpha). spng widens a pixel at a time through its
// general path; here the rows come out as they are, widened after, to the
// same bytes: luma of an even grey is the grey, and alpha is opaque. The
// file's channel count, 0 for the general path, -1 on a damaged chunk.
int keptChannels(spng_ctx* ctx, const spng_ihdr& h, const DecodeOptions& options, std::string* error) {
  if (options.sixteenBit || h.bit_depth != 8 || h.interlace_method != SPNG_INTERLACE_NONE) return 0;
  const int from = h.color_type == SPNG_COLOR_TYPE_GRAYSCALE ? 1 : h.color_type == SPNG_COLOR_TYPE_TRUECOLOR ? 3 : 0;
  if (from == 0 || (options.channels != from && options.channels != 4)) return 0;
  if (options.channels == 4) {
    spng_trns trns{};
    const int rc = spng_get_trns(ctx, &trns);
    if (rc == 0) return 0;
    if (rc != SPNG_ECHUNKAVAIL) {
      *error = pngError(rc);
      return -1;
    }
  }
  return from;
}

// Opaque RGBA from `from` channels a pixel, in place from the last pixel
// back: a pixel's four bytes never reach a source pixel not yet read.
void widenToRgba(uint8_t* px, size_t count, int from) {
  for (size_t i = count; i-- > 0;) {
    const uint8_t* src = px + i * size_t(from);
    const uint8_t r = src[0], g = from == 3 ? src[1] : r, b = from == 3 ? src[2] : r;
    uint8_t* dst = px + i * 4;
    dst[0] = r, dst[1] = g, dst[2] = b, dst[3] = 255;
  }
}

bool decodeKept(spng_ctx* ctx, int w, int ht, int from, const DecodeOptions& options, Decoded* out,
                std::string* error) {
  const size_t count = size_t(w) * size_t(ht);
  size_t bytes = 0;
  int rc = spng_decoded_image_size(ctx, SPNG_FMT_PNG, &bytes);
  if (!rc && bytes != count * size_t(from)) rc = SPNG_EOVERFLOW;
  if (rc) {
    *error = pngError(rc);
    return false;
  }
  std::vector<uint8_t> px(count * size_t(options.channels));
  rc = spng_decode_image(ctx, px.data(), bytes, SPNG_FMT_PNG, 0);
  if (!rc) rc = spng_decode_chunks(ctx);
  if (rc) {
    *error = pngError(rc);
    return false;
  }
  if (options.channels == 4) widenToRgba(px.data(), count, from);
  finish(w, ht, options, out);
  out->pixels = std::move(px);
  return true;
}

bool decodePng(const uint8_t* data, size_t size, const DecodeOptions& options, Decoded* out, std::string* error,
               FileStream* in = nullptr) {
  // The bundle's banded pictures decode their bands side by side.
  if (!in && decodePngBands(data, size, options, out)) return true;
  spng_ihdr h{};
  Spng ctx = openPng(data, size, &h, error, in);
  if (!ctx) return false;
  if (!pngFits(h, options, error)) return false;
  const int w = int(h.width), ht = int(h.height);
  const size_t count = size_t(w) * size_t(ht);
  if (const int kept = keptChannels(ctx.get(), h, options, error)) {
    if (kept < 0) return false;
    return decodeKept(ctx.get(), w, ht, kept, options, out, error);
  }
  const bool wide = h.bit_depth == 16;
  const int fmt = wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
  size_t bytes = 0;
  int rc = spng_decoded_image_size(ctx.get(), fmt, &bytes);
  if (rc) {
    *error = pngError(rc);
    return false;
  }
  std::vector<uint8_t> rgba(bytes);
  rc = spng_decode_image(ctx.get(), rgba.data(), rgba.size(), fmt, SPNG_DECODE_TRNS);
  // The rest of the file too: the last data chunk's checksum is only read here.
  if (!rc) rc = spng_decode_chunks(ctx.get());
  if (rc) {
    *error = pngError(rc);
    return false;
  }
  finish(w, ht, options, out);
  if (!wide && !options.sixteenBit && options.channels == 4) {
    out->pixels = std::move(rgba);
    return true;
  }
  out->pixels.resize(count * size_t(options.channels) * size_t(out->bytesPerSample));
  if (wide) {
    const auto* src = reinterpret_cast<const uint16_t*>(rgba.data());
    if (options.sixteenBit)
      convert(src, count, options.channels, reinterpret_cast<uint16_t*>(out->pixels.data()));
    else
      convert(src, count, options.channels, out->pixels.data());
  } else {
    if (options.sixteenBit)
      convert(rgba.data(), count, options.channels, reinterpret_cast<uint16_t*>(out->pixels.data()));
    else
      convert(rgba.data(), count, options.channels, out->pixels.data());
  }
  return true;
}

// Adobe CMYK/YCCK files store inverted inks: red is C·K, and so on.
void cmykToRgba(const uint8_t* cmyk, size_t pixels, uint8_t* rgba) {
  for (size_t i = 0; i < pixels; ++i, cmyk += 4, rgba += 4) {
    const unsigned k = cmyk[3];
    for (int c = 0; c < 3; ++c) rgba[c] = uint8_t((cmyk[c] * k + 127u) / 255u);
    rgba[3] = 255;
  }
}

bool decodeJpeg(const uint8_t* data, size_t size, const DecodeOptions& options, Decoded* out, std::string* error,
                FileStream* in = nullptr) {
  JpegJob job;
  if (!jpegHeader(data, size, &job, error, in)) return false;
  if (!fits(job.width, job.height, options, error)) return false;
  const int w = job.width, h = job.height;
  const size_t count = size_t(w) * size_t(h);
  const bool inks = job.space == JCS_CMYK || job.space == JCS_YCCK;
  // Grey results take the luma plane itself; the rest decode to RGBA.
  const bool grey = options.channels <= 2 && !inks;
  std::vector<uint8_t> raw(count * size_t(grey ? 1 : 4));
  job.decode = true;
  job.outSpace = grey ? JCS_GRAYSCALE : inks ? JCS_CMYK : JCS_EXT_RGBA;
  job.outComponents = grey ? 1 : 4;
  job.out = raw.data();
  if (!runJpeg(&job)) {
    *error = std::string("damaged JPEG: ") + (job.text[0] ? job.text : "unreadable data");
    return false;
  }
  if (inks) cmykToRgba(raw.data(), count, raw.data());
  finish(w, h, options, out);
  out->pixels.resize(count * size_t(options.channels) * size_t(out->bytesPerSample));
  if (grey) {
    const size_t stride = size_t(options.channels);
    for (size_t i = 0; i < count; ++i) {
      if (options.sixteenBit) {
        auto* d = reinterpret_cast<uint16_t*>(out->pixels.data()) + i * stride;
        d[0] = uint16_t(raw[i] * 257u);
        if (stride == 2) d[1] = 0xffff;
      } else {
        uint8_t* d = out->pixels.data() + i * stride;
        d[0] = raw[i];
        if (stride == 2) d[1] = 0xff;
      }
    }
  } else if (options.sixteenBit) {
    convert(raw.data(), count, options.channels, reinterpret_cast<uint16_t*>(out->pixels.data()));
  } else if (options.channels == 4) {
    out->pixels = std::move(raw);
  } else {
    convert(raw.data(), count, options.channels, out->pixels.data());
  }
  return true;
}

}  // namespace

std::string tooLargeText(int width, int height) {
  return "picture too large: " + std::to_string(width) + "x" + std::to_string(height);
}

bool probeMemory(const uint8_t* data, size_t size, PictureInfo* info, std::string* error) {
  *info = {};
  error->clear();
  if (isPng(data, size)) return probePng(data, size, info, error);
  if (isJpeg(data, size)) return probeJpeg(data, size, info, error);
  *error = "not a PNG or JPEG file";
  return false;
}

bool probeFile(const std::string& path, PictureInfo* info, std::string* error) {
  *info = {};
  error->clear();
  PictureFile pf;
  if (!openPicture(path, &pf, error)) return false;
  // A PNG says its size in its first chunk, which the first bytes hold. A
  // JPEG's frame header may follow large metadata: the file is read up to
  // it and no further.
  if (isJpeg(pf.head, pf.headSize)) {
    FileStream in(pf.file);
    return probeJpeg(nullptr, 0, info, error, &in);
  }
  return probeMemory(pf.head, pf.headSize, info, error);
}

namespace {

// Decodes in the way the caller's options and the file's kind pick, with
// out left empty on failure. `decode` runs the decoder; its failure to
// find memory is a failure to read.
template <class Decode>
bool decodeGuarded(const DecodeOptions& options, Decoded* out, std::string* error, Decode decode) {
  *out = {};
  error->clear();
  if (options.channels < 1 || options.channels > 4) {
    *error = "can't read picture: bad channel count";
    return false;
  }
  bool ok = false;
  try {
    ok = decode();
  } catch (const std::bad_alloc&) {
    *error = "can't read picture: out of memory";
    ok = false;
  }
  if (!ok) *out = {};
  return ok;
}

const char* notAccepted(const DecodeOptions& options) {
  return options.accept == Accept::PngOnly ? "not a PNG file" : "not a PNG or JPEG file";
}

}  // namespace

bool decodeMemory(const uint8_t* data, size_t size, const DecodeOptions& options, Decoded* out,
                  std::string* error) {
  return decodeGuarded(options, out, error, [&] {
    if (isPng(data, size)) return decodePng(data, size, options, out, error);
    if (isJpeg(data, size) && options.accept != Accept::PngOnly) return decodeJpeg(data, size, options, out, error);
    *error = notAccepted(options);
    return false;
  });
}

bool decodeFile(const std::string& path, const DecodeOptions& options, Decoded* out, std::string* error) {
  return decodeGuarded(options, out, error, [&] {
    PictureFile pf;
    if (!openPicture(path, &pf, error)) return false;
    // Told by the first bytes: nothing more of a file that is no picture
    // is read.
    if (isJpeg(pf.head, pf.headSize) && options.accept != Accept::PngOnly) {
      FileStream in(pf.file);
      return decodeJpeg(nullptr, 0, options, out, error, &in);
    }
    if (!isPng(pf.head, pf.headSize)) {
      *error = notAccepted(options);
      return false;
    }
    // The header's size is checked before the rest is read; a file larger
    // than its pixels could need is streamed rather than held.
    spng_ihdr h{};
    if (!openPng(pf.head, pf.headSize, &h, error)) return false;
    if (!pngFits(h, options, error)) return false;
    if (pf.file.size() > pngInMemoryBytes(h)) {
      FileStream in(pf.file);
      return decodePng(nullptr, 0, options, out, error, &in);
    }
    std::vector<uint8_t> bytes;
    if (!readWhole(pf, path, &bytes, error)) return false;
    return decodePng(bytes.data(), bytes.size(), options, out, error);
  });
}

bool encodePng(const void* pixels, int width, int height, int channels, int bitsPerChannel, int level,
               std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  if (!pixels || width <= 0 || height <= 0 || channels < 1 || channels > 4 ||
      (bitsPerChannel != 8 && bitsPerChannel != 16)) {
    *error = "can't write PNG: bad picture";
    return false;
  }
  static const uint8_t kColourType[5] = {0, SPNG_COLOR_TYPE_GRAYSCALE, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA,
                                         SPNG_COLOR_TYPE_TRUECOLOR, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA};
  Spng ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) {
    *error = "can't write PNG: out of memory";
    return false;
  }
  spng_ihdr ihdr{};
  ihdr.width = uint32_t(width);
  ihdr.height = uint32_t(height);
  ihdr.bit_depth = uint8_t(bitsPerChannel);
  ihdr.color_type = kColourType[channels];
  const size_t bytes = size_t(width) * size_t(height) * size_t(channels) * size_t(bitsPerChannel / 8);
  int rc = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  if (!rc) rc = spng_set_ihdr(ctx.get(), &ihdr);
  if (!rc) rc = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, level < 0 ? 0 : level > 9 ? 9 : level);
  // At the fast level one filter is tried instead of all five: the adaptive
  // choice costs more time than it saves bytes on generated pictures.
  if (!rc && level <= kFastPngLevel) rc = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
  if (!rc) rc = spng_encode_image(ctx.get(), pixels, bytes, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  size_t len = 0;
  void* png = nullptr;
  if (!rc) png = spng_get_png_buffer(ctx.get(), &len, &rc);
  if (rc || !png) {
    std::free(png);
    *error = std::string("can't write PNG: ") + spng_strerror(rc ? rc : SPNG_EMEM);
    return false;
  }
  try {
    out->assign(static_cast<uint8_t*>(png), static_cast<uint8_t*>(png) + len);
  } catch (...) {
    std::free(png);
    throw;
  }
  std::free(png);
  return true;
}

bool writePngFile(const std::string& path, const void* pixels, int width, int height, int channels,
                  int bitsPerChannel, std::string* error, int level) {
  std::vector<uint8_t> png;
  if (!encodePng(pixels, width, height, channels, bitsPerChannel, level, &png, error)) return false;
  return platform::writeFileAtomically(path, png.data(), png.size(), error);
}

bool writeOwnPngFile(std::string_view command, const std::string& path, const void* pixels, int width, int height,
                     int channels, int bitsPerChannel, std::string* error, int level) {
  std::vector<uint8_t> png;
  if (!encodePng(pixels, width, height, channels, bitsPerChannel, level, &png, error)) return false;
  if (!platform::addWrittenBy(png, command)) {
    *error = "can't write PNG: no record of the command for " + path;
    return false;
  }
  return platform::writeFileAtomically(path, png.data(), png.size(), error);
}

}  // namespace codec
