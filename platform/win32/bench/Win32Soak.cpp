// velmorix_win32_soak.exe: Velmorix.exe's desktop makes capture after capture, without the
// capture's fixed waits and with [Alt] pressed by the soak itself, the message loop running
// between captures as it does for a user. Captures alternate between the real cursor and the
// alternate cursor color_32. A program for the tests and benchmarks (bench/soak.sh runs it under
// Wine), never shipped: the user's Velmorix.exe has no such mode.
//
// After WARM_UP captures and after CAPTURES captures it prints what the process holds, one line
// each: "after N captures: NAME VALUE ...", with
//   gdi-objects    GetGuiResources(GR_GDIOBJECTS); Wine answers that call with nothing, so
//                  there the entries in use in the process's GDI handle table (which Wine keeps
//                  where Windows keeps it, the PEB's GdiSharedHandleTable);
//   user-objects   GetGuiResources(GR_USEROBJECTS); under Wine the process's windows (top-level,
//                  message-only and their children), the USER objects the program makes;
//   handles        GetProcessHandleCount; Wine answers it with 0, so there the handle values
//                  that name an open handle (GetHandleInformation), tried upwards from the
//                  first until 1024 in a row name none (Wine gives out the lowest free one);
//   heap-kib       the memory in use on the process's heaps (HeapWalk over GetProcessHeaps):
//                  every allocation of the program (new, malloc, GlobalAlloc) and of the Windows
//                  side of its DLLs that is not given back.
// On a line of its own, "private-kib after N captures: VALUE", the private bytes
// (GetProcessMemoryInfo's PagefileUsage, the commit charge: on Windows the same as PrivateUsage;
// Wine leaves PrivateUsage at 0 and puts the process's anonymous memory there). bench/soak.sh
// shows it but does not judge it: under Wine it steps up once, by about 1.5 MiB whatever the
// screen's size, at a capture that differs from run to run (seen from the 10th to past the
// 100th), and then stays; the heaps meanwhile move by a few KiB.
// A capture that does not start, or a box that appears (a capture that failed), ends the soak
// with exit status 1.
//
// Usage: velmorix_win32_soak WARM_UP CAPTURES     (in an empty folder; it writes files there)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Project1.h"
#include "platform/win32/Win32Desktop.h"
#include "window/Unit1.h"

#include <psapi.h>
#include <winternl.h>

namespace {

class SoakDesktop : public Win32Desktop {
 public:
  explicit SoakDesktop(HINSTANCE instance) : Win32Desktop(instance) {}

  void sleep(int milliseconds) override { skipped_ms += milliseconds; }
  HeldKeys held_keys() override {
    const bool down = press_alt;
    press_alt = false;  // one press: the ticks nested in the capture see it released
    return {down, false};
  }
  int show_message_box(const MessageBoxRequest& request) override {
    std::fprintf(stderr, "velmorix_win32_soak: a box appeared: %s\n", request.text.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }

  bool press_alt = false;
  long skipped_ms = 0;
};

// Wine's GDI handle table, at the 64-bit PEB's GdiSharedHandleTable (offset 0xF8): 0x10000
// entries of 24 bytes, the object's type in byte 14 (0: free).
// GCC takes NtCurrentTeb's read through the gs segment for an access to an empty array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
long long gdi_table_entries_in_use() {
  const auto* peb = reinterpret_cast<const unsigned char*>(NtCurrentTeb()->ProcessEnvironmentBlock);
  const auto* table = *reinterpret_cast<const unsigned char* const*>(peb + 0xF8);
  if (!table) return -1;
  long long in_use = 0;
  for (int entry = 0; entry < 0x10000; ++entry)
    if (table[entry * 24 + 14] != 0) ++in_use;
  return in_use;
}
#pragma GCC diagnostic pop

long long gdi_objects() {
  SetLastError(0);
  const DWORD count = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (count == 0 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) return gdi_table_entries_in_use();
  return count;
}

BOOL CALLBACK count_own_window(HWND window, LPARAM total) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return TRUE;
  ++*reinterpret_cast<long long*>(total);
  EnumChildWindows(window, count_own_window, total);  // every level below it
  return TRUE;
}

long long own_windows() {
  long long total = 0;
  EnumWindows(count_own_window, LPARAM(&total));
  for (HWND window = nullptr; (window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr));)
    count_own_window(window, LPARAM(&total));
  return total;
}

