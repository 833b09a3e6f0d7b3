// What the rule pass establishes for each edition and driver: the first driver's caption,
// which colours can be chosen, and the colour it then selects.
#pragma once
#include "config/Options.h"

namespace tarvelle {

struct ColourRule {
  Edition edition;
  Driver driver;
  const wchar_t* firstDriverCaption;
  bool enabled[3];  // 256, 32 768, 16 million
  bool forces;      // false: the user's colour stays
  Colours forced;
};

const ColourRule& RuleFor(Edition edition, Driver driver);

}  // namespace tarvelle
