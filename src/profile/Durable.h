// What is on the disk before a press says so. A rename or a new link is an entry in the folder,
// and until the folder itself is flushed a power cut may take it back: Wine 8 makes both with a
// plain Unix call (it ignores MOVEFILE_WRITE_THROUGH), and some Linux file systems keep a new
// entry only once its folder is synced.
#pragma once
#include <string>

namespace tarvelle::profile::files {

// Flushes the folder that holds `path`: its entries, the one just made by a rename or a link
// among them. Under Wine this reaches an fsync of the folder; on Windows a folder may be flushed
// where its volume and the account allow, and MOVEFILE_WRITE_THROUGH does the rest. False when
// the folder could not be flushed.
bool FlushFolderOf(const std::wstring& path);

}  // namespace tarvelle::profile::files