long long user_objects() {
  SetLastError(0);
  const DWORD count = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  if (count == 0 && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) return own_windows();
  return count;
}

long long open_handles() {
  long long open = 0;
  int misses = 0;
  for (ULONG_PTR value = 4; misses < 1024; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++open;
      misses = 0;
    } else {
      ++misses;
    }
  }
  return open;
}

long long handles() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return count;
  return open_handles();
}

long long heap_kib() {
  std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 8);
  heaps.resize(GetProcessHeaps(DWORD(heaps.size()), heaps.data()));
  long long in_use = 0;
  for (HANDLE heap : heaps) {
    HeapLock(heap);
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) in_use += entry.cbData;
    HeapUnlock(heap);
  }
  return in_use / 1024;
}

void print_counts(int captures) {
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  std::printf("after %d captures: gdi-objects %lld user-objects %lld handles %lld heap-kib %lld\n", captures,
              gdi_objects(), user_objects(), handles(), heap_kib());
  std::printf("private-kib after %d captures: %llu\n", captures,
              static_cast<unsigned long long>(memory.PagefileUsage / 1024));
  std::fflush(stdout);
}

// One capture as [Alt] at a tick starts it, of the kind chosen before it as a user chooses it.
void capture(SoakDesktop& desktop, int number) {
  if (number % 2)
    Form1->Button6Click(Form1->Button6);  // the real cursor
  else
    Form1->Button1Click(Form1->Button1);  // the alternate cursor
  const long waits_before = desktop.skipped_ms;
  desktop.press_alt = true;
  Application->Dispatch([] { Form1->Timer1Timer(Form1->Timer1); });
  if (desktop.skipped_ms == waits_before) {
    std::fprintf(stderr, "velmorix_win32_soak: capture %d did not start\n", number);
    std::exit(1);
  }
}

// The captures run from a timer of their own, at its shortest interval: one per turn of the
// message loop. The capture's own round of pending messages runs this timer too: it waits.
SoakDesktop* soak_desktop = nullptr;
int warm_up = 0, captures = 0, made = 0;
bool capturing = false;

void CALLBACK next_capture(HWND, UINT, UINT_PTR timer, DWORD) {
  if (capturing || made == captures) return;
  if (made == 0) {
    Form1->RadioButton13->SetChecked(true);  // color_32
    SetTimer(nullptr, timer, USER_TIMER_MINIMUM, next_capture);
  }
  capturing = true;
  capture(*soak_desktop, ++made);
  capturing = false;
  if (made == warm_up || made == captures) print_counts(made);
  if (made == captures) {
    KillTimer(nullptr, timer);
    Application->Terminate();
  }
}

}  // namespace

int main(int argc, char** argv) {
  warm_up = argc == 3 ? std::atoi(argv[1]) : 0;
  captures = argc == 3 ? std::atoi(argv[2]) : 0;
  if (warm_up < 1 || captures <= warm_up) {
    std::fprintf(stderr, "usage: velmorix_win32_soak WARM_UP CAPTURES (0 < WARM_UP < CAPTURES)\n");
    return 2;
  }
  SoakDesktop desktop(GetModuleHandleW(nullptr));
  soak_desktop = &desktop;
  // The first after the window is up and has ticked a few times.
  const UINT_PTR timer = SetTimer(nullptr, 0, 1500, next_capture);
  const int status = Project1(desktop);
  KillTimer(nullptr, timer);
  return status;
}
