#include "config/ProfileText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/Ascii.h"

namespace tarvelle::text {
namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';
constexpr std::u16string_view kLineEnd = u"\r\n";

// Windows-1252 bytes 0x80-0x9F. The five bytes the code page leaves undefined map to the
// C1 control of the same value, as Windows' own table does, so they survive a round trip.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Result holds one byte value per unit.
std::u16string EncodeCp1252(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(c);
      continue;
    }
    char16_t byte = u'?';
    for (char16_t b = 0; b < 32; ++b) {
      if (kHigh1252[b] == c) {
        byte = static_cast<char16_t>(0x80 + b);
        break;
      }
    }
    // A character outside the BMP is one character: one "?", not two.
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
    out.push_back(byte);
  }
  return out;
}

char16_t DecodeCp1252(unsigned char byte) {
  return (byte >= 0x80 && byte < 0xA0) ? kHigh1252[byte - 0x80] : byte;
}

// The two kinds of file share one parser; each exposes its text as 16-bit units.
class ByteUnits {
 public:
  explicit ByteUnits(std::string_view bytes) : bytes_(bytes) {}
  std::size_t size() const { return bytes_.size(); }
  char16_t operator[](std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }
  static std::size_t ByteOffset(std::size_t unit) { return unit; }
  static std::u16string FromCaller(std::u16string_view text) { return EncodeCp1252(text); }
  static void Write(std::string& out, std::u16string_view units) {
    for (char16_t u : units) out.push_back(static_cast<char>(u));
  }
  std::u16string Decode(std::size_t begin, std::size_t end) const {
    std::u16string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) out.push_back(DecodeCp1252(static_cast<unsigned char>(bytes_[i])));
    return out;
  }
  // Whether text appended at the end needs a line end first.
  bool EndsInOpenLine() const { return !bytes_.empty() && bytes_.back() != '\n'; }

 private:
  std::string_view bytes_;
};

class Utf16Units {
 public:
  // An odd trailing byte is not part of any unit; it stays behind everything written.
  explicit Utf16Units(std::string_view bytes) : bytes_(bytes.substr(2)), size_(bytes_.size() / 2) {}
  std::size_t size() const { return size_; }
  char16_t operator[](std::size_t i) const {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes_[2 * i]) |
                                 (static_cast<unsigned char>(bytes_[2 * i + 1]) << 8));
  }
  static std::size_t ByteOffset(std::size_t unit) { return 2 + 2 * unit; }
  static std::u16string FromCaller(std::u16string_view text) { return std::u16string(text); }
  static void Write(std::string& out, std::u16string_view units) {
    for (char16_t u : units) {
      out.push_back(static_cast<char>(u & 0xFF));
      out.push_back(static_cast<char>(u >> 8));
    }
  }
  std::u16string Decode(std::size_t begin, std::size_t end) const {
    std::u16string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) out.push_back((*this)[i]);
    return out;
  }
  // The mark itself counts as an unterminated first line.
  bool EndsInOpenLine() const { return size_ == 0 || (*this)[size_ - 1] != kLf; }

 private:
  std::string_view bytes_;
  std::size_t size_;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

template <class Units>
bool SameName(const Units& units, std::size_t begin, std::size_t end, std::u16string_view name) {
  while (begin < end && IsBlank(units[begin])) ++begin;
  while (end > begin && IsBlank(units[end - 1])) --end;
  if (end - begin != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (FoldAscii(units[begin + i]) != FoldAscii(name[i])) return false;
  }
  return true;
}

enum class Found { Nothing, Section, Key };

struct Place {
  Found found = Found::Nothing;
  // Key: the value's units, up to the line end. Section: begin == end, where a new key goes.
  std::size_t begin = 0;
  std::size_t end = 0;
  // Whether the key line, or the line a new key follows, has its own line end.
  bool terminated = true;
};

