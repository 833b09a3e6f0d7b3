// The pictures drawn above 96 dpi: the PNG decoder against ImageMagick's reading of the same
// files, in every block kind and filter deflate and PNG have, and against damage; the
// reduction against the pictures librsvg renders at the size itself.
#include "picture/Picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

using tarvelle::picture::DecodePng;
using tarvelle::picture::Pixels;
using tarvelle::picture::Resample;

namespace {

using Bytes = std::vector<unsigned char>;
const std::string kRes = TARVELLE_RES_DIR;

// What a shell command prints; the test fails if it fails.
Bytes Output(const std::string& command) {
  Bytes out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  unsigned char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.insert(out.end(), buffer, buffer + n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// ImageMagick's own, as tools/make-pictures uses.
const std::string kConvert = "/usr/bin/convert ";

// The file's pixels as ImageMagick reads them, in the decoder's order.
Bytes MagickBgr(const std::string& png) { return Output(kConvert + "'" + png + "' -depth 8 bgr:-"); }

Pixels Decoded(const Bytes& png) {
  Pixels p;
  EXPECT_TRUE(DecodePng(png.data(), png.size(), p));
  return p;
}

Bytes ReadFile(const std::string& path) { return Output("cat '" + path + "'"); }

const char* const kRendered[] = {"banner-120", "banner-144", "banner-192", "logo-120", "logo-144", "logo-192"};

TEST(PngDecoding, EveryRenderedPictureDecodesToWhatImageMagickReads) {
  for (const char* name : kRendered) {
    const std::string path = kRes + "/" + name + ".png";
    const Pixels p = Decoded(ReadFile(path));
    const Bytes size = Output(kConvert + "'" + path + "' -format '%wx%h' info:");
    EXPECT_EQ(std::to_string(p.width) + "x" + std::to_string(p.height), std::string(size.begin(), size.end()));
    EXPECT_TRUE(p.bgr == MagickBgr(path)) << name;
  }
}

// The first block's type, from the three bits after the zlib header of the first IDAT.
int FirstBlockType(const Bytes& png) {
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length = size_t{png[at]} << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT") return (png[at + 10] >> 1) & 3;
    at += 12 + length;
  }
  return -1;
}

TEST(PngDecoding, DecodesStoredFixedAndDynamicBlocksAndEveryRowFilter) {
  struct Case {
    const char* options;
    int blockType;  // 0 stored, 1 fixed codes, 2 codes of its own
  };
  // zlib's strategy 4 keeps to the fixed codes. Each row's filter is ImageMagick's choice.
  const Case cases[] = {
      {"-define png:compression-level=0", 0},
      {"-define png:compression-strategy=4", 1},
      {"-define png:compression-strategy=2", 2},  // Huffman codes only, no repeats
      {"-define png:compression-level=1", 2},
      {"-define png:compression-level=9", 2},
  };
  const std::string source = kRes + "/logo-120.png";
  const Bytes want = MagickBgr(source);
  for (const Case& c : cases) {
    const Bytes png = Output(kConvert + "'" + source + "' -strip " + c.options + " PNG24:-");
    EXPECT_EQ(FirstBlockType(png), c.blockType) << c.options;
    EXPECT_TRUE(Decoded(png).bgr == want) << c.options;
  }
  // Noise, new each run, whose rows take all five filters and give Paeth's predictor ties to
  // break between unequal neighbours; ImageMagick reads back the very file decoded.
  const Bytes noise = Output(kConvert + "-size 64x48 xc: +noise Random -strip PNG24:-");
  std::string kept = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/noise-XXXXXX");
  const int fd = mkstemp(&kept[0]);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, noise.data(), noise.size()), static_cast<ssize_t>(noise.size()));
  close(fd);
  EXPECT_TRUE(Decoded(noise).bgr == Output(kConvert + "PNG:'" + kept + "' -depth 8 bgr:-")) << "noise";
  std::remove(kept.c_str());
  // A picture a few pixels small: one block, the end of the stream in its first bytes.
  const Bytes tiny = Output(kConvert + "'" + source + "' -crop 3x2+90+100 +repage -strip PNG24:-");
  const Pixels p = Decoded(tiny);
  EXPECT_EQ(p.width * 10 + p.height, 32);
  EXPECT_TRUE(p.bgr == Output(kConvert + "'" + source + "' -crop 3x2+90+100 +repage -depth 8 bgr:-"));
}

