// libFuzzer target for the profile editor. The first input byte picks the section, key and
// value; the rest is the file. One write must read back, change only the lines it may, be
// stable when repeated, and leave a UTF-16LE file valid.
#include "config/ProfileText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tarvelle::text::GetKey;
using tarvelle::text::SetKey;

// A name as the caller gives it, and as the Windows-1252 bytes a plain file holds. The bytes are
// spelled out here rather than derived, so an encoding fault in the editor shows up.
struct Name {
  std::u16string_view text;
  std::string_view bytes;
};

// No CR, LF, "[", "]", ";" or "=" in section or key names: the written lines must parse back as
// the header and key line they are meant to be.
constexpr Name kSections[8] = {
    {u"setup", "setup"}, {u"SETUP", "SETUP"}, {u" setup ", " setup "}, {u"other", "other"},
    {u"SeTup", "SeTup"}, {u"S\u00E9", "S\xE9"}, {u"b", "b"},           {u"setup2", "setup2"},
};
constexpr Name kKeys[4] = {{u"wm", "wm"}, {u"WM", "WM"}, {u"grmf", "grmf"}, {u"k\u20AC", "k\x80"}};
// Values the reader returns unchanged: no blanks at either end, no enclosing quotes, and every
// character has a Windows-1252 byte.
constexpr Name kValues[8] = {
    {u"134", "134"}, {u"6", "6"},     {u"", ""},   {u"a=b", "a=b"}, {u"\u00E9\u20AC", "\xE9\x80"},
    {u"x y", "x y"}, {u"'", "'"},     {u"[x];y", "[x];y"},
};

struct Choice {
  const Name& section;
  const Name& key;
  const Name& value;
};

const Choice* current = nullptr;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "ProfileTextFuzz: %s (section #%d, key #%d, value #%d)\n", what,
               static_cast<int>(&current->section - kSections), static_cast<int>(&current->key - kKeys),
               static_cast<int>(&current->value - kValues));
  std::abort();
}

bool IsUtf16(std::string_view bytes) { return bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE'; }

// A file's text as 16-bit units, one per byte in a plain file; a UTF-16LE file's odd last byte
// is kept apart because it belongs to no unit.
struct Text {
  std::u16string units;
  std::string tail;
};

Text Units(std::string_view bytes, bool utf16) {
  Text text;
  if (!utf16) {
    for (char c : bytes) text.units.push_back(static_cast<unsigned char>(c));
    return text;
  }
  const std::string_view body = bytes.substr(2);
  for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
    text.units.push_back(static_cast<char16_t>(static_cast<unsigned char>(body[i]) |
                                               (static_cast<unsigned char>(body[i + 1]) << 8)));
  }
  if (body.size() % 2 != 0) text.tail = body.substr(body.size() - 1);
  return text;
}

std::u16string Caller(const Name& name, bool utf16) {
  if (utf16) return std::u16string(name.text);
  std::u16string units;
  for (char c : name.bytes) units.push_back(static_cast<unsigned char>(c));
  return units;
}

// Lines with their own line end (CR LF, LF or CR); only the last may have none.
std::vector<std::u16string_view> Lines(std::u16string_view units) {
  std::vector<std::u16string_view> lines;
  for (std::size_t pos = 0; pos < units.size();) {
    std::size_t next = pos;
    while (next < units.size() && units[next] != u'\r' && units[next] != u'\n') ++next;
    if (next < units.size()) {
      next += (units[next] == u'\r' && next + 1 < units.size() && units[next + 1] == u'\n') ? 2 : 1;
    }
    lines.push_back(units.substr(pos, next - pos));
    pos = next;
  }
  return lines;
}

std::size_t LineEndLength(std::u16string_view line) {
  if (line.size() >= 2 && line.substr(line.size() - 2) == u"\r\n") return 2;
  if (!line.empty() && (line.back() == u'\r' || line.back() == u'\n')) return 1;
  return 0;
}

bool HasUnpairedSurrogate(std::u16string_view units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        ++i;
        continue;
      }
      return true;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) return true;
  }
  return false;
}

