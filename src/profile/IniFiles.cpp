#include "profile/IniFiles.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "config/Paths.h"
#include "config/ProfileText.h"
#include "win/Handles.h"
#include "win/Lookup.h"
#include "profile/SysUtils.h"

namespace win {
namespace {

// Profile files are small; past this the file is not one, and reading it would only exhaust memory.
const LONGLONG kLargestFile = 256LL << 20;
const DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
const DWORD kRefusedAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE;
// A virus scanner or an indexer opening the new file holds the rename off for a moment; half a
// second in all, then the file is rewritten in place instead.
const int kRenameTries = 10;
const DWORD kRenamePauseMs = 50;

std::u16string Utf16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

// Raised inside the accessor; callers see the platform's exception, with the file's path.
class FileFault {};

template <class Body>
auto Translated(const wchar_t* format, const std::wstring& path, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const FileFault&) {
    throw FormatException(format, path);
  } catch (const std::bad_alloc&) {
    throw FormatException(format, path);
  }
}

bool SeekTo(HANDLE file, size_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

std::string ReadAll(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart > kLargestFile) throw FileFault();
  std::string content(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < content.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1u << 24));
    if (!ReadFile(file, &content[done], want, &got, nullptr)) throw FileFault();
    if (got == 0) break;  // shrank while we read: take what is there
    done += got;
  }
  content.resize(done);
  return content;
}

bool WriteAll(HANDLE file, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 24));
    if (!WriteFile(file, data + done, want, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

UniqueFile OpenForEditing(const std::wstring& path) {
  // Every kind of sharing, so that only a program that refuses to share keeps us out.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return UniqueFile();
  return file;
}

// Where the file really is: a link is followed to the file it names. Windows XP has no links
// to files, and there the path given is the file's.
std::wstring FinalPath(HANDLE file, const std::wstring& given) {
  using Fn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
  static const Fn getFinalPath = Lookup<Fn>(L"kernel32.dll", "GetFinalPathNameByHandleW");
  if (!getFinalPath) return given;
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = getFinalPath(file, &path[0], static_cast<DWORD>(path.size()), 0);
  if (length >= path.size()) {
    path.assign(length, L'\0');
    length = getFinalPath(file, &path[0], static_cast<DWORD>(path.size()), 0);
  }
  if (length == 0 || length >= path.size()) return given;
  path.resize(length);
  return tarvelle::paths::FromFinalPath(path);
}

// Who owns a file and who may use it, as far as its volume keeps such things.
class Security {
 public:
  explicit Security(HANDLE file) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner_,
                        nullptr, &dacl_, nullptr, &descriptor) != ERROR_SUCCESS)
      return;
    descriptor_.reset(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (GetSecurityDescriptorControl(descriptor, &control, &revision)) protected_ = (control & SE_DACL_PROTECTED) != 0;
  }

  bool SameAs(const Security& other) const {
    if (!descriptor_ || !other.descriptor_) return !descriptor_ && !other.descriptor_;
    const bool sameOwner = owner_ && other.owner_ ? EqualSid(owner_, other.owner_) != FALSE : owner_ == other.owner_;
    return sameOwner && SameAcl(dacl_, other.dacl_);
  }

  // The permissions only: a new owner would take a privilege the user rarely has.
  bool ApplyTo(HANDLE file) const {
    if (!descriptor_) return false;
    const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | (protected_ ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                                : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, dacl_, nullptr) == ERROR_SUCCESS;
  }

 private:
  static bool SameAcl(const ACL* a, const ACL* b) {
    if (!a || !b) return a == b;
    return a->AclSize == b->AclSize && std::equal(reinterpret_cast<const BYTE*>(a),
                                                  reinterpret_cast<const BYTE*>(a) + a->AclSize,
                                                  reinterpret_cast<const BYTE*>(b));
  }
  struct LocalFreer {
    void operator()(void* memory) const noexcept { LocalFree(memory); }
  };
  std::unique_ptr<void, LocalFreer> descriptor_;
  PSID owner_ = nullptr;  // both point into descriptor_
  PACL dacl_ = nullptr;
  bool protected_ = false;
};

// An interrupted press leaves its temporary file behind; the next press clears those that no
// running press still holds open.
void RemoveLeftovers(const std::wstring& directory) {
  WIN32_FIND_DATAW found;
  UniqueFind find(FindFirstFileW((directory + tarvelle::paths::kTemporaryPattern).c_str(), &found));
  if (!find) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && tarvelle::paths::IsTemporaryName(found.cFileName))
      DeleteFileW((directory + found.cFileName).c_str());
  } while (FindNextFileW(find.get(), &found));
}

// A fresh file beside the target, for the rename that replaces it: the two must share a volume.
// Deleted again unless it became the configuration file.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::wstring& directory) {
    static unsigned counter = 0;
    const unsigned base = GetTickCount() ^ (GetCurrentProcessId() << 12);
    for (int attempt = 0; attempt < 256; ++attempt) {
      path_ = directory + tarvelle::paths::TemporaryName(base + ++counter * 40503u);
      // CREATE_NEW: a name in use is never reused, only stepped over.
      file_.reset(CreateFileW(path_.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr));
      if (file_) return;
      if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    path_.clear();
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    file_.reset();
    if (!path_.empty()) DeleteFileW(path_.c_str());
  }
  explicit operator bool() const { return static_cast<bool>(file_); }
  HANDLE Handle() const { return file_.get(); }
  // Returns whether the close itself succeeded, which matters after writing.
  bool Close() { return file_.reset(); }
  const std::wstring& Path() const { return path_; }
  void Keep() { path_.clear(); }

 private:
  UniqueFile file_;
  std::wstring path_;
};

enum class Outcome { Done, Failed, InPlace };

