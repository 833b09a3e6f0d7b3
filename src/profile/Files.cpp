#include "profile/Files.h"

#include <aclapi.h>

#include <algorithm>

#include "config/Paths.h"
#include "win/Lookup.h"

namespace win::files {
namespace {

bool SeekTo(HANDLE file, ULONGLONG offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

std::optional<ULONGLONG> SizeOf(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return std::nullopt;
  return static_cast<ULONGLONG>(size.QuadPart);
}

// The largest run one ReadFile or WriteFile takes.
constexpr size_t kLargestCall = 0x7FFFF000;

using GetFinalPathFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
GetFinalPathFn GetFinalPath() {
  static const GetFinalPathFn fn = Lookup<GetFinalPathFn>(L"kernel32.dll", "GetFinalPathNameByHandleW");
  return fn;
}

}  // namespace

std::optional<std::string> ReadAll(HANDLE file) {
  const std::optional<ULONGLONG> size = SizeOf(file);
  if (!size || *size > static_cast<ULONGLONG>(kLargestFile) || !SeekTo(file, 0)) throw FileFault();
  std::string content(static_cast<size_t>(*size), '\0');
  size_t done = 0;
  while (done < content.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min(content.size() - done, kLargestCall));
    if (!ReadFile(file, &content[done], want, &got, nullptr)) throw FileFault();
    if (got == 0) return std::nullopt;  // shrank while we read
    done += got;
  }
  // Grown meanwhile: what was read is not the whole file either.
  if (SizeOf(file) != size) return std::nullopt;
  return content;
}

bool Holds(HANDLE file, std::string_view content) {
  if (SizeOf(file) != content.size() || !SeekTo(file, 0)) return false;
  std::string piece(std::min<size_t>(content.size() + 1, 1u << 20), '\0');
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, &piece[0], static_cast<DWORD>(piece.size()), &got, nullptr)) return false;
    if (got == 0) return content.empty();
    if (got > content.size() || content.compare(0, got, piece.data(), got) != 0) return false;
    content.remove_prefix(got);
  }
}

bool WriteAt(HANDLE file, ULONGLONG offset, std::string_view bytes) {
  if (!SeekTo(file, offset)) return false;
  while (!bytes.empty()) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min(bytes.size(), kLargestCall));
    if (!WriteFile(file, bytes.data(), want, &put, nullptr) || put == 0) return false;
    bytes.remove_prefix(put);
  }
  return true;
}

bool CutAt(HANDLE file, ULONGLONG size) { return SeekTo(file, size) && SetEndOfFile(file); }

std::optional<Facts> FactsOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  Facts facts;
  facts.identity.volume = info.dwVolumeSerialNumber;
  facts.identity.index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts.attributes = info.dwFileAttributes;
  facts.links = info.nNumberOfLinks;
  facts.size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return facts;
}

UniqueFile OpenToLook(const std::wstring& path) {
  return UniqueFile(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::optional<std::wstring> FinalPath(HANDLE file) {
  const GetFinalPathFn getFinalPath = GetFinalPath();
  if (!getFinalPath) return std::nullopt;
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = getFinalPath(file, &path[0], static_cast<DWORD>(path.size()), 0);
  if (length >= path.size()) {
    path.assign(length, L'\0');
    length = getFinalPath(file, &path[0], static_cast<DWORD>(path.size()), 0);
  }
  if (length == 0 || length >= path.size()) return std::nullopt;
  path.resize(length);
  return tarvelle::paths::FromFinalPath(path);
}

bool FinalPathsKnown() { return GetFinalPath() != nullptr; }

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  if (length >= full.size()) {
    full.assign(length, L'\0');
    length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  }
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  return full;
}

std::wstring FinalPathOfNew(const std::wstring& full) {
  const std::wstring folder = tarvelle::paths::DirectoryOf(full);
  if (folder.empty()) return full;
  const UniqueFile opened(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  const std::optional<std::wstring> final = opened ? FinalPath(opened.get()) : std::nullopt;
  if (!final || final->empty()) return full;
  const std::wstring name = full.substr(folder.size());
  return final->back() == L'\\' ? *final + name : *final + L'\\' + name;
}

Security::Security(HANDLE file) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner_, nullptr,
                      &dacl_, nullptr, &descriptor) != ERROR_SUCCESS)
    return;
  descriptor_.reset(descriptor);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (GetSecurityDescriptorControl(descriptor, &control, &revision)) protected_ = (control & SE_DACL_PROTECTED) != 0;
}

bool Security::SameAs(const Security& other) const {
  if (!descriptor_ || !other.descriptor_) return !descriptor_ && !other.descriptor_;
  const bool sameOwner = owner_ && other.owner_ ? EqualSid(owner_, other.owner_) != FALSE : owner_ == other.owner_;
  const auto sameAcl = [](const ACL* a, const ACL* b) {
    if (!a || !b) return a == b;
    return a->AclSize == b->AclSize &&
           std::equal(reinterpret_cast<const BYTE*>(a), reinterpret_cast<const BYTE*>(a) + a->AclSize,
                      reinterpret_cast<const BYTE*>(b));
  };
  return sameOwner && sameAcl(dacl_, other.dacl_);
}

bool Security::ApplyTo(HANDLE file) const {
  if (!descriptor_) return false;
  const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | (protected_ ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                              : UNPROTECTED_DACL_SECURITY_INFORMATION);
  return SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, dacl_, nullptr) == ERROR_SUCCESS;
}

}  // namespace win::files
