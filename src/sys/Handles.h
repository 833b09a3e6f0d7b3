// Owners of kernel handles (files, processes, events, searches), closed when they go.
#pragma once
#include <windows.h>

namespace tarvelle::sys {

// A kernel handle closed with the given function, `Traits` saying which value means "none".
template <class Traits>
class BasicHandle {
 public:
  BasicHandle() = default;
  explicit BasicHandle(HANDLE h) noexcept : h_(h) {}
  BasicHandle(BasicHandle&& o) noexcept : h_(o.release()) {}
  BasicHandle& operator=(BasicHandle&& o) noexcept { reset(o.release()); return *this; }
  BasicHandle(const BasicHandle&) = delete;
  BasicHandle& operator=(const BasicHandle&) = delete;
  ~BasicHandle() { reset(); }
  HANDLE get() const noexcept { return h_; }
  explicit operator bool() const noexcept { return h_ != Traits::None() && h_ != nullptr; }
  HANDLE release() noexcept { HANDLE h = h_; h_ = Traits::None(); return h; }
  // Returns whether the close itself succeeded, which matters after writing.
  bool reset(HANDLE h = Traits::None()) noexcept {
    bool ok = true;
    if (*this) ok = Traits::Close(h_);
    h_ = h;
    return ok;
  }
 private:
  HANDLE h_ = Traits::None();
};

struct FileHandleTraits {
  static HANDLE None() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Close(HANDLE h) noexcept { return CloseHandle(h) != FALSE; }
};
struct KernelHandleTraits {
  static HANDLE None() noexcept { return nullptr; }
  static bool Close(HANDLE h) noexcept { return CloseHandle(h) != FALSE; }
};
struct FindHandleTraits {
  static HANDLE None() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Close(HANDLE h) noexcept { return FindClose(h) != FALSE; }
};

// Files, whose "none" is INVALID_HANDLE_VALUE.
using UniqueFile = BasicHandle<FileHandleTraits>;
// Processes, threads and events, whose "none" is null.
using UniqueHandle = BasicHandle<KernelHandleTraits>;
// A FindFirstFileW search.
using UniqueFind = BasicHandle<FindHandleTraits>;

}  // namespace tarvelle::sys
