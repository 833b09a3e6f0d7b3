// What the press asks of the file system, one call deep, and nowhere else: opening, reading and
// writing whole runs of bytes, what a handle says of its file, where a file really is and who
// may use it, and the calls that give a new text the file's name.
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

// The step of a press or a reading that failed, as the companion names it.
enum class Stage { Name, Look, Turn, Leftovers, Read, NewText, Replace, Rewrite, Make };
const wchar_t* StageName(Stage stage);

// Raised inside the press and the reading with the step that failed and the system's error
// (GetLastError's as the step met it, or the one the platform's writer gives for the same
// refusal); their callers see the platform's exception, which carries both on.
class FileFault {
 public:
  FileFault(Stage stage, DWORD error) : stage_(stage), error_(error ? error : ERROR_GEN_FAILURE) {}
  Stage Step() const { return stage_; }
  DWORD Error() const { return error_; }

 private:
  Stage stage_;
  DWORD error_;
};
// Raised with the error the last call to the system left.
[[noreturn]] void Fail(Stage stage);
[[noreturn]] void Fail(Stage stage, DWORD error);

// Profile files are small; past this a file is not one, and reading it would only exhaust memory.
constexpr LONGLONG kLargestFile = 256LL << 20;

// The whole file from its first byte; nullopt when fewer bytes came than the file holds, or
// it changed size meanwhile: another program was writing it. Raises FileFault(stage) on an error.
std::optional<std::string> ReadAll(HANDLE file, Stage stage = Stage::Read);
std::optional<ULONGLONG> SizeOf(HANDLE file);
// `size` bytes from `offset`; nullopt on an error or a short read.
std::optional<std::string> ReadAt(HANDLE file, ULONGLONG offset, size_t size);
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

// What tells, without reading it, that a file was written since it was last looked at: its
// identity and size, its last write, and where the system keeps one, the time of its last change
// of any kind, which no program sets back. In 100 ns units since 1601, as FILETIME.
struct Stamp {
  Facts facts;
  ULONGLONG lastWrite = 0;
  ULONGLONG changed = 0;  // 0 where the system can't say
  ULONGLONG takenAt = 0;  // the system's time when it was taken
};
std::optional<Stamp> StampOf(HANDLE file);
// Whether `now` shows the file as `before` found it, and nothing could have written it between
// without moving its times: false when in doubt (a last write too close to the first look for
// the volume's clock to tell two writes apart), and the bytes must be compared instead.
bool SurelyUnchanged(const Stamp& before, const Stamp& now);

// Opened only to be looked at: every kind of sharing, so that it keeps nobody out.
sys::UniqueFile OpenToLook(const std::wstring& path);
// Opened to be read and written, other writers let in or kept out (FILE_SHARE_READ alone).
sys::UniqueFile OpenForEditing(const std::wstring& path, bool keepWritersOut);
// Opened for reading only, keeping nobody out.
sys::UniqueFile OpenForReading(const std::wstring& path);
// Opened as the platform's writer opens a name, made where nothing is there: a link to a file
// not there yet gets that file.
sys::UniqueFile OpenOrMake(const std::wstring& path);
// The attributes of what the name reaches, the link itself where it is one; INVALID_FILE_ATTRIBUTES
// when it can't be looked at.
DWORD AttributesOf(const std::wstring& path);
bool SetAttributes(const std::wstring& path, DWORD attributes);
// A file on a disk: not a console, a pipe or a device.
bool OnDisk(HANDLE file);
bool Flush(HANDLE file);

// A new file given its name where nothing has it yet, in one call that fails if anything is
// there by then (ERROR_ALREADY_EXISTS, ERROR_FILE_EXISTS): a second name, a hard link, of `made`,
// or, where the volume has none, its rename. Both go through to the disk where the system can.
bool LinkNew(const std::wstring& made, const std::wstring& name);
bool MoveNew(const std::wstring& made, const std::wstring& name);

// The new text, through a handle of it already open (with DELETE access), renamed over the
// target in one call to the system, so that the moment between closing the target and its
// replacement is as short as the platform makes it: MoveFileExW would first open and look at
// both names again. Where the system has no such call (Windows XP, or a build that plays it),
// MoveFileExW does it by the new text's name.
class Renaming {
 public:
  Renaming(HANDLE file, const std::wstring& from, const std::wstring& to);
  // False with the system's error when it was refused.
  bool Rename();

 private:
  HANDLE file_;
  std::wstring from_, to_;
  std::string info_;
};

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
