/*
 * Starts a program as a child process, waits until it can take input, and works its windows
 * through messages and injected keys. Child owns the process and finds its windows through the
 * thread id saved at launch; Program adds the wait for the main window and its focus. Text, check
 * states and edit positions are read through one bounded send, where a timeout looks like a zero
 * reply. Key presses go to whatever holds the focus in front, so they depend on the state
 * Program's constructor waited for.
 */
#include "Driver.h"

#include <cstring>
#include <stdexcept>

#include "../shared/Start.h"
#include "../shared/Text.h"
#include "win/Dpi.h"
#include "win/Gdi.h"

namespace e2e {
namespace {

// Replies from the program are bounded too: a hung program fails the test instead of the run.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  // A timeout gives the same 0 as a real zero reply: Text then returns an empty string and Checked
  // returns false.
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kPatience, &result)) return 0;
  return static_cast<LRESULT>(result);
}

// The program the build made, unless TARVELLE_E2E_PROGRAM gives the Windows path of another,
// such as the shipped one.
std::wstring ProgramPath() {
  wchar_t other[MAX_PATH] = L"";
  const DWORD length = GetEnvironmentVariableW(L"TARVELLE_E2E_PROGRAM", other, MAX_PATH);
  // The call returns 0 when the variable is unset, and the size needed when the value does not
  // fit. Both cases fall back to the built program.
  return length > 0 && length < MAX_PATH ? std::wstring(other, length) : WindowsPath(TARVELLE_EXE);
}

struct Collected {
  const wchar_t* className;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectByClass(HWND window, LPARAM context) {
  auto* c = reinterpret_cast<Collected*>(context);
  if (ClassName(window) == c->className) c->windows.push_back(window);
  // TRUE keeps the enumeration going, so that later matches are gathered too; FindById stops it
  // with FALSE at its first match.
  return TRUE;
}

struct Search {
  int id;
  HWND found;
};

BOOL CALLBACK FindById(HWND window, LPARAM context) {
  auto* s = reinterpret_cast<Search*>(context);
  if (GetDlgCtrlID(window) != s->id) return TRUE;
  s->found = window;
  return FALSE;
}

void Inject(std::vector<INPUT>& inputs) {
  // One call for the whole batch keeps other input from landing between a key's press and its
  // release.
  if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size())
    throw std::runtime_error("SendInput refused the key presses: " + test_text::SystemError(GetLastError()));
}

INPUT Key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

TextMetrics MeasureText(const wchar_t* face, int height, const std::wstring& text, size_t length) {
  LOGFONTW lf{};
  // A negative height asks for the character height without the internal leading, so tmHeight can
  // come out larger than the height given.
  lf.lfHeight = -height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  win::UniqueFont font(CreateFontIndirectW(&lf));
  win::WindowDC dc;
  // Declared last, so destroyed first, while the device context and the font it refers to still
  // exist.
  win::SelectedObject selected(dc.get(), font.get());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc.get(), &tm);
  SIZE extent{};
  if (length > 0) GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(length), &extent);
  return TextMetrics{static_cast<int>(tm.tmHeight), static_cast<int>(extent.cx)};
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  // The condition is tested before the clock, so it gets one look even with a timeout of 0. The
  // unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is still 32 ms.
  while (!condition()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

std::wstring WindowsPath(const char* path) {
  std::wstring windows(path, path + std::strlen(path));
  // "/home/a" becomes "Z:\home\a"; a relative path gets no drive, just its slashes turned.
  if (!windows.empty() && windows[0] == L'/') windows = L"Z:" + windows;
  for (wchar_t& c : windows)
    if (c == L'/') c = L'\\';
  return windows;
}

Child::Child(const std::wstring& path, const std::wstring& arguments, const std::wstring& workingFolder) {
  // The quotes keep a path with spaces in one piece. The arguments are passed as given, so any
  // quoting they need is the caller's.
  std::wstring commandLine = L"\"" + path + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const wchar_t* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();
  const auto create = [&] {
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant one.
    return CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                          &info) != FALSE;
  };
  if (!test_start::Started(create, test_text::Utf8(commandLine))) {
    // Read before the message is built, since the conversions may change the last error.
    const std::string error = test_text::SystemError(GetLastError());
    throw std::runtime_error("cannot start " + test_text::Utf8(commandLine) + " in " +
                             (folder ? test_text::Utf8(workingFolder) : "the driver's own folder") + ": " + error);
  }
  process_ = UniqueHandle(info.hProcess);
  thread_ = UniqueHandle(info.hThread);
  threadId_ = info.dwThreadId;
}

