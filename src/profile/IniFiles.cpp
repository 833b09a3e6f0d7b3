#include "profile/IniFiles.h"

#include <windows.h>

#include <initializer_list>
#include <string_view>

#include "config/Paths.h"
#include "config/ProfileText.h"
#include "profile/Files.h"
#include "profile/PressLock.h"
#include "profile/Rewrite.h"
#include "profile/SysUtils.h"

namespace win {
namespace {

namespace paths = tarvelle::paths;
using files::Facts;
using files::FileFault;

const DWORD kRefusedAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE;
// What a replaced file passes on to the new one, besides the archive flag every change sets.
const DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
const DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                  FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
// A press starts again when the file changed under it, was made meanwhile, or a link got its
// file; a few times, then it gives up rather than race another program for ever.
const int kAttempts = 4;
// A virus scanner or an indexer opening the new file holds a rename off for a moment; half a
// second in all, then the file is rewritten in place instead.
const int kRenameTries = 10;
const DWORD kRenamePauseMs = 50;
// A program saving the file keeps other writers out; the press waits that long for it.
const DWORD kSharingPatienceMs = 1000;
const DWORD kSharingPauseMs = 20;

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::u16string Utf16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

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

TIniFile::CommitHook& BeforeCommit() {
  static TIniFile::CommitHook hook;
  return hook;
}

bool& FinalPathsFail() {
  static bool fail = false;
  return fail;
}

bool Refused(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool NameTaken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

using tarvelle::profile::Change;
using Edit = std::function<Change(const std::string&)>;

enum class Step { Done, Again, Failed };

// The file as the press holds it. Other writers are kept out for as long as it does, where the
// platform allows; a program that already holds the file open for writing keeps it (`shared`),
// and the press then checks just before its commit that the file is still what it read.
struct Opened {
  UniqueFile file;
  bool shared = false;
};

Opened OpenForEditing(const std::wstring& path) {
  const DWORD access = GENERIC_READ | GENERIC_WRITE | READ_CONTROL;
  const DWORD start = GetTickCount();
  for (;;) {
    Opened opened;
    opened.file.reset(CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (opened.file || GetLastError() != ERROR_SHARING_VIOLATION) return opened;
    opened.shared = true;
    opened.file.reset(CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    // Refused even so: a program keeps writers out, most likely for the moment it saves.
    if (opened.file || GetLastError() != ERROR_SHARING_VIOLATION || GetTickCount() - start >= kSharingPatienceMs)
      return opened;
    Sleep(kSharingPauseMs);
  }
}


// The file by that name is still the one read and holds what was read. Its bytes are compared,
// not its times: a file system may keep those to a few milliseconds, and a save can be quicker.
bool Unchanged(const std::wstring& path, const Facts& read, const std::string& content) {
  const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  const std::optional<Facts> now = file ? files::FactsOf(file.get()) : std::nullopt;
  if (!now || !(now->identity == read.identity) || now->size != read.size) return false;
  return files::Holds(file.get(), content);
}

// A killed press's new text beside the file, where it is the press's own: a plain file this
// account made, or a second name of the file itself that the press's hard link made.
void RemoveOwnNewText(const std::wstring& where, const Facts* target) {
  for (int number = 0; number < paths::kSideFileNames; ++number) {
    const std::wstring side = paths::SideFilePath(where, paths::SideFile::NewText, number);
    UniqueFile own = files::OpenOwn(side, 0);
    if (!own && target) own = files::OpenOwn(side, 0, target);
    if (own) files::DeleteOpened(own.get());
  }
}

// What an interrupted press left beside the file, cleared by the one that holds its lock now:
// its rewrite undone, its new text removed. Only files of the press's own are touched; a link,
// a folder or someone else's file by such a name stays, and the press uses another name.
bool ClearLeftovers(const std::wstring& where, const Facts& target) {
  RemoveOwnNewText(where, &target);
  return UndoInterruptedRewrite(where);
}

// The new text in a file of its own beside the target, made only where no such file is;
// deleted again, through a handle on that very file, unless it became the target.
class NewText {
 public:
  explicit NewText(const std::wstring& target) {
    files::Made made = files::MakeOwn(target, paths::SideFile::NewText, GENERIC_WRITE | READ_CONTROL | WRITE_DAC,
                                      FILE_ATTRIBUTE_TEMPORARY);
    file_ = std::move(made.file);
    if (!file_) return;
    path_ = std::move(made.path);
    made_ = files::FactsOf(file_.get());
    if (!made_) {
      files::DeleteOpened(file_.get());
      file_.reset();
      path_.clear();
    }
  }
  NewText(const NewText&) = delete;
  NewText& operator=(const NewText&) = delete;
  ~NewText() {
    if (path_.empty()) return;
    if (file_) {
      files::DeleteOpened(file_.get());
      return;
    }
    const UniqueFile again = files::OpenOwn(path_, 0, &*made_);
    if (again) files::DeleteOpened(again.get());
  }
  explicit operator bool() const { return static_cast<bool>(file_); }
  HANDLE Handle() const { return file_.get(); }
  const std::wstring& Path() const { return path_; }
  // The text, in the pieces it comes in, written, flushed and closed, with the attributes it is
  // to have: false when any of it failed.
  bool Fill(std::initializer_list<std::string_view> pieces, DWORD attributes) {
    bool ok = true;
    ULONGLONG at = 0;
    for (std::string_view piece : pieces) {
      ok = ok && files::WriteAt(file_.get(), at, piece);
      at += piece.size();
    }
    ok = ok && FlushFileBuffers(file_.get());
    ok = file_.reset() && ok;
    return ok && SetFileAttributesW(path_.c_str(), attributes);
  }
  void Keep() { path_.clear(); }

 private:
  std::wstring path_;
  UniqueFile file_;
  std::optional<Facts> made_;
};

enum class Replaced { Done, Again, Failed, InPlace };

// The new text renamed over the target: a kill or a full disk at any moment leaves the old
// file or the new one, whole. The target is closed first, which an open file's replacement
// needs on Windows, and compared with what was read once more just before.
Replaced ReplaceByRename(Opened& opened, const std::wstring& where, const Facts& read, const std::string& content,
                         const Change& change) {
  NewText text(where);
  // No file may be made here (a folder where only the file may be written, a name too long
  // for the system): the file itself may still be written.
  if (!text) return Replaced::InPlace;
  // Renamed, the new file must be the same to whoever owns or may use the old one; where it
  // can't be, the old one is rewritten instead.
  const files::Security wanted(opened.file.get());
  if (!wanted.SameAs(files::Security(text.Handle())) &&
      !(wanted.ApplyTo(text.Handle()) && wanted.SameAs(files::Security(text.Handle()))))
    return Replaced::InPlace;
  // Written from the text read and the change, in place of a second copy of a large file.
  const std::string_view old = content;
  if (!text.Fill({old.substr(0, change.begin), change.text, old.substr(change.end)},
                 (read.attributes & kCarriedAttributes) | FILE_ATTRIBUTE_ARCHIVE))
    return Replaced::Failed;
  opened.file.reset();
  for (int attempt = 1;; ++attempt) {
    if (!Unchanged(where, read, content)) return Replaced::Again;
    if (MoveFileExW(text.Path().c_str(), where.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      text.Keep();
      return Replaced::Done;
    }
    if (!Refused(GetLastError())) return Replaced::Failed;
    if (attempt == kRenameTries) return Replaced::InPlace;
    Sleep(kRenamePauseMs);
  }
}

// Something is by that name after all: a file another program has just made, or a link to a
// file that is not there yet, which gets it made as the platform's writer would. Either way
// the press goes on through the file that is there; a link into a missing folder stays as it is.
Step ThereAfterAll(const std::wstring& path) {
  const UniqueFile made(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  return made ? Step::Again : Step::Failed;
}

// A file that was not there is made whole under its name in one step that fails if any name is
// there by then, a link included: a hard link to the new text, or where the volume has none,
// a rename that replaces nothing.
Step PressNew(const std::wstring& path, const Edit& edit) {
  // Where the file will be, named as a press that finds it there will name it, so both take
  // the same lock, and this one's new text is where that one looks for leftovers.
  const std::wstring full = files::FullPath(path);
  const std::wstring where = FinalPathsFail() ? full : files::FinalPathOfNew(full);
  const PressLock lock(where);
  if (!lock.Held()) return Step::Failed;
  if (files::OpenToLook(path)) return Step::Again;
  if (GetLastError() != ERROR_FILE_NOT_FOUND) return Step::Failed;
  RemoveOwnNewText(where, nullptr);
  const std::string text = edit(std::string()).text;
  if (BeforeCommit()) BeforeCommit()(path);
  NewText made(where);
  if (!made || !made.Fill({text}, FILE_ATTRIBUTE_ARCHIVE)) return Step::Failed;
  for (int attempt = 1;; ++attempt) {
    if (CreateHardLinkW(where.c_str(), made.Path().c_str(), nullptr)) return Step::Done;
    const DWORD error = GetLastError();
    if (NameTaken(error)) return ThereAfterAll(path);
    if (!Refused(error) || attempt == kRenameTries) break;
    Sleep(kRenamePauseMs);
  }
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(made.Path().c_str(), where.c_str(), MOVEFILE_WRITE_THROUGH)) {
      made.Keep();
      return Step::Done;
    }
    const DWORD error = GetLastError();
    if (NameTaken(error)) return ThereAfterAll(path);
    if (!Refused(error) || attempt == kRenameTries) return Step::Failed;
    Sleep(kRenamePauseMs);
  }
}

// A changed file is marked for backup, as Windows marks any file written.
void MarkArchived(const std::wstring& where, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_ARCHIVE))
    SetFileAttributesW(where.c_str(), (attributes & kSettableAttributes) | FILE_ATTRIBUTE_ARCHIVE);
}

Step TryPress(const std::wstring& path, const Edit& edit) {
  UniqueFile look = files::OpenToLook(path);
  if (!look) return GetLastError() == ERROR_FILE_NOT_FOUND ? PressNew(path, edit) : Step::Failed;
  const std::optional<Facts> seen = files::FactsOf(look.get());
  // Checked on the file's own attributes: a privileged user would otherwise write straight through.
  if (GetFileType(look.get()) != FILE_TYPE_DISK || !seen || (seen->attributes & kRefusedAttributes))
    return Step::Failed;
  const std::optional<std::wstring> final = FinalPathsFail() ? std::nullopt : files::FinalPath(look.get());
  look.reset();
  // Beside the file itself, so that a link stays a link and the file it names gets the keys.
  // Where the system can't say where that is, a name that may be a link is never renamed over;
  // Windows XP can't, but has no links to files, which are marked as reparse points where they are.
  const bool mayRename = final || (!files::FinalPathsKnown() && !(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT));
  const std::wstring where = final ? *final : path;

  const PressLock lock(final ? *final : files::FullPath(path));
  if (!lock.Held() || !ClearLeftovers(where, *seen)) return Step::Failed;
  Opened opened = OpenForEditing(where);
  if (!opened.file) return GetLastError() == ERROR_FILE_NOT_FOUND ? Step::Again : Step::Failed;
  const std::optional<Facts> facts = files::FactsOf(opened.file.get());
  if (!facts || (facts->attributes & kRefusedAttributes)) return Step::Failed;
  if (!(facts->identity == seen->identity)) return Step::Again;  // another file took the name meanwhile
  const std::optional<std::string> content = files::ReadAll(opened.file.get());
  if (!content) return Step::Again;  // another program is writing it: never edit a short read
  const Change change = edit(*content);
  if (std::string_view(*content).substr(change.begin, change.end - change.begin) == change.text) return Step::Done;
  if (BeforeCommit()) BeforeCommit()(path);

  // Renaming a new file onto one of several names would part it from the others, and a program
  // holding the file open for writing refuses the rename for as long as it holds it.
  if (mayRename && facts->links == 1 && !opened.shared) {
    switch (ReplaceByRename(opened, where, *facts, *content, change)) {
      case Replaced::Done: return Step::Done;
      case Replaced::Again: return Step::Again;
      case Replaced::Failed: return Step::Failed;
      case Replaced::InPlace: break;
    }
    if (!opened.file) {
      // Closed for a rename that was refused: someone else may have written since.
      opened = OpenForEditing(where);
      if (!opened.file) return Step::Failed;
      const std::optional<Facts> now = files::FactsOf(opened.file.get());
      if (!now || !(now->identity == facts->identity) || !files::Holds(opened.file.get(), *content))
        return Step::Again;
    }
  }
  if (opened.shared && !files::Holds(opened.file.get(), *content)) return Step::Again;
  if (!RewriteInPlace(opened.file.get(), where, *facts, *content, change))
    return Step::Failed;
  MarkArchived(where, facts->attributes);
  return Step::Done;
}

void Press(const std::wstring& path, const Edit& edit) {
  // Device names must be refused before anything is opened: some block for ever, NUL swallows writes.
  if (paths::CheckBeforeOpening(path) != paths::PathFault::None) throw FileFault();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    switch (TryPress(path, edit)) {
      case Step::Done: return;
      case Step::Failed: throw FileFault();
      case Step::Again: break;
    }
  }
  throw FileFault();
}

// The file's bytes, or nullopt where there is none. Opened for reading only and shared with every
// other opener, so a reading never stands in a writer's way; a press under way is waited for,
// and nothing is held open meanwhile, which would refuse that press its rename.
std::optional<std::string> ReadIfThere(const std::wstring& path) {
  if (paths::CheckBeforeOpening(path) != paths::PathFault::None) throw FileFault();
  const auto open = [&] {
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    const DWORD error = GetLastError();
    // A missing folder holds no file either; a folder by the file's name is refused as for writes.
    if (!file && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) throw FileFault();
    if (file && GetFileType(file.get()) != FILE_TYPE_DISK) throw FileFault();
    return file;
  };
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    UniqueFile file = open();
    if (!file) return std::nullopt;
    const std::optional<std::wstring> final = FinalPathsFail() ? std::nullopt : files::FinalPath(file.get());
    file.reset();
    const PressLock lock(final ? *final : files::FullPath(path));
    if (!lock.Held()) throw FileFault();
    file = open();
    if (!file) return std::nullopt;
    const std::optional<Facts> facts = files::FactsOf(file.get());
    if (!facts) throw FileFault();
    if (std::optional<std::string> content = files::ReadAll(file.get()))
      return AsUndone(final ? *final : path, *facts, std::move(*content));
  }
  throw FileFault();
}

}  // namespace

TIniFile::CommitHook TIniFile::SetBeforeCommitHook(CommitHook hook) {
  CommitHook previous = std::move(BeforeCommit());
  BeforeCommit() = std::move(hook);
  return previous;
}

void TIniFile::PretendFinalPathsFail(bool fail) { FinalPathsFail() = fail; }

void TIniFile::WriteStrings(const std::wstring& Section, const Entries& IdentsAndValues) {
  tarvelle::profile::KeyValues keys;
  for (const auto& [ident, value] : IdentsAndValues) keys.emplace_back(Utf16(ident), Utf16(value));
  const auto edit = [&](const std::string& text) { return tarvelle::profile::KeysChange(text, Utf16(Section), keys); };
  Translated(L"Impossible d'écrire dans %s", fileName_, [&] { Press(fileName_, edit); });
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
