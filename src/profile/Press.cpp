// The press: the steps by which one press reads a profile file and commits its edit, what each
// step guarantees, and the rules a change here must keep. Every call it makes to the file
// system goes through files:: (Files.h, Durable.h), the turns through PressLock.h, its new text
// through NewText.h and the in-place rewrite through Rewrite.h.
//
// One deadline (Deadline.h, a few seconds from the press's start) holds every wait and every
// try again: a turn another press holds, a writer that holds off the commit, a rename a scanner
// holds off, a start again after another program changed the file. Past it the press fails with
// the step it was at, and the file is as it was. A failure raises files::FileFault with its step
// and the system's error; the accessor passes both on in the platform's exception.
//
// A file that is there:
//  1. Look. The name is opened only to be looked at: what it names must be a plain file on a
//     disk, not read-only. No file: the press makes one (below).
//  2. Take the turn. The file is opened by the name, for reading and writing, other writers let
//     in (after a start again, kept out until the commit, which then needs no second opening),
//     and its turn taken: a lock on a byte far past its end (PressLock.h). The name must still
//     name the locked file, or the press starts again: a press that renamed over it meanwhile
//     has replaced the file this one was waiting for. What the name reaches is resolved here,
//     once, into a Target: the held file, where it really is (its side files go beside that),
//     and whether it may be renamed over.
//  3. Clear leftovers. What a killed press left is cleared by the holder of the turn and no one
//     else: its new text beside the file swept (NewText::Sweep; one a power cut left as the file's
//     second name goes already at step 1), its interrupted rewrite undone from the record it
//     left inside the file (Rewrite.h).
//  4. Read, writers let in (kept out after a start again). The whole file through the held
//     handle, and its stamp (Files.h): a short read or a size that moves means a writer is at
//     work, and the press starts again.
//  5. Edit, in memory, once: all the keys land together or none does, and the lines of a record
//     that could not be applied (another program's save kept them) go in the same change.
//  6. Prepare, for a rename: the new text written beside the file and flushed (NewText), with
//     the file's permissions and attributes, the file itself let go meanwhile, so that another
//     program's save is not refused for as long as a flush takes. Not after a start again: a
//     program saving without pause would find every such gap, and on a slow machine no press
//     would get through before its deadline, so from then on the press keeps the file. The new
//     text stays open, so that no other press sweeps it as a killed one's.
//  7. Commit, other writers kept out for that moment alone. The file is opened again by where
//     it is, with FILE_SHARE_READ only, and its turn taken again; while another program has it
//     open for writing, that is refused, and waited for (a save takes milliseconds). What the
//     gap since the read could have let in is then checked: the stamp, and the bytes themselves
//     where the stamp can't tell; a file written meanwhile makes the press start again on what
//     it now holds, so no completed save is lost. Then:
//     by rename, for a plain file of one name in a folder where a file may be made: the file is
//     closed and the new text renamed over it at once. The platforms refuse a rename over a file
//     someone holds open, so a writer that came in between stops it, and the press goes back to
//     the start of 7; after half a second of refusals it rewrites in place instead.
//     Or in place, for every other file (Rewrite.h): under a lock of its bytes, which Windows makes
//     other handles' reads and writes respect, taken for the rewrite's own writes alone, never
//     across a wait or the record's making. A program that keeps the file open for writing
//     (a holder) is let be: the file is compared with what was read once the record is
//     written, just before its first byte changes, and again after.
//  8. Confirm: the folder is flushed after a rename, so what the press reports written is on
//     the disk (Durable.h); an in-place rewrite flushes the file itself.
//
// A file not there yet (PressNew):
//  1. Name it as it will be: the path made absolute, its folder followed to where it really is,
//     so that another press making it by another spelling names it alike.
//  2. Take the turn for making it: a lock named after that (PressLock.h NewFileLock).
//  3. Look again: a file there by now is pressed as one that was (the press starts again).
//  4. Sweep a killed press's new text beside it.
//  5. Edit the empty text, and write and flush it as the new text beside it.
//  6. Commit: the file's name given to the new text in one call that fails if any name is there
//     by then, a link included: a hard link, or where the volume has none, a rename that
//     replaces nothing. A name there after all is opened as the platform's writer opens it (a
//     link to a file not there yet gets that file) and the press starts again through it.
//  7. Confirm: the folder is flushed; the side name is removed.
//
// Rules a change must not break, and the tests that hold them:
//  - One press, one change; a failed press leaves the file as it was and says which step failed
//    (tests/win IniFileTest, tests/cli CliFailureTest, tests/e2e FaultTest).
//  - Presses of one file take turns whatever name reaches it (tests/cli TurnsTest
//    TwoPressesThroughTwoNamesOfOneFileTakeTurns; tests/cli/across-prefixes); a file is made
//    only where no name is, never over one another program has just made (IniFileTest).
//  - Never commit an edit of a stale or short read, nor lose a completed save but for one
//    quicker than the one call before a rename (TurnsTest AQuickSaverLosesASaveOnlyInTheOneCall
//    BeforeTheRename, OthersSavesTest, PressTest AProgramSavingTheFileInPiecesNeverLosesItsText).
//  - Other writers are kept out only for the commit: a program saving through the platform's
//    writer is refused no more than a few saves in a hundred (OthersSavesTest).
//  - A holder's writes are kept or refused, never overwritten, where the platform enforces the
//    bytes' lock (TurnsTest AHoldersWritesAreKeptOrRefusedNeverOverwritten).
//  - A reader finds the three keys' old values or the new ones, by rename and in place; the
//    bytes' lock, which keeps Windows' readers out, is held for the rewrite's writes alone
//    (tests/cli ReadersTest).
//  - With no function newer than Windows XP, the same holds (the cli_as_xp entry).
//  - A kill at any moment leaves the old text or the new, or what the next press and --show
//    undo (PressTest).
//  - What is confirmed is on the disk (tests/cli/durable, a syscall trace).
//  - A reading (--show, Reading.cpp) waits for a press under way, holds no handle while it
//    waits, and sees an interrupted rewrite as undone (PressTest, IniFileTest).
#include "profile/Press.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "config/Paths.h"
#include "profile/Deadline.h"
#include "profile/Durable.h"
#include "profile/Files.h"
#include "profile/NewText.h"
#include "profile/PressLock.h"
#include "profile/Rewrite.h"

