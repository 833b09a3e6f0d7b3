// Presses of one file take turns. The turn is a lock on one byte of the file itself, far past
// the end of any profile file: every name of the file reaches it (hard links in any folder,
// symbolic links, spellings, drive letters), and under Wine so do presses of other prefixes,
// since Wine keeps such a lock as a Unix lock too where the handle may write. A file that is
// not there yet has no byte to lock: its making takes turns on a lock named after where it
// will be.
#pragma once
#include <functional>
#include <string>

#include "profile/Deadline.h"
#include "sys/Handles.h"

namespace tarvelle::profile {

// Opens the file with `open` and takes its turn, exclusive for a press, shared for a reader.
// While another holds the turn, or keeps this opener out, the file is opened and tried again
// every few milliseconds until the press's deadline, and is not held open in between: an open
// handle would refuse the holder the rename of its commit. An invalid handle when it failed;
// the error is then GetLastError's: ERROR_FILE_NOT_FOUND when there is no file, and
// ERROR_LOCK_VIOLATION or ERROR_SHARING_VIOLATION when another kept it that long.
sys::UniqueFile TakeTurn(const std::function<sys::UniqueFile()>& open, bool exclusive, const Deadline& deadline);

// The bytes 0 .. size of the held file, locked so that no other handle writes them: while a
// press compares and rewrites a file another program holds open for writing. Windows refuses
// such writes; Wine 8 lets them through, so there the press's check after its rewrite is what
// finds them.
class BytesLock {
 public:
  BytesLock(HANDLE file, unsigned long long size);
  ~BytesLock();
  BytesLock(const BytesLock&) = delete;
  BytesLock& operator=(const BytesLock&) = delete;
  bool Held() const { return held_; }

 private:
  HANDLE file_;
  unsigned long long size_;
  bool held_ = false;
};

// The turn for making a file not there yet: a lock named after its final path, within one
// Windows session (under Wine, one prefix). Across sessions, the making itself fails when
// another has made the name first.
class NewFileLock {
 public:
  // Waits until the deadline at most; false from Held() when another press kept it that long.
  NewFileLock(const std::wstring& finalPath, const Deadline& deadline);
  ~NewFileLock();
  NewFileLock(const NewFileLock&) = delete;
  NewFileLock& operator=(const NewFileLock&) = delete;
  bool Held() const { return held_; }

 private:
  sys::UniqueHandle mutex_;
  bool held_ = false;
};

}  // namespace tarvelle::profile
