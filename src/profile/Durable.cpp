#include "profile/Durable.h"

#include <windows.h>

#include "config/Paths.h"
#include "sys/Handles.h"

namespace tarvelle::profile::files {

bool FlushFolderOf(const std::wstring& path) {
  const std::wstring folder = tarvelle::paths::DirectoryOf(path);
  if (folder.empty()) return false;
  // A folder is flushed through a handle that may write, as a file is; backup semantics
  // are what open a folder at all.
  const sys::UniqueFile opened(CreateFileW(folder.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return opened && FlushFileBuffers(opened.get());
}

}  // namespace tarvelle::profile::files
