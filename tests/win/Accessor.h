// What the accessor's tests share: who a file is behind its names, the texts a press takes one
// to the other, and what tests/win/unix-files made for the run.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>

#include "../shared/TestFiles.h"
#include "profile/IniFiles.h"
#include "sys/Exception.h"
#include "sys/Handles.h"

namespace accessor_testing {

using tarvelle::profile::TIniFile;

// Identifies the file behind a name, whichever name and however it is reached.
struct FileIdentity {
  DWORD volume = 0, high = 0, low = 0, links = 0;
  bool operator==(const FileIdentity& o) const { return volume == o.volume && high == o.high && low == o.low; }
};

inline FileIdentity IdentityOf(const std::wstring& path) {
  tarvelle::sys::UniqueFile file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) throw std::runtime_error("no such file");
  return {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, info.nNumberOfLinks};
}

inline const std::string kOld = "; kept\r\n[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=67\r\n";
inline const std::string kNew = "; kept\r\n[setup]\r\nwm=134\r\ngrmode=2\r\ngrmf=4\r\n";

inline void WriteTheNewKeys(const std::wstring& path) {
  TIniFile ini(path);
  ini.WriteString(L"setup", L"wm", L"134");
  ini.WriteString(L"setup", L"grmf", L"4");
}

// What tests/win/unix-files made for this run, or empty when it could not make `part`.
inline std::wstring UnixFiles(const wchar_t* part) {
  return test_files::MadeForTheRun(L"TARVELLE_UNIX_FILES", std::wstring(part) + L".made");
}
// Expects the write to fail with the accessor's message, and nothing in the folder to change.
inline void ExpectRefused(const test_files::TempFolder& dir, const std::wstring& path) {
  const auto before = dir.Entries();
  TIniFile ini(path);
  try {
    ini.WriteString(L"setup", L"wm", L"6");
    ADD_FAILURE() << "write accepted";
  } catch (const tarvelle::sys::Exception& e) {
    EXPECT_EQ(e.Message(), L"Impossible d'écrire dans " + path);
  }
  EXPECT_EQ(dir.Entries(), before);
}

}  // namespace accessor_testing
