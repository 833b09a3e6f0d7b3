// The press: the steps by which one press reads a profile file and commits its edit, what each
// step guarantees, and the rules a change here must keep. A step answers with one Step.
//
//  1. Look. The name is opened only to be looked at: what it names must be a plain file on a
//     disk, not read-only. No file: the press makes one (PressNew, below).
//  2. Lock. The file is opened by the name, for reading and writing, with other writers kept
//     out (FILE_SHARE_READ) unless a program already holds it open for writing (`shared`), and
//     its turn is taken: a lock on a byte far past its end (PressLock.h), waited for a few
//     seconds at most. The name must still name the locked file, or the press starts again:
//     a press that renamed over it meanwhile has replaced the file this one was waiting for.
//     What the name reaches is resolved here, once, into a Target: the held file, where it
//     really is (its side files go beside that), and what it is.
//  3. Clear leftovers. What a killed press left beside the file is cleared by the holder of the
//     turn and no one else: its new text deleted, its interrupted rewrite undone.
//  4. Read, with writers out. The whole file through the held handle; a short read or a size
//     that moves means a writer is at work, and the press starts again.
//  5. Edit, in memory, once: all the keys land together or none does.
//  6. Commit, by rename: a plain file of one name, in a folder where a file may be made, is
//     replaced by a flushed new text in one rename. Writers stay out until the file is closed
//     for the rename, and the rename follows at once; the platforms refuse a rename over a file
//     someone holds open, so a writer that came in between stops it, and the press then takes
//     its turn again and compares before it tries once more.
//     Or by journaled rewrite in place, for every other file: under a lock of the file's bytes
//     (which Windows makes other handles' writes respect), rewritten (Rewrite.h); where another
//     program holds it open, it is compared with what was read once the journal is written,
//     just before its first byte changes, and again after.
//  7. Confirm: the folder is flushed after a rename or a link, so what the press reports
//     written is on the disk (Durable.h); an in-place rewrite flushes the file itself.
//
// Rules a change must not break, and the tests that hold them:
//  - One press, one change; a failed press leaves the file as it was (tests/win IniFileTest,
//    tests/e2e FaultTest).
//  - Presses of one file take turns whatever name reaches it (tests/cli TurnsTest
//    TwoPressesThroughTwoNamesOfOneFileTakeTurns; tests/cli/across-prefixes); a file is made
//    only where no name is, never over one another program has just made (IniFileTest).
//  - Never commit an edit of a stale or short read, nor lose a completed save
//    but for a save quicker than the one call before a rename (TurnsTest
//    AQuickSaverLosesASaveOnlyInTheOneCallBeforeTheRename, PressTest
//    AProgramSavingTheFileInPiecesNeverLosesItsText).
//  - A holder's writes are kept or refused, never overwritten, where the platform enforces the
//    bytes' lock (TurnsTest AHoldersWritesAreKeptOrRefusedNeverOverwritten).
//  - A kill at any moment leaves the old text or the new, or a journal the next press and
//    --show apply (PressTest AKillDuringAnInPlaceRewriteIsUndoneByTheNextPress).
//  - What is confirmed is on the disk (tests/cli/durable, a syscall trace).
//  - A reading (--show) waits for a press under way, holds no handle while it waits, and sees
//    an interrupted rewrite as undone (PressTest AKillDuringAnInPlaceRewriteIsUndoneByTheNextPress,
//    IniFileTest AnInterruptedRewriteIsUndoneByTheNextPressAndReadAsUndone).
#include "profile/IniFiles.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "config/Paths.h"
#include "config/ProfileText.h"
#include "profile/Durable.h"
#include "profile/Files.h"
#include "profile/PressLock.h"
#include "profile/Rewrite.h"
#include "sys/Exception.h"
#include "sys/Lookup.h"

