#include "config/RecordLines.h"

#include <cstdint>
#include <cstring>

namespace tarvelle::record::lines {

unsigned UnitOf(std::string_view content) {
  return content.size() >= 2 && content[0] == '\xFF' && content[1] == '\xFE' ? 2 : 1;
}

std::string Encoded(std::string_view ascii, unsigned unit) {
  if (unit == 1) return std::string(ascii);
  std::string out;
  out.reserve(ascii.size() * 2);
  for (char c : ascii) out.append({c, '\0'});
  return out;
}

void PutHex(std::string& out, std::uint64_t value) {
  out.push_back(' ');
  for (int shift = 60; shift >= 0; shift -= 4) out.push_back("0123456789abcdef"[(value >> shift) & 0xF]);
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::uint64_t> GetHex(std::string_view s, std::size_t at) {
  if (at + 17 > s.size() || s[at] != ' ') return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = at + 1; i < at + 17; ++i) {
    const int digit = HexDigit(s[i]);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<unsigned>(digit);
  }
  return value;
}

// Only what a line can't hold is escaped: line ends, the escape itself, and NUL (in a UTF-16
// file, every byte that is not printable ASCII, so that the line stays in whole units).
void Escape(std::string& line, std::string_view bytes, unsigned unit) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t run = i;
    for (; run < bytes.size(); ++run) {
      const unsigned char c = static_cast<unsigned char>(bytes[run]);
      if (c == '\r' || c == '\n' || c == '~' || c == 0 || (unit == 2 && (c < 0x20 || c >= 0x7F))) break;
    }
    line.append(bytes.data() + i, run - i);
    if (run == bytes.size()) break;
    const unsigned char c = static_cast<unsigned char>(bytes[run]);
    line.push_back('~');
    if (c == '\r' || c == '\n' || c == '~') {
      line.push_back(c == '\r' ? 'r' : c == '\n' ? 'n' : '~');
    } else {
      line.push_back("0123456789abcdef"[c >> 4]);
      line.push_back("0123456789abcdef"[c & 0xF]);
    }
    i = run + 1;
  }
}

bool Unescape(std::string_view escaped, std::string& out) {
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '~') {
      out.push_back(escaped[i]);
      continue;
    }
    if (++i == escaped.size()) return false;
    const char c = escaped[i];
    if (c == 'r' || c == 'n' || c == '~') {
      out.push_back(c == 'r' ? '\r' : c == 'n' ? '\n' : '~');
      continue;
    }
    const int high = HexDigit(c), low = i + 1 < escaped.size() ? HexDigit(escaped[i + 1]) : -1;
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>(high << 4 | low));
    ++i;
  }
  return true;
}

// The unit at byte `at`.
unsigned UnitAt(std::string_view content, std::size_t at, unsigned unit) {
  const unsigned low = static_cast<unsigned char>(content[at]);
  return unit == 1 ? low : low | static_cast<unsigned>(static_cast<unsigned char>(content[at + 1])) << 8;
}


Line LineAt(std::string_view content, std::size_t at, unsigned unit) {
  Line line;
  std::size_t end = at;
  while (end + unit <= content.size() && !IsLineEnd(UnitAt(content, end, unit))) end += unit;
  if (unit == 1) {
    line.text.assign(content.substr(at, end - at));
  } else {
    for (std::size_t i = at; i < end; i += 2) {
      const unsigned u = UnitAt(content, i, 2);
      line.ascii = line.ascii && u < 0x80;
      line.text.push_back(static_cast<char>(u));
    }
  }
  line.end = end;
  line.next = end;
  if (end + 2 * unit <= content.size() && UnitAt(content, end, unit) == '\r' &&
      UnitAt(content, end + unit, unit) == '\n') {
    line.ended = true;
    line.next = end + 2 * unit;
  } else if (end + unit <= content.size()) {
    line.next = end + unit;
  } else {
    line.next = content.size();
  }
  return line;
}


// Whether `at` begins a line of a record: ";tarvelle-" or ";tarvelle:" at a line's start.
bool RecordLineAt(std::string_view content, std::size_t at, unsigned unit) {
  if (at % unit != 0 || at + (kLine.size() + 1) * unit > content.size()) return false;
  if (at > 0 && !IsLineEnd(UnitAt(content, at - unit, unit))) return false;
  for (std::size_t i = 0; i <= kLine.size(); ++i) {
    const unsigned u = UnitAt(content, at + i * unit, unit);
    if (i < kLine.size() ? u != static_cast<unsigned char>(kLine[i]) : (u != '-' && u != ':')) return false;
  }
  return true;
}

namespace {

// The first `byte` at or after `from`, or npos, eight bytes a step: the Windows builds' C
// library looks at one byte at a time, which made this search most of a large press's own work.
std::size_t FindByte(std::string_view s, char byte, std::size_t from) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  const std::uint64_t spread = kOnes * static_cast<unsigned char>(byte);
  std::size_t at = from;
  for (; at + 8 <= s.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + at, 8);
    word ^= spread;  // a zero byte where `byte` is
    if ((word - kOnes) & ~word & kHighs) break;
  }
  for (; at < s.size(); ++at)
    if (s[at] == byte) return at;
  return std::string_view::npos;
}

}  // namespace

// The next line of a record from `from`, or npos.
std::size_t NextRecordLine(std::string_view content, std::size_t from, unsigned unit) {
  for (std::size_t at = FindByte(content, kLine[0], from); at != std::string_view::npos;
       at = FindByte(content, kLine[0], at + 1))
    if (RecordLineAt(content, at, unit)) return at;
  return std::string_view::npos;
}


}  // namespace tarvelle::record::lines
