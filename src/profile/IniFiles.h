// The profile-file accessor. It holds only the file's path; each write reads the file and edits
// the text in memory. A plain file is then replaced in one atomic rename, so it is always the
// old one or the new one. Where a rename would make it another file (a link followed, several
// names, other permissions than a new file's, a folder where no file may be made, a program
// holding it) it is rewritten in place, grown first so that a full disk leaves it whole.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace win {

class TIniFile {
 public:
  explicit TIniFile(std::wstring FileName) : fileName_(std::move(FileName)) {}
  const std::wstring& FileName() const { return fileName_; }
  // Raises Exception("Impossible d'écrire dans <path>") when the file can't be written; the
  // file is then left exactly as it was and nothing else is created.
  void WriteString(const std::wstring& Section, const std::wstring& Ident, const std::wstring& Value);

  // Called before each write with the path and the key: lets tests make a chosen write meet a
  // real fault. Returns the hook in place before.
  using WriteHook = std::function<void(const std::wstring& FileName, const std::wstring& Ident)>;
  static WriteHook SetBeforeWriteHook(WriteHook hook);

  // What one reading found of some keys of a section.
  struct Reading {
    bool fileFound = false;
    bool sectionFound = false;
    std::vector<std::optional<std::wstring>> values;  // one per key asked; nullopt where it is missing
  };
  // Reads the file once, as the platform's profile reader would, and changes nothing: no byte,
  // no time, no file made. The path is checked as for writes. Raises Exception("Impossible de
  // lire <path>") when the file is there but can't be read.
  Reading ReadStrings(const std::wstring& Section, const std::vector<std::wstring>& Idents) const;

 private:
  std::wstring fileName_;
};

}  // namespace win
