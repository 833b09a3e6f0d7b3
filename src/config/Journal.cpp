#include "config/Journal.h"

#include <cstring>

namespace tarvelle::journal {
namespace {

constexpr char kStart[8] = {'T', 'V', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr char kFinish[8] = {'T', 'V', 'J', 'E', 'N', 'D', '0', '1'};
// Magic, volume, six 64-bit numbers (index, old size, new size, offset, the hash, the saved
// size) and the hash of all that.
constexpr std::size_t kBeginSize = 8 + 4 + 6 * 8 + 8;
constexpr std::size_t kEndSize = 8 + 8;

std::uint64_t Rotate(std::uint64_t x, int by) { return (x << by) | (x >> (64 - by)); }

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

void Put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t Get(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return value;
}

}  // namespace

std::size_t FirstDifference(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = 0;
  // Whole words first: the files are large and the change sits somewhere in the middle.
  while (i + 8 <= n && std::memcmp(a.data() + i, b.data() + i, 8) == 0) i += 8;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

std::uint64_t Hash(std::string_view bytes, std::uint64_t basis) {
  std::uint64_t h = Mix(basis ^ 0x9E3779B97F4A7C15ull ^ bytes.size());
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    h = Rotate(h ^ (word * 0x87C37B91114253D5ull), 31) * 0x4CF5AD432745937Full;
  }
  std::uint64_t last = 0;
  for (int shift = 0; i < bytes.size(); ++i, shift += 8)
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << shift;
  return Mix(h ^ (last * 0x87C37B91114253D5ull));
}

std::string Begin(const Header& header) {
  std::string out(kStart, sizeof kStart);
  Put(out, header.file.volume, 4);
  Put(out, header.file.index, 8);
  Put(out, header.oldSize, 8);
  Put(out, header.newSize, 8);
  Put(out, header.offset, 8);
  Put(out, header.newTailHash, 8);
  Put(out, header.oldSize - header.offset, 8);
  Put(out, Hash(out), 8);
  return out;
}

std::string End(std::string_view begin, std::string_view saved) {
  std::string out;
  Put(out, Hash(saved, Hash(begin)), 8);
  out.append(kFinish, sizeof kFinish);
  return out;
}

std::optional<Journal> Read(std::string_view bytes) {
  if (bytes.size() < kBeginSize + kEndSize || bytes.substr(0, 8) != std::string_view(kStart, 8)) return std::nullopt;
  const std::string_view begin = bytes.substr(0, kBeginSize);
  if (Get(begin, kBeginSize - 8, 8) != Hash(begin.substr(0, kBeginSize - 8))) return std::nullopt;
  Journal journal;
  Header& h = journal.header;
  h.file.volume = static_cast<std::uint32_t>(Get(begin, 8, 4));
  h.file.index = Get(begin, 12, 8);
  h.oldSize = Get(begin, 20, 8);
  h.newSize = Get(begin, 28, 8);
  h.offset = Get(begin, 36, 8);
  h.newTailHash = Get(begin, 44, 8);
  const std::uint64_t savedSize = Get(begin, 52, 8);
  if (h.offset > h.oldSize || h.offset > h.newSize || savedSize != h.oldSize - h.offset ||
      savedSize != bytes.size() - kBeginSize - kEndSize)
    return std::nullopt;
  const std::string_view saved = bytes.substr(kBeginSize, static_cast<std::size_t>(savedSize));
  const std::string_view end = bytes.substr(kBeginSize + saved.size());
  if (end != End(begin, saved)) return std::nullopt;
  journal.saved.assign(saved);
  return journal;
}

bool IsFinished(const Header& header, std::string_view content) {
  return content.size() == header.newSize && content.size() >= header.offset &&
         Hash(content.substr(static_cast<std::size_t>(header.offset))) == header.newTailHash;
}

std::string Undone(const Journal& journal, std::string_view content) {
  std::string out(content.substr(0, static_cast<std::size_t>(journal.header.offset)));
  return out += journal.saved;
}

}  // namespace tarvelle::journal
