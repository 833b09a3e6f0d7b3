// The floors a press is measured against, each a program started as the companion is:
//   WriteFloor rewrite PATH   the file read whole, written whole beside it, flushed and renamed
//                             over it, with the platform's plain calls and nothing else
//   WriteFloor platform PATH  the same three keys through the platform's own profile writer
#include <windows.h>

#include <string>

#include "sys/Handles.h"

namespace {

int Rewrite(const std::wstring& path) {
  std::string text;
  {
    const tarvelle::sys::UniqueFile in(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    if (!in || !GetFileSizeEx(in.get(), &size)) return 1;
    text.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!ReadFile(in.get(), &text[0], static_cast<DWORD>(text.size()), &got, nullptr) || got != text.size()) return 1;
  }
  const std::wstring beside = path + L".new";
  {
    tarvelle::sys::UniqueFile out(CreateFileW(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD put = 0;
    if (!out || !WriteFile(out.get(), text.data(), static_cast<DWORD>(text.size()), &put, nullptr) ||
        !FlushFileBuffers(out.get()) || !out.reset())
      return 1;
  }
  if (!MoveFileExW(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 1;
  return 0;
}

int Platform(const std::wstring& path) {
  const bool ok = WritePrivateProfileStringW(L"setup", L"wm", L"134", path.c_str()) &&
                  WritePrivateProfileStringW(L"setup", L"grmf", L"4", path.c_str()) &&
                  WritePrivateProfileStringW(L"setup", L"grmode", L"1", path.c_str());
  return ok ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const std::wstring mode = argv[1];
  if (mode == L"rewrite") return Rewrite(argv[2]);
  if (mode == L"platform") return Platform(argv[2]);
  return 2;
}