// One pass over the lines, stopping at the end of the first matching section.
template <class Units>
Place Locate(const Units& units, std::u16string_view section, std::u16string_view key) {
  const std::size_t n = units.size();
  Place place;
  bool inSection = false;
  for (std::size_t pos = 0; pos < n;) {
    std::size_t end = pos;
    while (end < n && units[end] != kCr && units[end] != kLf) ++end;
    std::size_t next = end;
    if (next < n) next += (units[next] == kCr && next + 1 < n && units[next + 1] == kLf) ? 2 : 1;
    const bool terminated = next != end;

    std::size_t first = pos;
    while (first < end && IsBlank(units[first])) ++first;
    if (first < end && units[first] == u'[') {
      if (inSection) break;
      std::size_t close = first + 1;
      while (close < end && units[close] != u']') ++close;
      if (SameName(units, first + 1, close, section)) {
        inSection = true;
        place = {Found::Section, next, next, terminated};
      }
    } else if (inSection && first < end && units[first] != u';') {
      std::size_t equals = first;
      while (equals < end && units[equals] != u'=') ++equals;
      if (equals < end) {
        if (SameName(units, first, equals, key)) return {Found::Key, equals + 1, end, terminated};
        place = {Found::Section, next, next, terminated};
      }
    }
    pos = next;
  }
  if (!inSection) place = {Found::Nothing, n, n, !units.EndsInOpenLine()};
  return place;
}

template <class Units>
std::string SetKeyIn(std::string_view content, const Units& units, std::u16string_view section,
                     std::u16string_view key, std::u16string_view value) {
  const std::u16string sectionUnits = Units::FromCaller(section);
  const std::u16string keyUnits = Units::FromCaller(key);
  const std::u16string valueUnits = Units::FromCaller(value);
  const Place place = Locate(units, TrimBlanks(sectionUnits), TrimBlanks(keyUnits));

  std::u16string inserted;
  if (place.found == Found::Key) {
    inserted = valueUnits;
    if (!place.terminated) inserted += kLineEnd;
  } else {
    if (!place.terminated) inserted += kLineEnd;
    if (place.found == Found::Nothing) {
      inserted += u'[';
      inserted += sectionUnits;
      inserted += u']';
      inserted += kLineEnd;
    }
    inserted += keyUnits;
    inserted += u'=';
    inserted += valueUnits;
    inserted += kLineEnd;
  }

  const std::size_t from = Units::ByteOffset(place.begin);
  const std::size_t to = Units::ByteOffset(place.end);
  std::string out;
  out.reserve(content.size() + 2 * inserted.size());
  out.append(content.substr(0, from));
  Units::Write(out, inserted);
  out.append(content.substr(to));
  return out;
}

template <class Units>
std::optional<std::u16string> GetKeyIn(const Units& units, std::u16string_view section,
                                       std::u16string_view key) {
  const std::u16string sectionUnits = Units::FromCaller(section);
  const std::u16string keyUnits = Units::FromCaller(key);
  const Place place = Locate(units, TrimBlanks(sectionUnits), TrimBlanks(keyUnits));
  if (place.found != Found::Key) return std::nullopt;

  std::size_t begin = place.begin;
  std::size_t end = place.end;
  while (begin < end && IsBlank(units[begin])) ++begin;
  while (end > begin && IsBlank(units[end - 1])) --end;
  if (end - begin >= 2 && units[begin] == units[end - 1] &&
      (units[begin] == u'"' || units[begin] == u'\'')) {
    ++begin;
    --end;
  }
  return units.Decode(begin, end);
}

template <class Units>
bool HasSectionIn(const Units& units, std::u16string_view section) {
  const std::u16string sectionUnits = Units::FromCaller(section);
  // No key is named so: any key line found still means the section was.
  return Locate(units, TrimBlanks(sectionUnits), u"").found != Found::Nothing;
}

// Where the first matching section's lines are, its header's included: from the start of the
// header line to the next header line, or the end. Nothing before or after it can change what
// an edit of that section does.
struct Span {
  std::size_t begin, end;
};

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The next "[" from `from`, or the size when there is none. Eight bytes at a time: the C
// run-time the Windows build gets searches a byte at a time, and a large file is mostly not "[".
std::size_t NextBracket(std::string_view text, std::size_t from) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull, kBrackets = kOnes * '[';
  for (; from + 8 <= text.size(); from += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + from, 8);
    const std::uint64_t x = word ^ kBrackets;  // a zero byte where a "[" is
    if ((x - kOnes) & ~x & kHighs) break;
  }
  while (from < text.size() && text[from] != '[') ++from;
  return from;
}

