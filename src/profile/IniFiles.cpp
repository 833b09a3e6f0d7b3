// The accessor: keys in and out of the text as the platform's profile functions take them, the
// press's failures turned into the platform's exception. The press itself is in Press.cpp.
#include "profile/IniFiles.h"

#include <new>

#include "config/ProfileText.h"
#include "profile/Files.h"
#include "profile/Press.h"
#include "sys/Exception.h"

namespace tarvelle::profile {
namespace {

std::u16string Utf16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

// The fixed message a window shows, with which step failed and the system's error for whoever
// prints more (the companion).
template <class Body>
auto Translated(const wchar_t* format, const std::wstring& path, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const files::FileFault& fault) {
    throw sys::FormatException(format, path, {files::StageName(fault.Step()), fault.Error()});
  } catch (const std::bad_alloc&) {
    throw sys::FormatException(format, path, {L"", ERROR_NOT_ENOUGH_MEMORY});
  }
}

}  // namespace

TIniFile::CommitHook TIniFile::SetBeforeCommitHook(CommitHook hook) {
  return profile::SetBeforeCommitHook(std::move(hook));
}

bool TIniFile::PretendFinalPathsFail(bool fail) { return profile::PretendFinalPathsFail(fail); }

void TIniFile::WriteStrings(const std::wstring& Section, const Entries& IdentsAndValues) {
  tarvelle::text::KeyValues keys;
  for (const auto& [ident, value] : IdentsAndValues) keys.emplace_back(Utf16(ident), Utf16(value));
  const auto edit = [&](const std::string& text) { return tarvelle::text::KeysChange(text, Utf16(Section), keys); };
  Translated(L"Impossible d'écrire dans %s", fileName_, [&] { Press(fileName_, edit); });
}

TIniFile::Reading TIniFile::ReadStrings(const std::wstring& Section, const std::vector<std::wstring>& Idents) const {
  return Translated(L"Impossible de lire %s", fileName_, [&] {
    Reading reading;
    const std::optional<std::string> content = ReadIfThere(fileName_);
    reading.fileFound = content.has_value();
    reading.sectionFound = content && tarvelle::text::HasSection(*content, Utf16(Section));
    for (const std::wstring& ident : Idents) {
      std::optional<std::u16string> value;
      if (reading.sectionFound) value = tarvelle::text::GetKey(*content, Utf16(Section), Utf16(ident));
      reading.values.push_back(value ? std::optional<std::wstring>(std::wstring(value->begin(), value->end()))
                                     : std::nullopt);
    }
    return reading;
  });
}

}  // namespace tarvelle::profile
