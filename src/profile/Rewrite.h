// Rewriting a file in place, so that a kill at any moment can be undone, and undoing it. The
// steps and what each guarantees are told in config/Journal.h; here they meet the file system.
//
// Rules a change must keep: no old byte changes before the journal is flushed and the mark is
// on the file; the journal goes only after the cut that ends the mark; a journal is read only
// from a side file of the press's own (files::OpenOwn), and applied only under the mark it
// names and to a state its rewrite could have left; side files are removed through their
// handles, never by name. Tests: tests/unit/JournalTest.cpp (every state, every damaged byte),
// tests/win/IniFileTest.cpp (IniFileJournal), tests/cli/PressTest.cpp (kills, other names,
// other programs' saves, a full disk) and tests/cli/SideFileTest.cpp (others' files beside it).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "config/ProfileText.h"
#include "profile/Files.h"

namespace tarvelle::profile {

// Under the file's lock, before anything else, through the press's own handle of the file: a
// rewrite a kill interrupted, through this name or another in its folder, is undone; the press's
// own journals that nothing needs any more are removed. False when the file carries a rewrite's
// mark but no journal of the press's own proves how to undo it: the press must then leave the
// file, and what is beside it, alone.
bool UndoInterruptedRewrite(const std::wstring& finalPath, HANDLE file);

// For a reader, which changes nothing: the text as it is once an interrupted rewrite is undone.
// Raises FileFault where a press would refuse the file.
std::string AsUndone(const std::wstring& finalPath, const files::Facts& facts, std::string content);

// Applies the change to the open file, whose text is `old`. False when the file was not
// changed: it then holds `old`, or carries the mark and a journal that undo it.
// `beforeFirstChange`, when given, is asked once the journal is written, just before the file's
// first byte changes; false leaves the file unchanged and the journal removed.
bool RewriteInPlace(HANDLE file, const std::wstring& finalPath, const files::Facts& facts, std::string_view old,
                    const tarvelle::text::Change& change,
                    const std::function<bool()>& beforeFirstChange = nullptr);

}  // namespace tarvelle::profile
