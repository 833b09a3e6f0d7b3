/*
 * Turns Win32 file calls into small helpers that take a path or an open handle and answer with a
 * value, false or nullopt; ReadAll instead raises FileFault through Fail. The byte helpers share
 * the handle's file position, and each moves it before its first transfer, so one handle can't
 * serve two of them at once. Calls that old Windows versions lack are looked up by name once, and
 * a null result selects a fallback or the answer that nothing is known. A new text can go through
 * MakeOwn, WriteAt and Flush, then take its name by LinkNew, MoveNew or Renaming.
 */
#include "profile/Files.h"

#include <aclapi.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "config/Ascii.h"
#include "config/Paths.h"
#include "sys/Lookup.h"

namespace tarvelle::profile::files {
namespace {

// Moves the position that the following ReadFile or WriteFile calls start from and advance; they
// pass no offset of their own.
bool SeekTo(HANDLE file, ULONGLONG offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The largest run one ReadFile or WriteFile takes.
constexpr size_t kLargestCall = 0x7FFFF000;

using GetFinalPathFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
// Null where the system has no such call, so a caller has to test the result before using it.
GetFinalPathFn GetFinalPath() {
  static const GetFinalPathFn fn = sys::Lookup<GetFinalPathFn>(L"kernel32.dll", "GetFinalPathNameByHandleW");
  return fn;
}

}  // namespace

std::optional<ULONGLONG> SizeOf(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return std::nullopt;
  return static_cast<ULONGLONG>(size.QuadPart);
}

// The buffer is allocated at full size before anything is read, so the caller has to keep `size`
// reasonable. Reaching the end of the file early gives nullopt, never a shortened string.
std::optional<std::string> ReadAt(HANDLE file, ULONGLONG offset, size_t size) {
  std::string bytes(size, '\0');
  if (!SeekTo(file, offset)) return std::nullopt;
  for (size_t done = 0; done < size;) {
    DWORD got = 0;
    // The cap keeps the cast to a 32-bit DWORD from losing bits: with exactly 4294967296 bytes
    // left, an uncapped cast would ask for 0 bytes, and the empty read would pass for the end of
    // the file.
    const DWORD want = static_cast<DWORD>(std::min(size - done, kLargestCall));
    if (!ReadFile(file, &bytes[done], want, &got, nullptr) || got == 0) return std::nullopt;
    done += got;
  }
  return bytes;
}

// The texts are literals, so the pointer stays valid in an exception that outlives the file work.
// A value outside the enumerators gets the general word after the switch.
const wchar_t* StageName(Stage stage) {
  switch (stage) {
    case Stage::Name: return L"examen du nom";
    case Stage::Look: return L"examen du fichier";
    case Stage::Turn: return L"ouverture du fichier";
    case Stage::Leftovers: return L"reprise d'une écriture interrompue";
    case Stage::Read: return L"lecture du fichier";
    case Stage::NewText: return L"écriture du nouveau texte";
    case Stage::Replace: return L"remplacement du fichier";
    case Stage::Rewrite: return L"réécriture du fichier";
    case Stage::Make: return L"création du fichier";
  }
  return L"écriture";
}

// Reads the thread's last error, so it has to come straight after the call that failed, before
// another system call can overwrite the code.
void Fail(Stage stage) { throw FileFault(stage, GetLastError()); }
void Fail(Stage stage, DWORD error) { throw FileFault(stage, error); }

std::optional<std::string> ReadAll(HANDLE file, Stage stage) {
  const std::optional<ULONGLONG> size = SizeOf(file);
  if (!size || !SeekTo(file, 0)) Fail(stage);
  // The error is given by hand because no system call failed here and GetLastError would return a
  // stale code. A file of exactly 268435456 bytes still passes. The check also comes before the
  // allocation and the narrowing to size_t below.
  if (*size > static_cast<ULONGLONG>(kLargestFile)) Fail(stage, ERROR_FILE_TOO_LARGE);
  std::string content(static_cast<size_t>(*size), '\0');
  size_t done = 0;
  while (done < content.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min(content.size() - done, kLargestCall));
    if (!ReadFile(file, &content[done], want, &got, nullptr)) Fail(stage);
    if (got == 0) return std::nullopt;  // shrank while we read
    done += got;
  }
  // Grown meanwhile: what was read is not the whole file either.
  if (SizeOf(file) != size) return std::nullopt;
  return content;
}

bool Holds(HANDLE file, std::string_view content) {
  // A size that can't be read is nullopt, which compares unequal to every number, so that failure
  // also ends in false.
  if (SizeOf(file) != content.size() || !SeekTo(file, 0)) return false;
  // One byte more than the content, up to 1 MiB, so that growth shows: for 10 expected bytes the
  // buffer holds 11, and a file grown to 11 returns more than is left to match. It also keeps the
  // buffer from being empty when the content is.
  std::string piece(std::min<size_t>(content.size() + 1, 1u << 20), '\0');
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, &piece[0], static_cast<DWORD>(piece.size()), &got, nullptr)) return false;
    // End of the file: a match only if every expected byte has been consumed. A file that shrank
    // after the size check leaves some over and gives false.
    if (got == 0) return content.empty();
    if (got > content.size() || content.compare(0, got, piece.data(), got) != 0) return false;
    content.remove_prefix(got);
  }
}

