#include "profile/Rewrite.h"

#include <optional>

#include "config/Paths.h"
#include "config/Record.h"
#include "profile/Files.h"

namespace tarvelle::profile {
namespace {

namespace record = tarvelle::record;
namespace paths = tarvelle::paths;
using record::Op;

// Where the disk has no room for the record, only what one write changes whole or not at all
// is written: a run within one sector that does not shrink the file (growing it is part of the
// same write). A kill can't split such a write; anything larger could leave the file torn with
// nothing to undo it, so the press refuses instead and the file keeps its old text.
constexpr std::uint64_t kSector = 512;
bool OneUnsplittableWrite(const record::Header& h) {
  return h.newSize >= h.oldSize && h.newSize > h.offset && h.offset / kSector == (h.newSize - 1) / kSector;
}

class FileSink : public record::Sink {
 public:
  explicit FileSink(HANDLE file) : file_(file) {}
  bool Write(std::uint64_t at, std::string_view bytes) override { return files::WriteAt(file_, at, bytes); }
  bool Cut(std::uint64_t size) override { return files::CutAt(file_, size); }
  bool Flush() override { return files::Flush(file_); }

 private:
  HANDLE file_;
};

using files::ReadAt;
using files::SizeOf;

// Whether the file's first bytes are still `text`, compared a megabyte at a time.
bool StillBegins(HANDLE file, std::string_view text) {
  for (std::size_t at = 0; at < text.size(); at += 1u << 20) {
    const std::string_view piece = text.substr(at, 1u << 20);
    const std::optional<std::string> read = ReadAt(file, at, piece.size());
    if (!read || *read != piece) return false;
  }
  return true;
}

// Whether the file may end with a record, or the previous version's mark, from its first two
// bytes (its encoding) and its last ones: most presses find neither, and need not read a
// large file once more to know it.
bool MayCarryARecord(HANDLE file, std::uint64_t size) {
  if (size <= 2 * record::kTail) return true;
  const std::uint64_t from = (size - record::kTail) & ~std::uint64_t{1};
  const std::optional<std::string> head = ReadAt(file, 0, 2), tail = ReadAt(file, from, size - from);
  if (!head || !tail) return true;
  return record::HasRecordLines(*head + *tail) || record::LegacyMarkAt(*tail);
}

// The previous version kept its journal beside the file; a file that version left marked is
// cut back to its text, and its journals beside this name, of this account, go.
void RemoveLegacyJournals(const std::wstring& finalPath) {
  for (int number = 0; number < paths::kSideFileNames; ++number) {
    const sys::UniqueFile own =
        files::OpenOwn(paths::SideFilePath(finalPath, paths::SideFile::Journal, number), GENERIC_READ);
    if (!own) continue;
    const std::optional<std::string> magic = ReadAt(own.get(), 0, 7);
    if (magic && *magic == "TVJOURN") files::DeleteOpened(own.get());
  }
}

}  // namespace

bool UndoInterruptedRewrite(const std::wstring& finalPath, HANDLE file) {
  RemoveLegacyJournals(finalPath);
  const std::optional<std::uint64_t> size = SizeOf(file);
  if (!size) return false;
  if (!MayCarryARecord(file, *size)) return true;
  // A file near the size cap grows past it while it carries its record: read here all the same,
  // so that a kill never leaves it too large to be pressed again.
  if (*size > 3 * static_cast<std::uint64_t>(files::kLargestFile)) return true;
  std::optional<std::string> content = ReadAt(file, 0, static_cast<std::size_t>(*size));
  if (!content) return false;
  FileSink sink(file);
  if (const std::optional<std::size_t> legacy = record::LegacyMarkAt(*content)) {
    if (!(sink.Cut(*legacy) && sink.Flush())) return false;
    content->resize(*legacy);
  }
  const record::Found found = record::Find(*content);
  record::Rewrite undo;
  undo.header = found.header;
  undo.saved = found.saved;
  switch (found.left) {
    case record::Left::Undo: return record::Perform(undo, Op::Restore, sink) && record::Perform(undo, Op::CutBack, sink);
    case record::Left::CutOff: return record::Perform(undo, Op::CutBack, sink);
    default: return true;  // strays are dropped by the press's edit
  }
}

std::string AsUndone(std::string content) { return record::Recovered(std::move(content)); }

tarvelle::text::Change Edited(const std::string& content,
                              const std::function<tarvelle::text::Change(const std::string&)>& edit) {
  if (!record::HasRecordLines(content)) return edit(content);
  const std::string clean = record::WithoutRecordLines(content);
  const std::string result = tarvelle::text::Applied(clean, edit(clean));
  const std::size_t begin = record::FirstDifference(content, result);
  std::size_t same = 0;
  while (same < content.size() - begin && same < result.size() - begin &&
         content[content.size() - 1 - same] == result[result.size() - 1 - same])
    ++same;
  return {begin, content.size() - same, result.substr(begin, result.size() - same - begin)};
}

Rewritten RewriteInPlace(HANDLE file, std::string_view old, const tarvelle::text::Change& change, bool compareFirst,
                         const std::function<bool()>& beforeFirstChange) {
  const record::Rewrite r = record::Plan(old, change.begin, change.end, change.text);
  const record::Header& h = r.header;
  FileSink sink(file);
  const auto mayChange = [&] { return !beforeFirstChange || beforeFirstChange(); };
  if (!record::Perform(r, Op::Append, sink)) {
    // No room for the record (a full disk): back to the old text, then only a change one write makes.
    if (!record::Perform(r, Op::CutBack, sink) || !OneUnsplittableWrite(h)) return Rewritten::Failed;
    if (!mayChange()) return Rewritten::ChangedMeanwhile;
    if (compareFirst && !StillBegins(file, old)) return Rewritten::ChangedMeanwhile;
    std::string tail(r.text);
    tail.append(r.saved.substr(static_cast<std::size_t>(h.changeEnd - h.offset)));
    return sink.Write(h.offset, tail) && sink.Flush() ? Rewritten::Done : Rewritten::Failed;
  }
  const std::optional<std::uint64_t> recordEnd = SizeOf(file);
  if (!mayChange() || (compareFirst && !StillBegins(file, old))) {
    // Their write is kept; the record goes where it is still the file's end, as it was put.
    if (recordEnd && SizeOf(file) == recordEnd) record::Perform(r, Op::CutBack, sink);
    return Rewritten::ChangedMeanwhile;
  }
  if (record::Perform(r, Op::Overwrite, sink) && record::Perform(r, Op::Cut, sink)) return Rewritten::Done;
  // What can't be undone now is undone by the next press, from the record.
  if (record::Perform(r, Op::Restore, sink)) record::Perform(r, Op::CutBack, sink);
  return Rewritten::Failed;
}

}  // namespace tarvelle::profile