// The new text in a file of its own, then renamed over the target: a kill or a full disk at any
// moment leaves the old file or the new one, whole. `original` (the target, open; none when
// there is no file yet) lends its owner and permissions, and is closed before the rename,
// which an open file would refuse on Windows.
Outcome ReplaceByRename(UniqueFile& original, const std::wstring& target, const std::string& content,
                        DWORD attributes) {
  TemporaryFile temporary(tarvelle::paths::DirectoryOf(target));
  // No file may be made here (a folder where only the file may be written, a name too long for
  // the system): the file itself may still be written.
  if (!temporary) return original ? Outcome::InPlace : Outcome::Failed;
  if (original) {
    // Renamed, the new file must be the same to whoever owns or may use the old one; where it
    // can't be, the old one is rewritten instead.
    const Security wanted(original.get());
    const HANDLE file = temporary.Handle();
    if (!wanted.SameAs(Security(file)) && !(wanted.ApplyTo(file) && wanted.SameAs(Security(file))))
      return Outcome::InPlace;
  }
  bool ok = WriteAll(temporary.Handle(), content.data(), content.size()) && FlushFileBuffers(temporary.Handle());
  ok = temporary.Close() && ok;
  const DWORD carried = original ? (attributes & kCarriedAttributes) : FILE_ATTRIBUTE_ARCHIVE;
  ok = ok && SetFileAttributesW(temporary.Path().c_str(), carried ? carried : FILE_ATTRIBUTE_NORMAL);
  if (!ok) return Outcome::Failed;
  const bool existed = static_cast<bool>(original);
  original.reset();
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(temporary.Path().c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      temporary.Keep();
      return Outcome::Done;
    }
    const DWORD error = GetLastError();
    const bool refused = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    if (!refused || !existed) return Outcome::Failed;
    if (attempt == kRenameTries) return Outcome::InPlace;
    Sleep(kRenamePauseMs);
  }
}

// The platform's own writer works this way: the file keeps its name, links, owner and
// permissions. It grows before any old byte changes, so a full disk stops the write with the
// old text whole.
bool WriteInPlace(HANDLE file, const std::string& old, const std::string& updated) {
  if (updated.size() > old.size()) {
    const bool grown = SeekTo(file, old.size()) &&
                       WriteAll(file, updated.data() + old.size(), updated.size() - old.size()) &&
                       FlushFileBuffers(file);
    if (!grown) {
      if (SeekTo(file, old.size())) SetEndOfFile(file);
      return false;
    }
  }
  return SeekTo(file, 0) && WriteAll(file, updated.data(), std::min(old.size(), updated.size())) &&
         SeekTo(file, updated.size()) && SetEndOfFile(file) && FlushFileBuffers(file);
}

void Write(const std::wstring& path, const std::wstring& section, const std::wstring& key, const std::wstring& value) {
  // Device names must be refused before anything is opened: some block for ever, NUL swallows writes.
  if (tarvelle::paths::CheckBeforeOpening(path) != tarvelle::paths::PathFault::None) throw FileFault();
  const auto edit = [&](const std::string& text) {
    return tarvelle::profile::SetKey(text, Utf16(section), Utf16(key), Utf16(value));
  };
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) throw FileFault();
    RemoveLeftovers(tarvelle::paths::DirectoryOf(path));
    UniqueFile none;
    if (ReplaceByRename(none, path, edit(std::string()), 0) != Outcome::Done) throw FileFault();
    return;
  }
  // Checked on the attribute itself: a privileged user would otherwise write straight through.
  if (attributes & kRefusedAttributes) throw FileFault();
  // Opened for writing too, so a file another program holds without sharing is refused now.
  UniqueFile file = OpenForEditing(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) throw FileFault();
  // A link's own attributes say nothing of the file it names.
  if (info.dwFileAttributes & kRefusedAttributes) throw FileFault();
  std::string content = ReadAll(file.get());
  std::string updated = edit(content);
  if (updated == content) return;

  // Beside the file itself, so that a link stays a link and the file it names gets the keys.
  const std::wstring target = FinalPath(file.get(), path);
  RemoveLeftovers(tarvelle::paths::DirectoryOf(target));
  // Renaming a new file onto one of several names would part it from the others.
  if (info.nNumberOfLinks == 1) {
    switch (ReplaceByRename(file, target, updated, info.dwFileAttributes)) {
      case Outcome::Done: return;
      case Outcome::Failed: throw FileFault();
      case Outcome::InPlace: break;
    }
  }
  if (!file) {
    // Closed for a rename that was refused: read again, another program may have written since.
    file = OpenForEditing(target);
    if (!file) throw FileFault();
    content = ReadAll(file.get());
    updated = edit(content);
    if (updated == content) return;
  }
  if (!WriteInPlace(file.get(), content, updated)) throw FileFault();
}

// The file's bytes, or nullopt where there is none. Opened for reading only and shared with every
// other opener, so a reading never stands in a writer's way.
std::optional<std::string> ReadIfThere(const std::wstring& path) {
  if (tarvelle::paths::CheckBeforeOpening(path) != tarvelle::paths::PathFault::None) throw FileFault();
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    // A missing folder holds no file either; a folder by the file's name is refused as for writes.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    throw FileFault();
  }
  if (GetFileType(file.get()) != FILE_TYPE_DISK) throw FileFault();
  return ReadAll(file.get());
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
  Translated(L"Impossible d'écrire dans %s", fileName_, [&] { Write(fileName_, Section, Ident, Value); });
}

TIniFile::Reading TIniFile::ReadStrings(const std::wstring& Section, const std::vector<std::wstring>& Idents) const {
  return Translated(L"Impossible de lire %s", fileName_, [&] {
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
  });
}

}  // namespace win
