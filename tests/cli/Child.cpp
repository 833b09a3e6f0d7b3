/*
 * Starts a program as a child of the test and gathers its exit code and what it writes to both
 * standard streams. Captured owns the process, its pipes and one reader thread per pipe; the plain
 * run, the out-of-memory run and Started are all built on it. The threads write straight into the
 * outcome, so it may be read only once they are joined, which in turn needs the child to have
 * ended. The out-of-memory run also acts as the child's debugger and changes its code and
 * registers while it is stopped.
 */
#include "Child.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <thread>

#include "../shared/Start.h"
#include "sys/Handles.h"

namespace cli_testing {
namespace {

// Quoted the way the C run-time splits a command line back into arguments.
std::wstring Quote(const std::wstring& arg) {
  // An empty argument goes on to be quoted: left bare, it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only in front of a quote, so they are held back until the next
    // character is known. One backslash then a quote becomes 2 * 1 + 1 = 3 backslashes and the
    // quote; one backslash then a letter stays one.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // These would stand right before the closing quote and escape it, so they are doubled: a folder
  // ending in one backslash ends in two here.
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

std::wstring BesidePath(const wchar_t* program) {
  wchar_t chosen[MAX_PATH] = L"";
  // An unset variable gives 0, and 0 - 1 wraps to the largest DWORD, so one comparison turns down
  // both an unset name and one too long for the buffer.
  if (std::wcscmp(program, kCli) == 0 && GetEnvironmentVariableW(L"TARVELLE_CLI", chosen, MAX_PATH) - 1 < MAX_PATH - 1)
    program = chosen;
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    // A path that doesn't fit is cut and the size of the buffer returned, so a length equal to the
    // size means another try with twice the room: 260, 520 and so on.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L'\\') + 1) + program;
}

SECURITY_ATTRIBUTES Inheritable() { return {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }

// The child's end is inherited; ours is not, so the pipe ends when the child does.
void MakePipe(tarvelle::sys::UniqueFile& ours, tarvelle::sys::UniqueFile& theirs) {
  SECURITY_ATTRIBUTES sa = Inheritable();
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &sa, 0))
    throw std::runtime_error("cannot make a pipe: " + test_text::SystemError(GetLastError()));
  ours.reset(read);
  theirs.reset(write);
  // CreatePipe applies the attributes to both ends, so the flag is taken off the reading end
  // afterwards.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
}

// Runs on a thread of its own until the last writing end of the pipe is closed and ReadFile fails.
// With one thread per stream, a child that fills one pipe is never stuck while the test waits on
// the other.
void Drain(HANDLE pipe, std::string& into) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got) into.append(buffer, got);
}

constexpr DWORD kChildTimeoutMs = 60000;

std::wstring CommandLine(const std::vector<std::wstring>& args, const wchar_t* program) {
  std::wstring commandLine = Quote(BesidePath(program));
  for (const std::wstring& a : args) commandLine += L" " + Quote(a);
  return commandLine;
}

// The null device, inheritable so that it can be a child's standard handle: reading it ends at
// once, and what is written to it is dropped.
tarvelle::sys::UniqueFile Nowhere(DWORD access) {
  SECURITY_ATTRIBUTES sa = Inheritable();
  return tarvelle::sys::UniqueFile(
      CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
}

}  // namespace

