/*
 * Turns one replacement in a text into a record that can undo it, and reads such a record back
 * from a file's bytes. Plan fixes the sizes, hashes and positions in a Header; Perform carries out
 * one step at a time through a Sink, relying on the caller to keep the steps' order. Find works
 * the other way, from bytes to a verdict, and Recovered applies that verdict to a text in memory.
 * Writing and checking share RegionOf, Source and the chained Hash, so a change to what a step
 * writes must hold for both.
 */
#include "config/Record.h"

#include <cstring>
#include <vector>

#include "config/RecordLines.h"

namespace tarvelle::record {
namespace {

using namespace lines;

// Must equal the number of fields listed in HeaderLine and in ParseHeader, since the position of
// the header's own hash is computed from it.
constexpr std::size_t kHeaderFields = 8;
// Bytes of the saved text per data line, and per write of the record.
constexpr std::size_t kLineBytes = 4096;
// Tested after a whole line has been added, so a write can run past this size by part of a line.
constexpr std::size_t kPiece = 1 << 20;

// `by` must lie between 1 and 63: with 0 the right shift would be by 64, which is undefined.
std::uint64_t Rotate(std::uint64_t x, int by) { return (x << by) | (x >> (64 - by)); }

// Each step can be reversed (a shifted xor, a product with an odd number), so two different values
// never mix to the same one.
std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

// The unit is not written: ParseHeader gets it from its caller, who takes it from the file's first
// bytes.
std::string HeaderLine(const Header& h) {
  std::string line(kHeader);
  for (std::uint64_t field : {h.oldSize, h.newSize, h.offset, h.changeEnd, h.textSize, h.headHash, h.oldHash, h.at})
    PutHex(line, field);
  // The hash is computed before PutHex appends it, so it covers the prefix and the fields but not
  // itself.
  PutHex(line, Hash(line));
  return line;
}

std::optional<Header> ParseHeader(std::string_view line, unsigned unit) {
  // A field is a space and 16 digits, 17 characters, so the hash starts 136 characters past the
  // prefix and ends the line.
  const std::size_t hashAt = kHeader.size() + 17 * kHeaderFields;
  if (line.size() != hashAt + 17 || line.substr(0, kHeader.size()) != kHeader) return std::nullopt;
  Header h;
  h.unit = unit;
  // The same order as in HeaderLine; a swap in one of the two would go unnoticed by the hash.
  std::uint64_t* const fields[] = {&h.oldSize, &h.newSize, &h.offset,  &h.changeEnd,
                                   &h.textSize, &h.headHash, &h.oldHash, &h.at};
  for (std::size_t i = 0; i < kHeaderFields; ++i) {
    const std::optional<std::uint64_t> value = GetHex(line, kHeader.size() + 17 * i);
    if (!value) return std::nullopt;
    *fields[i] = *value;
  }
  const std::optional<std::uint64_t> hash = GetHex(line, hashAt);
  if (!hash || *hash != Hash(line.substr(0, hashAt))) return std::nullopt;
  // What any rewrite's header says: a change within the old text, the record past both texts.
  if (!(h.offset <= h.changeEnd && h.changeEnd <= h.oldSize && h.oldSize < h.at &&
        h.newSize == h.oldSize - (h.changeEnd - h.offset) + h.textSize && h.newSize < h.at))
    return std::nullopt;
  // From here on changeEnd - offset and oldSize - offset can't wrap below zero, which the size
  // arithmetic on a parsed header depends on.
  return h;
}

// Only what a line can't hold is escaped: line ends, the escape itself, and NUL (in a UTF-16
std::string_view Pad(std::uint64_t at, std::uint64_t to, const Header& h) {
  // Static, so the views returned stay valid; a pad longer than this comes in several runs, and
  // callers loop until they have it all.
  static const std::string lineFeeds(4096, '\n');
  static const std::string units = [] {
    std::string s;
    for (int i = 0; i < 2048; ++i) s.append({'\n', '\0'});
    return s;
  }();
  const std::string& pad = h.unit == 1 ? lineFeeds : units;
  // In UTF-16 a run may start inside a unit: with oldSize 101 and `at` 104 the skew is 1, and the
  // run starts with the zero byte.
  const std::size_t skew = static_cast<std::size_t>((at - h.oldSize) % h.unit);
  return std::string_view(pad).substr(skew, static_cast<std::size_t>(to - at) < pad.size() - skew
                                                ? static_cast<std::size_t>(to - at)
                                                : pad.size() - skew);
}

// The bytes a step puts at `at`, up to `to` at most, as one run: old, new or pad.
std::string_view Source(Op op, std::uint64_t at, std::uint64_t to, const Header& h, std::string_view text,
                        std::string_view saved) {
  // Both the new text and the saved bytes begin at h.offset, so one index serves for either.
  const std::size_t from = static_cast<std::size_t>(at - h.offset), size = static_cast<std::size_t>(to - at);
  switch (op) {
    case Op::Append: return Pad(at, to, h);
    case Op::Restore: return saved.substr(from, size);
    case Op::Overwrite:
      if (from < text.size()) return text.substr(from, size);
      // Past the new text come the old bytes from changeEnd on, shifted. With offset 40, changeEnd
      // 50 and 15 new bytes, position 60 gives from = 20 and index 20 - 15 + 10 = 15 in `saved`,
      // which is old byte 55.
      return saved.substr(from - text.size() + static_cast<std::size_t>(h.changeEnd - h.offset), size);
    default: return {};
  }
}

// Whether `part` (the file up to the record) is a state the rewrite or its undoing could have
// left: the head unchanged, then each byte the old one, or one a step wrote there.
bool CouldHaveLeft(const Header& h, std::string_view text, std::string_view saved, std::string_view part) {
  if (part.size() != h.at || text.size() != h.textSize || saved.size() != h.oldSize - h.offset ||
      Hash(part.substr(0, static_cast<std::size_t>(h.offset))) != h.headHash)
    return false;
  std::vector<Op> writers{Op::Restore};  // the old text, before any step: as Restore leaves it
  for (Op op : kRewrite)
    if (op == Op::Append || op == Op::Overwrite) writers.push_back(op);
  for (Op op : kUndo)
    if (op == Op::Restore) writers.push_back(op);
  // Takes the longest run that one writer explains, then asks all of them again. A file left
  // halfway through Overwrite thus passes: new bytes up to the break, old ones or pad after it.
  for (std::uint64_t at = h.offset; at < h.at;) {
    std::size_t best = 0;
    for (Op op : writers) {
      const Region region = RegionOf(h, op);
      if (at < region.from || at >= region.to) continue;
      const std::string_view run = Source(op, at, region.to < h.at ? region.to : h.at, h, text, saved);
      const std::size_t same = FirstDifference(part.substr(static_cast<std::size_t>(at), run.size()), run);
      if (same > best) best = same;
    }
    // No writer explains this byte, so something else changed the file; without this exit the loop
    // would also stand still.
    if (best == 0) return false;
    at += best;
  }
  return true;
}

// The whole record that ends the file, read and proven; nullopt when there is none.
std::optional<Found> WholeRecord(std::string_view content, unsigned unit) {
  // Room for the trailer's line end, and it keeps the subtraction below from wrapping.
  if (content.size() < 2 * unit) return std::nullopt;
  // The last line: the trailer.
  std::size_t start = content.size() - 2 * unit;
  while (start >= unit && !IsLineEnd(UnitAt(content, start - unit, unit))) start -= unit;
  const Line trailer = LineAt(content, start, unit);
  if (!trailer.ended || !trailer.ascii || trailer.next != content.size() || !StartsWith(trailer.text, kEnd) ||
      trailer.text.size() != kEnd.size() - 1 + 34)
    return std::nullopt;
  // The last character of kEnd doubles as the space that opens the first field; the second field
  // follows 17 characters later.
  const std::optional<std::uint64_t> at = GetHex(trailer.text, kEnd.size() - 1),
                                     hash = GetHex(trailer.text, kEnd.size() + 16);
  if (!at || !hash || *at >= start) return std::nullopt;
  Line line = LineAt(content, static_cast<std::size_t>(*at), unit);
  std::optional<Header> h = line.ended && line.ascii ? ParseHeader(line.text, unit) : std::nullopt;
  // A header names its own position, so a record that moved because text was added or removed
  // before it is refused.
  if (!h || h->at != *at) return std::nullopt;
  // Each line's hash seeds the next one's, so a lost, repeated or reordered line changes the end
  // value. Perform chains the same way, over the line without its line end and before encoding.
  std::uint64_t chain = Hash(line.text);
  std::string stream;
  for (std::size_t next = line.next; next < start; next = line.next) {
    line = LineAt(content, next, unit);
    if (!line.ended || !line.ascii || !StartsWith(line.text, kData) ||
        !Unescape(std::string_view(line.text).substr(kData.size()), stream))
      return std::nullopt;
    chain = Hash(line.text, chain);
  }
  std::string atText;
  PutHex(atText, *at);
  if (Hash(atText, chain) != *hash || stream.size() != h->textSize + (h->oldSize - h->offset)) return std::nullopt;
  Found found;
  found.header = *h;
  const std::string_view text = std::string_view(stream).substr(0, static_cast<std::size_t>(h->textSize));
  const std::string_view saved = std::string_view(stream).substr(text.size());
  found.left = CouldHaveLeft(*h, text, saved, content.substr(0, static_cast<std::size_t>(*at))) ? Left::Undo
                                                                                                 : Left::Strays;
  // Copied, because the view points into `stream`, which ends with this function.
  if (found.left == Left::Undo) found.saved.assign(saved);
  return found;
}

// A record cut short while it was appended: its header whole, over the old text unchanged and
// its pad, and nothing after it but the record's own lines, the last perhaps cut short.
std::optional<Found> RecordCutShort(std::string_view content, unsigned unit) {
  // A unit of a UTF-16 file may be cut short too.
  content = content.substr(0, content.size() - content.size() % unit);
  const std::string pattern = Encoded(kHeader, unit);
  std::size_t at = content.rfind(pattern);
  // A byte search can hit in the middle of a line or of a UTF-16 unit; this rules both out.
  if (at == std::string_view::npos || !RecordLineAt(content, at, unit)) return std::nullopt;
  Line line = LineAt(content, at, unit);
  const std::optional<Header> h = line.ended && line.ascii ? ParseHeader(line.text, unit) : std::nullopt;
  if (!h || h->at != at) return std::nullopt;
  const std::size_t n = static_cast<std::size_t>(h->oldSize);
  for (std::size_t p = n; p < at; p += unit)
    if (UnitAt(content, p, unit) != '\n') return std::nullopt;
  // The old text must be whole, because this outcome takes nothing back from the record: it just
  // cuts at oldSize.
  if (Hash(content.substr(0, n)) != h->oldHash) return std::nullopt;
  for (std::size_t next = line.next; next < content.size(); next = line.next) {
    line = LineAt(content, next, unit);
    // The last line may be cut short anywhere, its line end too; no other.
    const bool cut = !line.ended;
    // What follows the line's text must be nothing or the beginning of a line end. A lone line
    // feed with more text after it fails here, so a cut line is also the last.
    if (cut && !StartsWith(Encoded("\r\n", unit), content.substr(line.end))) return std::nullopt;
    const auto fits = [&](std::string_view prefix) {
      return line.ascii && (StartsWith(line.text, prefix) || (cut && StartsWith(prefix, line.text)));
    };
    // A trailer is accepted only if cut: Find has already tried WholeRecord, so a complete trailer
    // here belongs to a record that was refused.
    if (!(fits(kData) || (cut && fits(kEnd)))) return std::nullopt;
  }
  Found found;
  found.left = Left::CutOff;
  found.header = *h;
  return found;
}

}  // namespace

// The word loop stops at the block that differs and the byte loop finds the place in it: for a
// difference at 21, the first stops at 16 and the second goes on to 21.
std::size_t FirstDifference(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = 0;
  // Whole words first: the files are large and the change sits somewhere in the middle.
  while (i + 8 <= n && std::memcmp(a.data() + i, b.data() + i, 8) == 0) i += 8;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The size goes into the seed because the tail is filled up with zeros: otherwise "a" and "a" with
// a NUL after it would hash alike. Records already in files hold these values, so changing a
// constant makes them unreadable.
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

// Needs begin <= end <= old.size(). Nothing is copied, so `old` and `text` must outlive the
// Rewrite.
Rewrite Plan(std::string_view old, std::size_t begin, std::size_t end, std::string_view text) {
  Rewrite r;
  Header& h = r.header;
  h.unit = UnitOf(old);
  h.oldSize = old.size();
  h.newSize = old.size() - (end - begin) + text.size();
  h.offset = begin;
  h.changeEnd = end;
  h.textSize = text.size();
  h.headHash = Hash(old.substr(0, begin));
  h.oldHash = Hash(old);
  // At least one line feed past the longer text, so that neither runs into the header line.
  const std::uint64_t longer = h.newSize > h.oldSize ? h.newSize : h.oldSize;
  // Counted from oldSize in whole units, rounded up, plus one. Growing from 100 to 105 bytes gives
  // 106 with unit 1 and 100 + 4 * 2 = 108 with unit 2; a text that shrinks gets one unit of pad.
  h.at = h.oldSize + ((longer - h.oldSize + h.unit - 1) / h.unit + 1) * h.unit;
  r.text = text;
  // Runs to the end of the old text, not just to `end`, since Overwrite rewrites everything after
  // the change as well.
  r.saved = old.substr(begin);
  return r;
}

Region RegionOf(const Header& h, Op op) {
  switch (op) {
    // Just the pad: the record's lines start at h.at, outside the part that CouldHaveLeft
    // compares.
    case Op::Append: return {h.oldSize, h.at};
    case Op::Overwrite: return {h.offset, h.newSize};
    case Op::Cut: return {h.newSize, h.newSize};
    case Op::Restore: return {h.offset, h.oldSize};
    case Op::CutBack: return {h.oldSize, h.oldSize};
  }
  return {};
}

// Append must have succeeded, flush included, before Overwrite runs: from then on the record holds
// the old bytes that Overwrite replaces.
bool Perform(const Rewrite& r, Op op, Sink& sink) {
  const Header& h = r.header;
  const Region region = RegionOf(h, op);
  bool ok = true;
  if (op == Op::Cut || op == Op::CutBack) {
    ok = sink.Cut(region.to);
  } else if (op == Op::Append) {
    std::string piece;
    for (std::uint64_t at = region.from; at < region.to;) {
      const std::string_view pad = Source(op, at, region.to, h, r.text, r.saved);
      piece.append(pad);
      at += pad.size();
    }
    const std::string header = HeaderLine(h);
    std::uint64_t chain = Hash(header), at = region.from;
    piece += Encoded(header + "\r\n", h.unit);
    ok = sink.Write(at, piece);
    at += piece.size();
    piece.clear();
    // After a failed write `ok` stays false and later calls return at once, so nothing is written
    // behind a gap.
    const auto put = [&](bool last) {
      if (!(last || piece.size() >= kPiece) || !ok) return;
      ok = sink.Write(at, piece);
      at += piece.size();
      piece.clear();
    };
    std::string line;
    // WholeRecord splits the joined data at textSize, so the new text has to come first.
    for (const std::string_view bytes : {r.text, r.saved}) {
      for (std::size_t from = 0; from < bytes.size(); from += kLineBytes) {
        line.assign(kData);
        Escape(line, bytes.substr(from, kLineBytes), h.unit);
        chain = Hash(line, chain);
        line += "\r\n";
        piece += h.unit == 1 ? line : Encoded(line, h.unit);
        put(false);
      }
    }
    // kEnd loses its last character here because PutHex brings its own leading space.
    std::string trailer(kEnd.substr(0, kEnd.size() - 1)), atText;
    PutHex(atText, h.at);
    trailer += atText;
    PutHex(trailer, Hash(atText, chain));
    piece += Encoded(trailer + "\r\n", h.unit);
    put(true);
  } else if (op == Op::Overwrite) {
    ok = sink.Write(h.offset, r.text) &&
         sink.Write(h.offset + r.text.size(), r.saved.substr(static_cast<std::size_t>(h.changeEnd - h.offset)));
  } else {
    // Writes below h.at and leaves the record untouched, so an interrupted Restore can be run
    // again from the start.
    ok = sink.Write(region.from, r.saved);
  }
  // The flush is skipped after a failure, and a failed flush fails the step too.
  return ok && sink.Flush();
}

Found Find(std::string_view content) {
  const unsigned unit = UnitOf(content);
  if (std::optional<Found> whole = WholeRecord(content, unit)) return std::move(*whole);
  if (std::optional<Found> cut = RecordCutShort(content, unit)) return std::move(*cut);
  Found found;
  if (HasRecordLines(content)) found.left = Left::Strays;
  return found;
}

bool HasRecordLines(std::string_view content) {
  return NextRecordLine(content, 0, UnitOf(content)) != std::string_view::npos;
}

std::string WithoutRecordLines(std::string_view content) {
  const unsigned unit = UnitOf(content);
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = NextRecordLine(content, from, unit)) != std::string_view::npos;) {
    out.append(content.substr(from, at - from));
    // The pad is trimmed from what was already copied. If that ends in CR LF LF LF, the last two
    // line feeds go and the CR LF stays, being the end of a text line.
    const Line line = LineAt(content, at, unit);
    // A header's pad: the bare line feeds before it.
    if (StartsWith(line.text, ";tarvelle-record"))
      while (out.size() >= unit && UnitAt(out, out.size() - unit, unit) == '\n' &&
             !(out.size() >= 2 * unit && UnitAt(out, out.size() - 2 * unit, unit) == '\r'))
        out.resize(out.size() - unit);
    from = line.next;
  }
  out.append(content.substr(from));
  return out;
}

