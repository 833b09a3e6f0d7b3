// The profile-file accessor. It holds only the file's path; each write reads the file, edits
// the text in memory and replaces the file in one atomic rename, so the file is always
// either the old one or the new one.
#pragma once
#include <functional>
#include <string>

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

 private:
  std::wstring fileName_;
};

}  // namespace win