Child::~Child() { Kill(); }

void Child::Kill() {
  // An ended process is left alone, so the destructor can call this again after Program's
  // constructor did.
  if (!Running()) return;
  TerminateProcess(process_.get(), 1);
  // TerminateProcess does not wait for the end; without this wait the old window could still be
  // there when the next run starts.
  WaitForSingleObject(process_.get(), kPatience);
}

std::vector<HWND> Child::Windows(const wchar_t* className) const {
  Collected c{className, {}};
  EnumThreadWindows(threadId_, CollectByClass, reinterpret_cast<LPARAM>(&c));
  return c.windows;
}

HWND Child::Visible(const wchar_t* className) const {
  for (HWND w : Windows(className))
    if (IsWindowVisible(w)) return w;
  return nullptr;
}

HWND Child::WaitVisible(const wchar_t* className, double timeoutSeconds) const {
  const ULONGLONG start = GetTickCount64();
  HWND w = nullptr;
  while (!(w = Visible(className)) && GetTickCount64() - start < timeoutSeconds * 1000) Sleep(1);
  return w;
}

// Asks the handle and not the exit code, because a program may itself end with 259, the value of
// STILL_ACTIVE.
bool Child::Running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

bool Child::WaitForExit(DWORD timeoutMs) const {
  return WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
}

DWORD Child::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

Program::Program(const std::wstring& workingFolder) : Child(ProgramPath(), std::wstring(), workingFolder) {
  // Measured in real pixels at any dpi, as the program itself lays out.
  static const bool aware = (win::BecomeDpiAware(), true);
  (void)aware;
  // Ready for a person once the window is in front with the focus on one of its controls.
  const bool up = WaitUntil([&] {
    HWND main = Main();
    // IsChild is false for the main window itself and for null, so the focus has to be on a
    // control inside it.
    return main && IsWindowVisible(main) && GetForegroundWindow() == main && IsChild(main, Focus());
  });
  if (!up) {
    // The first step that was missing, read before the kill takes it away.
    HWND main = Main();
    // All the steps are read at once, in the order they come about. With no main window the later
    // ones fail too, so the first one not held is the one to report.
    const std::pair<bool, std::string> steps[] = {
        {Running(), "the program ended with code " + std::to_string(ExitCode())},
        {main != nullptr, "no main window"},
        {IsWindowVisible(main) != FALSE, "the main window hidden"},
        {GetForegroundWindow() == main, "another window in front"},
        {IsChild(main, Focus()) != FALSE, "the focus on none of its controls"},
    };
    std::string seen = "all there only now";
    for (const auto& [held, what] : steps)
      if (!held) {
        seen = what;
        break;
      }
    Kill();
    throw std::runtime_error("the main window did not come up ready for input: " + seen);
  }
}

HWND Program::Window(const wchar_t* className) const {
  const std::vector<HWND> found = Windows(className);
  // Two windows of the class count as none, so a test cannot act on the wrong one.
  return found.size() == 1 ? found.front() : nullptr;
}

HWND Program::WaitForBox() const {
  HWND box = nullptr;
  WaitUntil([&] { return (box = Box()) != nullptr; });
  return box;
}

bool Program::Settled() const {
  HWND main = Main();
  DWORD_PTR ignored = 0;
  // WM_NULL asks for nothing: the reply itself is the answer, so the return value is tested and
  // the result dropped.
  return main && SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kPatience, &ignored) != 0;
}

