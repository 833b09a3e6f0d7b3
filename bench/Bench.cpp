// Figures for docs/benchmarks.md: idle CPU, start-up and "&Configurer" on big files, each
// against a floor measured in the same run. It prints Markdown rows and never fails on time.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "Driver.h"
#include "layout/Unit1.h"

namespace {

// The tests' own: starts a program and kills it on the way out, so no run leaves a window for the next.
using e2e::Child;
using e2e::WindowsPath;

double Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / frequency;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Kernel plus user time, in seconds.
double CpuSeconds(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  auto value = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(value(kernel) + value(user)) / 1e7;
}

// Wine 8 answers GetProcessTimes for another process with figures that do not follow the
// process (both children read the same), so the figure used is Linux's own: the nanoseconds
// on a CPU of each of the process's threads, read through drive Z:.
std::wstring UnixPidOf(const std::wstring& exePath) {
  std::string wanted(exePath.begin(), exePath.end());
  std::transform(wanted.begin(), wanted.end(), wanted.begin(), ::tolower);
  WIN32_FIND_DATAW data;
  tarvelle::sys::UniqueFind find(FindFirstFileW(L"Z:\\proc\\*", &data));
  if (!find) return L"";
  std::wstring found;
  do {
    const std::wstring pid = data.cFileName;
    if (pid.empty() || pid.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    std::string commandLine = e2e::ReadBytes(L"Z:\\proc\\" + pid + L"\\cmdline");
    std::transform(commandLine.begin(), commandLine.end(), commandLine.begin(), ::tolower);
    if (commandLine.find(wanted) != std::string::npos) found = pid;
  } while (found.empty() && FindNextFileW(find.get(), &data));
  return found;
}

double SchedulerSeconds(const std::wstring& pid) {
  if (pid.empty()) return 0;
  const std::wstring tasks = L"Z:\\proc\\" + pid + L"\\task\\";
  WIN32_FIND_DATAW data;
  tarvelle::sys::UniqueFind find(FindFirstFileW((tasks + L"*").c_str(), &data));
  if (!find) return 0;
  double total = 0;
  do {
    const std::wstring tid = data.cFileName;
    if (tid.empty() || tid.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    total += strtod(e2e::ReadBytes(tasks + tid + L"\\schedstat").c_str(), nullptr) / 1e9;
  } while (FindNextFileW(find.get(), &data));
  return total;
}

// Timer messages this thread receives in that time on a 1 ms timer: the system's real tick rate.
long CountTicks(double seconds) {
  const UINT_PTR timer = SetTimer(nullptr, 0, 1, nullptr);
  long ticks = 0;
  const double start = Now();
  MSG msg;
  while (Now() - start < seconds && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER) ++ticks;
    DispatchMessageW(&msg);
  }
  KillTimer(nullptr, timer);
  return ticks;
}

const char* Met(bool met) { return met ? "yes" : "no"; }

void Row(const char* figure, const std::string& value, const char* target, const char* met) {
  printf("| %s | %s | %s | %s |\n", figure, value.c_str(), target, met);
  fflush(stdout);
}

std::string Format(const char* format, double a, double b = 0, double c = 0) {
  char text[256];
  snprintf(text, sizeof text, format, a, b, c);
  return text;
}

const std::wstring kTarvelle = WindowsPath(TARVELLE_EXE);
const std::wstring kBare = WindowsPath(BARE_EXE);
const std::wstring kBareStyled = WindowsPath(BARE_STYLED_EXE);
const std::wstring kFloor = WindowsPath(FLOOR_EXE);
const std::wstring kCli = WindowsPath(TARVELLE_CLI_EXE);
const std::wstring kWriteFloor = WindowsPath(WRITE_FLOOR_EXE);

void IdleCpu() {
  constexpr double kSeconds = 30;
  // Both at once, so they share the same load and the same timer.
  Child tarvelle(kTarvelle), bare(kBare);
  if (!tarvelle.WaitVisible(L"TFormPrincipal") || !bare.WaitVisible(L"BareWindow")) {
    fprintf(stderr, "a window did not come up\n");
    return;
  }
  Sleep(2000);  // past start-up work
  const std::wstring tarvellePid = UnixPidOf(kTarvelle), barePid = UnixPidOf(kBare);
  if (tarvellePid.empty() || barePid.empty()) fprintf(stderr, "cannot find the children in /proc\n");
  const double t0 = SchedulerSeconds(tarvellePid), b0 = SchedulerSeconds(barePid);
  const double pt0 = CpuSeconds(tarvelle.Process()), pb0 = CpuSeconds(bare.Process());
  const double start = Now();
  const long ticks = CountTicks(kSeconds);
  const double elapsed = Now() - start;
  const double t = SchedulerSeconds(tarvellePid) - t0, b = SchedulerSeconds(barePid) - b0;
  const double pt = CpuSeconds(tarvelle.Process()) - pt0, pb = CpuSeconds(bare.Process()) - pb0;
  const double ratio = b > 0 ? t / b : 0;
  Row("Idle CPU, Tarvelle.exe (x64), 30 s", Format("%.4f s (%.3f %% of a core)", t, 100 * t / elapsed), "", "");
  Row("Idle CPU, bare 1 ms timer window, 30 s", Format("%.4f s (%.3f %% of a core)", b, 100 * b / elapsed), "", "");
  Row("Idle CPU ratio, Tarvelle / bare", Format("%.2f", ratio), "≤ 1.1", Met(ratio <= 1.1));
  Row("Same, as Wine's GetProcessTimes reports it (not usable: see below)",
      Format("%.3f s / %.3f s", pt, pb), "", "");
  Row("Timer ticks in 30 s (counted on a 1 ms timer)", Format("%.0f (%.2f ms each)", ticks, 1000 * elapsed / ticks),
      "", "");
  Row("Rule pass cost per tick, (Tarvelle − bare) / ticks", Format("%.1f µs", ticks ? 1e6 * (t - b) / ticks : 0),
      "", "");
}

// From CreateProcessW to the window visible once the program waits for input.
double StartOnce(const std::wstring& path, const wchar_t* className) {
  const double start = Now();
  Child child(path);
  WaitForInputIdle(child.Process(), 30000);
  if (!child.WaitVisible(className)) return -1;
  return Now() - start;
}

void Startup() {
  // Interleaved, so load from elsewhere falls on all alike; 15 of each, since on a shared machine
  // a median of 7 moved by a tenth from run to run.
  constexpr int kRuns = 15;
  // Unmeasured first starts: they fill the caches for the runs that follow, for both alike.
  StartOnce(kTarvelle, L"TFormPrincipal");
  StartOnce(kBare, L"BareWindow");
  StartOnce(kBareStyled, L"BareWindow");
  StartOnce(kFloor, L"FloorMain");
  std::vector<double> t, b, s, f;
  for (int i = 0; i < kRuns; ++i) {
    t.push_back(StartOnce(kTarvelle, L"TFormPrincipal"));
    b.push_back(StartOnce(kBare, L"BareWindow"));
    s.push_back(StartOnce(kBareStyled, L"BareWindow"));
    f.push_back(StartOnce(kFloor, L"FloorMain"));
  }
  const double mt = Median(t), mb = Median(b), ms = Median(s), mf = Median(f), ratio = mt / mb;
  Row("Start-up to window ready, Tarvelle.exe (median of 15)", Format("%.1f ms", 1000 * mt), "", "");
  Row("Start-up to window ready, bare window (median of 15)", Format("%.1f ms", 1000 * mb), "", "");
  Row("Start-up ratio, Tarvelle / bare", Format("%.2f", ratio), "≤ 1.2", Met(ratio <= 1.2));
  Row("Start-up, bare window with Tarvelle's manifest and common controls (median of 15)",
      Format("%.1f ms", 1000 * ms), "", "");
  Row("Start-up ratio, Tarvelle / that styled bare window", Format("%.2f", mt / ms), "", "");
  Row("Start-up, the same windows and controls by direct CreateWindowExW calls (median of 15)",
      Format("%.1f ms", 1000 * mf), "", "");
  Row("Start-up ratio, Tarvelle / those direct calls: the layer's own cost", Format("%.2f", mt / mf), "≤ 1.05",
      Met(mt / mf <= 1.05));
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE opened = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return false;
  e2e::UniqueFile file(opened);
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

// Many sections of keys, with [setup] half-way through.
std::string BigProfile(size_t megabytes) {
  const size_t size = megabytes << 20;
  std::string text;
  text.reserve(size + 4096);
  char line[128];
  bool setupWritten = false;
  for (int section = 0; text.size() < size; ++section) {
    if (!setupWritten && text.size() >= size / 2) {
      text += "[setup]\r\nwm=0\r\ngrmf=0\r\ngrmode=0\r\nother=1\r\n\r\n";
      setupWritten = true;
    }
    snprintf(line, sizeof line, "[section%06d]\r\n", section);
    text += line;
    for (int key = 0; key < 12; ++key) {
      snprintf(line, sizeof line, "key%02d=value %06d.%02d of the generated profile\r\n", key, section, key);
      text += line;
    }
    text += "\r\n";
  }
  return text;
}

bool Configured(const std::wstring& path) {
  return e2e::ReadBytes(path).find("\r\n[setup]\r\nwm=134\r\ngrmf=4\r\ngrmode=1\r\n") != std::string::npos;
}

// From CreateProcessW to the program's end; -1 when it did not end well.
double RunToEnd(const std::wstring& path, const std::wstring& arguments) {
  const double start = Now();
  Child child(path, arguments);
  DWORD code = 1;
  if (WaitForSingleObject(child.Process(), 120000) != WAIT_OBJECT_0 || !GetExitCodeProcess(child.Process(), &code) ||
      code != 0)
    return -1;
  return Now() - start;
}

// Each writer as a program of its own, started the same way, on a fresh copy of the same file
// under a new name each time, so no run finds the file the way another left it.
void Configure() {
  constexpr int kRuns = 5;
  const size_t kSizes[] = {1, 10, 50};
  e2e::TempFolder folder;
  const std::wstring master = folder.Path() + L"\\master.txt";
  std::vector<double> perMb;
  for (size_t mb : kSizes) {
    const std::string bytes = BigProfile(mb);
    WriteBytes(master, bytes);
    const double actualMb = static_cast<double>(bytes.size()) / (1 << 20);
    enum Writer { kRename, kInPlace, kFloor, kPlatform, kWriters };
    std::vector<double> times[kWriters];
    bool allWritten = true;
    int fresh = 0;
    for (int run = 0; run < kRuns; ++run) {
      for (int writer = 0; writer < kWriters; ++writer) {
        const std::wstring stem = L"t" + std::to_wstring(++fresh);
        const std::wstring path = folder.Path() + L"\\" + stem + L".ini", link = path + L".link";
        CopyFileW(master.c_str(), path.c_str(), FALSE);
        // A second name: the press rewrites the file in place, with its record.
        if (writer == kInPlace) CreateHardLinkW(link.c_str(), path.c_str(), nullptr);
        const std::wstring quoted = L"\"" + path + L"\"";
        const double seconds =
            writer == kFloor      ? RunToEnd(kWriteFloor, L"rewrite " + quoted)
            : writer == kPlatform ? RunToEnd(kWriteFloor, L"platform " + quoted)
                                  : RunToEnd(kCli, L"--edition 16 --driver standard --dir \"" + folder.Path() +
                                                       L"\" --name " + stem);
        times[writer].push_back(seconds);
        allWritten = allWritten && seconds > 0 && (writer == kFloor || Configured(path));
        DeleteFileW(path.c_str());
        DeleteFileW(link.c_str());
      }
    }
    double median[kWriters];
    for (int writer = 0; writer < kWriters; ++writer) median[writer] = Median(times[writer]);
    perMb.push_back(1000 * median[kRename] / actualMb);
    const auto figure = [&](const char* what) {
      char text[200];
      snprintf(text, sizeof text, "%s, %zu MB%s", what, mb, allWritten ? "" : " [a write went wrong]");
      return std::string(text);
    };
    const auto time = [&](Writer w) { return Format("%.1f ms (%.2f ms/MB)", 1000 * median[w], 1000 * median[w] / actualMb); };
    Row(figure("Press by Tarvelle-cli.exe, plain file: rename (median of 5)").c_str(), time(kRename), "", "");
    Row(figure("Press by Tarvelle-cli.exe, file with a second name: in place, with its record").c_str(), time(kInPlace), "", "");
    Row(figure("Floor: read whole, write beside, flush, rename").c_str(), time(kFloor), "", "");
    Row(figure("Same 3 keys by WritePrivateProfileStringW").c_str(), time(kPlatform), "", "");
    const double rename = median[kRename] / median[kFloor], inPlace = median[kInPlace] / median[kFloor];
    // The large file's targets are the tighter ones: at 1 MB the program's start weighs most.
    const bool large = mb >= 50;
    const double renameMost = large ? 1.25 : 1.5, inPlaceMost = large ? 2 : 2.5;
    Row(figure("Press / floor, rename").c_str(), Format("%.2f", rename), Format("≤ %g", renameMost).c_str(),
        Met(rename <= renameMost));
    Row(figure("Press / floor, in place").c_str(), Format("%.2f", inPlace), Format("≤ %g", inPlaceMost).c_str(),
        Met(inPlace <= inPlaceMost));
    const double platform = median[kRename] / median[kPlatform];
    Row(figure("Press (rename) / platform's writer").c_str(), Format("%.2f", platform), "< 1", Met(platform < 1));
  }
  DeleteFileW(master.c_str());
  // Linear when the cost per MB does not grow with the size; 1 MB is the most skewed by the
  // program's start, so the two big files are compared.
  const double growth = perMb[2] / perMb[1];
  Row("Growth: press ms/MB at 50 MB / ms/MB at 10 MB", Format("%.2f", growth), "≈ 1 (linear), ≤ 1.2",
      Met(growth <= 1.2));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring only = argc > 1 ? argv[1] : L"";
  try {
    if (only.empty() || only == L"idle") IdleCpu();
    if (only.empty() || only == L"startup") Startup();
    if (only.empty() || only == L"configure") Configure();
  } catch (const std::exception& error) {
    fprintf(stderr, "bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
