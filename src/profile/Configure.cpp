#include "profile/Configure.h"

#include "config/Writes.h"
#include "profile/SysUtils.h"

namespace win {

Configured Configure(TIniFile& file, tarvelle::Edition edition, tarvelle::Driver driver, tarvelle::Colours colours) {
  const tarvelle::Configuration& configuration = tarvelle::ConfigurationFor(edition, driver, colours);
  try {
    // The first failure ends the press; the keys written before it stay, as the window has always done.
    for (const tarvelle::KeyValue& write : configuration.writes)
      file.WriteString(tarvelle::kSection, write.key, write.value);
  } catch (const Exception&) {
    return {false, tarvelle::kWriteFailedMessage};
  }
  return {true, configuration.message};
}

}  // namespace win
