#include "fast_png.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <queue>

namespace resgen {

namespace {

// ---- bits and checksums ----

class BitWriter {
public:
    explicit BitWriter(std::vector<unsigned char>& out) : out_(out) {}
    // value's low `count` bits (at most 32), least significant first.
    void put(uint32_t value, int count) {
        acc_ |= static_cast<uint64_t>(value) << bits_;
        bits_ += count;
        if (bits_ >= 32) {
            const size_t at = out_.size();
            out_.resize(at + 4);
            for (int k = 0; k < 4; ++k) out_[at + k] = static_cast<unsigned char>(acc_ >> (8 * k));
            acc_ >>= 32;
            bits_ -= 32;
        }
    }
    void flush() {
        for (; bits_ > 0; bits_ -= 8) {
            out_.push_back(static_cast<unsigned char>(acc_));
            acc_ >>= 8;
        }
        acc_ = 0;
        bits_ = 0;
    }

private:
    std::vector<unsigned char>& out_;
    uint64_t acc_ = 0;
    int bits_ = 0;
};

uint32_t crc32(const unsigned char* p, size_t n, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t adler32(const unsigned char* p, size_t n) {
    uint32_t a = 1, b = 0;
    while (n > 0) {
        // 5552 keeps b below 2^32 between reductions; 16-byte steps let the
        // sums run in parallel: b gains 16 a plus the weighted bytes.
        size_t block = std::min<size_t>(n, 5552);
        n -= block;
        for (; block >= 16; block -= 16, p += 16) {
            uint32_t sum = 0, weighted = 0;
            for (int k = 0; k < 16; ++k) {
                sum += p[k];
                weighted += static_cast<uint32_t>(16 - k) * p[k];
            }
            b += 16 * a + weighted;
            a += sum;
        }
        for (; block > 0; --block, ++p) {
            a += *p;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

// ---- Huffman codes ----

// Code lengths for the given symbol counts, none longer than maxBits. Every
// used symbol gets a length; at least two symbols are always used, so the
// code is complete.
std::vector<uint8_t> codeLengths(std::vector<uint32_t> freq, int maxBits) {
    const int n = static_cast<int>(freq.size());
    int used = 0;
    for (uint32_t f : freq) used += f > 0;
    for (int i = 0; used < 2 && i < n; ++i)
        if (freq[i] == 0) freq[i] = 1, ++used;

    std::vector<uint8_t> lengths(n, 0);
    for (;;) {
        // Nodes 0..n-1 are leaves; parents follow. Ties broken by index so
        // the result never depends on the queue's internals.
        std::vector<uint64_t> weight(freq.begin(), freq.end());
        std::vector<int> parent(n, -1);
        using Item = std::pair<uint64_t, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
        for (int i = 0; i < n; ++i)
            if (freq[i] > 0) queue.emplace(freq[i], i);
        while (queue.size() > 1) {
            const Item a = queue.top();
            queue.pop();
            const Item b = queue.top();
            queue.pop();
            const int node = static_cast<int>(weight.size());
            weight.push_back(a.first + b.first);
            parent.push_back(-1);
            parent[a.second] = node;
            parent[b.second] = node;
            queue.emplace(a.first + b.first, node);
        }
        int longest = 0;
        for (int i = 0; i < n; ++i) {
            if (freq[i] == 0) continue;
            int depth = 0;
            for (int p = parent[i]; p >= 0; p = parent[p]) ++depth;
            lengths[i] = static_cast<uint8_t>(depth);
            longest = std::max(longest, depth);
        }
        if (longest <= maxBits) return lengths;
        // Too deep: flatten the counts and build again.
        for (uint32_t& f : freq)
            if (f > 0) f = (f >> 1) | 1;
    }
}

// Canonical codes, already bit-reversed for the LSB-first stream.
std::vector<uint32_t> canonicalCodes(const std::vector<uint8_t>& lengths) {
    int blCount[16] = {};
    for (uint8_t l : lengths)
        if (l) ++blCount[l];
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + blCount[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t i = 0; i < lengths.size(); ++i) {
        const int len = lengths[i];
        if (!len) continue;
        uint32_t c = next[len]++, r = 0;
        for (int b = 0; b < len; ++b) r |= ((c >> b) & 1u) << (len - 1 - b);
        codes[i] = r;
    }
    return codes;
}

// ---- deflate ----

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                               193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

int lengthCode(int len) {
    int c = 0;
    while (c < 28 && kLengthBase[c + 1] <= len) ++c;
    return c;
}
int distCode(int dist) {
    int c = 0;
    while (c < 29 && kDistBase[c + 1] <= dist) ++c;
    return c;
}

// How many bytes (up to limit) a and b have in common from the start.
size_t matchLength(const unsigned char* a, const unsigned char* b, size_t limit) {
    size_t len = 0;
    while (len + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        if (x != y) return len + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);
        len += 8;
    }
    while (len < limit && a[len] == b[len]) ++len;
    return len;
}

// Greedy matches at distances 1, one pixel and one row back: enough for
// flat runs and repeated rows, and cheap on noise. Calls emit(length, value)
// per symbol: length 0 for a literal byte `value`, else a match `value` back.
// Run twice (count, then write) rather than storing the symbols: that store
// would cost more than finding the matches again.
template <class Emit>
void scanMatches(const std::vector<unsigned char>& data, int bpp, int rowBytes, Emit&& emit) {
    const size_t n = data.size();
    const int candidates[3] = {1, bpp, rowBytes};
    const size_t settled = rowBytes <= 32768 ? static_cast<size_t>(rowBytes) : n;  // every candidate in reach
    size_t i = 0;
    while (i < n) {
        if (i >= settled) {
            // Most bytes of noise match nothing: say so quickly.
            const unsigned char c = data[i];
            if (c != data[i - 1] && c != data[i - bpp] && c != data[i - rowBytes]) {
                emit(0, c);
                ++i;
                continue;
            }
        }
        int best = 0, bestDist = 0;
        const size_t limit = std::min<size_t>(258, n - i);
        for (int d : candidates) {
            if (d > 32768 || static_cast<size_t>(d) > i || d == bestDist) continue;
            const unsigned char* a = &data[i];
            const unsigned char* b = a - d;
            if (a[0] != b[0]) continue;
            const size_t len = matchLength(a, b, limit);
            if (static_cast<int>(len) > best) {
                best = static_cast<int>(len);
                bestDist = d;
                if (len == limit) break;
            }
        }
        if (best >= 3) {
            emit(best, bestDist);
            i += static_cast<size_t>(best);
        } else {
            emit(0, data[i]);
            ++i;
        }
    }
}

void writeDeflate(const std::vector<unsigned char>& data, int bpp, int rowBytes, std::vector<unsigned char>& out) {
    std::vector<uint32_t> litFreq(286, 0), distFreq(30, 0);
    size_t symbols = 0;
    scanMatches(data, bpp, rowBytes, [&](int length, int value) {
        ++symbols;
        if (length == 0) {
            ++litFreq[value];
        } else {
            ++litFreq[257 + lengthCode(length)];
            ++distFreq[distCode(value)];
        }
    });
    litFreq[256] = 1;
    const std::vector<uint8_t> litLen = codeLengths(litFreq, 15);
    const std::vector<uint8_t> distLen = codeLengths(distFreq, 15);
    const std::vector<uint32_t> litCode = canonicalCodes(litLen);
    const std::vector<uint32_t> distCodeBits = canonicalCodes(distLen);

    int hlit = 286, hdist = 30;
    while (hlit > 257 && litLen[hlit - 1] == 0) --hlit;
    while (hdist > 1 && distLen[hdist - 1] == 0) --hdist;

    // The code lengths, run-length coded with symbols 16, 17 and 18.
    std::vector<uint8_t> all(litLen.begin(), litLen.begin() + hlit);
    all.insert(all.end(), distLen.begin(), distLen.begin() + hdist);
    struct ClSym {
        uint8_t sym, extra;
    };
    std::vector<ClSym> cl;
    for (size_t i = 0; i < all.size();) {
        size_t run = 1;
        while (i + run < all.size() && all[i + run] == all[i]) ++run;
        if (all[i] == 0 && run >= 3) {
            const size_t r = std::min<size_t>(run, 138);
            cl.push_back(r >= 11 ? ClSym{18, static_cast<uint8_t>(r - 11)} : ClSym{17, static_cast<uint8_t>(r - 3)});
            i += r;
        } else if (all[i] != 0 && run >= 4) {
            cl.push_back({all[i], 0});
            const size_t r = std::min<size_t>(run - 1, 6);
            cl.push_back({16, static_cast<uint8_t>(r - 3)});
            i += 1 + r;
        } else {
            cl.push_back({all[i], 0});
            ++i;
        }
    }
    std::vector<uint32_t> clFreq(19, 0);
    for (const ClSym& s : cl) ++clFreq[s.sym];
    const std::vector<uint8_t> clLen = codeLengths(clFreq, 7);
    const std::vector<uint32_t> clCode = canonicalCodes(clLen);
    static constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int hclen = 19;
    while (hclen > 4 && clLen[kOrder[hclen - 1]] == 0) --hclen;

    out.reserve(out.size() + symbols * 9 / 8 + 1024);
    BitWriter bits(out);
    bits.put(1, 1);  // final block
    bits.put(2, 2);  // dynamic Huffman
    bits.put(static_cast<uint32_t>(hlit - 257), 5);
    bits.put(static_cast<uint32_t>(hdist - 1), 5);
    bits.put(static_cast<uint32_t>(hclen - 4), 4);
    for (int i = 0; i < hclen; ++i) bits.put(clLen[kOrder[i]], 3);
    for (const ClSym& s : cl) {
        bits.put(clCode[s.sym], clLen[s.sym]);
        if (s.sym == 16) bits.put(s.extra, 2);
        if (s.sym == 17) bits.put(s.extra, 3);
        if (s.sym == 18) bits.put(s.extra, 7);
    }
    scanMatches(data, bpp, rowBytes, [&](int length, int value) {
        if (length == 0) {
            bits.put(litCode[value], litLen[value]);
            return;
        }
        const int lc = lengthCode(length);
        bits.put(litCode[257 + lc], litLen[257 + lc]);
        if (kLengthExtra[lc]) bits.put(static_cast<uint32_t>(length - kLengthBase[lc]), kLengthExtra[lc]);
        const int dc = distCode(value);
        bits.put(distCodeBits[dc], distLen[dc]);
        if (kDistExtra[dc]) bits.put(static_cast<uint32_t>(value - kDistBase[dc]), kDistExtra[dc]);
    });
    bits.put(litCode[256], litLen[256]);
    bits.flush();
}

// ---- PNG ----

void put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

void chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& body) {
    put32(out, static_cast<uint32_t>(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(&out[start], out.size() - start));
}

// Rows with their filter byte: Sub or Up, whichever leaves smaller values
// on a sample of the row.
std::vector<unsigned char> filterRows(const uint8_t* px, int w, int h, int bpp) {
    const size_t rowBytes = static_cast<size_t>(w) * bpp;
    std::vector<unsigned char> out((rowBytes + 1) * h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = px + rowBytes * y;
        const uint8_t* prev = y > 0 ? row - rowBytes : nullptr;
        uint64_t costSub = 0, costUp = 0;
        for (size_t i = static_cast<size_t>(bpp); i < rowBytes; i += 7) {
            costSub += static_cast<uint64_t>(std::abs(static_cast<int8_t>(row[i] - row[i - bpp])));
            costUp += static_cast<uint64_t>(std::abs(static_cast<int8_t>(row[i] - (prev ? prev[i] : 0))));
        }
        unsigned char* dst = &out[(rowBytes + 1) * y];
        const bool useUp = costUp < costSub;
        dst[0] = useUp ? 2 : 1;
        ++dst;
        if (useUp && prev) {
            for (size_t i = 0; i < rowBytes; ++i) dst[i] = static_cast<unsigned char>(row[i] - prev[i]);
        } else if (useUp) {
            std::copy_n(row, rowBytes, dst);
        } else {
            std::copy_n(row, static_cast<size_t>(bpp), dst);
            for (size_t i = static_cast<size_t>(bpp); i < rowBytes; ++i)
                dst[i] = static_cast<unsigned char>(row[i] - row[i - bpp]);
        }
    }
    return out;
}

}  // namespace

std::vector<unsigned char> encodePngFast(const uint8_t* pixels, int width, int height, int channels) {
    std::vector<unsigned char> png;
    if (!pixels || width <= 0 || height <= 0 || channels < 1 || channels > 4) return png;
    const std::vector<unsigned char> raw = filterRows(pixels, width, height, channels);

    std::vector<unsigned char> zlib = {0x78, 0x01};
    writeDeflate(raw, channels, width * channels + 1, zlib);
    put32(zlib, adler32(raw.data(), raw.size()));

    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr unsigned char kColourType[5] = {0, 0, 4, 2, 6};
    png.assign(kSignature, kSignature + 8);
    std::vector<unsigned char> ihdr;
    put32(ihdr, static_cast<uint32_t>(width));
    put32(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, kColourType[channels], 0, 0, 0});
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", {});
    return png;
}

}  // namespace resgen
