// Another program, as the press's tests play it, written with the platform's own profile
// functions alone:
//   saver save <file> <every ms> <saves> <figures file>
//     saves its own key ([saver] count=<n>) every so often, and before each save reads back the
//     last one it completed, and once more at the end: a save a press made the file forget
//     counts as lost. Writes
//     "<saves> <failed> <lost>" to the figures file at the end.
//   saver read <file> <reads> <one> <other> <figures file>
//     reads [setup] whole, again and again, as the product's run-time reads it, and counts the
//     readings whose three keys are neither <one>'s nor <other>'s (mixed), and those whose lines
//     are neither <one> nor <other> (foreign: lines joined by "|"). Writes
//     "<reads> <mixed> <foreign> <the first foreign one>" to the figures file.
//   saver press <file> <wm> <grmode> <grmf>
//     writes the three keys of [setup] as a press would, with the platform's writer: 0 when all
//     three were written, 1 otherwise.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

int Save(const wchar_t* file, DWORD everyMs, int saves, const wchar_t* figures) {
  int failed = 0, lost = 0;
  std::wstring last;
  for (int save = 0; save < saves; ++save) {
    if (!last.empty()) {
      wchar_t now[32] = L"";
      GetPrivateProfileStringW(L"saver", L"count", L"", now, 32, file);
      if (last != now) ++lost;
    }
    const std::wstring value = std::to_wstring(save);
    if (WritePrivateProfileStringW(L"saver", L"count", value.c_str(), file))
      last = value;
    else
      ++failed;
    Sleep(everyMs);
  }
  wchar_t now[32] = L"";
  GetPrivateProfileStringW(L"saver", L"count", L"", now, 32, file);
  if (last != now) ++lost;
  FILE* out = _wfopen(figures, L"w");
  if (!out) return 2;
  std::fprintf(out, "%d %d %d\n", saves, failed, lost);
  std::fclose(out);
  return 0;
}

// The value of `key` among the section's lines, or nothing.
std::wstring ValueIn(const std::wstring& lines, const std::wstring& key) {
  for (size_t at = 0; at <= lines.size();) {
    const size_t end = std::min(lines.find(L'|', at), lines.size());
    if (lines.compare(at, key.size() + 1, key + L"=") == 0) return lines.substr(at + key.size() + 1, end - at - key.size() - 1);
    at = end + 1;
  }
  return L"\x01";
}

// The three keys alone, as the run-time takes them.
std::wstring Keys(const std::wstring& lines) {
  return ValueIn(lines, L"wm") + L"|" + ValueIn(lines, L"grmode") + L"|" + ValueIn(lines, L"grmf");
}

int Read(const wchar_t* file, int reads, const std::wstring& one, const std::wstring& other, const wchar_t* figures) {
  int mixed = 0, foreign = 0;
  std::wstring first;
  static wchar_t section[32768];
  for (int read = 0; read < reads; ++read) {
    const DWORD length = GetPrivateProfileSectionW(L"setup", section, 32768, file);
    std::wstring lines;
    for (DWORD at = 0; at < length; at += static_cast<DWORD>(std::wcslen(section + at)) + 1)
      lines += (lines.empty() ? L"" : L"|") + std::wstring(section + at);
    if (lines != one && lines != other) {
      ++foreign;
      mixed += Keys(lines) != Keys(one) && Keys(lines) != Keys(other);
      if (first.empty()) first = lines;
    }
  }
  FILE* out = _wfopen(figures, L"w");
  if (!out) return 2;
  std::fprintf(out, "%d %d %d %ls\n", reads, mixed, foreign, first.c_str());
  std::fclose(out);
  return 0;
}

int Press(const wchar_t* file, const wchar_t* wm, const wchar_t* grmode, const wchar_t* grmf) {
  const bool written = WritePrivateProfileStringW(L"setup", L"wm", wm, file) &&
                       WritePrivateProfileStringW(L"setup", L"grmode", grmode, file) &&
                       WritePrivateProfileStringW(L"setup", L"grmf", grmf, file);
  return written ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc == 6 && std::wcscmp(argv[1], L"save") == 0)
    return Save(argv[2], static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)), std::wcstol(argv[4], nullptr, 10),
                argv[5]);
  if (argc == 7 && std::wcscmp(argv[1], L"read") == 0)
    return Read(argv[2], std::wcstol(argv[3], nullptr, 10), argv[4], argv[5], argv[6]);
  if (argc == 6 && std::wcscmp(argv[1], L"press") == 0) return Press(argv[2], argv[3], argv[4], argv[5]);
  std::fputs("usage: saver save <file> <every ms> <saves> <figures file> | saver read <file> <reads> <one> <other> "
      "<figures file> | saver press <file> <wm> <grmode> <grmf>\n",
             stderr);
  return 2;
}
