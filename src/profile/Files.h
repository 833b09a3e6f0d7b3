// What the writer asks of the file system, one call deep: reading and writing whole runs of
// bytes, what a handle says of its file, where a file really is and who may use it.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/Record.h"
#include "config/Paths.h"
#include "sys/Handles.h"

namespace tarvelle::profile::files {

// Raised inside the writer and the reader; their callers see the platform's exception.
class FileFault {};

// Profile files are small; past this a file is not one, and reading it would only exhaust memory.
constexpr LONGLONG kLargestFile = 256LL << 20;

// The whole file from its first byte; nullopt when fewer bytes came than the file holds, or
// it changed size meanwhile: another program was writing it. Raises FileFault on an error.
std::optional<std::string> ReadAll(HANDLE file);
// Whether the file holds exactly these bytes, compared a piece at a time: a large file is not
// read into memory a second time. False on any error.
bool Holds(HANDLE file, std::string_view content);
// Each in as few calls as the system allows; false on any error.
bool WriteAt(HANDLE file, ULONGLONG offset, std::string_view bytes);
bool CutAt(HANDLE file, ULONGLONG size);

struct Facts {
  tarvelle::record::Identity identity;
  DWORD attributes = 0;
  DWORD links = 0;
  ULONGLONG size = 0;
};
std::optional<Facts> FactsOf(HANDLE file);

// Opened only to be looked at: every kind of sharing, so that it keeps nobody out.
sys::UniqueFile OpenToLook(const std::wstring& path);

// Where the file really is, a link followed; nullopt when the system can't say.
std::optional<std::wstring> FinalPath(HANDLE file);
// Whether this system can say at all: Windows XP can't, and has no links to files either.
bool FinalPathsKnown();
// The path made absolute, for a file that is not there yet.
std::wstring FullPath(const std::wstring& path);
// Where a file not there yet will really be, once made by this absolute path: its folder
// followed to where that is, and its name. The path as it is when the system can't say.
std::wstring FinalPathOfNew(const std::wstring& full);

// The press's own files beside the target are someone else's until proven its own. A side file
// by that name, opened without following a link (where the system follows one all the same, its
// final path gives it away), when it is a plain file made by this account with this one name,
// or with `made`'s identity when the press knows it made it; otherwise nothing, and the name is
// left alone. `access` gains DELETE, so that DeleteOpened can remove it.
sys::UniqueFile OpenOwn(const std::wstring& path, DWORD access, const Facts* made = nullptr);
// Removes the file through the handle, never by a name that may be a link; false if refused.
bool DeleteOpened(HANDLE file);
// The first of the side file's names by which a file of the press's own can be made now, made
// (CREATE_NEW, so never through a link or over anything), with its path; nothing when every
// name is taken or no file may be made there.
struct Made {
  sys::UniqueFile file;
  std::wstring path;
};
Made MakeOwn(const std::wstring& target, tarvelle::paths::SideFile kind, DWORD access, DWORD attributes);

// Who owns a file and who may use it, as far as its volume keeps such things.
class Security {
 public:
  explicit Security(HANDLE file);
  bool SameAs(const Security& other) const;
  // Whether this account made the file; true where the volume keeps no owners.
  bool OwnedByThisAccount() const;
  // The permissions only: a new owner would take a privilege the user rarely has.
  bool ApplyTo(HANDLE file) const;

 private:
  struct LocalFreer {
    void operator()(void* memory) const noexcept { LocalFree(memory); }
  };
  std::unique_ptr<void, LocalFreer> descriptor_;
  PSID owner_ = nullptr;  // both point into descriptor_
  PACL dacl_ = nullptr;
  bool protected_ = false;
};

}  // namespace tarvelle::profile::files
