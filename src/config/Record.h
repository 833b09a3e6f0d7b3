// The record an in-place rewrite carries inside the file it rewrites: past the file's text, in
// comment lines (";" at the line's start, in the file's own encoding) that profile readers
// skip. Nothing is put beside the file, so nothing there can be deleted, owned by another
// account or refused by the folder.
//
// The rewrite of the old text T (n bytes) into U (m bytes), which first differ at o, in the
// order kRewrite lists; a kill or a failure between any two bytes is undone by kUndo:
//  Append     at n: a pad of line feeds, so that the record starts past both n and m, then the
//             header line (with the pad, in one write), the data lines (the change's text and
//             T[o, n), escaped only where a line can't hold a byte), and the trailer, whose hash
//             proves the record whole. Flushed. A reader sees T, blank lines, comments.
//  Overwrite  U[o, m) at o; it never reaches the record, and leaves a pad before it. Flushed.
//  Cut        at m: whatever is past U goes, the record with it. Flushed.
//  Restore    T[o, n) at o, from the record.
//  CutBack    at n: the pad and the record go. Flushed.
// The rewrite, its undoing and the check of what a kill can have left (Find) all follow the
// steps' regions as Region() gives them.
//
// Whoever next holds the file's turn, and a reader in memory, look at what the file ends with:
//  - a whole record over a text part that the steps could have left (the head unchanged, each
//    byte the old one, the new one or the pad's): Undo;
//  - a record cut short while it was appended, its header whole over T unchanged: CutOff at n;
//  - any other line of a record anywhere (another program's save kept or moved its lines,
//    damage, a record of a text since changed): Strays, whose lines the press's edit drops and
//    a reading skips. Such a record is never applied.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelle::record {

// Which file, as the file system numbers it within a run.
struct Identity {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const Identity& o) const { return volume == o.volume && index == o.index; }
};

// Where the two texts first differ; the shorter one's size when one begins the other.
std::size_t FirstDifference(std::string_view a, std::string_view b);

// A fast checksum against torn or stale bytes, not against anyone's design: a record inside the
// file can only have been put there by someone who may write the file anyway.
std::uint64_t Hash(std::string_view bytes, std::uint64_t basis = 0);

struct Header {
  std::uint64_t oldSize = 0;    // n
  std::uint64_t newSize = 0;    // m
  std::uint64_t offset = 0;     // o: where the change begins, in both texts
  std::uint64_t changeEnd = 0;  // where it ends in the old text
  std::uint64_t textSize = 0;   // of what old[offset, changeEnd) becomes
  std::uint64_t headHash = 0;   // of the bytes before `offset`
  std::uint64_t oldHash = 0;    // of the old text whole
  std::uint64_t at = 0;         // where the record's header line starts, past the pad
  unsigned unit = 1;            // 2 in a UTF-16 file: every line is in its units
};

// One rewrite: what it writes, as views of what the writer holds.
struct Rewrite {
  Header header;
  std::string_view text;   // what old[offset, changeEnd) becomes
  std::string_view saved;  // old[offset, n)
};
// The rewrite of replacing old[begin, end) by `text`.
Rewrite Plan(std::string_view old, std::size_t begin, std::size_t end, std::string_view text);

enum class Op { Append, Overwrite, Cut, Restore, CutBack };
constexpr Op kRewrite[] = {Op::Append, Op::Overwrite, Op::Cut};
constexpr Op kUndo[] = {Op::Restore, Op::CutBack};

// What a step writes, from `from` to `to` (a cut: the size it leaves, from == to).
struct Region {
  std::uint64_t from = 0, to = 0;
};
Region RegionOf(const Header& header, Op op);

// Where a step's bytes go: writes at an offset, and the cut. Each step ends with a flush.
struct Sink {
  virtual ~Sink() = default;
  virtual bool Write(std::uint64_t at, std::string_view bytes) = 0;
  virtual bool Cut(std::uint64_t size) = 0;
  virtual bool Flush() = 0;
};
// Performs one step; the record is written in pieces of about a megabyte, never copied whole.
// Its first write is the pad with the header line, which a kill does not split.
bool Perform(const Rewrite& rewrite, Op op, Sink& sink);

// What a file holds of a record, and what is done about it.
enum class Left { Nothing, Undo, CutOff, Strays };
struct Found {
  Left left = Left::Nothing;
  Header header;
  std::string saved;  // for Undo: old[offset, n)
};
Found Find(std::string_view content);
// Whether the text carries any line of a record (the last few kilobytes are enough to tell a
// record at the end of the file apart from none: see kTail).
bool HasRecordLines(std::string_view content);
constexpr std::size_t kTail = 64 * 1024;
// The text with every line of a record dropped, and the pad before a record's header.
std::string WithoutRecordLines(std::string_view content);
// The text as the next press finds it, in memory: a record undone, cut off or dropped.
std::string Recovered(std::string content);

// The previous version's mark past a file's end, with the zeros before it: where the text ends.
std::optional<std::size_t> LegacyMarkAt(std::string_view content);
constexpr std::size_t kLegacyMarkSize = 32;

}  // namespace tarvelle::record
