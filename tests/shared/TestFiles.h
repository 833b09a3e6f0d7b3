// Files for the Windows tests, in-process and end-to-end alike: a temporary folder of a test's
// own, and files read and written byte for byte.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace test_files {

// A fresh, empty folder under the temporary folder, removed with what it holds at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::wstring& Path() const { return path_; }
  std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }
  // Names of what the folder holds, in order.
  std::vector<std::wstring> Entries() const;

 private:
  std::wstring path_;
};

// Calls `each` with the name and attributes of every entry of the folder but "." and "..".
void ForEachEntry(const std::wstring& folder, const std::function<void(const WIN32_FIND_DATAW&)>& each);
// Names of what any folder holds, in order.
std::vector<std::wstring> EntriesOf(const std::wstring& folder);
bool Exists(const std::wstring& path);
// The file's bytes exactly, or an empty string if it cannot be read.
std::string ReadBytes(const std::wstring& path);
// Creates or replaces the file with exactly these bytes; throws if it cannot.
void WriteBytes(const std::wstring& path, const std::string& bytes);
// Fills the disk to its last byte with a file at `path`; gives the error that stopped it.
DWORD FillDisk(const std::wstring& path);
// A Unix folder a test run made for the tests (a mount, links), named in the environment
// `variable` as "Z:/..."; empty when it is not set or `marker` is missing inside it.
std::wstring MadeForTheRun(const wchar_t* variable, const std::wstring& marker);
// Removes the file or the folder with everything in it, read-only entries included.
void RemoveTree(const std::wstring& path);

}  // namespace test_files
