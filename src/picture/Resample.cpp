#include <algorithm>
#include <cstdint>

#include "picture/Picture.h"

namespace tarvelle::picture {
namespace {

// For one axis: which source pixels each target pixel covers, and by how much. A source pixel
// is `to` units long and a target pixel `from`, so every overlap is a whole number and each
// target pixel's weights add up to `from` exactly.
struct Span {
  int first;
  std::vector<std::uint32_t> weight;
};

std::vector<Span> Spans(int from, int to) {
  std::vector<Span> spans(static_cast<std::size_t>(to));
  for (int t = 0; t < to; ++t) {
    const std::int64_t begin = std::int64_t{t} * from, end = begin + from;
    Span& span = spans[static_cast<std::size_t>(t)];
    span.first = static_cast<int>(begin / to);
    for (int s = span.first; s < from && std::int64_t{s} * to < end; ++s) {
      const std::int64_t lo = std::max(begin, std::int64_t{s} * to), hi = std::min(end, std::int64_t{s + 1} * to);
      span.weight.push_back(static_cast<std::uint32_t>(hi - lo));
    }
  }
  return spans;
}

}  // namespace

Pixels Resample(const Pixels& from, int width, int height) {
  Pixels out;
  if (width <= 0 || height <= 0 || from.width <= 0 || from.height <= 0) return out;
  if (width == from.width && height == from.height) return from;
  const auto across = Spans(from.width, width), down = Spans(from.height, height);
  // Across first, kept unrounded: each value is a sum of weights up to from.width times 255.
  std::vector<std::uint32_t> wide(static_cast<std::size_t>(width) * from.height * 3);
  for (int y = 0; y < from.height; ++y) {
    const unsigned char* row = &from.bgr[static_cast<std::size_t>(y) * from.width * 3];
    std::uint32_t* to = &wide[static_cast<std::size_t>(y) * width * 3];
    for (const Span& span : across) {
      std::uint32_t sum[3] = {};
      for (std::size_t k = 0; k < span.weight.size(); ++k)
        for (int c = 0; c < 3; ++c) sum[c] += span.weight[k] * row[(span.first + k) * 3 + c];
      for (int c = 0; c < 3; ++c) *to++ = sum[c];
    }
  }
  // Then down, dividing once by the whole area with rounding. The sums stay below
  // 255 * from.width * from.height, which fits 64 bits at any size a picture may have.
  out.width = width, out.height = height;
  out.bgr.resize(static_cast<std::size_t>(width) * height * 3);
  const std::uint64_t area = std::uint64_t(from.width) * static_cast<std::uint64_t>(from.height);
  for (int y = 0; y < height; ++y) {
    const Span& span = down[static_cast<std::size_t>(y)];
    for (int i = 0; i < width * 3; ++i) {
      std::uint64_t sum = 0;
      for (std::size_t k = 0; k < span.weight.size(); ++k)
        sum += std::uint64_t{span.weight[k]} * wide[(span.first + k) * width * 3 + i];
      out.bgr[static_cast<std::size_t>(y) * width * 3 + i] = static_cast<unsigned char>((sum + area / 2) / area);
    }
  }
  return out;
}

}  // namespace tarvelle::picture
