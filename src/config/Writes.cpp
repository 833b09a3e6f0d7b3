/*
 * Turns a choice of edition, driver and colours into three key writes and a message, and turns
 * three values read back into the row they came from. Both lookups scan the same table, so
 * changing a row changes what is written and what is recognised together.
 */
#include "config/Writes.h"

#include <cwchar>

#include "config/Failure.h"

namespace tarvelle {

const wchar_t kSection[] = L"setup";
const wchar_t kWriteFailedMessage[] =
    L"Impossible de travailler sur le fichier indiqué. Vérifiez que les noms de répertoire et de fichier "
    L"destination soient valides et que le répertoire indiqué existe sur votre disque dur.";
// The rows list their writes in a different order (grmf before grmode for E16), so positions here
// can't be matched to positions in a row.
const wchar_t* const kConfigurationKeys[3] = {L"wm", L"grmode", L"grmf"};

namespace {

#define CONFIGURED L"Le gestionnaire graphique de Zelvane est configuré pour fonctionner avec les applications "
constexpr auto E16 = Edition::Bits16, E32 = Edition::Bits32;
constexpr auto Drv1 = Driver::First, Drv2 = Driver::Standard, Drv3 = Driver::WinG;
// An `any` row matches whatever colour is asked for: E32 with Drv1 and C16M still gets the C256
// row. `only` rows compare it, hence three rows for E32 with Drv2.
constexpr bool any = true, only = false;

// clang-format off
const Configuration kConfigurations[] = {
  {E16, Drv1, any,  Colours::C256, {{L"wm", L"134"}, {L"grmf", L"4"},    {L"grmode", L"0"}},
   CONFIGURED L"16 bits et avec le driver Zelvane en 32 768 couleurs."},
  {E16, Drv2, any,  Colours::C256, {{L"wm", L"134"}, {L"grmf", L"4"},    {L"grmode", L"1"}},
   CONFIGURED L"16 bits et avec le driver Windows Standard en 256 couleurs."},
  {E16, Drv3, any,  Colours::C256, {{L"wm", L"134"}, {L"grmf", L"4"},    {L"grmode", L"2"}},
   CONFIGURED L"16 bits et avec le driver Microsoft WinG en 256 couleurs."},

  {E32, Drv1, any,  Colours::C256, {{L"wm", L"6"},   {L"grmode", L"1"}, {L"grmf", L"4"}},
   CONFIGURED L"32 bits et avec le driver DirectDraw en 256 couleurs."},
  {E32, Drv2, only, Colours::C256, {{L"wm", L"6"},   {L"grmode", L"2"}, {L"grmf", L"3"}},
   CONFIGURED L"32 bits et avec le driver Windows Standard en 256 couleurs."},
  {E32, Drv2, only, Colours::C32K, {{L"wm", L"6"},   {L"grmode", L"2"}, {L"grmf", L"6"}},
   CONFIGURED L"32 bits et avec le driver Windows Standard en 32 768 couleurs."},
  {E32, Drv2, only, Colours::C16M, {{L"wm", L"6"},   {L"grmode", L"2"}, {L"grmf", L"4"}},
   CONFIGURED L"32 bits et avec le driver Windows Standard en 16 millions de couleurs."},
  {E32, Drv3, any,  Colours::C256, {{L"wm", L"6"},   {L"grmode", L"2"}, {L"grmf", L"67"}},
   CONFIGURED L"32 bits et avec le driver Microsoft WinG en 256 couleurs."},
};
// clang-format on
#undef CONFIGURED

}  // namespace

const Configuration& ConfigurationFor(Edition edition, Driver driver, Colours colours) {
  for (const Configuration& c : kConfigurations)
    if (c.edition == edition && c.driver == driver && (c.anyColour || c.colours == colours)) return c;
  throw Failure("no configuration");
}

// The rows' value triples all differ, so the first match is the only one; a new row must keep that
// true. For example "6", "2", "67" fits just E32 with Drv3.
const Configuration* ConfigurationWithValues(const std::optional<std::wstring> (&values)[3]) {
  for (const Configuration& c : kConfigurations) {
    bool same = true;
    for (const KeyValue& write : c.writes) {
      std::size_t k = 0;
      while (k < 3 && std::wcscmp(kConfigurationKeys[k], write.key) != 0) ++k;
      // Stops a table key absent from kConfigurationKeys before k, now 3, indexes past the end of
      // `values`.
      if (k == 3) throw Failure("write of a key no reading reports");
      // A missing key rules the row out. The text must match exactly: "04" is not "4".
      same = same && values[k] && *values[k] == write.value;
    }
    if (same) return &c;
  }
  return nullptr;
}

}  // namespace tarvelle