namespace tarvelle::profile {
namespace {

namespace paths = tarvelle::paths;
using files::Facts;
using files::Fail;
using files::Stage;
using tarvelle::text::Change;

const DWORD kRefusedAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE;
// What a replaced file passes on to the new one, besides the archive flag every change sets.
const DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
const DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                  FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
// A virus scanner, an indexer or another press opening the file holds a rename off for a
// moment: tried again every 50 ms, half a second in all, then an existing file is rewritten in
// place instead. A writer keeping others out holds a commit off as long as its save lasts; one
// that shares writing and stays past this is a holder, let be.
const DWORD kRenamePatienceMs = 500;
const DWORD kRenamePauseMs = 50;
const DWORD kHolderPatienceMs = 100;
const DWORD kPollMs = 5;

CommitHook& BeforeCommit() {
  static CommitHook hook;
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

// What a step comes to; a failure raises FileFault instead. InPlace is the rename's alone: no
// new file can take the old one's place, so the file is rewritten in place instead.
enum class Step { Done, Again, InPlace };

// What a press keeps across its starts again: its deadline; whether it has met a holder, a
// program that keeps the file open for writing, which refuses a rename for as long as it does;
// and whether it has had to start again, after which it keeps writers out from its reading to
// its commit, as a program saving without pause would otherwise change the file in every gap.
struct Course {
  Deadline deadline;
  bool holder = false;
  bool startedAgain = false;
};

// The file by that name, with its turn.
struct Held {
  sys::UniqueFile file;
  bool shared = false;  // another program holds it open for writing, so writers are not kept out
  bool writersOut = false;  // no other handle may write it for as long as this one is held
  Facts facts;
};

// Other writers let in, or kept out where none has the file open for writing already; one that
// shares writing and keeps it open past a save's moment is a holder, and the file is shared.
sys::UniqueFile OpenForTurn(const std::wstring& path, bool keepWritersOut, bool& shared, Course& course) {
  shared = false;
  if (!keepWritersOut) return files::OpenForEditing(path, false);
  const DWORD start = course.deadline.ElapsedMs();
  for (;;) {
    sys::UniqueFile file = files::OpenForEditing(path, true);
    if (file || GetLastError() != ERROR_SHARING_VIOLATION) return file;
    // Refused even so: another press, or a program keeping writers out while it saves.
    file = files::OpenForEditing(path, false);
    if (!file) return file;
    // A holder met once is not waited for again: it writes more often than that.
    if (course.holder || course.deadline.ElapsedMs() - start >= kHolderPatienceMs ||
        !course.deadline.Pause(kPollMs)) {
      shared = course.holder = true;
      return file;
    }
  }
}

// The file by that name, with its turn: Again when the name has meanwhile lost its file or been
// given another.
Step TakeTheFile(const std::wstring& path, bool keepWritersOut, Held& held, Course& course) {
  held.file = TakeTurn([&] { return OpenForTurn(path, keepWritersOut, held.shared, course); }, true, course.deadline);
  if (!held.file) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return Step::Again;
    Fail(Stage::Turn);
  }
  const std::optional<Facts> facts = files::FactsOf(held.file.get());
  if (!facts) Fail(Stage::Turn);
  if (facts->attributes & kRefusedAttributes) Fail(Stage::Turn, ERROR_ACCESS_DENIED);
  const sys::UniqueFile named = files::OpenToLook(path);
  const std::optional<Facts> now = named ? files::FactsOf(named.get()) : std::nullopt;
  if (!now || !(now->identity == facts->identity)) return Step::Again;
  held.facts = *facts;
  held.writersOut = keepWritersOut && !held.shared;
  return Step::Done;
}

// What the name a press is given reaches, resolved once under the file's turn, and what was read.
struct Target {
  Held held;
  std::wstring where;  // where the file really is: its side files go beside it
  bool mayRename = false;
  std::string content;
  files::Stamp stamp;
};

// The file taken again for its commit, writers out: Done when it holds what was read, as it
// must where no writer has been let in since the reading.
Step TakeForCommit(Target& target, Course& course) {
  if (target.held.file && target.held.writersOut) return Step::Done;
  target.held.file.reset();
  Held again;
  if (const Step taken = TakeTheFile(target.where, true, again, course); taken != Step::Done) return taken;
  const std::optional<files::Stamp> now = files::StampOf(again.file.get());
  if (!now || !(now->facts.identity == target.stamp.facts.identity)) return Step::Again;
  if (!files::SurelyUnchanged(target.stamp, *now) && !files::Holds(again.file.get(), target.content))
    return Step::Again;
  target.held = std::move(again);
  return Step::Done;
}

// The new text renamed over the target: a kill or a full disk at any moment leaves the old
// file or the new one, whole.
Step ReplaceByRename(Target& target, const Change& change, Course& course) {
  // Renamed, the new file must be the same to whoever owns or may use the old one; where it
  // can't be, the old one is rewritten instead.
  const files::Security wanted(target.held.file.get());
  NewText text(target.where);
  // No file may be made here (a folder where only the file may be written, a name too long
  // for the system): the file itself may still be written.
  if (!text) return Step::InPlace;
  if (!wanted.SameAs(files::Security(text.Handle())) &&
      !(wanted.ApplyTo(text.Handle()) && wanted.SameAs(files::Security(text.Handle()))))
    return Step::InPlace;
  // Nothing of the file is held while the new text is written and flushed, so that another
  // program's save goes through meanwhile, and the commit finds it; after a start again the
  // file stays held. Written from the text read and the change, in place of a second copy of
  // a large file.
  if (!target.held.writersOut) target.held.file.reset();
  const std::string_view old = target.content;
  text.Fill({old.substr(0, change.begin), change.text, old.substr(change.end)},
            (target.held.facts.attributes & kCarriedAttributes) | FILE_ATTRIBUTE_ARCHIVE);
  text.AimAt(target.where);
  const DWORD start = course.deadline.ElapsedMs();
  for (;;) {
    if (const Step taken = TakeForCommit(target, course); taken != Step::Done) return taken;
    if (target.held.shared) return Step::InPlace;
    target.held.file.reset();
    if (text.RenameOver()) {
      files::FlushFolderOf(target.where);
      return Step::Done;
    }
    if (!Refused(GetLastError())) Fail(Stage::Replace);
    // Someone opened the file in that moment: another press, which may commit first, or a
    // program that may have written, which the next check finds.
    if (course.deadline.ElapsedMs() - start >= kRenamePatienceMs || !course.deadline.Pause(kRenamePauseMs))
      return TakeForCommit(target, course) == Step::Done ? Step::InPlace : Step::Again;
  }
}

// A changed file is marked for backup, as Windows marks any file written.
void MarkArchived(const std::wstring& where, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_ARCHIVE))
    files::SetAttributes(where, (attributes & kSettableAttributes) | FILE_ATTRIBUTE_ARCHIVE);
}