HWND Program::Focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(ThreadId(), &info) ? info.hwndFocus : nullptr;
}

HWND Control(HWND root, int id) {
  // With a null parent EnumChildWindows would go through the top-level windows, and an unrelated
  // one could match the id.
  if (!root) return nullptr;
  Search s{id, nullptr};
  EnumChildWindows(root, FindById, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = L"";
  GetClassNameW(window, name, 256);
  return name;
}

std::wstring Text(HWND window) {
  if (!window) return L"<no window>";
  const LRESULT length = Send(window, WM_GETTEXTLENGTH, 0, 0);
  // WM_GETTEXT counts the terminator in the buffer size but not in its reply: "Zelva" has length
  // 5, needs 6 and answers 5, to which the text is then cut.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT got = Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(got));
  return text;
}

void SetText(HWND edit, const std::wstring& text) { Send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())); }

bool Checked(HWND button) { return Send(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void PressKey(WORD vk) {
  std::vector<INPUT> inputs{Key(vk, false), Key(vk, true)};
  Inject(inputs);
}

void PressAlt(WORD vk) {
  // The key goes down and up while Alt is held, and Alt is released last so that it does not stay
  // down for the next press.
  std::vector<INPUT> inputs{Key(VK_MENU, false), Key(vk, false), Key(vk, true), Key(VK_MENU, true)};
  Inject(inputs);
}

// Wine passes no font handle between processes (WM_GETFONT fails), so the font is judged by
// what it draws: the edit control's line height and where its characters fall.
TextMetrics EditTextMetrics(HWND edit) {
  RECT format{};
  Send(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  const int length = static_cast<int>(Text(edit).size());
  // The last character's position, not the end's: single-line edits give none past the text.
  const LRESULT first = Send(edit, EM_POSFROMCHAR, 0, 0);
  const LRESULT last = Send(edit, EM_POSFROMCHAR, static_cast<WPARAM>(length > 0 ? length - 1 : 0), 0);
  // Positions are signed 16-bit values, negative once the text has scrolled left: from -20 to 80
  // is 100, while a bare LOWORD would read -20 as 65516.
  return TextMetrics{static_cast<int>(format.bottom - format.top),
                     static_cast<short>(LOWORD(last)) - static_cast<short>(LOWORD(first))};
}

TextMetrics FontTextMetrics(const wchar_t* face, int height, const std::wstring& text) {
  // Up to the last character, to match the edit control's positions.
  return MeasureText(face, height, text, text.empty() ? 0 : text.size() - 1);
}

int TextExtent(const wchar_t* face, int height, const std::wstring& text) {
  // Measures the last character too: all of "abc", where FontTextMetrics stops at "ab".
  return MeasureText(face, height, text, text.size()).textWidth;
}

std::wstring Title(HWND window) {
  wchar_t title[512] = L"";
  GetWindowTextW(window, title, 512);
  return title;
}

SIZE ClientSize(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

bool IsCentredOnScreen(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // An exact match, with odd remainders rounded down: a window 401 wide on a screen of 1024 must
  // start at 311.
  return r.left == (GetSystemMetrics(SM_CXSCREEN) - w) / 2 && r.top == (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
}

bool WithoutWinesFonts() {
  wchar_t value[16] = L"";
  return GetEnvironmentVariableW(L"TARVELLE_E2E_FONTS", value, 16) && std::wstring(value) == L"none";
}

std::wstring ScreenName() {
  wchar_t value[64] = L"";
  const DWORD length = GetEnvironmentVariableW(L"TARVELLE_E2E_SCREEN", value, 64);
  return length < 64 ? std::wstring(value, length) : std::wstring();
}

UINT ExpectedDpi() {
  wchar_t value[16] = L"";
  if (!GetEnvironmentVariableW(L"TARVELLE_E2E_DPI", value, 16)) return 96;
  const UINT dpi = static_cast<UINT>(_wtoi(value));
  // Text that is not a number reads as 0 and falls back to 96 as well.
  return dpi ? dpi : 96;
}

}  // namespace e2e
