#include "win/IniFiles.h"

#include <windows.h>

#include <algorithm>

#include "config/Paths.h"
#include "config/ProfileText.h"
#include "win/Handles.h"
#include "win/SysUtils.h"

namespace win {
namespace {

// Profile files are small; past this the file is not one, and reading it would only exhaust memory.
const LONGLONG kLargestFile = 256LL << 20;
const DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::u16string Utf16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

class WriteFailed {};

std::string ReadAll(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart > kLargestFile) throw WriteFailed();
  std::string content(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < content.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 24));
    if (!ReadFile(file, &content[done], want, &got, nullptr)) throw WriteFailed();
    if (got == 0) break;  // shrank while we read: take what is there
    done += got;
  }
  content.resize(done);
  return content;
}

bool WriteAll(HANDLE file, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 24));
    if (!WriteFile(file, content.data() + done, want, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

// A fresh file beside the target: the rename that replaces the target must stay on one volume.
// CREATE_NEW means a leftover of an interrupted run is never reused, only stepped over.
UniqueFile CreateTemporary(const std::wstring& directory, std::wstring& name) {
  static unsigned counter = 0;
  const unsigned base = GetTickCount() ^ (GetCurrentProcessId() << 12);
  for (int attempt = 0; attempt < 256; ++attempt) {
    wchar_t suffix[16];
    wsprintfW(suffix, L"~tv%04X.tmp", (base + ++counter * 40503u) & 0xFFFF);
    name = directory + suffix;
    UniqueFile file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (file) return file;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  name.clear();
  return UniqueFile();
}

void Replace(const std::wstring& path, const std::string& content, DWORD oldAttributes) {
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring directory = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
  std::wstring temporary;
  UniqueFile file = CreateTemporary(directory, temporary);
  if (!file) throw WriteFailed();
  bool ok = WriteAll(file.get(), content) && FlushFileBuffers(file.get());
  ok = file.reset() && ok;
  const DWORD attributes = oldAttributes == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_ARCHIVE
                                                                     : (oldAttributes & kCarriedAttributes);
  ok = ok && SetFileAttributesW(temporary.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
  ok = ok && MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    DeleteFileW(temporary.c_str());
    throw WriteFailed();
  }
}

void Write(const std::wstring& path, const std::wstring& section, const std::wstring& key, const std::wstring& value) {
  // Device names must be refused before anything is opened: some block for ever, NUL swallows writes.
  if (tarvelle::paths::CheckBeforeOpening(path) != tarvelle::paths::PathFault::None) throw WriteFailed();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  std::string content;
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) throw WriteFailed();
  } else {
    // Checked on the attribute itself: a privileged user would otherwise write straight through.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) throw WriteFailed();
    // Opened for writing too, so a file another program holds without sharing is refused now.
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) throw WriteFailed();
    content = ReadAll(file.get());
  }
  std::string updated = tarvelle::profile::SetKey(content, Utf16(section), Utf16(key), Utf16(value));
  if (attributes != INVALID_FILE_ATTRIBUTES && updated == content) return;
  Replace(path, updated, attributes);
}

TIniFile::WriteHook& BeforeWrite() {
  static TIniFile::WriteHook hook;
  return hook;
}

}  // namespace

TIniFile::WriteHook TIniFile::SetBeforeWriteHook(WriteHook hook) {
  WriteHook previous = std::move(BeforeWrite());
  BeforeWrite() = std::move(hook);
  return previous;
}

void TIniFile::WriteString(const std::wstring& Section, const std::wstring& Ident, const std::wstring& Value) {
  if (BeforeWrite()) BeforeWrite()(fileName_, Ident);
  try {
    Write(fileName_, Section, Ident, Value);
  } catch (const WriteFailed&) {
    throw FormatException(L"Impossible d'écrire dans %s", fileName_);
  } catch (const std::bad_alloc&) {
    throw FormatException(L"Impossible d'écrire dans %s", fileName_);
  }
}

namespace {

// The file's bytes, or nullopt where there is none. Opened for reading only and shared with every
// other opener, so a reading never stands in a writer's way.
std::optional<std::string> ReadIfThere(const std::wstring& path) {
  if (tarvelle::paths::CheckBeforeOpening(path) != tarvelle::paths::PathFault::None) throw WriteFailed();
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    // A missing folder holds no file either; a folder by the file's name is refused as for writes.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    throw WriteFailed();
  }
  if (GetFileType(file.get()) != FILE_TYPE_DISK) throw WriteFailed();
  return ReadAll(file.get());
}

}  // namespace

TIniFile::Reading TIniFile::ReadStrings(const std::wstring& Section, const std::vector<std::wstring>& Idents) const {
  try {
    Reading reading;
    const std::optional<std::string> content = ReadIfThere(fileName_);
    reading.fileFound = content.has_value();
    reading.sectionFound = content && tarvelle::profile::HasSection(*content, Utf16(Section));
    for (const std::wstring& ident : Idents) {
      std::optional<std::u16string> value;
      if (reading.sectionFound) value = tarvelle::profile::GetKey(*content, Utf16(Section), Utf16(ident));
      reading.values.push_back(value ? std::optional<std::wstring>(std::wstring(value->begin(), value->end()))
                                     : std::nullopt);
    }
    return reading;
  } catch (const WriteFailed&) {
    throw FormatException(L"Impossible de lire %s", fileName_);
  } catch (const std::bad_alloc&) {
    throw FormatException(L"Impossible de lire %s", fileName_);
  }
}

}  // namespace win