// The held file rewritten in place, its bytes locked against other handles' writes while the
// rewrite writes them, and only then: Windows' lock keeps readers out too, so it covers neither
// the record's making nor any wait. Where a holder has it open for writing, it is compared with
// what was read once the record is written and before the first byte changes, and again after:
// a write that got in makes the press start again on the text it left, so it is kept.
Step RewriteHeld(Target& target, const Change& change) {
  Held& held = target.held;
  const std::string updated = tarvelle::text::Applied(target.content, change);
  std::optional<BytesLock> bytes;
  const auto beforeFirstChange = [&] {
    bytes.emplace(held.file.get(), std::max(target.content.size(), updated.size()));
    return bytes->Held();
  };
  SetLastError(ERROR_SUCCESS);
  const Rewritten rewritten = RewriteInPlace(held.file.get(), target.content, change, held.shared, beforeFirstChange);
  bytes.reset();
  switch (rewritten) {
    case Rewritten::Done: break;
    case Rewritten::ChangedMeanwhile: return Step::Again;
    case Rewritten::Failed: Fail(Stage::Rewrite);
  }
  MarkArchived(target.where, held.facts.attributes);
  if (held.shared && !files::Holds(held.file.get(), updated)) return Step::Again;
  return Step::Done;
}

// A file that was not there is made whole under its name, never over anything there by then.
Step PressNew(const std::wstring& path, const Edit& edit, Course& course) {
  // 1. Named as another press making it by another spelling names it, so both take the same
  // lock, and this one's new text is where that one looks for leftovers.
  const std::wstring full = files::FullPath(path);
  const std::wstring where = FinalPathsFail() ? full : files::FinalPathOfNew(full);
  // 2, 3, 4.
  const NewFileLock lock(where, course.deadline);
  if (!lock.Held()) Fail(Stage::Turn, ERROR_TIMEOUT);
  if (files::OpenToLook(path)) return Step::Again;
  if (GetLastError() != ERROR_FILE_NOT_FOUND) Fail(Stage::Look);
  NewText::Sweep(where, nullptr);
  // 5.
  const std::string text = edit(std::string()).text;
  if (BeforeCommit()) BeforeCommit()(path);
  NewText made(where);
  if (!made) Fail(Stage::NewText);
  made.Fill({text}, FILE_ATTRIBUTE_ARCHIVE);
  // 6, 7. A second name of the new text first, then its own name moved, each tried again while
  // a scanner holds it off.
  for (const bool link : {true, false}) {
    for (;;) {
      if (link ? files::LinkNew(made.Path(), where) : files::MoveNew(made.Path(), where)) {
        if (!link) made.Keep();
        files::FlushFolderOf(where);
        return Step::Done;
      }
      const DWORD error = GetLastError();
      // Something is by that name after all: a file another program has just made, or a link to
      // a file that is not there yet. Either way the press goes on through the file that is there.
      if (NameTaken(error)) {
        if (!files::OpenOrMake(path)) Fail(Stage::Make);
        return Step::Again;
      }
      if (!Refused(error) || !course.deadline.Pause(kRenamePauseMs)) {
        if (link) break;  // a volume without hard links, or one that refuses them
        Fail(Stage::Make, error);
      }
    }
  }
  Fail(Stage::Make);
}

