// The press: one edit of a profile file, committed as one change, and the reading that waits
// for one under way. The protocol, each step's guarantee and the tests that hold them are told
// at the top of Press.cpp; the reading is Reading.cpp. TIniFile (IniFiles.h) is the accessor
// over these two.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "config/ProfileText.h"

namespace tarvelle::profile {

// From the file's text as read (empty for a file not there yet), the one change to make.
using Edit = std::function<tarvelle::text::Change(const std::string&)>;

// Raises files::FileFault, with the step that failed and the system's error, when the file
// can't be written; it is then left as it was.
void Press(const std::wstring& path, const Edit& edit);

// The file's bytes as a press would find them, an interrupted rewrite undone; nullopt where
// there is no file. Raises files::FileFault when it is there but can't be read.
std::optional<std::string> ReadIfThere(const std::wstring& path);

// For tests: called with the path once the text is edited, just before it is committed, so
// a real fault can be made to meet the commit. Returns the hook in place before.
using CommitHook = std::function<void(const std::wstring& FileName)>;
CommitHook SetBeforeCommitHook(CommitHook hook);
// For tests: behave as where the system fails to say where a file really is. Returns the
// setting in place before.
bool PretendFinalPathsFail(bool fail);

}  // namespace tarvelle::profile