std::string Recovered(std::string content) {
  // Comes first, because WholeRecord expects the record's trailer to be the very end of the
  // content.
  if (const std::optional<std::size_t> legacy = LegacyMarkAt(content)) content.resize(*legacy);
  const Found found = Find(content);
  if (found.left == Left::Undo || found.left == Left::CutOff) {
    // For offset 40 and oldSize 100, Undo keeps 40 bytes and gets 60 back from `saved`; CutOff
    // keeps 100 and `saved` is empty.
    content.resize(static_cast<std::size_t>(found.left == Left::Undo ? found.header.offset : found.header.oldSize));
    content += found.saved;
  }
  // Also reached after an undo or a cut, as the old text may itself hold stray record lines.
  return HasRecordLines(content) ? WithoutRecordLines(content) : content;
}

std::optional<std::size_t> LegacyMarkAt(std::string_view content) {
  if (content.size() < kLegacyMarkSize || content.size() % kLegacyMarkSize != 0) return std::nullopt;
  const std::string_view mark = content.substr(content.size() - kLegacyMarkSize);
  std::uint64_t hash = 0;
  // The mark's last 8 bytes hold the hash of its first 24, lowest byte first.
  for (int i = 0; i < 8; ++i) hash |= static_cast<std::uint64_t>(static_cast<unsigned char>(mark[24 + i])) << (8 * i);
  if (mark.substr(0, 8) != "TVMARK01" || hash != Hash(mark.substr(0, 24))) return std::nullopt;
  std::size_t at = content.size() - kLegacyMarkSize;
  while (at > 0 && content[at - 1] == '\0') --at;
  return at;
}

}  // namespace tarvelle::record
