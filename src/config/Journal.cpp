/*
 * Turns the replacement of one byte range of a file into a checksummed record, reads such a record
 * back, and rebuilds either text of the file from it. For() fills the header, Begin() and End()
 * lay the record out around the saved old bytes, and Read() gives a journal back only when its
 * sizes and both hashes agree. Mark() and MarkOf() write and recognise the small record at the
 * file's end. Undone() and Rewritten() check nothing themselves and need the saved bytes Read()
 * fills in, so CouldHaveLeft() has to be asked first.
 */
#include "config/Journal.h"

#include <cstring>

namespace tarvelle::journal {
namespace {

constexpr char kStart[8] = {'T', 'V', 'J', 'O', 'U', 'R', 'N', '2'};
constexpr char kFinish[8] = {'T', 'V', 'J', 'E', 'N', 'D', '0', '2'};
constexpr char kMark[8] = {'T', 'V', 'M', 'A', 'R', 'K', '0', '1'};
// Magic, nine 64-bit numbers (nonce, index, old size, new size, offset, change end, head hash,
// the text's size, the saved size) and the hash of all that.
constexpr std::size_t kNumbers = 9;
// 88 bytes: 8 of magic, 72 of numbers, 8 of hash. The readers find each number by its fixed
// position, so the count, Begin()'s list and those positions must change together.
constexpr std::size_t kBeginSize = 8 + kNumbers * 8 + 8;
constexpr std::size_t kEndSize = 8 + 8;

// `by` must stay within 1 to 63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t Rotate(std::uint64_t x, int by) { return (x << by) | (x >> (64 - by)); }

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

// Lowest byte first whatever the machine's own order, so that Get() reads the same number back.
void Put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t Get(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  // By way of unsigned char: where char is signed, a byte above 0x7F would be sign-extended and
  // set the higher bits too.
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
  // The size goes in because the tail below is in effect padded with zeros: without it, "a" and
  // "a" followed by a zero byte would hash alike.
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

Journal For(std::string_view old, std::size_t begin, std::size_t end, std::string_view text, std::uint64_t index,
            std::uint64_t nonce) {
  Journal j;
  Header& h = j.header;
  h.nonce = nonce;
  h.index = index;
  h.oldSize = old.size();
  // Needs begin <= end <= old.size(). With 100 old bytes, 15 bytes put in place of [40, 50) give
  // 100 - 10 + 15 = 105.
  h.newSize = old.size() - (end - begin) + text.size();
  h.offset = begin;
  h.changeEnd = end;
  h.headHash = Hash(old.substr(0, begin));
  j.text.assign(text);
  return j;
}

std::string Begin(const Journal& journal) {
  const Header& h = journal.header;
  std::string out(kStart, sizeof kStart);
  // The saved size comes from the header, not from `saved`, which For() leaves empty.
  for (std::uint64_t n : {h.nonce, h.index, h.oldSize, h.newSize, h.offset, h.changeEnd, h.headHash,
                          static_cast<std::uint64_t>(journal.text.size()), h.oldSize - h.offset})
    Put(out, n, 8);
  Put(out, Hash(out), 8);
  return out += journal.text;
}

std::string End(std::string_view begin, std::string_view saved) {
  std::string out;
  // The hash of the saved bytes starts from that of everything before them, so a whole tail
  // belonging to another journal does not match.
  Put(out, Hash(saved, Hash(begin)), 8);
  out.append(kFinish, sizeof kFinish);
  return out;
}

std::string Bytes(const Journal& journal, std::string_view old) {
  const std::string begin = Begin(journal);
  const std::string_view saved = old.substr(static_cast<std::size_t>(journal.header.offset));
  std::string out = begin;
  out.append(saved);
  return out += End(begin, saved);
}

std::optional<Header> ReadHeader(std::string_view bytes) {
  if (bytes.size() < kBeginSize || bytes.substr(0, 8) != std::string_view(kStart, 8) ||
      Get(bytes, kBeginSize - 8, 8) != Hash(bytes.substr(0, kBeginSize - 8)))
    return std::nullopt;
  Header h;
  // In the order Begin() writes them. The two numbers after these, the text's size and the saved
  // size, are for Read() to check.
  std::uint64_t* const fields[] = {&h.nonce, &h.index, &h.oldSize, &h.newSize, &h.offset, &h.changeEnd, &h.headHash};
  for (std::size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) *fields[i] = Get(bytes, 8 + 8 * i, 8);
  return h;
}

std::optional<Journal> Read(std::string_view bytes) {
  const std::optional<Header> header = ReadHeader(bytes);
  if (!header || bytes.size() < kBeginSize + kEndSize) return std::nullopt;
  Journal journal;
  const Header& h = journal.header = *header;
  const std::uint64_t textSize = Get(bytes, 8 + 8 * 7, 8), savedSize = Get(bytes, 8 + 8 * 8, 8);
  const std::uint64_t room = bytes.size() - kBeginSize - kEndSize;
  // The sizes must account for every byte: offset 40, change end 50, old size 100 and 15 bytes of
  // text need 60 saved bytes, so 75 of room. `textSize > room` is tested before `room - textSize`,
  // which would otherwise wrap around.
  if (h.offset > h.changeEnd || h.changeEnd > h.oldSize || savedSize != h.oldSize - h.offset || textSize > room ||
      savedSize != room - textSize || h.newSize != h.oldSize - (h.changeEnd - h.offset) + textSize)
    return std::nullopt;
  const std::string_view begin = bytes.substr(0, kBeginSize + static_cast<std::size_t>(textSize));
  const std::string_view saved = bytes.substr(begin.size(), static_cast<std::size_t>(savedSize));
  if (bytes.substr(begin.size() + saved.size()) != End(begin, saved)) return std::nullopt;
  journal.text.assign(begin.substr(kBeginSize));
  journal.saved.assign(saved);
  return journal;
}

std::uint64_t MarkAt(const Header& h) {
  const std::uint64_t end = h.oldSize > h.newSize ? h.oldSize : h.newSize;
  // Rounded up to a multiple of 32: texts of 100 and 105 bytes put the mark at 128, and the marked
  // file is 160 long.
  return (end + kMarkSize - 1) / kMarkSize * kMarkSize;
}

std::string Mark(const Header& h) {
  std::string out(kMark, sizeof kMark);
  Put(out, h.nonce, 8);
  Put(out, h.index, 8);
  Put(out, Hash(out), 8);
  return out;
}

std::optional<Marked> MarkOf(std::string_view content) {
  // A mark starts on a multiple of its own size and ends the file, so a marked file's size is such
  // a multiple as well.
  if (content.size() < kMarkSize || content.size() % kMarkSize != 0) return std::nullopt;
  const std::string_view mark = content.substr(content.size() - kMarkSize);
  if (mark.substr(0, 8) != std::string_view(kMark, 8) || Get(mark, 24, 8) != Hash(mark.substr(0, 24)))
    return std::nullopt;
  return Marked{Get(mark, 8, 8), Get(mark, 16, 8)};
}

namespace {

// The new text from `at` on, up to `to` at most, as one run of bytes the journal holds.
std::string_view NewRun(const Journal& j, std::size_t at, std::size_t to) {
  const std::size_t offset = static_cast<std::size_t>(j.header.offset);
  const std::size_t textEnd = offset + j.text.size();
  if (at < textEnd) return std::string_view(j.text).substr(at - offset, (to < textEnd ? to : textEnd) - at);
  // Past the new text the old bytes from `changeEnd` on follow. With offset 40, change end 50 and
  // 15 bytes of text, position 55 is saved[10], the old byte 50.
  const std::size_t from = at - textEnd + static_cast<std::size_t>(j.header.changeEnd) - offset;
  return std::string_view(j.saved).substr(from, to - at);
}

std::string_view OldRun(const Journal& j, std::size_t at, std::size_t to) {
  return std::string_view(j.saved).substr(at - static_cast<std::size_t>(j.header.offset), to - at);
}

std::string_view Zeros(std::size_t at, std::size_t to) {
  static const std::string zeros(4096, '\0');
  // At most 4096 at a time; EachByteOneOf() asks again for the rest.
  return std::string_view(zeros).substr(0, to - at < zeros.size() ? to - at : zeros.size());
}

// Whether every byte of content[from, to) is one of the two runs' there.
template <class First, class Second>
bool EachByteOneOf(std::string_view content, std::size_t from, std::size_t to, First first, Second second) {
  // Either run may match at any byte, since an interrupted write can leave new bytes beside old
  // ones. Each turn advances by the longer match, and a turn where neither matches even one byte
  // ends it, so the loop can't stall.
  for (std::size_t at = from; at < to;) {
    const std::string_view here = content.substr(at, to - at);
    const std::string_view a = first(at, to), b = second(at, to);
    const std::size_t byA = FirstDifference(here.substr(0, a.size()), a);
    const std::size_t byB = FirstDifference(here.substr(0, b.size()), b);
    if (byA == 0 && byB == 0) return false;
    at += byA > byB ? byA : byB;
  }
  return true;
}

}  // namespace

bool CouldHaveLeft(const Journal& j, std::string_view content) {
  const Header& h = j.header;
  const std::uint64_t markAt = MarkAt(h);
  // The last test turns away a journal straight from For(), whose `saved` is still empty: OldRun()
  // and NewRun() index into those bytes.
  if (content.size() != markAt + kMarkSize || content.substr(static_cast<std::size_t>(markAt)) != Mark(h) ||
      j.saved.size() != h.oldSize - h.offset)
    return false;
  const std::size_t offset = static_cast<std::size_t>(h.offset), oldSize = static_cast<std::size_t>(h.oldSize),
                    newSize = static_cast<std::size_t>(h.newSize);
  const std::size_t shorter = oldSize < newSize ? oldSize : newSize, longer = oldSize < newSize ? newSize : oldSize;
  const auto newRun = [&](std::size_t at, std::size_t to) { return NewRun(j, at, to); };
  const auto oldRun = [&](std::size_t at, std::size_t to) { return OldRun(j, at, to); };
  const auto zeros = [](std::size_t at, std::size_t to) { return Zeros(at, to); };
  // The journal holds no copy of the head, only its hash, and Undone() and Rewritten() take the
  // head from `content` itself.
  if (Hash(content.substr(0, offset)) != h.headHash) return false;
  if (!EachByteOneOf(content, offset, shorter, oldRun, newRun)) return false;
  // Grown: new bytes, or the gap the mark's write left. Shrinking: old bytes until the cut.
  if (newSize > oldSize ? !EachByteOneOf(content, oldSize, newSize, newRun, zeros)
                        : !EachByteOneOf(content, newSize, oldSize, oldRun, oldRun))
    return false;
  return EachByteOneOf(content, longer, static_cast<std::size_t>(markAt), zeros, zeros);
}

std::string Undone(const Journal& journal, std::string_view content) {
  std::string out(content.substr(0, static_cast<std::size_t>(journal.header.offset)));
  return out += journal.saved;
}

std::string Rewritten(const Journal& journal, std::string_view content) {
  std::string out(content.substr(0, static_cast<std::size_t>(journal.header.offset)));
  out += journal.text;
  // `saved` starts at the offset, so the replaced bytes are skipped: 40 of head, 15 of text and
  // saved[10..60) make 105.
  return out.append(journal.saved, static_cast<std::size_t>(journal.header.changeEnd - journal.header.offset));
}

}  // namespace tarvelle::journal