// A child whose standard output and error are read as they come, until it ends; killed if it is
// still running when the object goes.
class Captured {
 public:
  // With a console handle both streams go there, no pipe or reader is made, and the outcome's two
  // strings stay empty.
  Captured(const std::vector<std::wstring>& args, HANDLE console, DWORD creationFlags,
           const wchar_t* program = kCli) {
    std::wstring commandLine = CommandLine(args, program);
    const tarvelle::sys::UniqueFile input = Nowhere(GENERIC_READ);
    // Local on purpose: the parent's copies of the writing ends close when the constructor
    // returns. Kept open, they would stop the readers from ever seeing the end of the pipe.
    tarvelle::sys::UniqueFile outWrite, errWrite;
    if (!console) {
      MakePipe(outRead_, outWrite);
      MakePipe(errRead_, errWrite);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = console ? console : outWrite.get();
    startup.hStdError = console ? console : errWrite.get();
    PROCESS_INFORMATION info{};
    const auto create = [&] {
      return CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, creationFlags, nullptr, nullptr,
                            &startup, &info) != FALSE;
    };
    if (!test_start::Started(create, Utf8(commandLine)))
      throw std::runtime_error("cannot start " + Utf8(commandLine) + ": " + test_text::SystemError(GetLastError()));
    process_.reset(info.hProcess);
    thread_.reset(info.hThread);
    if (!console) {
      outReader_ = std::thread(Drain, outRead_.get(), std::ref(outcome_.out));
      errReader_ = std::thread(Drain, errRead_.get(), std::ref(outcome_.err));
    }
  }
  // The reader threads hold references to this object's strings, so it must stay where it was
  // built.
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
  // Ending the child comes first, since that closes its ends of the pipes and lets the readers
  // finish. Both must be joined before the members go: destroying a joinable std::thread ends the
  // test program.
  ~Captured() {
    if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) TerminateProcess(process_.get(), 99);
    if (outReader_.joinable()) outReader_.join();
    if (errReader_.joinable()) errReader_.join();
  }

  HANDLE Process() const { return process_.get(); }

  void Kill() {
    if (WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.get(), 9);
      // TerminateProcess only begins the ending; after this wait the process is really gone.
      WaitForSingleObject(process_.get(), INFINITE);
    }
  }

  // May be called again: the wait then returns at once and the threads are no longer joinable. A
  // child killed here for taking more than 60 seconds gives 99.
  Outcome Finish() {
    if (WaitForSingleObject(process_.get(), kChildTimeoutMs) != WAIT_OBJECT_0) {
      TerminateProcess(process_.get(), 99);
      WaitForSingleObject(process_.get(), INFINITE);
      ADD_FAILURE() << "Tarvelle-cli did not end in time";
    }
    if (outReader_.joinable()) outReader_.join();
    if (errReader_.joinable()) errReader_.join();
    GetExitCodeProcess(process_.get(), &outcome_.exitCode);
    return outcome_;
  }

 private:
  tarvelle::sys::UniqueHandle process_, thread_;
  tarvelle::sys::UniqueFile outRead_, errRead_;
  std::thread outReader_, errReader_;
  Outcome outcome_{};
};

namespace {

bool ReadChild(HANDLE process, const void* at, void* into, SIZE_T size) {
  SIZE_T got = 0;
  return ReadProcessMemory(process, at, into, size, &got) && got == size;
}

// The cache is flushed because the bytes written are code, and the child must not run the old
// ones.
bool WriteChild(HANDLE process, void* at, const void* bytes, SIZE_T size) {
  SIZE_T put = 0;
  return WriteProcessMemory(process, at, bytes, size, &put) && put == size && FlushInstructionCache(process, at, size);
}

// The three registers a stop works with, whichever the machine.
#ifdef _WIN64
using Register = DWORD64;
Register& Next(CONTEXT& c) { return c.Rip; }
Register& Stack(CONTEXT& c) { return c.Rsp; }
Register& Returned(CONTEXT& c) { return c.Rax; }
#else
using Register = DWORD;
Register& Next(CONTEXT& c) { return c.Eip; }
Register& Stack(CONTEXT& c) { return c.Esp; }
Register& Returned(CONTEXT& c) { return c.Eax; }
#endif

}  // namespace

Outcome RunCli(const std::vector<std::wstring>& args, HANDLE console) { return Captured(args, console, 0).Finish(); }