Step TryPress(const std::wstring& path, const Edit& edit, Course& course) {
  // 1. Look.
  {
    const sys::UniqueFile look = files::OpenToLook(path);
    if (!look) {
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return PressNew(path, edit, course);
      Fail(Stage::Look);
    }
    const std::optional<Facts> seen = files::FactsOf(look.get());
    if (!seen) Fail(Stage::Look);
    // Checked on the file's own attributes: a privileged user would otherwise write straight through.
    if (!files::OnDisk(look.get()) || (seen->attributes & kRefusedAttributes)) Fail(Stage::Look, ERROR_ACCESS_DENIED);
    // A new file's side name that a power cut left as its second name goes before the file is
    // held (which keeps it from being opened for deletion); it is never the file's only name.
    if (seen->links > 1) {
      const std::optional<std::wstring> final = FinalPathsFail() ? std::nullopt : files::FinalPath(look.get());
      NewText::Sweep(final ? *final : path, &*seen);
    }
  }
  // 2. Take the turn, and resolve what the name reaches.
  Target target;
  if (const Step taken = TakeTheFile(path, course.startedAgain, target.held, course); taken != Step::Done)
    return taken;
  const std::optional<std::wstring> final = FinalPathsFail() ? std::nullopt : files::FinalPath(target.held.file.get());
  // Beside the file itself, so that a link stays a link and the file it names gets the keys.
  // Where the system can't say where that is, a name that may be a link is never renamed over;
  // Windows XP can't, but has no links to files, which are marked as reparse points where they are.
  target.where = final ? *final : path;
  target.mayRename = final || (!files::FinalPathsKnown() && !(files::AttributesOf(path) & FILE_ATTRIBUTE_REPARSE_POINT));

  // 3. Clear leftovers.
  NewText::Sweep(target.where, &target.held.facts);
  if (!UndoInterruptedRewrite(target.where, target.held.file.get())) Fail(Stage::Leftovers);
  // 4. Read.
  const std::optional<files::Stamp> stamp = files::StampOf(target.held.file.get());
  if (!stamp) Fail(Stage::Read);
  target.stamp = *stamp;
  target.held.facts = stamp->facts;
  std::optional<std::string> content = files::ReadAll(target.held.file.get());
  if (!content) return Step::Again;  // another program is writing it: never edit a short read
  target.content = std::move(*content);
  // 5. Edit.
  const Change change = Edited(target.content, edit);
  if (std::string_view(target.content).substr(change.begin, change.end - change.begin) == change.text)
    return Step::Done;
  if (BeforeCommit()) BeforeCommit()(path);

  // 6, 7, 8. Renaming a new file onto one of several names would part it from the others, and
  // a holder refuses it for as long as it holds the file.
  if (target.mayRename && target.held.facts.links == 1 && !course.holder) {
    const Step renamed = ReplaceByRename(target, change, course);
    if (renamed != Step::InPlace) return renamed;
  }
  if (!target.held.file || !target.held.shared) {
    if (const Step taken = TakeForCommit(target, course); taken != Step::Done) return taken;
  }
  return RewriteHeld(target, change);
}

}  // namespace

void Press(const std::wstring& path, const Edit& edit) {
  // Device names must be refused before anything is opened: some block for ever, NUL swallows writes.
  if (paths::CheckBeforeOpening(path) != paths::PathFault::None) Fail(Stage::Name, ERROR_INVALID_NAME);
  Course course;
  while (TryPress(path, edit, course) == Step::Again) {
    if (course.deadline.Passed()) Fail(Stage::Turn, ERROR_TIMEOUT);
    course.startedAgain = true;
  }
}

CommitHook SetBeforeCommitHook(CommitHook hook) {
  CommitHook previous = std::move(BeforeCommit());
  BeforeCommit() = std::move(hook);
  return previous;
}

bool PretendFinalPathsFail(bool fail) {
  const bool previous = FinalPathsFail();
  FinalPathsFail() = fail;
  return previous;
}

}  // namespace tarvelle::profile
