#include "profile/PressLock.h"

#include "config/Record.h"
#include "profile/Files.h"

namespace tarvelle::profile {
namespace {

constexpr DWORD kPollMs = 5;

// Past the largest file a press reads, below what a 32-bit Unix offset reaches, so Wine keeps
// it as a Unix lock on every machine it runs on.
constexpr unsigned long long kTurnByte = 1ull << 30;
static_assert(kTurnByte > static_cast<unsigned long long>(files::kLargestFile) * 2,
              "the turn's byte is past any file a press may grow");

OVERLAPPED At(unsigned long long offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

bool Busy(DWORD error) {
  return error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION || error == ERROR_IO_PENDING;
}

// Names are compared as Windows compares file names, whatever their case; the name holds a
// digest of the path, since a path may be longer than any object's name.
std::wstring LockName(const std::wstring& finalPath) {
  std::wstring folded(finalPath);
  if (!folded.empty())
    LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, finalPath.c_str(), static_cast<int>(finalPath.size()), &folded[0],
                 static_cast<int>(folded.size()));
  const std::string_view bytes(reinterpret_cast<const char*>(folded.data()), folded.size() * sizeof(wchar_t));
  std::wstring name = L"Local\\Tarvelle-press-";
  for (const unsigned long long basis : {1ull, 2ull}) {
    const unsigned long long digest = tarvelle::record::Hash(bytes, basis);
    for (int shift = 60; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(digest >> shift) & 0xF];
  }
  return name;
}

}  // namespace

sys::UniqueFile TakeTurn(const std::function<sys::UniqueFile()>& open, bool exclusive, const Deadline& deadline) {
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  for (;;) {
    sys::UniqueFile file = open();
    DWORD error = GetLastError();
    if (file) {
      OVERLAPPED at = At(kTurnByte);
      if (LockFileEx(file.get(), flags, 0, 1, 0, &at)) return file;
      error = GetLastError();
      file.reset();
    }
    if (!Busy(error) || !deadline.Pause(kPollMs)) {
      SetLastError(error);
      return sys::UniqueFile();
    }
  }
}

BytesLock::BytesLock(HANDLE file, unsigned long long size) : file_(file), size_(size) {
  OVERLAPPED at = At(0);
  held_ = size_ == 0 || LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                   static_cast<DWORD>(size_), static_cast<DWORD>(size_ >> 32), &at);
}

BytesLock::~BytesLock() {
  OVERLAPPED at = At(0);
  if (held_ && size_) UnlockFileEx(file_, 0, static_cast<DWORD>(size_), static_cast<DWORD>(size_ >> 32), &at);
}

NewFileLock::NewFileLock(const std::wstring& finalPath, const Deadline& deadline)
    : mutex_(CreateMutexW(nullptr, FALSE, LockName(finalPath).c_str())) {
  if (!mutex_) return;
  // Abandoned: a press was killed holding it; it made nothing under the name.
  const DWORD waited = WaitForSingleObject(mutex_.get(), deadline.LeftMs());
  held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

NewFileLock::~NewFileLock() {
  if (held_) ReleaseMutex(mutex_.get());
}

}  // namespace tarvelle::profile
