/*
 * Gives tests scratch folders, whole-file reads and writes, a way to fill a volume, and a check on
 * folders named by the environment. One directory walk serves both the listing and the recursive
 * removal, and a scratch folder's destructor runs that removal on its path. Writing a file and
 * making a scratch folder throw on failure; the other helpers report it in what they return, or
 * pass over it.
 */
#include "TestFiles.h"

#include <algorithm>
#include <stdexcept>

#include "sys/Handles.h"

namespace test_files {

void ForEachEntry(const std::wstring& folder, const std::function<void(const WIN32_FIND_DATAW&)>& each) {
  WIN32_FIND_DATAW data;
  tarvelle::sys::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (!find) return;
  do {
    const std::wstring name = data.cFileName;
    // Without this test RemoveTree would descend into "." and never come to an end.
    if (name != L"." && name != L"..") each(data);
  } while (FindNextFileW(find.get(), &data));
}

TempFolder::TempFolder() {
  wchar_t base[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, base);
  // Shared by all objects in the process, so in process 1234 the first folder ends in -1234-1 and
  // the next in -1234-2. A name already taken makes CreateDirectoryW fail, and the next number is
  // tried.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = std::wstring(base) + L"tarvelle-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    if (CreateDirectoryW(path_.c_str(), nullptr)) return;
  }
  throw std::runtime_error("no temporary folder");
}

TempFolder::~TempFolder() { RemoveTree(path_); }

std::vector<std::wstring> TempFolder::Entries() const { return EntriesOf(path_); }

std::vector<std::wstring> EntriesOf(const std::wstring& folder) {
  std::vector<std::wstring> names;
  ForEachEntry(folder, [&](const WIN32_FIND_DATAW& entry) { names.push_back(entry.cFileName); });
  // The order FindNextFileW gives depends on the file system; sorted names can be compared with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadBytes(const std::wstring& path) {
  // Sharing all three ways lets a file be read while another handle has it open for writing or
  // deletion. One that cannot be opened reads as empty.
  tarvelle::sys::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string bytes;
  if (!file) return bytes;
  std::vector<char> buffer(1 << 20);
  DWORD got = 0;
  while (ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0)
    bytes.append(buffer.data(), got);
  return bytes;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  tarvelle::sys::UniqueFile file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD put = 0;
  if (!file || !WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) ||
      put != bytes.size())
    throw std::runtime_error("cannot write a test file");
}

void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A read-only file would refuse deletion. The attributes read earlier still tell a folder from a
  // file.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    ForEachEntry(path, [&](const WIN32_FIND_DATAW& entry) { RemoveTree(path + L"\\" + entry.cFileName); });
    RemoveDirectoryW(path.c_str());
  } else {
    DeleteFileW(path.c_str());
  }
}

DWORD FillDisk(const std::wstring& path) {
  tarvelle::sys::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError();
  const std::string block(4096, 'f');
  DWORD put = 0;
  while (WriteFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &put, nullptr) && put == block.size()) {
  }
  // Taken before the single-byte writes below, whose own failure would replace it. The file stays,
  // holding the space, until the caller deletes it.
  const DWORD error = GetLastError();
  // The last bytes that still fit, so not even a small temporary file has room.
  while (WriteFile(file.get(), block.data(), 1, &put, nullptr) && put == 1) {
  }
  return error;
}

std::wstring MadeForTheRun(const wchar_t* variable, const std::wstring& marker) {
  wchar_t text[MAX_PATH] = L"";
  const DWORD length = GetEnvironmentVariableW(variable, text, MAX_PATH);
  // 0 means unset or empty; a value too long for the buffer returns the size it needs.
  if (length == 0 || length >= MAX_PATH) return L"";
  std::wstring root = text;
  std::replace(root.begin(), root.end(), L'/', L'\\');
  // The marker must stand in the folder, so a variable naming some other place yields an empty
  // string.
  return Exists(root + L"\\" + marker) ? root : L"";
}

}  // namespace test_files