// Header lines are found by their "[", with only blanks before it back to a line end.
std::optional<Span> SectionSpan(std::string_view content, std::u16string_view section) {
  const ByteUnits units(content);
  const std::u16string wanted = ByteUnits::FromCaller(section);
  const std::u16string_view name = TrimBlanks(wanted);
  std::optional<Span> span;
  for (std::size_t bracket = NextBracket(content, 0); bracket < content.size();
       bracket = NextBracket(content, bracket + 1)) {
    std::size_t lineStart = bracket;
    while (lineStart > 0 && IsBlank(static_cast<unsigned char>(content[lineStart - 1]))) --lineStart;
    if (lineStart > 0 && !IsLineEnd(content[lineStart - 1])) continue;
    if (span) {
      span->end = lineStart;
      return span;
    }
    // Most headers are told apart by the byte just past a name of this length: a name that
    // starts at once must end there.
    const std::size_t past = bracket + 1 + name.size();
    if (bracket + 1 < content.size() && !IsBlank(static_cast<unsigned char>(content[bracket + 1])) &&
        past < content.size() && content[past] != ']' && !IsLineEnd(content[past]) &&
        !IsBlank(static_cast<unsigned char>(content[past])))
      continue;
    // The name runs to the "]", or to the line end where there is none.
    std::size_t close = bracket + 1;
    while (close < content.size() && content[close] != ']' && !IsLineEnd(content[close])) ++close;
    if (SameName(units, bracket + 1, close, name)) span = Span{lineStart, content.size()};
  }
  return span;
}

bool IsUtf16(std::string_view content) {
  return content.size() >= 2 && content[0] == '\xFF' && content[1] == '\xFE';
}

}  // namespace

std::string SetKey(std::string_view content, std::u16string_view section, std::u16string_view key,
                   std::u16string_view value) {
  if (IsUtf16(content)) return SetKeyIn(content, Utf16Units(content), section, key, value);
  return SetKeyIn(content, ByteUnits(content), section, key, value);
}

Change KeysChange(std::string_view content, std::u16string_view section, const KeyValues& keys) {
  const auto inTurn = [&](std::string text, std::size_t from) {
    for (std::size_t k = from; k < keys.size(); ++k) text = SetKey(text, section, keys[k].first, keys[k].second);
    return text;
  };
  // UTF-16 files are small and rare: each key the long way, over the whole text.
  if (IsUtf16(content)) return {0, content.size(), inTurn(std::string(content), 0)};
  if (keys.empty()) return {0, 0, std::string()};
  if (const std::optional<Span> span = SectionSpan(content, section))
    return {span->begin, span->end, inTurn(std::string(content.substr(span->begin, span->end - span->begin)), 0)};
  // The section is added at the end, after a line end where the last line has none: only the
  // last byte tells that, so the first key is set on it alone, and the others after it.
  const std::size_t last = content.empty() ? 0 : content.size() - 1;
  std::string added = SetKey(content.substr(last), section, keys[0].first, keys[0].second).substr(content.size() - last);
  return {content.size(), content.size(), inTurn(std::move(added), 1)};
}

std::string Applied(std::string_view content, const Change& change) {
  std::string out;
  out.reserve(content.size() - (change.end - change.begin) + change.text.size());
  out.append(content.substr(0, change.begin));
  out += change.text;
  out.append(content.substr(change.end));
  return out;
}

std::optional<std::u16string> GetKey(std::string_view content, std::u16string_view section,
                                     std::u16string_view key) {
  if (IsUtf16(content)) return GetKeyIn(Utf16Units(content), section, key);
  return GetKeyIn(ByteUnits(content), section, key);
}

bool HasSection(std::string_view content, std::u16string_view section) {
  if (IsUtf16(content)) return HasSectionIn(Utf16Units(content), section);
  return HasSectionIn(ByteUnits(content), section);
}

}  // namespace tarvelle::text