std::uint32_t Crc(const unsigned char* p, size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

TEST(PngDecoding, RefusesDamageAndOtherKindsLeavingNothing) {
  const std::string source = kRes + "/banner-120.png";
  const Bytes good = ReadFile(source);
  ASSERT_GT(good.size(), 1000u);
  Pixels p;
  // Cut short anywhere.
  for (size_t n = 0; n < good.size(); n += 37) {
    EXPECT_FALSE(DecodePng(good.data(), n, p)) << "cut at " << n;
    EXPECT_TRUE(p.bgr.empty() && p.width == 0);
  }
  // One bit changed in the compressed data, with the chunk's CRC made right again: the
  // deflate stream or its checksum must give it away. And left wrong: the CRC does. Stored
  // blocks too, whose lengths are given twice.
  const Bytes stored = Output(kConvert + "'" + source + "' -strip -define png:compression-level=0 PNG24:-");
  for (const Bytes* png : {&good, &stored}) {
    size_t idat = 8;
    auto length = [&] {
      const Bytes& b = *png;
      return size_t{b[idat]} << 24 | size_t{b[idat + 1]} << 16 | size_t{b[idat + 2]} << 8 | b[idat + 3];
    };
    while (std::string(png->begin() + idat + 4, png->begin() + idat + 8) != "IDAT") idat += 12 + length();
    const size_t n = length();
    for (size_t at = idat + 8; at < idat + 8 + n; at += at < idat + 24 ? 1 : 211) {
      // The first stored block's header byte: the bit changed is one of the five it pads with.
      if (png == &stored && at == idat + 10) continue;
      for (bool fixCrc : {true, false}) {
        Bytes bad = *png;
        bad[at] ^= static_cast<unsigned char>(1u << (at % 8));
        if (fixCrc) {
          const std::uint32_t crc = Crc(&bad[idat + 4], n + 4);
          for (int k = 0; k < 4; ++k) bad[idat + 8 + n + k] = static_cast<unsigned char>(crc >> (24 - 8 * k));
        }
        EXPECT_FALSE(DecodePng(bad.data(), bad.size(), p))
            << (png == &good ? "" : "stored, ") << "bit changed at " << at << (fixCrc ? ", CRC fixed" : "");
      }
    }
  }
  // Pictures the resources never hold: alpha, grey, a palette, 16 bits, interlaced.
  for (const char* kind : {"PNG32:-", "-colorspace Gray PNG8:-", "-colors 16 PNG8:-", "PNG48:-",
                           "-interlace PNG PNG24:-"}) {
    const Bytes other = Output(kConvert + "'" + source + "' -strip " + kind);
    ASSERT_GT(other.size(), 100u) << kind;
    EXPECT_FALSE(DecodePng(other.data(), other.size(), p)) << kind;
  }
}

Pixels Random(int width, int height, unsigned start) {
  Pixels p;
  p.width = width, p.height = height;
  std::srand(start);
  for (int i = 0; i < width * height * 3; ++i) p.bgr.push_back(static_cast<unsigned char>(std::rand() & 0xFF));
  return p;
}

TEST(Resample, AveragesTheAreaEachPixelCovers) {
  const Pixels p = Random(10, 6, 1);
  EXPECT_TRUE(Resample(p, 10, 6).bgr == p.bgr);
  // Halved: each pixel the rounded mean of a 2 x 2 block.
  const Pixels half = Resample(p, 5, 3);
  ASSERT_EQ(half.bgr.size(), 5u * 3 * 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      for (int c = 0; c < 3; ++c) {
        auto at = [&](int yy, int xx) { return p.bgr[(yy * 10 + xx) * 3 + c]; };
        const int sum = at(2 * y, 2 * x) + at(2 * y, 2 * x + 1) + at(2 * y + 1, 2 * x) + at(2 * y + 1, 2 * x + 1);
        EXPECT_EQ(half.bgr[(y * 5 + x) * 3 + c], (sum + 2) / 4) << x << "," << y;
      }
  // At sizes that share no factor, larger and smaller: one colour stays that colour, and the
  // light of the whole picture is kept, to rounding.
  Pixels flat{826, 150, {}};
  for (int i = 0; i < 826 * 150; ++i) flat.bgr.insert(flat.bgr.end(), {12, 200, 255});
  const Pixels big = Random(826, 150, 2);
  double total = 0;
  for (unsigned char v : big.bgr) total += v;
  for (const auto& size : {std::pair{723, 131}, std::pair{517, 93}, std::pair{1033, 188}, std::pair{1, 1}}) {
    const Pixels f = Resample(flat, size.first, size.second);
    for (size_t i = 0; i < f.bgr.size(); i += 3) {
      ASSERT_EQ(f.bgr[i], 12);
      ASSERT_EQ(f.bgr[i + 1], 200);
      ASSERT_EQ(f.bgr[i + 2], 255);
    }
    const Pixels r = Resample(big, size.first, size.second);
    ASSERT_EQ(r.bgr.size(), size_t(size.first) * size.second * 3);
    double sum = 0;
    for (unsigned char v : r.bgr) sum += v;
    // Each value rounds by half a step at most, and random ones mostly cancel out.
    const double outputs = 3.0 * size.first * size.second, ratio = 826.0 * 150 * 3 / outputs;
    EXPECT_NEAR(sum * ratio, total, ratio * (1.5 + 0.01 * outputs)) << size.first << "x" << size.second;
  }
}

double Psnr(const Bytes& a, const Bytes& b) {
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i) squares += (double(a[i]) - b[i]) * (a[i] - b[i]);
  return 10 * std::log10(255.0 * 255.0 * a.size() / squares);
}

TEST(Resample, PictureAt168DpiFromThe192OneIsCloseToItsOwnRendering) {
  struct Case {
    const char* name;
    int width96, height96;
  };
  for (const Case& c : {Case{"banner", 413, 75}, Case{"logo", 150, 220}}) {
    const int w = (c.width96 * 168 * 2 + 96) / 192, h = (c.height96 * 168 * 2 + 96) / 192;
    const Bytes rendered =
        Output("rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) + " '" + kRes + "/pictures/" +
               c.name + ".svg' | " + kConvert + "png:- -alpha remove -alpha off -depth 8 bgr:-");
    ASSERT_EQ(rendered.size(), size_t(w) * h * 3) << c.name;
    const Pixels reduced = Resample(Decoded(ReadFile(kRes + "/" + c.name + "-192.png")), w, h);
    const Pixels from96 = Resample(Decoded(Output(kConvert + "'" + kRes + "/" + c.name + ".bmp' PNG24:-")), w, h);
    const double good = Psnr(reduced.bgr, rendered), stretched = Psnr(from96.bgr, rendered);
    EXPECT_GE(good, 33.0) << c.name;
    EXPECT_GE(good, stretched + 4) << c.name << ": the 96-dpi picture enlarged is nearly as close";
  }
}

}  // namespace
