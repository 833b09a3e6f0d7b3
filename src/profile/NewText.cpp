/*
 * Makes a side file, fills it and renames it over its target, or else deletes it. A non-empty
 * path_ tells the destructor that the file is still to be deleted. RenameOver dereferences what
 * AimAt sets, so AimAt must come first.
 */
#include "profile/NewText.h"

#include "config/Paths.h"

namespace tarvelle::profile {

namespace paths = tarvelle::paths;

NewText::NewText(const std::wstring& target) {
  files::Made made = files::MakeOwn(target, paths::SideFile::NewText, GENERIC_WRITE | READ_CONTROL | WRITE_DAC,
                                    FILE_ATTRIBUTE_TEMPORARY);
  file_ = std::move(made.file);
  if (!file_) return;
  path_ = std::move(made.path);
  made_ = files::FactsOf(file_.get());
  // Without its facts the file is given up at once, and the object tests false.
  if (!made_) {
    files::DeleteOpened(file_.get());
    file_.reset();
    path_.clear();
  }
}

NewText::~NewText() {
  if (path_.empty()) return;
  if (file_) {
    files::DeleteOpened(file_.get());
    return;
  }
  const sys::UniqueFile again = files::OpenOwn(path_, 0, &*made_);
  if (again) files::DeleteOpened(again.get());
}

void NewText::Fill(std::initializer_list<std::string_view> pieces, DWORD attributes) {
  ULONGLONG at = 0;
  for (std::string_view piece : pieces) {
    if (!files::WriteAt(file_.get(), at, piece)) files::Fail(files::Stage::NewText);
    // Pieces of 10, 3 and 20 bytes land at offsets 0, 10 and 13.
    at += piece.size();
  }
  if (!files::Flush(file_.get())) files::Fail(files::Stage::NewText);
  if (!files::SetAttributes(path_, attributes)) files::Fail(files::Stage::NewText);
}

void NewText::AimAt(const std::wstring& target) { renaming_.emplace(file_.get(), path_, target); }

bool NewText::RenameOver() {
  if (!renaming_->Rename()) return false;
  // Otherwise the destructor would delete the file just put in place; after a refusal path_ stays
  // set.
  Keep();
  return true;
}

void NewText::Sweep(const std::wstring& where, const files::Facts* target) {
  for (int number = 0; number < paths::kSideFileNames; ++number) {
    const std::wstring side = paths::SideFilePath(where, paths::SideFile::NewText, number);
    sys::UniqueFile own = files::OpenOwn(side, 0);
    // PressNew passes no target, so this second try is skipped there.
    if (!own && target) own = files::OpenOwn(side, 0, target);
    if (own) files::DeleteOpened(own.get());
  }
}

}  // namespace tarvelle::profile
