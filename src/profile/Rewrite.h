// Rewriting a file in place, so that an interruption at any moment can be undone: the bytes
// that will change are saved in a journal beside the file first, and whoever next holds the
// file's lock puts them back.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "profile/Files.h"

namespace win {

// Under the file's lock, before anything else: an interrupted rewrite's old bytes are put
// back, through the press's own handle of the file, and its journal removed. False when a
// journal for the file is there but can't be applied; the press must then leave the file alone.
bool UndoInterruptedRewrite(const std::wstring& finalPath, HANDLE file);

// For a reader, which changes nothing: the text as it is once an interrupted rewrite is undone.
std::string AsUndone(const std::wstring& finalPath, const files::Facts& facts, std::string content);

// Changes the open file's text from `old` to `updated`. It grows first, so a full disk fails
// before an old byte changes; a failed write puts the old bytes back. False when the file
// could not be changed; it then holds `old` again, or the journal still says how to get it back.
// `beforeFirstChange`, when given, is asked once the journal is written, just before the first
// byte changes; false leaves the file unchanged and the journal removed.
bool RewriteInPlace(HANDLE file, const std::wstring& finalPath, const files::Facts& facts, std::string_view old,
                    std::string_view updated, const std::function<bool()>& beforeFirstChange = nullptr);

}  // namespace win