// Overwrites in place and leaves any bytes beyond the run as they were; shortening the file takes
// CutAt as well. After false, part of the run may already be written.
bool WriteAt(HANDLE file, ULONGLONG offset, std::string_view bytes) {
  if (!SeekTo(file, offset)) return false;
  while (!bytes.empty()) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min(bytes.size(), kLargestCall));
    if (!WriteFile(file, bytes.data(), want, &put, nullptr) || put == 0) return false;
    bytes.remove_prefix(put);
  }
  return true;
}

// SetEndOfFile cuts at the current position, hence the seek first. The position stays at the new
// end, and a size beyond the present one lengthens the file instead.
bool CutAt(HANDLE file, ULONGLONG size) { return SeekTo(file, size) && SetEndOfFile(file); }

namespace {
Facts FactsFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  Facts facts;
  facts.identity.volume = info.dwVolumeSerialNumber;
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
  // give 4294967301. OpenOwn composes its index the same way, and the two must stay alike for its
  // identity check to work.
  facts.identity.index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts.attributes = info.dwFileAttributes;
  facts.links = info.nNumberOfLinks;
  facts.size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return facts;
}
}  // namespace

std::optional<Facts> FactsOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  return FactsFrom(info);
}

namespace {
ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
// What GetFileInformationByHandleEx says of FileBasicInfo, Vista on.
struct BasicInfo {
  // Field order and widths must match the system's structure, because StampOf passes sizeof of
  // this one as the buffer size.
  LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime;
  DWORD fileAttributes;
};
constexpr int kFileBasicInfo = 0;
using GetInfoFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
GetInfoFn GetInfo() {
  static const GetInfoFn fn = sys::Lookup<GetInfoFn>(L"kernel32.dll", "GetFileInformationByHandleEx");
  return fn;
}
// The coarsest clock a volume keeps last writes by, but FAT's: a Linux kernel's tick, an NTFS
// log flush. FAT keeps even seconds, which its times show.
constexpr ULONGLONG kFineClock = 20 * 10000ULL, kFatClock = 2 * 10000000ULL;
}  // namespace

std::optional<Stamp> StampOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  Stamp stamp;
  stamp.facts = FactsFrom(info);
  stamp.lastWrite = Ticks(info.ftLastWriteTime);
  stamp.takenAt = Ticks(now);
  BasicInfo basic{};
  // If the call is missing or refuses, `changed` keeps its 0. Two stamps without it then compare
  // equal on that field, and the decision rests on the others.
  if (GetInfo() && GetInfo()(file, kFileBasicInfo, &basic, sizeof basic))
    stamp.changed = static_cast<ULONGLONG>(basic.changeTime.QuadPart);
  return stamp;
}

