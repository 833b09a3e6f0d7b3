#include "Child.h"

#include <gtest/gtest.h>

#include <thread>

#include "win/Handles.h"

namespace cli_testing {
namespace {

// Quoted the way the C run-time splits a command line back into arguments.
std::wstring Quote(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

std::wstring CliPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"Tarvelle-cli.exe";
}

SECURITY_ATTRIBUTES Inheritable() { return {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }

// The child's end is inherited; ours is not, so the pipe ends when the child does.
void MakePipe(win::UniqueFile& ours, win::UniqueFile& theirs) {
  SECURITY_ATTRIBUTES sa = Inheritable();
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &sa, 0)) throw std::runtime_error("CreatePipe");
  ours.reset(read);
  theirs.reset(write);
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
}

void Drain(HANDLE pipe, std::string& into) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got) into.append(buffer, got);
}

constexpr DWORD kChildTimeoutMs = 60000;

std::wstring CommandLine(const std::vector<std::wstring>& args) {
  std::wstring commandLine = Quote(CliPath());
  for (const std::wstring& a : args) commandLine += L" " + Quote(a);
  return commandLine;
}

win::UniqueFile Nowhere(DWORD access) {
  SECURITY_ATTRIBUTES sa = Inheritable();
  return win::UniqueFile(
      CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
}

}  // namespace

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
  return bytes;
}

Outcome RunCli(const std::vector<std::wstring>& args, HANDLE console) {
  std::wstring commandLine = CommandLine(args);
  const win::UniqueFile input = Nowhere(GENERIC_READ);
  win::UniqueFile outRead, outWrite, errRead, errWrite;
  if (!console) {
    MakePipe(outRead, outWrite);
    MakePipe(errRead, errWrite);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = console ? console : outWrite.get();
  startup.hStdError = console ? console : errWrite.get();
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
    throw std::runtime_error("CreateProcessW");
  win::UniqueHandle process(info.hProcess), thread(info.hThread);
  outWrite.reset();
  errWrite.reset();

  Outcome outcome{};
  std::thread outReader, errReader;
  if (!console) {
    outReader = std::thread(Drain, outRead.get(), std::ref(outcome.out));
    errReader = std::thread(Drain, errRead.get(), std::ref(outcome.err));
  }
  if (WaitForSingleObject(process.get(), kChildTimeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 99);
    WaitForSingleObject(process.get(), INFINITE);
    ADD_FAILURE() << "Tarvelle-cli did not end in time";
  }
  if (outReader.joinable()) outReader.join();
  if (errReader.joinable()) errReader.join();
  GetExitCodeProcess(process.get(), &outcome.exitCode);
  return outcome;
}

Started::Started(const std::vector<std::wstring>& args) {
  std::wstring commandLine = CommandLine(args);
  const win::UniqueFile input = Nowhere(GENERIC_READ), output = Nowhere(GENERIC_WRITE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = startup.hStdError = output.get();
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
    throw std::runtime_error("CreateProcessW");
  process_.reset(info.hProcess);
  const win::UniqueHandle thread(info.hThread);
}

Started::~Started() { Kill(); }

DWORD Started::Wait() {
  if (WaitForSingleObject(process_.get(), kChildTimeoutMs) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "Tarvelle-cli did not end in time";
    Kill();
    return 99;
  }
  DWORD code = 99;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

void Started::Kill() {
  if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.get(), 9);
    WaitForSingleObject(process_.get(), INFINITE);
  }
}

}  // namespace cli_testing