// Everything outside the common leading and trailing lines must be one of the edits a write
// makes; the shapes are rebuilt here from the input alone.
void CheckOnlyTheWrittenLinesDiffer(const Text& before, const Text& after, bool utf16) {
  if (after.tail != before.tail) Fail("the odd last byte of a UTF-16LE file moved or changed");
  const std::vector<std::u16string_view> a = Lines(before.units);
  const std::vector<std::u16string_view> b = Lines(after.units);
  std::size_t same = 0;
  while (same < a.size() && same < b.size() && a[same] == b[same]) ++same;
  std::size_t sameEnd = 0;
  while (sameEnd < a.size() - same && sameEnd < b.size() - same &&
         a[a.size() - 1 - sameEnd] == b[b.size() - 1 - sameEnd]) {
    ++sameEnd;
  }
  const std::vector<std::u16string_view> old(a.begin() + same, a.end() - sameEnd);
  const std::vector<std::u16string_view> now(b.begin() + same, b.end() - sameEnd);
  if (old.empty() && now.empty()) return;  // the key already held the value on a whole line

  const std::u16string key = Caller(current->key, utf16);
  const std::u16string value = Caller(current->value, utf16);
  const std::u16string keyLine = key + u"=" + value + u"\r\n";
  const bool atEnd = sameEnd == 0;

  if (old.size() == 1 && now.size() == 1) {
    const std::u16string_view line = old[0];
    const std::size_t endLength = LineEndLength(line);
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos || equals >= line.size() - endLength) {
      Fail("a line without \"=\" changed");
    }
    std::u16string expected(line.substr(0, equals + 1));
    expected += value;
    expected += endLength == 0 ? std::u16string(u"\r\n") : std::u16string(line.substr(line.size() - endLength));
    if (now[0] != expected) Fail("the key line changed other than in its value and missing line end");
    return;
  }

  // Lines the write may put before a new key line or section.
  std::vector<std::u16string> lead;
  if (old.size() == 1 && atEnd && LineEndLength(old[0]) == 0) {
    lead.push_back(std::u16string(old[0]) + u"\r\n");
  } else if (!old.empty()) {
    Fail("lines of the input were removed or rewritten");
  }
  std::vector<std::u16string> inserted = lead;
  inserted.push_back(keyLine);
  if (std::vector<std::u16string>(now.begin(), now.end()) == inserted) return;

  if (atEnd) {
    std::vector<std::u16string> appended = lead;
    // A file not ending in LF gets CR LF first; a UTF-16LE file's mark counts as an open line.
    const bool openEnd = before.units.empty() ? utf16 : before.units.back() != u'\n';
    if (lead.empty() && openEnd) appended.push_back(u"\r\n");
    appended.push_back(u"[" + Caller(current->section, utf16) + u"]\r\n");
    appended.push_back(keyLine);
    if (std::vector<std::u16string>(now.begin(), now.end()) == appended) return;
  }
  Fail("the output differs from the input by more than the written key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const unsigned pick = size == 0 ? 0 : data[0];
  const Choice choice{kSections[pick % 8], kKeys[(pick / 8) % 4], kValues[pick / 32]};
  current = &choice;
  const std::string before(reinterpret_cast<const char*>(data) + (size == 0 ? 0 : 1), size == 0 ? 0 : size - 1);

  const std::string after = SetKey(before, choice.section.text, choice.key.text, choice.value.text);

  const bool utf16 = IsUtf16(before);
  if (utf16 && !IsUtf16(after)) Fail("a UTF-16LE file lost its mark");
  if (!utf16 && IsUtf16(after)) Fail("a plain file now reads as UTF-16LE");
  const Text oldText = Units(before, utf16);
  const Text newText = Units(after, utf16);
  if (utf16 && before.size() % 2 == 0) {
    if (after.size() % 2 != 0) Fail("a UTF-16LE file got an odd length");
    if (!HasUnpairedSurrogate(oldText.units) && HasUnpairedSurrogate(newText.units)) {
      Fail("a UTF-16LE file got an unpaired surrogate");
    }
  }

  CheckOnlyTheWrittenLinesDiffer(oldText, newText, utf16);

  if (GetKey(after, choice.section.text, choice.key.text) != std::optional<std::u16string>(choice.value.text)) {
    Fail("the key does not read back as written");
  }

  if (SetKey(after, choice.section.text, choice.key.text, choice.value.text) != after) {
    Fail("writing the same again changed the file");
  }

  // Several keys at once, as a press writes them, are each key in turn.
  const tarvelle::text::KeyValues keys{
      {std::u16string(choice.key.text), std::u16string(choice.value.text)},
      {std::u16string(kKeys[(pick / 8 + 1) % 4].text), std::u16string(kValues[(pick + 3) % 8].text)},
      {std::u16string(kKeys[(pick / 8 + 2) % 4].text), std::u16string(kValues[(pick + 5) % 8].text)},
  };
  std::string inTurn = before;
  for (const auto& [key, value] : keys) inTurn = SetKey(inTurn, choice.section.text, key, value);
  if (tarvelle::text::SetKeys(before, choice.section.text, keys) != inTurn)
    Fail("keys set at once differ from the same keys set in turn");
  return 0;
}
