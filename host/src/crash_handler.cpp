/*
 * Records a fatal signal in a small text file and hands it to telemetry at a later start.
 * installCrashHandler prepares the paths, the spare stack and the signal actions while the process
 * is healthy, so the handler needs only static data and plain system calls. It writes to a ".part"
 * file and renames it when finished. Nothing is recorded until setCrashCaptureEnabled(true).
 * Later, sendPendingCrashReport takes the file, deletes it and passes it on if telemetry is
 * enabled.
 */
#include "crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace folio::host {

namespace {

constexpr const char* kReportName = "crash-report.txt";
// Applied when the report is read back, not while the handler writes it.
constexpr std::size_t kMaxReportBytes = 256 * 1024;
constexpr std::array<int, 5> kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything the handler touches is prepared beforehand: it may not allocate or lock.
char gReportPath[PATH_MAX];
// An empty string here also means that no report can be written; the handler tests its first
// character.
char gPartPath[PATH_MAX];
std::atomic<bool> gCapture{false};
std::atomic<bool> gInstalled{false};
// Static, so it is there when the normal stack is used up. An alternate stack belongs to one
// thread: the one that calls installCrashHandler.
alignas(16) char gAltStack[64 * 1024];

// An atomic that used a lock inside could deadlock in the handler if the signal arrived while that
// lock was held.
static_assert(std::atomic<bool>::is_always_lock_free);

const char* signalName(int signal) {
  switch (signal) {
  case SIGSEGV:
    return "SIGSEGV";
  case SIGBUS:
    return "SIGBUS";
  case SIGFPE:
    return "SIGFPE";
  case SIGILL:
    return "SIGILL";
  case SIGABRT:
    return "SIGABRT";
  default:
    return "SIGNAL";
  }
}

// write() may take only part of the text, so the loop goes on from where it stopped. On an error
// it gives up quietly, as a handler has nobody to tell.
void writeAll(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n <= 0)
      return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Formats by hand, since the printf family isn't async-signal-safe. Digits are filled in from the
// end: 11 puts '1' at index 14, then at 13, and printing starts there. The do-while makes 0 print
// as "0".
void writeNumber(int fd, int value) {
  char digits[16];
  int at = 15;
  digits[at] = '\0';
  // Negating as unsigned also works for the smallest int, whose positive value doesn't fit in an
  // int.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0 && at > 1);
  if (value < 0)
    digits[--at] = '-';
  writeText(fd, digits + at);
}

// If capture is off or the file can't be opened, it goes straight to raise(). The signal is
// blocked while its handler runs, so the raised one takes effect when the handler returns.
void onFatalSignal(int signal, siginfo_t*, void*) {
  if (gCapture.load(std::memory_order_relaxed) && gPartPath[0] != '\0') {
    // O_TRUNC clears what an interrupted earlier write left behind, and mode 0600 keeps the report
    // to its owner.
    const int fd = ::open(gPartPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      writeText(fd, "signal ");
      writeNumber(fd, signal);
      writeText(fd, " ");
      writeText(fd, signalName(signal));
      writeText(fd, "\n");
      void* frames[64];
      const int count = ::backtrace(frames, 64);
      ::backtrace_symbols_fd(frames, count, fd);
      ::close(fd);
      // Whole or not at all: the next start never reads half a report.
      ::rename(gPartPath, gReportPath);
    }
  }
  // SA_RESETHAND restored the default action; raising again ends the process as the signal
  // would have (with its exit status and, where enabled, the system's own core file).
  ::raise(signal);
}

// The + 1 is for the terminating zero. A path that is too long becomes an empty string, not a cut
// one that would name another file.
bool copyPath(char* target, const std::filesystem::path& path) {
  const std::string text = path.string();
  if (text.size() + 1 > PATH_MAX) {
    target[0] = '\0';
    return false;
  }
  std::memcpy(target, text.c_str(), text.size() + 1);
  return true;
}

} // namespace

std::filesystem::path crashReportPath(const std::filesystem::path& dataDirectory) {
  return dataDirectory / kReportName;
}

void installCrashHandler(const std::filesystem::path& dataDirectory) {
  const std::filesystem::path report = crashReportPath(dataDirectory);
  std::filesystem::path part = report;
  part += ".part";
  // ".part" adds five characters, so the report path can fit while this one doesn't. If either
  // fails, recording is switched off as a whole.
  if (!copyPath(gReportPath, report) || !copyPath(gPartPath, part))
    gPartPath[0] = '\0';
  // exchange returns the old value, so only the first call goes on to install the handlers. Later
  // calls just update the two paths.
  if (gInstalled.exchange(true))
    return;
  // backtrace() loads its unwinder on first use, which allocates: do that now, not in the
  // handler.
  void* warmUp[4];
  ::backtrace(warmUp, 4);
  stack_t stack{};
  stack.ss_sp = gAltStack;
  stack.ss_size = sizeof gAltStack;
  // A stack overflow leaves no room on the thread's own stack for the handler.
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = onFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals)
    ::sigaction(signal, &action, nullptr);
}

void setCrashCaptureEnabled(bool enabled) { gCapture.store(enabled); }

// Each report is handed out once, because reading it also deletes it. Nothing is returned when
// there is no regular file at the path.
std::optional<std::string> takeCrashReport(const std::filesystem::path& dataDirectory) {
  const std::filesystem::path path = crashReportPath(dataDirectory);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return std::nullopt;
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
  }
  // Cutting the end keeps the signal line and the innermost frames, which are written first.
  if (text.size() > kMaxReportBytes)
    text.resize(kMaxReportBytes);
  // Failures to delete are ignored through the error code, so the text already read is still
  // returned.
  std::filesystem::remove(path, error);
  std::filesystem::path part = path;
  part += ".part";
  std::filesystem::remove(part, error);
  return text;
}

// The report is taken before the opt-in is checked, so with telemetry off it is deleted unsent and
// not kept for later. Telemetry's enabled state must therefore be set before this call.
void sendPendingCrashReport(telemetry::Telemetry& telemetry,
                            const std::filesystem::path& dataDirectory) {
  const std::optional<std::string> text = takeCrashReport(dataDirectory);
  if (!text || !telemetry.isTelemetryEnabled())
    return;
  if (auto report = telemetry::reportFromCrashFile(*text))
    telemetry.captureError(*report);
}

} // namespace folio::host
