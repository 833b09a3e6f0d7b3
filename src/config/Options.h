// The three option groups of the main window, in the order their options are laid out.
#pragma once

namespace tarvelle {

enum class Edition { Bits16, Bits32 };
enum class Driver { First, Standard, WinG };  // the first is the edition's own driver
enum class Colours { C256, C32K, C16M };

constexpr Edition kEditions[] = {Edition::Bits16, Edition::Bits32};
constexpr Driver kDrivers[] = {Driver::First, Driver::Standard, Driver::WinG};
constexpr Colours kColours[] = {Colours::C256, Colours::C32K, Colours::C16M};

constexpr int Index(Driver d) { return static_cast<int>(d); }
constexpr int Index(Colours c) { return static_cast<int>(c); }

}  // namespace tarvelle

namespace tarvelle {

// The fields' text at start and after "&Défaut".
constexpr const wchar_t* kDefaultDirectory = L"C:\\Windows";
constexpr const wchar_t* kDefaultName = L"Zelva";

}  // namespace tarvelle
