// The journal that makes an in-place rewrite undoable: the old bytes from the first one that
// changes to the old end, saved beside the file before any of them is overwritten. Whoever
// next takes the file's lock and finds a complete journal puts them back; one that is not
// complete was never followed by a change to the file.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelle::journal {

// Which file a journal belongs to, as the file system numbers it.
struct Identity {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const Identity& o) const { return volume == o.volume && index == o.index; }
};

// What a journal says, its saved bytes apart.
struct Header {
  Identity file;
  std::uint64_t oldSize = 0;
  std::uint64_t newSize = 0;
  std::uint64_t offset = 0;       // the first byte that changes
  std::uint64_t newTailHash = 0;  // of the new text from `offset` on: tells a finished rewrite
};

// Where the old and the new text first differ; the shorter one's size when one begins the other.
std::size_t FirstDifference(std::string_view a, std::string_view b);

// A fast checksum against torn or stale bytes, not against anyone's design.
std::uint64_t Hash(std::string_view bytes, std::uint64_t basis = 0);

// A journal is written as Begin(header), the saved bytes, then End(those bytes): three writes
// of the file, so the saved bytes need not be copied.
std::string Begin(const Header& header);
std::string End(std::string_view begin, std::string_view saved);

struct Journal {
  Header header;
  std::string saved;  // the old bytes from header.offset to header.oldSize
};
// The journal in these bytes, or nullopt when it is incomplete or damaged.
std::optional<Journal> Read(std::string_view bytes);

// Whether `content` (the file now) is the finished rewrite the journal was for.
bool IsFinished(const Header& header, std::string_view content);
// The old text back: `content` cut at the journal's offset, with the saved bytes after it.
std::string Undone(const Journal& journal, std::string_view content);

}  // namespace tarvelle::journal
