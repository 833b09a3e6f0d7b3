#include "profile/Rewrite.h"

#include <optional>
#include <vector>

#include "config/Journal.h"
#include "config/Paths.h"
#include "profile/Durable.h"

namespace tarvelle::profile {
namespace {

namespace journal = tarvelle::journal;
namespace paths = tarvelle::paths;

// Without a journal, only what one write changes whole or not at all is written: a run within
// one sector that does not shrink the file (growing it is part of the same write). A kill can't
// split such a write; anything larger, or a cut, could leave the file torn with nothing to
// undo it, so the press refuses instead and the file keeps its old text.
constexpr std::uint64_t kSector = 512;
bool OneUnsplittableWrite(const journal::Header& h) {
  return h.newSize >= h.oldSize && h.newSize > h.offset && h.offset / kSector == (h.newSize - 1) / kSector;
}

bool Flush(HANDLE file) { return FlushFileBuffers(file) != FALSE; }

// Tells this rewrite's journal and mark from any other's, a killed press's on the same file too.
std::uint64_t Nonce() {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::uint64_t parts[] = {static_cast<std::uint64_t>(counter.QuadPart),
                                 (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime,
                                 (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) | GetCurrentThreadId()};
  return journal::Hash(std::string_view(reinterpret_cast<const char*>(parts), sizeof parts));
}

std::optional<journal::Journal> ReadJournal(HANDLE file) {
  try {
    if (const std::optional<std::string> bytes = files::ReadAll(file)) return journal::Read(*bytes);
  } catch (const files::FileFault&) {
  }
  return std::nullopt;
}

// The journal names a press of this file's own may have used: beside this name first, then any
// in the folder, for a press that came through another of the file's names there.
std::vector<std::wstring> JournalNames(const std::wstring& finalPath) {
  std::vector<std::wstring> names;
  for (int number = 0; number < paths::kSideFileNames; ++number)
    names.push_back(paths::SideFilePath(finalPath, paths::SideFile::Journal, number));
  const std::wstring folder = paths::DirectoryOf(finalPath);
  WIN32_FIND_DATAW found;
  const sys::UniqueFind search(FindFirstFileW(paths::JournalPattern(folder).c_str(), &found));
  if (search) {
    do names.push_back(folder + found.cFileName);
    while (FindNextFileW(search.get(), &found));
  }
  return names;
}

struct Found {
  sys::UniqueFile file;
  journal::Journal journal;
};

// The press's own journal that the file's mark names, whole.
std::optional<Found> JournalMarked(const std::wstring& finalPath, const files::Facts& facts,
                                   const journal::Marked& mark) {
  if (mark.index != facts.identity.index) return std::nullopt;
  for (const std::wstring& name : JournalNames(finalPath)) {
    sys::UniqueFile file = files::OpenOwn(name, GENERIC_READ);
    if (!file) continue;
    std::optional<journal::Journal> j = ReadJournal(file.get());
    if (j && j->header.nonce == mark.nonce && j->header.index == mark.index)
      return Found{std::move(file), std::move(*j)};
  }
  return std::nullopt;
}

// Journals of the press's own that nothing needs: beside this name, any cut short or damaged
// (its press never marked the file); beside any name in the folder, any of this file, which no
// mark names now (its press was killed before its mark or after its cut). One of another file
// may still be needed by that file's other names; anything not the press's own stays as it is.
void RemoveUnneededJournals(const std::wstring& finalPath, const files::Facts* file) {
  const std::vector<std::wstring> names = JournalNames(finalPath);
  for (size_t i = 0; i < names.size(); ++i) {
    const sys::UniqueFile own = files::OpenOwn(names[i], GENERIC_READ);
    if (!own) continue;
    std::optional<journal::Header> header;
    bool whole = false;
    try {
      if (const std::optional<std::string> bytes = files::ReadAll(own.get())) {
        header = journal::ReadHeader(*bytes);
        whole = journal::Read(*bytes).has_value();
      }
    } catch (const files::FileFault&) {
    }
    const bool besideThisName = i < static_cast<size_t>(paths::kSideFileNames);
    const bool ofThisFile = header && file && header->index == file->identity.index;
    if (ofThisFile || (besideThisName && !whole)) files::DeleteOpened(own.get());
  }
}

// Whether the file ends with a mark, from its last bytes alone: most presses find none, and
// need not read a large file once more to know it.
bool MayBeMarked(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return true;
  if (size.QuadPart < static_cast<LONGLONG>(journal::kMarkSize) || size.QuadPart % journal::kMarkSize != 0) return false;
  LARGE_INTEGER at{};
  at.QuadPart = size.QuadPart - static_cast<LONGLONG>(journal::kMarkSize);
  char tail[journal::kMarkSize];
  DWORD got = 0;
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !ReadFile(file, tail, sizeof tail, &got, nullptr) ||
      got != sizeof tail)
    return true;
  return journal::MarkOf(std::string_view(tail, sizeof tail)).has_value();
}

bool WriteJournal(HANDLE file, const journal::Journal& j, std::string_view saved) {
  const std::string begin = journal::Begin(j);
  return files::WriteAt(file, 0, begin) && files::WriteAt(file, begin.size(), saved) &&
         files::WriteAt(file, begin.size() + saved.size(), journal::End(begin, saved)) && Flush(file);
}

}  // namespace

bool UndoInterruptedRewrite(const std::wstring& finalPath, HANDLE file) {
  const std::optional<files::Facts> facts = files::FactsOf(file);
  if (!facts) return false;
  std::optional<std::string> content;
  if (MayBeMarked(file)) {
    try {
      content = files::ReadAll(file);
    } catch (const files::FileFault&) {
    }
    if (!content) return false;
  }
  if (const std::optional<journal::Marked> mark = content ? journal::MarkOf(*content) : std::nullopt) {
    std::optional<Found> found = JournalMarked(finalPath, *facts, *mark);
    if (!found) return false;
    const journal::Journal& j = found->journal;
    // Otherwise another program has made the file what it is since, and it stays so.
    if (journal::CouldHaveLeft(j, *content) &&
        !(files::WriteAt(file, j.header.offset, j.saved) && files::CutAt(file, j.header.oldSize) && Flush(file)))
      return false;
    files::DeleteOpened(found->file.get());
  }
  RemoveUnneededJournals(finalPath, &*facts);
  return true;
}

std::string AsUndone(const std::wstring& finalPath, const files::Facts& facts, std::string content) {
  const std::optional<journal::Marked> mark = journal::MarkOf(content);
  if (!mark) return content;
  const std::optional<Found> found = JournalMarked(finalPath, facts, *mark);
  if (!found) files::Fail(files::Stage::Leftovers, ERROR_INVALID_DATA);
  if (!journal::CouldHaveLeft(found->journal, content)) return content;
  return journal::Undone(found->journal, content);
}

bool RewriteInPlace(HANDLE file, const std::wstring& finalPath, const files::Facts& facts, std::string_view old,
                    const tarvelle::text::Change& change, const std::function<bool()>& beforeFirstChange) {
  const journal::Journal j = journal::For(old, change.begin, change.end, change.text, facts.identity.index, Nonce());
  const journal::Header& h = j.header;
  const size_t offset = static_cast<size_t>(h.offset), oldSize = old.size(), newSize = static_cast<size_t>(h.newSize);
  // The new text from the change on.
  std::string tail = change.text;
  tail.append(old.substr(change.end));

  files::Made made = files::MakeOwn(finalPath, paths::SideFile::Journal, GENERIC_READ | GENERIC_WRITE,
                                    FILE_ATTRIBUTE_NORMAL);
  if (!(made.file && WriteJournal(made.file.get(), j, old.substr(offset)))) {
    if (made.file) files::DeleteOpened(made.file.get());
    // No journal here (a full disk, every name taken, a folder where no file may be made).
    return OneUnsplittableWrite(h) && files::WriteAt(file, offset, tail) && Flush(file);
  }
  const auto dropJournal = [&](bool changed) {
    files::DeleteOpened(made.file.get());
    made.file.reset();
    return changed;
  };
  // The journal's name on the disk before the file's first byte changes, where the platform lets
  // a folder be flushed: a power cut must not keep a torn file and lose what undoes it.
  files::FlushFolderOf(finalPath);
  if (beforeFirstChange && !beforeFirstChange()) return dropJournal(false);
  if (!(files::WriteAt(file, journal::MarkAt(h), journal::Mark(h)) && Flush(file))) {
    // Written whole or not at all; cut back either way.
    return files::CutAt(file, oldSize) && Flush(file) && dropJournal(false);
  }
  const auto undo = [&] {
    return files::WriteAt(file, offset, old.substr(offset)) && files::CutAt(file, oldSize) && Flush(file);
  };
  // Grown first, so a full disk fails before an old byte changes.
  if (newSize > oldSize && !(files::WriteAt(file, oldSize, std::string_view(tail).substr(oldSize - offset)) &&
                             Flush(file)))
    return undo() && dropJournal(false);
  const size_t shorter = oldSize < newSize ? oldSize : newSize;
  if (files::WriteAt(file, offset, std::string_view(tail).substr(0, shorter - offset)) &&
      files::CutAt(file, newSize) && Flush(file))
    return dropJournal(true);
  // What could not be undone now is undone by the next press, from the journal and the mark.
  return undo() && dropJournal(false);
}

}  // namespace tarvelle::profile
