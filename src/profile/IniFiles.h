// The profile-file accessor. It holds only the file's path; a write is one press (Press.h),
// which reads the file, edits the text in memory and commits it once, so presses on one file
// take turns and one press is one change.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelle::profile {

class TIniFile {
 public:
  explicit TIniFile(std::wstring FileName) : fileName_(std::move(FileName)) {}
  const std::wstring& FileName() const { return fileName_; }

  // Every key into the section in one change: all of them land or none does. Raises
  // sys::Exception("Impossible d'écrire dans <path>") when the file can't be written, its Why()
  // the step that failed and the system's error; the file is then left as it was and nothing
  // else is left beside it.
  using Entries = std::vector<std::pair<std::wstring, std::wstring>>;
  void WriteStrings(const std::wstring& Section, const Entries& IdentsAndValues);
  void WriteString(const std::wstring& Section, const std::wstring& Ident, const std::wstring& Value) {
    WriteStrings(Section, {{Ident, Value}});
  }

  // What one reading found of some keys of a section.
  struct Reading {
    bool fileFound = false;
    bool sectionFound = false;
    std::vector<std::optional<std::wstring>> values;  // one per key asked; nullopt where it is missing
  };
  // Reads the file once, as the platform's profile reader would, and changes nothing: no byte,
  // no time, no file made. It waits for a press under way, and sees a rewrite that a kill
  // interrupted as the next press will undo it. The path is checked as for writes. Raises
  // sys::Exception("Impossible de lire <path>") when the file is there but can't be read.
  Reading ReadStrings(const std::wstring& Section, const std::vector<std::wstring>& Idents) const;

  // For tests: called with the path once the text is edited, just before it is committed, so
  // a real fault can be made to meet the commit. Returns the hook in place before.
  using CommitHook = std::function<void(const std::wstring& FileName)>;
  static CommitHook SetBeforeCommitHook(CommitHook hook);
  // For tests: behave as where the system fails to say where a file really is. Returns the
  // setting in place before.
  static bool PretendFinalPathsFail(bool fail);

 private:
  std::wstring fileName_;
};

}  // namespace tarvelle::profile
