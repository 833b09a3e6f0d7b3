// Presses of one file take turns: each holds a lock named after the file's final path from its
// first read to its commit, so no two edit the same text, and only the holder clears what an
// interrupted press left beside the file.
#pragma once
#include <string>

#include "win/Handles.h"

namespace win {

class PressLock {
 public:
  // Waits a few seconds at most; false from Held() when another press kept the file that long.
  explicit PressLock(const std::wstring& finalPath);
  ~PressLock();
  PressLock(const PressLock&) = delete;
  PressLock& operator=(const PressLock&) = delete;
  bool Held() const { return held_; }

 private:
  UniqueHandle mutex_;
  bool held_ = false;
};

}  // namespace win
