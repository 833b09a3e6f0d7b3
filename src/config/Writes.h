// What "&Configurer" writes into the section "setup" for each choice, in the order of the
// writes, and the confirmation it shows.
#pragma once
#include <optional>
#include <string>

#include "config/Options.h"

namespace tarvelle {

struct KeyValue {
  const wchar_t* key;
  const wchar_t* value;
};

struct Configuration {
  Edition edition;
  Driver driver;
  bool anyColour;   // the colour choice plays no part
  Colours colours;  // when it does
  KeyValue writes[3];
  const wchar_t* message;
};

extern const wchar_t kSection[];
extern const wchar_t kWriteFailedMessage[];
// The keys every configuration writes, in the order a reading reports them.
extern const wchar_t* const kConfigurationKeys[3];

// The configuration written for a choice; the colours count only where the table says so.
const Configuration& ConfigurationFor(Edition edition, Driver driver, Colours colours);

// The one configuration whose writes leave these values of kConfigurationKeys, given in that
// order (nullopt: the key is missing); nullptr when none does.
const Configuration* ConfigurationWithValues(const std::optional<std::wstring> (&values)[3]);

}  // namespace tarvelle
