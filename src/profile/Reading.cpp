// The reading (--show): the file as a press would find it, waiting for a press under way.
#include <windows.h>

#include "config/Paths.h"
#include "profile/Deadline.h"
#include "profile/Files.h"
#include "profile/Press.h"
#include "profile/PressLock.h"
#include "profile/Rewrite.h"

namespace tarvelle::profile {

namespace paths = tarvelle::paths;
using files::Facts;
using files::Fail;
using files::Stage;

// Opened for reading only and shared with every other opener, so a reading never stands in a
// writer's way; a press under way is waited for (a shared turn), and nothing is held open while
// it waits, which would refuse that press its rename.
std::optional<std::string> ReadIfThere(const std::wstring& path) {
  if (paths::CheckBeforeOpening(path) != paths::PathFault::None) Fail(Stage::Name, ERROR_INVALID_NAME);
  const auto open = [&] {
    sys::UniqueFile file = files::OpenForReading(path);
    const DWORD error = GetLastError();
    // A missing folder holds no file either; a folder by the file's name is refused as for writes.
    if (!file && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) Fail(Stage::Turn, error);
    if (file && !files::OnDisk(file.get())) Fail(Stage::Turn, ERROR_ACCESS_DENIED);
    SetLastError(error);
    return file;
  };
  const Deadline deadline;
  do {
    const sys::UniqueFile file = TakeTurn(open, false, deadline);
    if (!file) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
      Fail(Stage::Turn, error);
    }
    const std::optional<Facts> facts = files::FactsOf(file.get());
    if (!facts) Fail(Stage::Read);
    // Replaced by a press while this reading waited: the file the name now names is read.
    const sys::UniqueFile named = files::OpenToLook(path);
    const std::optional<Facts> now = named ? files::FactsOf(named.get()) : std::nullopt;
    if (!now || !(now->identity == facts->identity)) continue;
    if (std::optional<std::string> content = files::ReadAll(file.get())) return AsUndone(std::move(*content));
  } while (!deadline.Passed());
  Fail(Stage::Read, ERROR_TIMEOUT);
}

}  // namespace tarvelle::profile
