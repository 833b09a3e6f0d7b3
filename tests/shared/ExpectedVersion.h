// The version the program must show, made here from version.h's numbers rather than taken from
// the texts the program builds from them.
#pragma once
#include <string>

#include "version.h"

namespace expected {

// "1.1": what the title, the captions and --version show.
inline std::string Version() {
  return std::to_string(TARVELLE_VERSION_MAJOR) + "." + std::to_string(TARVELLE_VERSION_MINOR);
}
inline std::wstring WideVersion() {
  const std::string v = Version();
  return std::wstring(v.begin(), v.end());
}
// "1.1.0.0": what the manifests' assembly identity carries.
inline std::string FullVersion() {
  return Version() + "." + std::to_string(TARVELLE_VERSION_REVISION) + "." + std::to_string(TARVELLE_VERSION_BUILD);
}

}  // namespace expected
