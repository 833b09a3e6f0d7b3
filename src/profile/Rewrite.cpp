#include "profile/Rewrite.h"

#include <algorithm>
#include <optional>

#include "config/Journal.h"
#include "config/Paths.h"

namespace win {
namespace {

namespace journal = tarvelle::journal;

std::wstring JournalPath(const std::wstring& finalPath) {
  return tarvelle::paths::SideFilePath(finalPath, tarvelle::paths::SideFile::Journal);
}

struct Found {
  bool there = false;    // a journal by the file's name, readable or not
  bool readable = false;
  std::optional<journal::Journal> journal;  // when whole
};

Found LookForJournal(const std::wstring& finalPath) {
  Found found;
  UniqueFile file(CreateFileW(JournalPath(finalPath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    found.there = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    return found;
  }
  found.there = true;
  try {
    const std::optional<std::string> bytes = files::ReadAll(file.get());
    found.readable = bytes.has_value();
    if (bytes) found.journal = journal::Read(*bytes);
  } catch (const files::FileFault&) {
  }
  return found;
}

// Whether the journal speaks of this file as it stands: the same file, and not already
// finished or changed past what the rewrite could have left.
bool Applies(const journal::Journal& j, const files::Facts& facts, std::string_view content) {
  return j.header.file == facts.identity && content.size() >= j.header.offset && !journal::IsFinished(j.header, content);
}

bool Flush(HANDLE file) { return FlushFileBuffers(file) != FALSE; }

bool WriteJournal(const std::wstring& path, const journal::Header& header, std::string_view saved) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  const std::string begin = journal::Begin(header);
  bool ok = files::WriteAt(file.get(), 0, begin) && files::WriteAt(file.get(), begin.size(), saved) &&
            files::WriteAt(file.get(), begin.size() + saved.size(), journal::End(begin, saved)) && Flush(file.get());
  ok = file.reset() && ok;
  if (!ok) DeleteFileW(path.c_str());
  return ok;
}

}  // namespace

bool UndoInterruptedRewrite(const std::wstring& finalPath, HANDLE file) {
  const Found found = LookForJournal(finalPath);
  if (!found.there) return true;
  if (!found.readable) return false;
  const std::wstring journalPath = JournalPath(finalPath);
  // Cut short: written before the file was touched, and the press that wrote it never went on.
  if (!found.journal) return DeleteFileW(journalPath.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;

  const std::optional<files::Facts> facts = files::FactsOf(file);
  std::optional<std::string> content;
  try {
    content = files::ReadAll(file);
  } catch (const files::FileFault&) {
  }
  if (!facts || !content) return false;
  const journal::Journal& j = *found.journal;
  if (Applies(j, *facts, *content) &&
      !(files::WriteAt(file, j.header.offset, j.saved) && files::CutAt(file, j.header.oldSize) && Flush(file)))
    return false;
  // Done with: nothing is left to undo.
  DeleteFileW(journalPath.c_str());
  return true;
}

std::string AsUndone(const std::wstring& finalPath, const files::Facts& facts, std::string content) {
  const Found found = LookForJournal(finalPath);
  if (found.journal && Applies(*found.journal, facts, content)) return journal::Undone(*found.journal, content);
  return content;
}

bool RewriteInPlace(HANDLE file, const std::wstring& finalPath, const files::Facts& facts, std::string_view old,
                    std::string_view updated, const std::function<bool()>& beforeFirstChange) {
  journal::Header header;
  header.file = facts.identity;
  header.oldSize = old.size();
  header.newSize = updated.size();
  const size_t offset = journal::FirstDifference(old, updated);
  header.offset = offset;
  header.newTailHash = journal::Hash(updated.substr(offset));
  const std::wstring journalPath = JournalPath(finalPath);
  // Where no file may be made (a folder that takes none, a full disk), the old bytes are kept
  // in memory only: enough for a failed write, not for a kill.
  const bool journaled = WriteJournal(journalPath, header, old.substr(offset));
  const auto done = [&](bool changed) {
    if (journaled) DeleteFileW(journalPath.c_str());
    return changed;
  };
  if (beforeFirstChange && !beforeFirstChange()) return done(false);

  if (updated.size() > old.size() &&
      !(files::WriteAt(file, old.size(), updated.substr(old.size())) && Flush(file))) {
    if (files::CutAt(file, old.size()) && Flush(file)) return done(false);
    return false;
  }
  const size_t head = std::min(old.size(), updated.size());
  if (files::WriteAt(file, offset, updated.substr(offset, head - offset)) && files::CutAt(file, updated.size()) &&
      Flush(file))
    return done(true);
  if (files::WriteAt(file, offset, old.substr(offset)) && files::CutAt(file, old.size()) && Flush(file))
    return done(false);
  return false;
}

}  // namespace win
