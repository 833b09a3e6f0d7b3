// How a record's lines are written in a profile file and read back: in the file's encoding
// (bytes, or UTF-16 units after a byte-order mark), each a comment line ended by CR LF, the
// saved bytes escaped only where a line can't hold them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelle::record::lines {

inline constexpr std::string_view kLine = ";tarvelle";  // what every line of a record starts with
inline constexpr std::string_view kHeader = ";tarvelle-record 1";
inline constexpr std::string_view kData = ";tarvelle:";
inline constexpr std::string_view kEnd = ";tarvelle-end ";

// 2 in a UTF-16 file, whose every line is in its units; 1 otherwise.
unsigned UnitOf(std::string_view content);
// ASCII text in the file's units.
std::string Encoded(std::string_view ascii, unsigned unit);
// " " and sixteen lower-case hex digits, and back.
void PutHex(std::string& out, std::uint64_t value);
std::optional<std::uint64_t> GetHex(std::string_view s, std::size_t at);
// The saved bytes in a line, and back; false for what no Escape writes.
void Escape(std::string& line, std::string_view bytes, unsigned unit);
bool Unescape(std::string_view escaped, std::string& out);

// The unit at byte `at`.
unsigned UnitAt(std::string_view content, std::size_t at, unsigned unit);
inline bool IsLineEnd(unsigned u) { return u == '\r' || u == '\n'; }
inline bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// One line from `at`: its text in ASCII (the units of a UTF-16 file narrowed) and where the
// next begins. `ended` says whether it ends with CR LF, as each line of a record does.
struct Line {
  std::string text;
  std::size_t end = 0;  // where its text ends
  std::size_t next = 0;
  bool ended = false;
  bool ascii = true;
};
Line LineAt(std::string_view content, std::size_t at, unsigned unit);

// Whether `at` begins a line of a record: ";tarvelle-" or ";tarvelle:" at a line's start.
bool RecordLineAt(std::string_view content, std::size_t at, unsigned unit);
// The next line of a record from `from`, or npos.
std::size_t NextRecordLine(std::string_view content, std::size_t from, unsigned unit);

}  // namespace tarvelle::record::lines