bool SurelyUnchanged(const Stamp& before, const Stamp& now) {
  if (!(before.facts.identity == now.facts.identity) || before.facts.size != now.facts.size ||
      before.lastWrite != now.lastWrite || before.changed != now.changed)
    return false;
  // A last write falling on a whole even second is treated as FAT's, whatever the volume. That
  // costs an NTFS file only a longer wait, 2 s instead of 20 ms, before it can count as unchanged.
  const ULONGLONG clock = before.lastWrite % kFatClock == 0 ? kFatClock : kFineClock;
  // With the fine clock, a last write 5 ms before the first look gives false, since a second write
  // could carry the same time; one 30 ms before gives true. Exactly 20 ms is still false.
  return before.lastWrite + clock < before.takenAt;
}

sys::UniqueFile OpenToLook(const std::wstring& path) {
  return sys::UniqueFile(
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Keeping writers out also withholds FILE_SHARE_DELETE, so others can neither rename nor delete
// the file meanwhile, and the handle has to be closed before a new file can be renamed over this
// path. The open itself fails if someone already has the file open for writing. READ_CONTROL lets
// a Security be built from the handle.
sys::UniqueFile OpenForEditing(const std::wstring& path, bool keepWritersOut) {
  return sys::UniqueFile(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL,
                                     keepWritersOut ? FILE_SHARE_READ : kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
}

sys::UniqueFile OpenForReading(const std::wstring& path) {
  return sys::UniqueFile(
      CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

sys::UniqueFile OpenOrMake(const std::wstring& path) {
  return sys::UniqueFile(
      CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

DWORD AttributesOf(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool SetAttributes(const std::wstring& path, DWORD attributes) {
  return SetFileAttributesW(path.c_str(), attributes) != FALSE;
}

// A handle whose type can't be determined counts as not on a disk.
bool OnDisk(HANDLE file) { return GetFileType(file) == FILE_TYPE_DISK; }

bool Flush(HANDLE file) { return FlushFileBuffers(file) != FALSE; }

// CreateHardLinkW takes the new name first, the reverse of this function's order. On success
// `made` still exists as a second name of the same file, which then has one more link until that
// name is removed.
bool LinkNew(const std::wstring& made, const std::wstring& name) {
  return CreateHardLinkW(name.c_str(), made.c_str(), nullptr) != FALSE;
}

// Without MOVEFILE_REPLACE_EXISTING a taken name makes the call fail, and without
// MOVEFILE_COPY_ALLOWED a move to another volume fails rather than becoming a copy.
bool MoveNew(const std::wstring& made, const std::wstring& name) {
  return MoveFileExW(made.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
}

namespace {
// As the system lays them out from Windows Vista on; this build targets older ones too.
struct RenameInfo {
  BOOLEAN replaceIfExists;
  HANDLE rootDirectory;
  // Counted in bytes, without the closing null.
  DWORD fileNameLength;
  // Only the start of the name: the rest runs on past the structure, in the buffer that Renaming
  // allocates.
  WCHAR fileName[1];
};
constexpr int kFileRenameInfo = 3;
using SetInfoFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
SetInfoFn SetInfo() {
  static const SetInfoFn fn = sys::Lookup<SetInfoFn>(L"kernel32.dll", "SetFileInformationByHandle");
  return fn;
}
}  // namespace

// Prepares the whole request in advance, leaving Rename a single system call to make before its
// flush. `to` has to be absolute, as the prefix is simply put in front of it. The handle is
// borrowed and must stay open until Rename has run. Without the system call `info_` stays empty
// and the two paths are used instead.
Renaming::Renaming(HANDLE file, const std::wstring& from, const std::wstring& to)
    : file_(file), from_(from), to_(to) {
  if (!SetInfo()) return;
  // The system's own name of the target: \??\C:\... or \??\UNC\server\share\...
  const std::wstring nt = to.rfind(L"\\\\", 0) == 0 ? L"\\??\\UNC\\" + to.substr(2) : L"\\??\\" + to;
  // Measured from the name's offset, not sizeof, which counts one character and padding. For
  // C:\a.ini the system's name has 12 characters: 26 bytes with the null, after an offset of 20 in
  // a 64-bit build, makes 46, while fileNameLength is 24.
  info_.assign(offsetof(RenameInfo, fileName) + (nt.size() + 1) * sizeof(wchar_t), '\0');
  RenameInfo info{};
  info.replaceIfExists = TRUE;
  info.fileNameLength = static_cast<DWORD>(nt.size() * sizeof(wchar_t));
  std::memcpy(&info_[0], &info, offsetof(RenameInfo, fileName));
  std::memcpy(&info_[offsetof(RenameInfo, fileName)], nt.data(), nt.size() * sizeof(wchar_t));
}

bool Renaming::Rename() {
  if (!SetInfo())
    return MoveFileExW(from_.c_str(), to_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  if (!SetInfo()(file_, kFileRenameInfo, &info_[0], static_cast<DWORD>(info_.size()))) return false;
  // What MOVEFILE_WRITE_THROUGH would do: the file under its new name flushed.
  FlushFileBuffers(file_);
  // The file already has its new name here, so the result of the flush does not turn the rename
  // into a failure.
  return true;
}

std::optional<std::wstring> FinalPath(HANDLE file) {
  const GetFinalPathFn getFinalPath = GetFinalPath();
  if (!getFinalPath) return std::nullopt;
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = getFinalPath(file, &path[0], static_cast<DWORD>(path.size()), 0);
  // When the buffer is too small the call returns the size needed, null included; when it fits,
  // the length without it. A 300-character path first returns 301, then 300 into a buffer of 301.
  if (length >= path.size()) {
    path.assign(length, L'\0');
    length = getFinalPath(file, &path[0], static_cast<DWORD>(path.size()), 0);
  }
  // Catches a failed call, which returns 0, and a path that grew between the two calls.
  if (length == 0 || length >= path.size()) return std::nullopt;
  path.resize(length);
  return tarvelle::paths::FromFinalPath(path);
}

bool FinalPathsKnown() { return GetFinalPath() != nullptr; }

namespace {

bool SamePath(const std::wstring& a, const std::wstring& b) {
  // The sizes are compared first because std::equal takes b's length on trust and would read past
  // its end.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return tarvelle::FoldAscii(x) == tarvelle::FoldAscii(y);
         });
}

// The file's path within its volume, without the drive: what the system says of a handle even
// where it can't give a final path (Wine can't past MAX_PATH characters).
std::optional<std::wstring> PathWithinVolume(HANDLE file) {
  using InfoFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
  static const InfoFn getInfo = sys::Lookup<InfoFn>(L"kernel32.dll", "GetFileInformationByHandleEx");
  constexpr int kFileNameInfo = 2;
  if (!getInfo) return std::nullopt;
  // DWORDs keep the length field aligned: 16385 of them, 65540 bytes, hold the length and 32768
  // characters.
  std::vector<DWORD> buffer(1 + 32768 * sizeof(wchar_t) / sizeof(DWORD));  // the length, then the name
  if (!getInfo(file, kFileNameInfo, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(DWORD))))
    return std::nullopt;
  const auto* name = reinterpret_cast<const wchar_t*>(buffer.data() + 1);
  // The reported length is in bytes and the name has no closing null to rely on; the cap keeps the
  // copy inside the buffer.
  return std::wstring(name, std::min<size_t>(buffer[0] / sizeof(wchar_t), 32768));
}

// The handle is on the file by that very name: not on a folder, not on what a link names.
bool IsTheNamedPlainFile(HANDLE file, const std::wstring& path, const BY_HANDLE_FILE_INFORMATION& info) {
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE) ||
      GetFileType(file) != FILE_TYPE_DISK)
    return false;
  // Wine opens what a link names even when told not to; where it went says so. Where the system
  // can't say (XP), the name's own attributes, which a link's are, must show no link.
  if (!FinalPathsKnown()) {
    const DWORD own = GetFileAttributesW(path.c_str());
    return own != INVALID_FILE_ATTRIBUTES && !(own & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
  }
  const std::wstring full = FullPath(path);
  if (const std::optional<std::wstring> final = FinalPath(file)) return SamePath(*final, full);
  // No final path: the same name within the volume, behind the drive the path was given on.
  const std::optional<std::wstring> within = PathWithinVolume(file);
  // A name as long as the full path leaves no room for a drive, and the unsigned subtraction below
  // would wrap if it were longer.
  if (!within || within->empty() || within->size() >= full.size()) return false;
  // With C:\dir\a.ini (12 characters) and \dir\a.ini (10) within the volume, the first 2 remain:
  // C: is a drive and the rest is compared. The \\?\C: form leaves 6. Any other remainder is
  // refused.
  const std::wstring drive = full.substr(0, full.size() - within->size());
  const bool justADrive = (drive.size() == 2 || (drive.size() == 6 && drive.rfind(L"\\\\?\\", 0) == 0)) &&
                          drive.back() == L':';
  return justADrive && SamePath(full.substr(drive.size()), *within);
}

// Declared by the headers only for Vista and later, which the build does not assume.
using SetInformationFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
constexpr int kFileDispositionInfo = 4;
using NtSetInformationFn = LONG(WINAPI*)(HANDLE, void*, void*, ULONG, int);

}  // namespace

sys::UniqueFile OpenOwn(const std::wstring& path, DWORD access, const Facts* made) {
  // The reparse flag opens a link itself, so that its attributes show what it is. Writers are not
  // shared in: the open fails while another program has the file open for writing, and none can
  // open it so until the handle is closed.
  sys::UniqueFile file(CreateFileW(path.c_str(), access | DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info) || !IsTheNamedPlainFile(file.get(), path, info))
    return sys::UniqueFile();
  const std::uint64_t index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  // A known identity replaces the link and owner tests. A file that LinkNew has given a second
  // name has two links, so it can pass only this way.
  if (made) {
    if (made->identity.volume != info.dwVolumeSerialNumber || made->identity.index != index) return sys::UniqueFile();
  } else if (info.nNumberOfLinks != 1 || !Security(file.get()).OwnedByThisAccount()) {
    return sys::UniqueFile();
  }
  return file;
}

// Needs a handle opened with DELETE access, as OpenOwn and MakeOwn give. The handle remains the
// caller's to close.
bool DeleteOpened(HANDLE file) {
  static const SetInformationFn setInformation =
      sys::Lookup<SetInformationFn>(L"kernel32.dll", "SetFileInformationByHandle");
  if (setInformation) {
    BOOLEAN deleteFile = TRUE;
    return setInformation(file, kFileDispositionInfo, &deleteFile, sizeof deleteFile) != FALSE;
  }
  // Windows XP: the same request, one layer down.
  static const NtSetInformationFn ntSetInformation =
      sys::Lookup<NtSetInformationFn>(L"ntdll.dll", "NtSetInformationFile");
  if (!ntSetInformation) return false;
  // Room for the status block the native call fills in, two pointer-sized words.
  ULONG_PTR status[2] = {};
  BOOLEAN deleteFile = TRUE;
  const int kFileDispositionInformation = 13;
  // The native call returns an NTSTATUS, where negative values are errors; it does not set
  // GetLastError.
  return ntSetInformation(file, status, &deleteFile, sizeof deleteFile, kFileDispositionInformation) >= 0;
}

// Tries the numbers from 0 upwards and stops at the first file created. Access denied moves on to
// the next number, since a folder or a protected file holding the name can cause it; a missing
// folder ends the loop at once. The caller tells failure by the empty `file`.
Made MakeOwn(const std::wstring& target, tarvelle::paths::SideFile kind, DWORD access, DWORD attributes) {
  for (int number = 0; number < tarvelle::paths::kSideFileNames; ++number) {
    Made made;
    made.path = tarvelle::paths::SideFilePath(target, kind, number);
    made.file.reset(CreateFileW(made.path.c_str(), access | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                attributes, nullptr));
    if (made.file) return made;
    const DWORD error = GetLastError();
    // Taken by something, which stays as it is; anything else would refuse every name alike.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) break;
  }
  return Made();
}

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  if (length >= full.size()) {
    full.assign(length, L'\0');
    length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  }
  // On failure the path comes back as it was given, possibly still relative, with no sign of it to
  // the caller.
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  return full;
}

std::wstring FinalPathOfNew(const std::wstring& full) {
  const std::wstring folder = tarvelle::paths::DirectoryOf(full);
  if (folder.empty()) return full;
  // FILE_FLAG_BACKUP_SEMANTICS is what allows CreateFileW to open a folder. No reparse flag is
  // given, so a linked folder is followed to its target.
  const sys::UniqueFile opened(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  const std::optional<std::wstring> final = opened ? FinalPath(opened.get()) : std::nullopt;
  if (!final || final->empty()) return full;
  const std::wstring name = full.substr(folder.size());
  return final->back() == L'\\' ? *final + name : *final + L'\\' + name;
}

// The handle needs READ_CONTROL. One allocation holds the descriptor, and the owner and list
// pointers lead into it, so they live only as long as `descriptor_`. If the query fails it stays
// empty, which each method tests first.
Security::Security(HANDLE file) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner_, nullptr,
                      &dacl_, nullptr, &descriptor) != ERROR_SUCCESS)
    return;
  descriptor_.reset(descriptor);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (GetSecurityDescriptorControl(descriptor, &control, &revision)) protected_ = (control & SE_DACL_PROTECTED) != 0;
}

bool Security::SameAs(const Security& other) const {
  if (!descriptor_ || !other.descriptor_) return !descriptor_ && !other.descriptor_;
  const bool sameOwner = owner_ && other.owner_ ? EqualSid(owner_, other.owner_) != FALSE : owner_ == other.owner_;
  const auto sameAcl = [](const ACL* a, const ACL* b) {
    // A null list, which lets everyone in, must not equal an empty one, which lets nobody in.
    if (!a || !b) return a == b;
    return a->AclSize == b->AclSize &&
           std::equal(reinterpret_cast<const BYTE*>(a), reinterpret_cast<const BYTE*>(a) + a->AclSize,
                      reinterpret_cast<const BYTE*>(b));
  };
  return sameOwner && sameAcl(dacl_, other.dacl_);
}

bool Security::OwnedByThisAccount() const {
  if (!descriptor_) return true;
  if (!owner_) return false;
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  const sys::UniqueHandle token(raw);
  // The account itself, or what its new files are given as owner (Administrators, elevated).
  for (TOKEN_INFORMATION_CLASS which : {TokenUser, TokenOwner}) {
    DWORD size = 0;
    // Called without a buffer only to learn the size; its failure is expected. If either query
    // fails, the loop still tries the other identity.
    GetTokenInformation(token.get(), which, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), which, buffer.data(), size, &size)) continue;
    const PSID sid = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                        : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    if (EqualSid(sid, owner_)) return true;
  }
  return false;
}

bool Security::ApplyTo(HANDLE file) const {
  if (!descriptor_) return false;
  // Says explicitly whether the target goes on inheriting from its folder, so that a file whose
  // inheritance was blocked passes that on with its list. The target's handle needs WRITE_DAC.
  const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | (protected_ ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                              : UNPROTECTED_DACL_SECURITY_INFORMATION);
  return SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, dacl_, nullptr) == ERROR_SUCCESS;
}

}  // namespace tarvelle::profile::files
