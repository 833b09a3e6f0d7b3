// What the press adversaries' tests share: two configurations that differ in every key, the
// companion's arguments for them, the text a press of either makes of a file, and a way to hold
// a file open as another program would.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../shared/ExpectedWrites.h"
#include "config/ProfileText.h"
#include "sys/Handles.h"

namespace presses {

using Args = std::vector<std::wstring>;

inline const expected::Write& kFirst = expected::WriteFor(tarvelle::Edition::Bits16, tarvelle::Driver::Standard,
                                                          tarvelle::Colours::C256);
inline const expected::Write& kSecond = expected::WriteFor(tarvelle::Edition::Bits32, tarvelle::Driver::WinG,
                                                           tarvelle::Colours::C256);
inline const Args kFirstArgs{L"--edition", L"16", L"--driver", L"standard"};
inline const Args kSecondArgs{L"--edition", L"32", L"--driver", L"wing"};

inline Args PressIn(const Args& choice, const std::wstring& folder, const wchar_t* name = L"Zelva") {
  Args args = choice;
  args.insert(args.end(), {L"--dir", folder, L"--name", name});
  return args;
}

// The configuration's value of one key, as a fresh file of it holds it.
inline std::string ValueOf(const expected::Write& configuration, const std::string& key) {
  const std::string file = configuration.file;
  const size_t at = file.find("\r\n" + key + "=");
  if (at == std::string::npos) return {};
  const size_t begin = at + 3 + key.size();
  return file.substr(begin, file.find("\r\n", begin) - begin);
}

// The text with the configuration's three keys, as a fresh file of it holds them, set.
inline std::string With(const std::string& text, const expected::Write& configuration) {
  std::string edited = text;
  const std::string file = configuration.file;
  for (size_t line = file.find("\r\n") + 2; line < file.size(); line = file.find("\r\n", line) + 2) {
    const size_t equals = file.find('=', line), end = file.find("\r\n", line);
    const std::u16string key(file.begin() + line, file.begin() + equals),
        value(file.begin() + equals + 1, file.begin() + end);
    edited = tarvelle::text::SetKey(edited, u"setup", key, value);
  }
  return edited;
}

// A profile of some size around a [setup] section that holds all three keys, with a line of
// comment that tells one text from another, first or last: last, it is in the part of the file a
// press rewrites when the values change length.
enum class MarkLine { First, Last };
inline std::string Profile(size_t sectionsBefore, size_t sectionsAfter, const std::string& mark = "",
                           MarkLine where = MarkLine::First) {
  const std::string markLine = "; " + mark + "\r\n";
  std::string text = where == MarkLine::First ? markLine : "";
  char line[96];
  for (size_t i = 0; i < sectionsBefore + sectionsAfter; ++i) {
    if (i == sectionsBefore) text += "[setup]\r\nwm=0\r\ngrmode=0\r\ngrmf=0\r\n";
    std::snprintf(line, sizeof line, "[section%06zu]\r\nkey=value %06zu of the generated profile\r\n", i, i);
    text += line;
  }
  return where == MarkLine::Last ? text + markLine : text;
}

inline tarvelle::sys::UniqueFile Hold(const std::wstring& path, DWORD access, DWORD share) {
  return tarvelle::sys::UniqueFile(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr));
}

}  // namespace presses
