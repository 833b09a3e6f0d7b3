// What each choice must leave in a file that did not exist, the confirmation it must show, and
// what any failed write says, written out independently of the program's tables so the tests can
// hold those to it.
#pragma once
#include <stdexcept>
#include <string>

#include "config/Options.h"

namespace expected {

struct Write {
  tarvelle::Edition edition;
  tarvelle::Driver driver;
  tarvelle::Colours colours;
  const char* file;
  const wchar_t* tail;  // the confirmation after kConfirmationLead
};

inline const std::wstring kConfirmationLead =
    L"Le gestionnaire graphique de Zelvane est configuré pour fonctionner avec les applications ";

inline std::wstring Confirmation(const Write& w) { return kConfirmationLead + w.tail; }

inline const std::wstring kWriteFailed =
    L"Impossible de travailler sur le fichier indiqué. Vérifiez que les noms de répertoire et de "
    L"fichier destination soient valides et que le répertoire indiqué existe sur votre disque dur.";

using tarvelle::Colours;
using tarvelle::Driver;
using tarvelle::Edition;

inline const Write kWrites[] = {
    {Edition::Bits16, Driver::First, Colours::C32K, "[setup]\r\nwm=134\r\ngrmf=4\r\ngrmode=0\r\n",
     L"16 bits et avec le driver Zelvane en 32 768 couleurs."},
    {Edition::Bits16, Driver::Standard, Colours::C256, "[setup]\r\nwm=134\r\ngrmf=4\r\ngrmode=1\r\n",
     L"16 bits et avec le driver Windows Standard en 256 couleurs."},
    {Edition::Bits16, Driver::WinG, Colours::C256, "[setup]\r\nwm=134\r\ngrmf=4\r\ngrmode=2\r\n",
     L"16 bits et avec le driver Microsoft WinG en 256 couleurs."},
    {Edition::Bits32, Driver::First, Colours::C256, "[setup]\r\nwm=6\r\ngrmode=1\r\ngrmf=4\r\n",
     L"32 bits et avec le driver DirectDraw en 256 couleurs."},
    {Edition::Bits32, Driver::Standard, Colours::C256, "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=3\r\n",
     L"32 bits et avec le driver Windows Standard en 256 couleurs."},
    {Edition::Bits32, Driver::Standard, Colours::C32K, "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=6\r\n",
     L"32 bits et avec le driver Windows Standard en 32 768 couleurs."},
    {Edition::Bits32, Driver::Standard, Colours::C16M, "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=4\r\n",
     L"32 bits et avec le driver Windows Standard en 16 millions de couleurs."},
    {Edition::Bits32, Driver::WinG, Colours::C256, "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=67\r\n",
     L"32 bits et avec le driver Microsoft WinG en 256 couleurs."},
};

// Throws for a choice the table lacks, which fails the test that asked.
inline const Write& WriteFor(Edition edition, Driver driver, Colours colours) {
  for (const Write& w : kWrites)
    if (w.edition == edition && w.driver == driver && w.colours == colours) return w;
  throw std::out_of_range("no expected write for this choice");
}

}  // namespace expected
