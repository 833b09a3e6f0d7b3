// The press's new text, `<name>.tarvelle-new` beside the file, and its one sweeper: the file is
// made only where no such name is, written and flushed before it takes the file's name, and
// deleted again, through a handle on that very file, unless it became the file. What a killed
// press left by such a name is swept by the next press that holds the file's turn.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "profile/Files.h"

namespace tarvelle::profile {

class NewText {
 public:
  // Beside `target` (its final path); empty (false) where no file may be made there.
  explicit NewText(const std::wstring& target);
  NewText(const NewText&) = delete;
  NewText& operator=(const NewText&) = delete;
  ~NewText();
  explicit operator bool() const { return static_cast<bool>(file_); }
  HANDLE Handle() const { return file_.get(); }
  const std::wstring& Path() const { return path_; }
  // The text, in the pieces it comes in, written and flushed, with the attributes it is to have;
  // raises FileFault(Stage::NewText) when any of it failed. It stays open, kept from any other
  // press's sweep, until it has the file's name or is deleted.
  void Fill(std::initializer_list<std::string_view> pieces, DWORD attributes);
  // Renamed over `target`, through its own handle; false with the system's error when refused.
  // Aimed first, while the file is still held, so that the moment between its close and its
  // replacement, in which another program's whole save would be lost, holds the one call alone.
  void AimAt(const std::wstring& target);
  bool RenameOver();
  // It is the file now, under the file's name: nothing is left to delete.
  void Keep() { path_.clear(); }

  // A killed press's new text beside the file, where it is the press's own: a plain file this
  // account made, or, with `target`, a second name of the file itself that the press's hard link
  // made. Anything else by such a name stays as it is.
  static void Sweep(const std::wstring& where, const files::Facts* target);

 private:
  std::wstring path_;
  sys::UniqueFile file_;
  std::optional<files::Facts> made_;
  std::optional<files::Renaming> renaming_;
};

}  // namespace tarvelle::profile
