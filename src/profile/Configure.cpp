/*
 * Looks up the choice's row, hands its three writes to the file in one call and turns a
 * sys::Exception from that call into a result.
 */
#include "profile/Configure.h"

#include "config/Writes.h"
#include "sys/Exception.h"

namespace tarvelle::profile {

Configured Configure(TIniFile& file, tarvelle::Edition edition, tarvelle::Driver driver, tarvelle::Colours colours) {
  // Outside the try, so a choice without a row throws to the caller.
  const tarvelle::Configuration& configuration = tarvelle::ConfigurationFor(edition, driver, colours);
  TIniFile::Entries entries;
  for (const tarvelle::KeyValue& write : configuration.writes) entries.emplace_back(write.key, write.value);
  try {
    file.WriteStrings(tarvelle::kSection, entries);
  } catch (const sys::Exception& e) {
    return {false, tarvelle::kWriteFailedMessage, e.Why()};
  }
  return {true, configuration.message};
}

}  // namespace tarvelle::profile
