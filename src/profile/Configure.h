// The "&Configurer" press without its window: the window and the console companion are its two
// front ends, one showing a box, the other printing.
#pragma once
#include "config/Options.h"
#include "profile/IniFiles.h"

namespace win {

struct Configured {
  bool written;          // false: a write failed, and the keys written before it stay
  const wchar_t* text;   // the confirmation of what was written, or the fixed failure text
};

// Writes the choice's configuration key by key in the table's order; the first write that fails
// ends it.
Configured Configure(TIniFile& file, tarvelle::Edition edition, tarvelle::Driver driver, tarvelle::Colours colours);

}  // namespace win
