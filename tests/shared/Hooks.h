// The press's test hooks, set for a scope and put back as they were at its end, however the test
// leaves it: no test leaves one set for the next.
#pragma once
#include <utility>

#include "profile/IniFiles.h"

namespace test_hooks {

// TIniFile::SetBeforeCommitHook for the life of the object.
class BeforeCommit {
 public:
  explicit BeforeCommit(tarvelle::profile::TIniFile::CommitHook hook)
      : previous_(tarvelle::profile::TIniFile::SetBeforeCommitHook(std::move(hook))) {}
  ~BeforeCommit() { tarvelle::profile::TIniFile::SetBeforeCommitHook(std::move(previous_)); }
  BeforeCommit(const BeforeCommit&) = delete;
  BeforeCommit& operator=(const BeforeCommit&) = delete;

 private:
  tarvelle::profile::TIniFile::CommitHook previous_;
};

// TIniFile::PretendFinalPathsFail for the life of the object.
class FinalPathsFail {
 public:
  explicit FinalPathsFail(bool fail) : previous_(tarvelle::profile::TIniFile::PretendFinalPathsFail(fail)) {}
  ~FinalPathsFail() { tarvelle::profile::TIniFile::PretendFinalPathsFail(previous_); }
  FinalPathsFail(const FinalPathsFail&) = delete;
  FinalPathsFail& operator=(const FinalPathsFail&) = delete;

 private:
  bool previous_;
};

}  // namespace test_hooks
