// The journal that makes an in-place rewrite undoable, and the mark that says one is under way.
//
// The rewrite, in order: the journal (the old bytes from the change on, and the change itself)
// is written and flushed beside the file; the file gets the mark, a small record past its end,
// in one write; the file is grown to its new size; the new bytes are written from the change
// on; one cut removes what is past the new end, the mark with it; the journal goes.
//
// The mark is what makes a journal count: only a writer of the file can put it there, and any
// other program's save of the file removes it. A journal is applied only to a file that carries
// its mark and holds, byte for byte, a state that rewrite (or its undoing) could have left.
// A marked file whose journal can't be found whole is left alone: nothing proves how to undo it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelle::journal {

// Which file, as the file system numbers it within a run. A journal binds the index alone:
// under Wine a volume's serial follows its drive letter, which may change across a restart.
struct Identity {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const Identity& o) const { return volume == o.volume && index == o.index; }
};

struct Header {
  std::uint64_t nonce = 0;  // this rewrite's own, in its mark too
  std::uint64_t index = 0;  // the file's
  std::uint64_t oldSize = 0;
  std::uint64_t newSize = 0;
  std::uint64_t offset = 0;     // where the change begins, in both texts
  std::uint64_t changeEnd = 0;  // where it ends in the old text
  std::uint64_t headHash = 0;   // of the bytes before `offset`, the same in both texts
};

struct Journal {
  Header header;
  std::string text;   // what the old bytes from `offset` to `changeEnd` become
  std::string saved;  // the old bytes from `offset` on; left empty by the writer, who has them
};

// Where the old and the new text first differ; the shorter one's size when one begins the other.
std::size_t FirstDifference(std::string_view a, std::string_view b);

// A fast checksum against torn or stale bytes, not against anyone's design: what proves a
// journal is the file's mark, which only its writers can set.
std::uint64_t Hash(std::string_view bytes, std::uint64_t basis = 0);

// The journal of replacing old[begin, end) with `text`.
Journal For(std::string_view old, std::size_t begin, std::size_t end, std::string_view text, std::uint64_t index,
            std::uint64_t nonce);

// A journal is written as Begin(journal), the saved bytes, then End(begin, those bytes): three
// writes, so the saved bytes need not be copied. Bytes() is the three together.
std::string Begin(const Journal& journal);
std::string End(std::string_view begin, std::string_view saved);
std::string Bytes(const Journal& journal, std::string_view old);

// The journal in these bytes, or nullopt when it is cut short or damaged anywhere.
std::optional<Journal> Read(std::string_view bytes);
// What a journal says, when its header at least is whole: which file a journal cut short was for.
std::optional<Header> ReadHeader(std::string_view bytes);

// The mark: written at MarkAt() (past both texts' ends, on a boundary of its own size so that
// one write within one sector makes it), and ended by the rewrite's cut.
constexpr std::size_t kMarkSize = 32;
std::uint64_t MarkAt(const Header& header);
std::string Mark(const Header& header);
struct Marked {
  std::uint64_t nonce = 0;
  std::uint64_t index = 0;
};
// The mark the file ends with, if it ends with one.
std::optional<Marked> MarkOf(std::string_view content);

// Whether `content`, the file with its mark, is a state the rewrite or its undoing could have
// left: the head unchanged, each byte from the change to the shorter end the old or the new
// one, a grown part new bytes or not yet written, the rest old or empty up to the mark.
bool CouldHaveLeft(const Journal& journal, std::string_view content);
// The old text back: `content` cut at the journal's offset, with the saved bytes after it.
std::string Undone(const Journal& journal, std::string_view content);
// The new text, which the rewrite leaves when it is done.
std::string Rewritten(const Journal& journal, std::string_view content);

}  // namespace tarvelle::journal
