// Rewriting a file in place so that a kill or a power cut at any moment can be undone, and
// undoing it: the record's steps (config/Record.h) met with the file system. What undoes a
// rewrite is inside the file, so whoever may write the file may finish its undoing, whatever
// was deleted or planted beside it and whichever account was killed.
//
// Rules a change must keep: no old byte changes before the record is whole and flushed; the
// record goes only with the rewrite's last cut; a record is applied only when it is whole and
// the file is exactly a state its rewrite could have left, and otherwise only its lines are
// dropped, by the press's one edit. Tests: tests/unit/RecordTest.cpp (every state, every damaged
// byte), tests/fuzz/RecordFuzz.cpp, tests/cli/PressTest.cpp (kills, other names, other programs'
// saves, a full disk), tests/win/RecordTest.cpp (readers, a folder where no file may be made)
// and tests/cli/SideFileTest.cpp (files planted beside it, the previous version's).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "config/ProfileText.h"

namespace tarvelle::profile {

// Under the file's lock, before anything else, through the press's own handle of the file: a
// rewrite a kill interrupted is undone, or its record cut short cut off; the previous version's
// mark is cut off and its journals beside this name removed. Only the file's last bytes are
// read when it ends with no record. False when the file could not be read or written.
bool UndoInterruptedRewrite(const std::wstring& finalPath, HANDLE file);

// For a reader, which changes nothing: the text as the next press will find it.
std::string AsUndone(std::string content);

// The press's edit of `content`, with the lines of any record that could not be applied (one
// another program's save kept, or one damaged) dropped in the same change.
tarvelle::text::Change Edited(const std::string& content,
                              const std::function<tarvelle::text::Change(const std::string&)>& edit);

// Applies the change to the open file, whose text is `old`. Once the record is written, just
// before the file's first byte changes, `beforeFirstChange` is asked (the press takes its lock of
// the bytes there, which must cover no more than the rewrite's own writes) and, with
// `compareFirst` (another program holds the file open for writing), the file is compared with
// `old`. Changed: one of them said no, and the record is gone where that program left it alone.
// Failed: the file holds `old`, or carries a record that undoes it.
enum class Rewritten { Done, ChangedMeanwhile, Failed };
Rewritten RewriteInPlace(HANDLE file, std::string_view old, const tarvelle::text::Change& change, bool compareFirst,
                         const std::function<bool()>& beforeFirstChange = nullptr);

}  // namespace tarvelle::profile
