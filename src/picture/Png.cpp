/*
 * Decodes a PNG held in memory in four stages: the chunk loop checks the framing and joins the
 * IDAT bodies, Inflate unpacks them, Unfilter restores the rows in place, and a last loop drops
 * the filter bytes and reorders the channels. The inflating functions share one BitReader by
 * reference, and each leaves it just after what it consumed, so they must run in the stream's
 * order. The unpacked size is known from the header beforehand and bounds all output. Bad input
 * comes back as false from whichever stage meets it.
 */
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "picture/Picture.h"

namespace tarvelle::picture {
namespace {

using Bytes = std::vector<unsigned char>;

std::uint32_t BigEndian32(const unsigned char* p) {
  // Widened before the shift: a plain byte promotes to int, and 0x80 or more shifted by 24 would
  // not fit one.
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The CRC-32 of PNG and zlib in its reflected form, a byte at a time through a table built on the
// first call.
std::uint32_t Crc32(const unsigned char* p, std::size_t n) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Both sums stay below 65521, so they pack into 32 bits. The single byte 1 gives a = 2, b = 2 and
// the result 0x00020002.
std::uint32_t Adler32(const Bytes& data) {
  std::uint32_t a = 1, b = 0;
  for (unsigned char byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// Deflate's bits, least significant first. Reading past the end yields zeros and marks the
// stream as cut short, which the caller checks once the block is done.
class BitReader {
 public:
  BitReader(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}
  unsigned Bits(int count) {
    // Bytes are fetched only when needed, so fewer than eight bits remain after a call and Align
    // never discards a whole byte. From the byte 0x05, Bits(1) gives 1 and then Bits(2) gives 2. A
    // count of 0 consumes nothing and gives 0, which the tables of extra bits rely on.
    while (held_ < count) {
      if (at_ < n_) buffer_ |= std::uint32_t{p_[at_]} << held_;
      else short_ = true;
      ++at_;
      held_ += 8;
    }
    const unsigned value = buffer_ & ((1u << count) - 1);
    buffer_ >>= count;
    held_ -= count;
    return value;
  }
  // Drops the bits left of the current byte; they are always fewer than eight.
  void Align() { buffer_ = 0, held_ = 0; }
  bool Byte(unsigned char& out) {
    if (at_ >= n_) return short_ = true, false;
    out = p_[at_++];
    return true;
  }
  bool Short() const { return short_; }

 private:
  const unsigned char* p_;
  std::size_t n_, at_ = 0;
  std::uint32_t buffer_ = 0;
  int held_ = 0;
  bool short_ = false;
};

constexpr int kMaxBits = 15;

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Huffman {
  std::array<std::uint16_t, kMaxBits + 1> count{};
  std::array<std::uint16_t, 288> symbol{};
  // False for lengths that give more codes than bits allow; an incomplete code is kept, and
  // decoding fails only if the stream uses a code it lacks.
  bool Build(const std::uint8_t* lengths, int n) {
    count.fill(0);
    for (int s = 0; s < n; ++s) ++count[lengths[s]];
    count[0] = 0;
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
      // `left` is the number of codes still free at this length: each unused prefix splits in two,
      // then this length takes its share. Three codes of length 1 leave 2 - 3 = -1 and are
      // refused.
      left = left * 2 - count[len];
      if (left < 0) return false;
    }
    // next[len] is where the symbols of that length begin in `symbol`; within a length they keep
    // ascending order, as a canonical code requires. The extra slot is for next[len + 1] at the
    // longest length.
    std::array<std::uint16_t, kMaxBits + 2> next{};
    for (int len = 1; len <= kMaxBits; ++len) next[len + 1] = next[len] + count[len];
    for (int s = 0; s < n; ++s)
      if (lengths[s]) symbol[next[lengths[s]]++] = static_cast<std::uint16_t>(s);
    return true;
  }
  // The next symbol, or -1 for a code this one does not have.
  int Decode(BitReader& in) const {
    // `first` is the lowest code of the current length and `index` the place of its symbol. With
    // the fixed literal code, the bits 00110000 reach 24 after seven, not below the 24 codes
    // there; so index becomes 24 and first 48. The eighth bit makes code 48, and symbol[24 + 48 -
    // 48] is literal 0.
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
      code |= static_cast<int>(in.Bits(1));
      if (code - first < count[len]) return symbol[index + code - first];
      index += count[len];
      first = (first + count[len]) << 1;
      code <<= 1;
    }
    return -1;
  }
};

constexpr std::uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                           33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                           1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// One block's symbols into `out`, which may not grow past `limit`.
bool InflateCodes(BitReader& in, const Huffman& lit, const Huffman& dist, Bytes& out, std::size_t limit) {
  for (;;) {
    const int s = lit.Decode(in);
    if (s < 0 || in.Short()) return false;
    if (s < 256) {
      if (out.size() >= limit) return false;
      out.push_back(static_cast<unsigned char>(s));
      continue;
    }
    if (s == 256) return true;
    // The fixed code also has symbols 286 and 287, which would index past the length tables.
    if (s > 285) return false;
    // Symbol 266 has base 13 and one extra bit, so it means 13 or 14 bytes.
    const std::size_t length = kLengthBase[s - 257] + in.Bits(kLengthExtra[s - 257]);
    const int d = dist.Decode(in);
    if (d < 0 || d > 29) return false;
    const std::size_t distance = kDistanceBase[d] + in.Bits(kDistanceExtra[d]);
    // `out` never exceeds `limit`, so the subtraction can't wrap. A distance beyond what has been
    // written would read before the start.
    if (in.Short() || distance > out.size() || length > limit - out.size()) return false;
    // Byte by byte because the source may overlap what is being written: distance 1 with length 5
    // repeats the last byte five times.
    for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
  }
}

bool DynamicCodes(BitReader& in, Huffman& lit, Huffman& dist) {
  static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  const int nlit = static_cast<int>(in.Bits(5)) + 257, ndist = static_cast<int>(in.Bits(5)) + 1;
  const int ncode = static_cast<int>(in.Bits(4)) + 4;
  if (nlit > 286 || ndist > 30) return false;
  std::uint8_t lengths[286 + 30] = {};
  // Lengths arrive in kOrder, not symbol order; those not sent stay zero, meaning the symbol has
  // no code.
  for (int i = 0; i < ncode; ++i) lengths[kOrder[i]] = static_cast<std::uint8_t>(in.Bits(3));
  Huffman lengthCode;
  if (!lengthCode.Build(lengths, 19)) return false;
  std::memset(lengths, 0, sizeof lengths);
  // Literal and distance lengths form one sequence, and a repeat may run across the boundary, so
  // they are split only after the loop.
  for (int i = 0; i < nlit + ndist;) {
    const int s = lengthCode.Decode(in);
    if (s < 0 || in.Short()) return false;
    if (s < 16) {
      lengths[i++] = static_cast<std::uint8_t>(s);
      continue;
    }
    std::uint8_t value = 0;
    int repeat;
    if (s == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
      repeat = 3 + static_cast<int>(in.Bits(2));
    } else {
      // 17 stands for 3 to 10 zeros and 18 for 11 to 138, while 16 above copies the previous
      // length 3 to 6 times.
      repeat = s == 17 ? 3 + static_cast<int>(in.Bits(3)) : 11 + static_cast<int>(in.Bits(7));
    }
    if (i + repeat > nlit + ndist) return false;
    while (repeat--) lengths[i++] = value;
  }
  if (lengths[256] == 0) return false;  // a block must be able to end
  return lit.Build(lengths, nlit) && dist.Build(lengths + nlit, ndist);
}

// A zlib stream of exactly `size` bytes; anything else in it, or a wrong checksum, fails.
bool Inflate(const Bytes& z, std::size_t size, Bytes& out) {
  // Two header bytes and four of checksum are the least possible. The header must name deflate
  // with a window of at most 32 KB, be a multiple of 31 and ask for no preset dictionary: 0x78
  // 0x01 is 30721 = 31 * 991.
  if (z.size() < 6 || (z[0] & 0x0F) != 8 || (z[0] >> 4) > 7 || (z[0] * 256 + z[1]) % 31 || (z[1] & 0x20))
    return false;
  BitReader in(z.data() + 2, z.size() - 2);
  out.clear();
  out.reserve(size);
  for (bool last = false; !last;) {
    last = in.Bits(1) != 0;
    const unsigned type = in.Bits(2);
    if (type == 0) {
      // A stored block's length starts on a byte boundary, followed by its complement, so the two
      // must XOR to 0xFFFF.
      in.Align();
      unsigned char b[4];
      for (auto& byte : b)
        if (!in.Byte(byte)) return false;
      const unsigned length = b[0] | b[1] << 8u;
      if ((length ^ (b[2] | b[3] << 8u)) != 0xFFFF || length > size - out.size()) return false;
      for (unsigned i = 0; i < length; ++i) {
        if (!in.Byte(b[0])) return false;
        out.push_back(b[0]);
      }
    } else if (type == 1) {
      static const auto fixed = [] {
        std::array<Huffman, 2> codes;
        std::uint8_t lengths[288];
        // All 288 lengths count, even for the two symbols never allowed: leaving them out would
        // shift the nine-bit codes.
        for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        codes[0].Build(lengths, 288);
        std::memset(lengths, 5, 30);
        codes[1].Build(lengths, 30);
        return codes;
      }();
      if (!InflateCodes(in, fixed[0], fixed[1], out, size)) return false;
    } else if (type == 2) {
      Huffman lit, dist;
      if (!DynamicCodes(in, lit, dist) || !InflateCodes(in, lit, dist, out, size)) return false;
    } else {
      return false;
    }
    if (in.Short()) return false;
  }
  // The checksum follows on the next byte boundary, high byte first, unlike deflate's own numbers.
  in.Align();
  unsigned char sum[4];
  for (auto& byte : sum)
    if (!in.Byte(byte)) return false;
  return out.size() == size && BigEndian32(sum) == Adler32(out);
}

// Picks whichever neighbour is nearest to a + b - c, ties going to a, then b. For 50, 60 and 55
// the estimate is 55, so c wins.
int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes each row's filter in place; false for a filter type PNG does not have.
bool Unfilter(Bytes& rows, int width, int height) {
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    unsigned char* row = &rows[y * (stride + 1)];
    // The row above is already restored, and so are the bytes to the left; the filters predict
    // from restored values, so rows must go top down and bytes left to right.
    const unsigned char* up = y ? row - (stride + 1) : nullptr;
    const unsigned filter = row[0];
    ++row;
    if (up) ++up;
    for (std::size_t i = 0; i < stride; ++i) {
      // Neighbours are a whole pixel, three bytes, away; those outside the picture count as zero.
      const int a = i >= 3 ? row[i - 3] : 0, b = up ? up[i] : 0, c = up && i >= 3 ? up[i - 3] : 0;
      int add;
      switch (filter) {
        case 0: add = 0; break;
        case 1: add = a; break;
        case 2: add = b; break;
        case 3: add = (a + b) / 2; break;
        case 4: add = Paeth(a, b, c); break;
        default: return false;
      }
      // The sum wraps modulo 256, as the filters expect: 250 + 10 gives 4.
      row[i] = static_cast<unsigned char>(row[i] + add);
    }
  }
  return true;
}

}  // namespace

bool DecodePng(const unsigned char* data, std::size_t size, Pixels& out) {
  out = Pixels{};
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
  std::uint32_t width = 0, height = 0;
  Bytes z;
  bool ended = false, idatDone = false;
  for (std::size_t at = 8; !ended;) {
    // A chunk takes at least 12 bytes for length, type and CRC. This also ends the loop when the
    // data runs out before IEND.
    if (size - at < 12) return false;
    const std::uint32_t length = BigEndian32(data + at);
    // Compared by subtraction, since adding 12 to a huge length could wrap.
    if (length > size - at - 12) return false;
    const unsigned char* type = data + at + 4;
    const unsigned char* body = type + 4;
    // The CRC covers the type and the body but not the length.
    if (Crc32(type, length + 4) != BigEndian32(body + length)) return false;
    const bool first = at == 8;
    at += 12 + std::size_t{length};
    // IHDR has to come first and can't come again.
    if (first != (std::memcmp(type, "IHDR", 4) == 0)) return false;
    if (first) {
      width = BigEndian32(body), height = BigEndian32(body + 4);
      // 8 bits a channel, RGB, deflate, the standard filters, no interlacing.
      static constexpr unsigned char kKind[5] = {8, 2, 0, 0, 0};
      // The cap on each side keeps the unpacked size, at most 16384 * 49153 bytes, within a 32-bit
      // size_t.
      if (length != 13 || std::memcmp(body + 8, kKind, 5) != 0 || width == 0 || height == 0 || width > 16384 ||
          height > 16384)
        return false;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      if (idatDone) return false;  // IDAT chunks must follow one another
      // The IDAT bodies are pieces of a single zlib stream, cut anywhere, so they are joined
      // before unpacking.
      z.insert(z.end(), body, body + length);
    } else {
      if (!z.empty()) idatDone = true;
      if (std::memcmp(type, "IEND", 4) == 0) ended = true;
      // Another critical chunk than a suggested palette would change what the pixels mean.
      else if (!(type[0] & 0x20) && std::memcmp(type, "PLTE", 4) != 0) return false;
    }
  }
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  Bytes rows;
  // Each row carries a filter byte in front: 2 by 2 pixels need 2 * 7 = 14 bytes. Inflate accepts
  // only that exact size, which lets the loops after it index without checks.
  if (!Inflate(z, static_cast<std::size_t>(h) * (static_cast<std::size_t>(w) * 3 + 1), rows) ||
      !Unfilter(rows, w, h))
    return false;
  Pixels p;
  p.width = w, p.height = h;
  p.bgr.resize(static_cast<std::size_t>(w) * h * 3);
  const std::size_t stride = static_cast<std::size_t>(w) * 3;
  for (int y = 0; y < h; ++y) {
    const unsigned char* from = &rows[y * (stride + 1) + 1];
    unsigned char* to = &p.bgr[y * stride];
    for (std::size_t i = 0; i < stride; i += 3) to[i] = from[i + 2], to[i + 1] = from[i + 1], to[i + 2] = from[i];
  }
  // `out` is filled only here, so a failure at any stage leaves it empty as set at the start.
  out = std::move(p);
  return true;
}

}  // namespace tarvelle::picture
