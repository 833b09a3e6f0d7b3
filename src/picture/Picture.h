// The pictures drawn above 96 dpi: PNG resources rendered at their own size, decoded here
// rather than by a system codec that older Windows lacks, and reduced by area averaging for a
// scaling with no picture of its own.
#pragma once
#include <cstddef>
#include <vector>

namespace tarvelle::picture {

// Top-down rows of blue, green, red bytes with no padding: what a 24-bit DIB holds, row by row.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bgr;
};

// An 8-bit RGB PNG without interlacing, the only kind the resources hold. False, with `out`
// left empty, for any other kind and for a file cut short or damaged (a chunk's CRC or the
// zlib checksum wrong, a Huffman code that can't be, more or fewer bytes than the size needs).
bool DecodePng(const unsigned char* data, std::size_t size, Pixels& out);

// The picture at another size, each pixel the average of the source area it covers, weighted by
// how much of each source pixel lies under it; enlarging, it blends only where pixels meet.
Pixels Resample(const Pixels& from, int width, int height);

}  // namespace tarvelle::picture
