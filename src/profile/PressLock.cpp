#include "profile/PressLock.h"

#include "config/Journal.h"

namespace win {
namespace {

// Long enough for a press on the largest profile file, short enough that a press stuck
// behind another is soon told.
constexpr DWORD kPatienceMs = 5000;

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
    const unsigned long long digest = tarvelle::journal::Hash(bytes, basis);
    for (int shift = 60; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(digest >> shift) & 0xF];
  }
  return name;
}

}  // namespace

PressLock::PressLock(const std::wstring& finalPath)
    : mutex_(CreateMutexW(nullptr, FALSE, LockName(finalPath).c_str())) {
  if (!mutex_) return;
  // Abandoned: a press was killed holding it. What it left is cleared under the lock.
  const DWORD waited = WaitForSingleObject(mutex_.get(), kPatienceMs);
  held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

PressLock::~PressLock() {
  if (held_) ReleaseMutex(mutex_.get());
}

}  // namespace win