namespace tarvelle::profile {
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
// A virus scanner, an indexer or another press opening the file holds a rename off for a
// moment; half a second in all, then an existing file is rewritten in place instead, and a new
// one is given up.
const int kRenameTries = 10;
const DWORD kRenamePauseMs = 50;

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::u16string Utf16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

template <class Body>
auto Translated(const wchar_t* format, const std::wstring& path, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const FileFault&) {
    throw sys::FormatException(format, path);
  } catch (const std::bad_alloc&) {
    throw sys::FormatException(format, path);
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

using tarvelle::text::Change;
using Edit = std::function<Change(const std::string&)>;

// What a step comes to. InPlace is the rename's alone: no new file can take the old one's
// place, so the file is rewritten in place instead.
enum class Step { Done, Again, Failed, InPlace };

// What the name a press is given reaches, resolved once under the file's turn.
struct Target {
  sys::UniqueFile file;      // open by that name, holding the turn
  bool shared = false;  // another program holds it open for writing, so writers are not kept out
  Facts facts;
  std::wstring where;  // where the file really is: its side files go beside it
  bool mayRename = false;
};

// Opened for editing, other writers kept out where none has it open for writing already.
sys::UniqueFile OpenForEditing(const std::wstring& path, bool& shared) {
  const DWORD access = GENERIC_READ | GENERIC_WRITE | READ_CONTROL;
  shared = false;
  sys::UniqueFile file(CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
  if (file || GetLastError() != ERROR_SHARING_VIOLATION) return file;
  shared = true;
  // Refused even so: another press, or a program keeping writers out while it saves.
  return sys::UniqueFile(CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
}

// The file by that name, with its turn: Failed when it could not be had, Again when the name
// has meanwhile lost its file or been given another.
Step TakeTheFile(const std::wstring& path, sys::UniqueFile& file, bool& shared, Facts& facts) {
  file = TakeTurn([&] { return OpenForEditing(path, shared); }, true);
  if (!file) return GetLastError() == ERROR_FILE_NOT_FOUND ? Step::Again : Step::Failed;
  const std::optional<Facts> held = files::FactsOf(file.get());
  if (!held || (held->attributes & kRefusedAttributes)) return Step::Failed;
  const sys::UniqueFile named = files::OpenToLook(path);
  const std::optional<Facts> now = named ? files::FactsOf(named.get()) : std::nullopt;
  if (!now || !(now->identity == held->identity)) return Step::Again;
  facts = *held;
  return Step::Done;
}

// A killed press's new text beside the file, where it is the press's own: a plain file this
// account made, or a second name of the file itself that the press's hard link made.
void RemoveOwnNewText(const std::wstring& where, const Facts* target) {
  for (int number = 0; number < paths::kSideFileNames; ++number) {
    const std::wstring side = paths::SideFilePath(where, paths::SideFile::NewText, number);
    sys::UniqueFile own = files::OpenOwn(side, 0);
    if (!own && target) own = files::OpenOwn(side, 0, target);
    if (own) files::DeleteOpened(own.get());
  }
}

// What an interrupted press left beside the file, cleared by the one that holds its lock now:
// its rewrite undone, its new text removed. Only files of the press's own are touched; a link,
// a folder or someone else's file by such a name stays, and the press uses another name.
bool ClearLeftovers(const std::wstring& where, HANDLE file, const Facts& facts) {
  RemoveOwnNewText(where, &facts);
  return UndoInterruptedRewrite(where, file);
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
    const sys::UniqueFile again = files::OpenOwn(path_, 0, &*made_);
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
  sys::UniqueFile file_;
  std::optional<Facts> made_;
};

// The new text, opened beforehand, renamed over the target in one call to the system, so that
// the moment between closing the target and its replacement is as short as the platform makes
// it: MoveFileExW would first open and look at both names again. Where the system has no such
// call (Windows XP), MoveFileExW does it.
class Renaming {
  // As the system lays them out from Windows Vista on; this build targets older ones too.
  struct RenameInfo {
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    DWORD fileNameLength;
    WCHAR fileName[1];
  };
  static constexpr int kFileRenameInfo = 3;
  using SetInfoFn = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);

 public:
  Renaming(const std::wstring& from, const std::wstring& to) : from_(from), to_(to) {
    static const SetInfoFn setInfo = sys::Lookup<SetInfoFn>(L"kernel32.dll", "SetFileInformationByHandle");
    setInfo_ = setInfo;
    if (!setInfo_) return;
    file_.reset(CreateFileW(from.c_str(), GENERIC_WRITE | DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // The system's own name of the target: \??\C:\... or \??\UNC\server\share\...
    const std::wstring nt = to.rfind(L"\\\\", 0) == 0 ? L"\\??\\UNC\\" + to.substr(2) : L"\\??\\" + to;
    info_.assign(offsetof(RenameInfo, fileName) + (nt.size() + 1) * sizeof(wchar_t), 0);
    auto* info = reinterpret_cast<RenameInfo*>(info_.data());
    info->replaceIfExists = TRUE;
    info->fileNameLength = static_cast<DWORD>(nt.size() * sizeof(wchar_t));
    std::copy(nt.begin(), nt.end(), info->fileName);
  }
  // False with the system's error when it was refused.
  bool Rename() {
    if (!file_) return MoveFileExW(from_.c_str(), to_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!setInfo_(file_.get(), kFileRenameInfo, info_.data(), static_cast<DWORD>(info_.size()))) return false;
    // What MOVEFILE_WRITE_THROUGH would do: the file under its new name flushed.
    FlushFileBuffers(file_.get());
    return true;
  }

 private:
  std::wstring from_, to_;
  SetInfoFn setInfo_ = nullptr;
  sys::UniqueFile file_;
  std::vector<BYTE> info_;
};

// The new text renamed over the target: a kill or a full disk at any moment leaves the old
// file or the new one, whole. Writers were kept out from the reading to here, so nothing is
// compared again before the rename; the file is closed just before it, which a rename over
// an open file needs, and the rename follows at once.
Step ReplaceByRename(Target& target, const std::string& content, const Change& change) {
  NewText text(target.where);
  // No file may be made here (a folder where only the file may be written, a name too long
  // for the system): the file itself may still be written.
  if (!text) return Step::InPlace;
  // Renamed, the new file must be the same to whoever owns or may use the old one; where it
  // can't be, the old one is rewritten instead.
  const files::Security wanted(target.file.get());
  if (!wanted.SameAs(files::Security(text.Handle())) &&
      !(wanted.ApplyTo(text.Handle()) && wanted.SameAs(files::Security(text.Handle()))))
    return Step::InPlace;
  // Written from the text read and the change, in place of a second copy of a large file.
  const std::string_view old = content;
  if (!text.Fill({old.substr(0, change.begin), change.text, old.substr(change.end)},
                 (target.facts.attributes & kCarriedAttributes) | FILE_ATTRIBUTE_ARCHIVE))
    return Step::Failed;
  Renaming renaming(text.Path(), target.where);
  for (int attempt = 1;; ++attempt) {
    target.file.reset();
    if (renaming.Rename()) {
      text.Keep();
      files::FlushFolderOf(target.where);
      return Step::Done;
    }
    if (!Refused(GetLastError())) return Step::Failed;
    // Someone opened the file in that moment: another press, which may commit first, or a
    // program that may have written. Once the turn is this press's again, the file must
    // still be the one read, holding what was read.
    Sleep(kRenamePauseMs);
    Facts now;
    const Step taken = TakeTheFile(target.where, target.file, target.shared, now);
    if (taken != Step::Done) return taken;
    if (!(now.identity == target.facts.identity) || !files::Holds(target.file.get(), content)) return Step::Again;
    if (target.shared || attempt == kRenameTries) return Step::InPlace;
  }
}

// Something is by that name after all: a file another program has just made, or a link to a
// file that is not there yet, which gets it made as the platform's writer would. Either way
// the press goes on through the file that is there; a link into a missing folder stays as it is.
Step ThereAfterAll(const std::wstring& path) {
  const sys::UniqueFile made(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  return made ? Step::Again : Step::Failed;
}

// A file that was not there is made whole under its name in one step that fails if any name is
// there by then, a link included: a hard link to the new text, or where the volume has none,
// a rename that replaces nothing.
Step PressNew(const std::wstring& path, const Edit& edit) {
  // Where the file will be, named as another press making it by another spelling names it, so
  // both take the same lock, and this one's new text is where that one looks for leftovers.
  const std::wstring full = files::FullPath(path);
  const std::wstring where = FinalPathsFail() ? full : files::FinalPathOfNew(full);
  const NewFileLock lock(where);
  if (!lock.Held()) return Step::Failed;
  if (files::OpenToLook(path)) return Step::Again;
  if (GetLastError() != ERROR_FILE_NOT_FOUND) return Step::Failed;
  RemoveOwnNewText(where, nullptr);
  const std::string text = edit(std::string()).text;
  if (BeforeCommit()) BeforeCommit()(path);
  NewText made(where);
  if (!made || !made.Fill({text}, FILE_ATTRIBUTE_ARCHIVE)) return Step::Failed;
  const auto confirmed = [&] {
    files::FlushFolderOf(where);
    return Step::Done;
  };
  for (int attempt = 1;; ++attempt) {
    if (CreateHardLinkW(where.c_str(), made.Path().c_str(), nullptr)) return confirmed();
    const DWORD error = GetLastError();
    if (NameTaken(error)) return ThereAfterAll(path);
    if (!Refused(error) || attempt == kRenameTries) break;
    Sleep(kRenamePauseMs);
  }
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(made.Path().c_str(), where.c_str(), MOVEFILE_WRITE_THROUGH)) {
      made.Keep();
      return confirmed();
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

// The held file rewritten in place, its bytes locked against other handles' writes meanwhile.
// Where another program holds it open for writing, it is compared with what was read at the
// last moment, once the journal is written and before the first byte changes, and again
// after: a write that got in makes the press start again on the text it left, so it is kept.
Step RewriteHeld(Target& target, const std::string& content, const Change& change) {
  const std::string updated = tarvelle::text::Applied(content, change);
  const BytesLock bytes(target.file.get(), std::max(content.size(), updated.size()));
  if (!bytes.Held()) return Step::Again;
  bool changedMeanwhile = false;
  const auto stillAsRead = [&] {
    changedMeanwhile = !files::Holds(target.file.get(), content);
    return !changedMeanwhile;
  };
  if (!RewriteInPlace(target.file.get(), target.where, target.facts, content, change,
                      target.shared ? std::function<bool()>(stillAsRead) : nullptr))
    return changedMeanwhile ? Step::Again : Step::Failed;
  MarkArchived(target.where, target.facts.attributes);
  if (target.shared && !files::Holds(target.file.get(), updated)) return Step::Again;
  return Step::Done;
}

Step TryPress(const std::wstring& path, const Edit& edit) {
  // 1. Look.
  {
    const sys::UniqueFile look = files::OpenToLook(path);
    if (!look) return GetLastError() == ERROR_FILE_NOT_FOUND ? PressNew(path, edit) : Step::Failed;
    const std::optional<Facts> seen = files::FactsOf(look.get());
    // Checked on the file's own attributes: a privileged user would otherwise write straight through.
    if (GetFileType(look.get()) != FILE_TYPE_DISK || !seen || (seen->attributes & kRefusedAttributes))
      return Step::Failed;
  }
  // 2. Lock, and resolve what the name reaches.
  Target target;
  if (const Step taken = TakeTheFile(path, target.file, target.shared, target.facts); taken != Step::Done)
    return taken;
  const std::optional<std::wstring> final = FinalPathsFail() ? std::nullopt : files::FinalPath(target.file.get());
  // Beside the file itself, so that a link stays a link and the file it names gets the keys.
  // Where the system can't say where that is, a name that may be a link is never renamed over;
  // Windows XP can't, but has no links to files, which are marked as reparse points where they are.
  target.where = final ? *final : path;
  target.mayRename =
      final || (!files::FinalPathsKnown() && !(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT));

  // 3. Clear leftovers, then 4. read.
  if (!ClearLeftovers(target.where, target.file.get(), target.facts)) return Step::Failed;
  const std::optional<Facts> facts = files::FactsOf(target.file.get());
  if (!facts) return Step::Failed;
  target.facts = *facts;
  const std::optional<std::string> content = files::ReadAll(target.file.get());
  if (!content) return Step::Again;  // another program is writing it: never edit a short read
  // 5. Edit.
  const Change change = edit(*content);
  if (std::string_view(*content).substr(change.begin, change.end - change.begin) == change.text) return Step::Done;
  if (BeforeCommit()) BeforeCommit()(path);

  // 6. Commit. Renaming a new file onto one of several names would part it from the others,
  // and a program holding the file open for writing refuses the rename for as long as it holds it.
  if (target.mayRename && target.facts.links == 1 && !target.shared) {
    const Step renamed = ReplaceByRename(target, *content, change);
    if (renamed != Step::InPlace) return renamed;
    // Closed for a rename that was refused to the end: taken again, and compared.
    if (!target.file) {
      Facts now;
      if (const Step taken = TakeTheFile(target.where, target.file, target.shared, now); taken != Step::Done)
        return taken == Step::Again ? Step::Again : Step::Failed;
      if (!(now.identity == target.facts.identity) || !files::Holds(target.file.get(), *content)) return Step::Again;
    }
  }
  return RewriteHeld(target, *content, change);
}

void Press(const std::wstring& path, const Edit& edit) {
  // Device names must be refused before anything is opened: some block for ever, NUL swallows writes.
  if (paths::CheckBeforeOpening(path) != paths::PathFault::None) throw FileFault();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    switch (TryPress(path, edit)) {
      case Step::Done: return;
      case Step::Again: break;
      case Step::Failed:
      case Step::InPlace: throw FileFault();
    }
  }
  throw FileFault();
}

// The file's bytes, or nullopt where there is none. Opened for reading only and shared with every
// other opener, so a reading never stands in a writer's way; a press under way is waited for
// (a shared turn), and nothing is held open while it waits, which would refuse that press its rename.
std::optional<std::string> ReadIfThere(const std::wstring& path) {
  if (paths::CheckBeforeOpening(path) != paths::PathFault::None) throw FileFault();
  const auto open = [&] {
    sys::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    const DWORD error = GetLastError();
    // A missing folder holds no file either; a folder by the file's name is refused as for writes.
    if (!file && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) throw FileFault();
    if (file && GetFileType(file.get()) != FILE_TYPE_DISK) throw FileFault();
    SetLastError(error);
    return file;
  };
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const sys::UniqueFile file = TakeTurn(open, false);
    if (!file) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
      throw FileFault();
    }
    const std::optional<Facts> facts = files::FactsOf(file.get());
    if (!facts) throw FileFault();
    // Replaced by a press while this reading waited: the file the name now names is read.
    const sys::UniqueFile named = files::OpenToLook(path);
    const std::optional<Facts> now = named ? files::FactsOf(named.get()) : std::nullopt;
    if (!now || !(now->identity == facts->identity)) continue;
    const std::optional<std::wstring> final = FinalPathsFail() ? std::nullopt : files::FinalPath(file.get());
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
  tarvelle::text::KeyValues keys;
  for (const auto& [ident, value] : IdentsAndValues) keys.emplace_back(Utf16(ident), Utf16(value));
  const auto edit = [&](const std::string& text) { return tarvelle::text::KeysChange(text, Utf16(Section), keys); };
  Translated(L"Impossible d'écrire dans %s", fileName_, [&] { Press(fileName_, edit); });
}

TIniFile::Reading TIniFile::ReadStrings(const std::wstring& Section, const std::vector<std::wstring>& Idents) const {
  return Translated(L"Impossible de lire %s", fileName_, [&] {
    Reading reading;
    const std::optional<std::string> content = ReadIfThere(fileName_);
    reading.fileFound = content.has_value();
    reading.sectionFound = content && tarvelle::text::HasSection(*content, Utf16(Section));
    for (const std::wstring& ident : Idents) {
      std::optional<std::u16string> value;
      if (reading.sectionFound) value = tarvelle::text::GetKey(*content, Utf16(Section), Utf16(ident));
      reading.values.push_back(value ? std::optional<std::wstring>(std::wstring(value->begin(), value->end()))
                                     : std::nullopt);
    }
    return reading;
  });
}

}  // namespace tarvelle::profile