Outcome RunCliOutOfMemory(const std::vector<std::wstring>& args, bool& memoryRanOut) {
  memoryRanOut = false;
  // Where the system's DLLs are in this process they are in the child too; that is checked
  // against the child's own bytes before anything is changed there.
  auto* const firstCall = reinterpret_cast<BYTE*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetErrorMode"));
  auto* const allocate = reinterpret_cast<BYTE*>(GetProcAddress(GetModuleHandleW(L"msvcrt.dll"), "malloc"));
  const BYTE kBreakpoint = 0xCC;

  Captured child(args, nullptr, DEBUG_ONLY_THIS_PROCESS);
  // Each stop in turn: the companion's first call of its own, then its next allocation.
  BYTE* stops[] = {firstCall, allocate};
  // Index of the stop now set: 0 for SetErrorMode, 1 for malloc, 2 once the allocation has failed
  // and no stop is left.
  int next = -1;  // none set yet
  for (bool ended = false; !ended;) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, kChildTimeoutMs)) {
      ADD_FAILURE() << "Tarvelle-cli stopped sending debug events";
      break;
    }
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        // The debugger is given this file handle and has to close it; the same goes for each DLL
        // below.
        CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        // The loop still reaches ContinueDebugEvent, without which the child couldn't finish
        // ending.
        ended = true;
        break;
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
        const auto* at = static_cast<const BYTE*>(record.ExceptionAddress);
        // Ours only if a stop is set and the address is the stop's or the byte after it.
        if (record.ExceptionCode != EXCEPTION_BREAKPOINT || next < 0 || next > 1 ||
            (at != stops[next] && at != stops[next] + 1)) {
          // The child's own, to go on as it would; the loader's first breakpoint among them.
          if (record.ExceptionCode != EXCEPTION_BREAKPOINT) status = DBG_EXCEPTION_NOT_HANDLED;
          // Breakpoints that aren't ours are passed over; other exceptions go back to the child's
          // own handlers.
          break;
        }
        BYTE* const stop = stops[next];
        tarvelle::sys::UniqueHandle thread(OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, event.dwThreadId));
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
        Register returnTo = 0;
        // The byte the stop took the place of is this process's byte at the same place.
        if (!thread || !WriteChild(child.Process(), stop, stop, 1) || !GetThreadContext(thread.get(), &context)) {
          ADD_FAILURE() << "cannot go on from a stop in the child";
          break;
        }
        if (next == 0) {
          // Resumed where it stopped, with the allocator's stop set in turn.
          Next(context) = reinterpret_cast<Register>(stop);
          // Set only now, so that allocations made before SetErrorMode go through untouched.
          if (WriteChild(child.Process(), allocate, &kBreakpoint, 1)) next = 1;
        } else if (ReadChild(child.Process(), reinterpret_cast<void*>(Stack(context)), &returnTo, sizeof returnTo)) {
          // This allocation returns nothing, as when no memory is left; the next ones succeed.
          Next(context) = returnTo;
          // On entry to malloc the top of the stack is the return address. Taking it off, 4 or 8
          // bytes by machine, and resuming there does what a return would; the caller clears its
          // own argument.
          Stack(context) += sizeof returnTo;
          Returned(context) = 0;
          memoryRanOut = true;
          next = 2;
        }
        SetThreadContext(thread.get(), &context);
        break;
      }
      default:
        break;
    }
    // The first stop is set once the child's DLLs are where this process has them.
    if (next < 0 && !ended) {
      // Reading fails while the DLL isn't mapped in the child, and differing bytes mean another
      // address or build. Tried again after each event until both functions match in their first
      // 16 bytes.
      const auto same = [&](const BYTE* ours) {
        BYTE theirs[16];
        return ReadChild(child.Process(), ours, theirs, sizeof theirs) && std::memcmp(ours, theirs, sizeof theirs) == 0;
      };
      if (same(firstCall) && same(allocate) && WriteChild(child.Process(), firstCall, &kBreakpoint, 1)) next = 0;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
  return child.Finish();
}

// The null device is passed as the console, so both streams go to it and no reader starts.
// nowhere_ is declared before child_, so it is open by the time the child inherits it.
Started::Started(const std::vector<std::wstring>& args, const wchar_t* program)
    : nowhere_(Nowhere(GENERIC_WRITE)), child_(std::make_unique<Captured>(args, nowhere_.get(), 0, program)) {}

Started::~Started() { Kill(); }

DWORD Started::Wait() { return child_->Finish().exitCode; }

// A wait of zero only asks: a timeout means the process hasn't ended.
bool Started::Running() const { return WaitForSingleObject(child_->Process(), 0) == WAIT_TIMEOUT; }

void Started::Kill() { child_->Kill(); }

}  // namespace cli_testing

namespace cli_testing {

std::string CauseLine(const wchar_t* step, DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // The system allocates the text, hence LocalFree once it is copied. It usually ends in a line
  // break, trimmed below so that the whole stays on one line: for error 3, the step, then 3, then
  // the system's words.
  std::wstring said = length ? std::wstring(text, length) : std::wstring();
  LocalFree(text);
  while (!said.empty() && (said.back() == L'\n' || said.back() == L'\r' || said.back() == L' ')) said.pop_back();
  EXPECT_FALSE(said.empty()) << "the system says nothing of error " << error;
  return Utf8(L"\u00C9tape : " + std::wstring(step) + L" ; erreur syst\u00E8me " + std::to_wstring(error) + L" : " +
              said + L"\r\n");
}

}  // namespace cli_testing
