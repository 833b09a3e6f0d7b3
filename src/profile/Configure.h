// The "&Configurer" press without its window: the window and the console companion are its two
// front ends, one showing a box, the other printing.
#pragma once
#include "config/Options.h"
#include "profile/IniFiles.h"
#include "sys/Exception.h"

namespace tarvelle::profile {

struct Configured {
  bool written;          // false: the file was left as it was
  const wchar_t* text;   // the confirmation of what was written, or the fixed failure text
  sys::Cause why = {};   // where it was not written: the step that failed and the system's error
};

// Writes the choice's configuration, the table's keys in its order, as one change: a
// configuration half written would be one nobody chose.
Configured Configure(TIniFile& file, tarvelle::Edition edition, tarvelle::Driver driver, tarvelle::Colours colours);

}  // namespace tarvelle::profile
