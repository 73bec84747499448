// Kills a writer process at random moments, hundreds of times, and checks after every kill that
// each target file holds one whole generation of its content (the old or the new, never a mix or
// a torn write), that a transaction cut short is reported by the next open, and that the open
// sweeps the temporary files the kill left behind.
//
// The writer is this same test binary, started again with a filter that selects the disabled
// writer test below and an environment variable naming the project folder.

#include "storage/file_io.h"
#include "storage/file_system.h"
#include "storage/transaction.h"

#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace folio::storage {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::ScratchDir;

constexpr const char* kProjectEnv = "FOLIO_CRASH_PROJECT";
constexpr const char* kStartEnv = "FOLIO_CRASH_START";
constexpr const char* kReadyFdEnv = "FOLIO_CRASH_READY_FD";
constexpr int kReadyFd = 100;

// Written together in one transaction, in this order.
const std::vector<std::string> kTransactionFiles = {"content/body/chapter/001--a.md",
                                                    "content/body/chapter/002--b.md",
                                                    "reference/characters/c.json"};
// Written alone, just before each transaction.
const std::string kSoloFile = "project.json";

/// The content of `file` at generation `generation`: a header, a payload whose size and bytes
/// depend on both, and a trailer. Sizes vary so a torn write cannot look whole.
std::string contentFor(long generation, const std::string& file) {
  std::seed_seq seed{static_cast<unsigned>(generation),
                     static_cast<unsigned>(std::hash<std::string>{}(file))};
  std::mt19937 random(seed);
  std::string out = "gen=" + std::to_string(generation) + "\n";
  std::size_t size = 200 + random() % 60000;
  for (std::size_t i = 0; i < size; ++i)
    out.push_back(static_cast<char>('a' + random() % 26));
  out += "\nend=" + std::to_string(generation) + "\n";
  return out;
}

/// The generation a file holds, or -1 when it is not exactly one generation's content.
long generationOf(const fs::path& path, const std::string& file) {
  std::string text = readBytes(path);
  if (!text.starts_with("gen="))
    return -1;
  long generation = std::strtol(text.c_str() + 4, nullptr, 10);
  return text == contentFor(generation, file) ? generation : -1;
}

Status writeGeneration(const std::string& project, long generation) {
  if (auto s = writeFile(project, kSoloFile, contentFor(generation, kSoloFile)); !s)
    return s;
  return withTransaction(
      project, {{"operation", "crashTest"}, {"generation", generation}}, [&]() -> Status {
        for (const auto& file : kTransactionFiles) {
          if (auto s = writeFile(project, file, contentFor(generation, file)); !s)
            return s;
        }
        return {};
      });
}

TEST(StorageCrashWriter, DISABLED_WriteLoop) {
  const char* project = std::getenv(kProjectEnv);
  const char* start = std::getenv(kStartEnv);
  if (!project || !start)
    GTEST_SKIP() << "run by StorageCrash.KilledWritersLeaveOldOrNewContent";
  char ready = 'r';
  ASSERT_EQ(::write(kReadyFd, &ready, 1), 1);
  ::close(kReadyFd);
  for (long generation = std::atol(start);; ++generation) {
    Status s = writeGeneration(project, generation);
    if (!s) {
      std::fprintf(stderr, "writer failed: %s\n", s.error().message.c_str());
      std::_Exit(2);
    }
  }
}

/// Starts the writer, waits until it runs, lets it write for `delay`, and kills it.
void runAndKill(const std::string& project, long start, std::chrono::microseconds delay) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<std::string> args = {self, "--gtest_filter=StorageCrashWriter.DISABLED_WriteLoop",
                                   "--gtest_also_run_disabled_tests"};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    env.emplace_back(*e);
  env.push_back(std::string(kProjectEnv) + "=" + project);
  env.push_back(std::string(kStartEnv) + "=" + std::to_string(start));
  env.push_back(std::string(kReadyFdEnv) + "=" + std::to_string(kReadyFd));
  std::vector<char*> argv, envp;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  int devnull = ::open("/dev/null", O_WRONLY);

  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(ready[1], kReadyFd);
    ::dup2(devnull, STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(ready[1]);
  ::close(devnull);
  pollfd wait{ready[0], POLLIN, 0};
  int polled = ::poll(&wait, 1, 20000);
  char byte = 0;
  bool started = polled == 1 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (started) {
    ::usleep(static_cast<useconds_t>(delay.count()));
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(started) << "the writer did not start";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the writer stopped on its own: " << status;
}

bool hasLeftovers(const fs::path& dir) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (isLeftoverTempName(it->path().filename().string()))
      return true;
  }
  return false;
}

TEST(StorageCrash, KilledWritersLeaveOldOrNewContent) {
  ScratchDir scratch;
  const fs::path project = scratch / "novel";
  const std::string dir = project.string();
  fs::create_directories(project);
  // Kills must land anywhere within a generation, however fast this disk syncs: time a few and
  // take the median, so one slow sync does not stretch every wait.
  std::vector<long> samples;
  for (long generation = -4; generation <= 0; ++generation) {
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(writeGeneration(dir, generation).ok());
    samples.push_back(static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count()));
  }
  std::sort(samples.begin(), samples.end());
  const long span = std::min(samples[samples.size() / 2], 25'000L);

  std::mt19937 random(12345);
  std::uniform_int_distribution<long> delayUs(0, 3 * span + 2000);
  const int kKills = 220;
  long next = 1;
  long lastSolo = 0;
  std::vector<long> last(kTransactionFiles.size(), 0);
  int interrupted = 0, sweptRuns = 0, mixed = 0;
  auto began = std::chrono::steady_clock::now();

  for (int kill = 0; kill < kKills; ++kill) {
    ASSERT_NO_FATAL_FAILURE(runAndKill(dir, next, std::chrono::microseconds(delayUs(random))));

    // What the next open of the project sees.
    OpenCheck open = checkProjectOnOpen(dir);
    if (open.removedTempFiles > 0)
      ++sweptRuns;
    EXPECT_FALSE(hasLeftovers(project / "content/body")) << "kill " << kill;
    EXPECT_FALSE(hasLeftovers(project / "reference")) << "kill " << kill;

    const long solo = generationOf(project / kSoloFile, kSoloFile);
    ASSERT_GE(solo, lastSolo) << "kill " << kill << ": " << kSoloFile << " is torn or went back";
    std::vector<long> gens;
    for (std::size_t i = 0; i < kTransactionFiles.size(); ++i) {
      long g = generationOf(project / kTransactionFiles[i], kTransactionFiles[i]);
      ASSERT_GE(g, last[i]) << "kill " << kill << ": " << kTransactionFiles[i]
                            << " is torn or went back";
      gens.push_back(g);
    }
    // Files of one transaction are written in order, so an interrupted one leaves a prefix new.
    ASSERT_GE(gens[0], gens[1]);
    ASSERT_GE(gens[1], gens[2]);
    ASSERT_LE(gens[0] - gens[2], 1) << "kill " << kill;
    // The solo file of a generation is written just before its transaction begins.
    ASSERT_TRUE(solo == gens[0] || solo == gens[0] + 1) << "kill " << kill;

    if (open.interruptedTransaction) {
      ++interrupted;
      const OrderedJson& marker = *open.interruptedTransaction;
      ASSERT_EQ(marker.value("operation", ""), "crashTest");
      const long markedGeneration = marker.value("generation", -1L);
      // The marker names the generation being written, or the previous one when the kill came
      // after a complete transaction's last file and before the marker was removed (or before
      // the next transaction replaced it).
      const bool current = markedGeneration == solo && (gens[0] == solo || gens[0] + 1 == solo);
      const bool completedButMarked = markedGeneration + 1 == solo && gens[0] == markedGeneration &&
                                      gens[2] == markedGeneration;
      ASSERT_TRUE(current || completedButMarked) << "kill " << kill << ": marker " << marker.dump()
                                                 << " with " << kSoloFile << " at " << solo;
    } else {
      // No marker: every transaction that began also completed.
      ASSERT_EQ(gens[0], gens[2]) << "kill " << kill << ": a partial transaction without a marker";
    }
    if (gens[0] != gens[2])
      ++mixed;

    lastSolo = solo;
    last = gens;
    // The next writer carries on from the transaction: a generation whose transaction was cut
    // short is written again, the way a save is retried after a crash.
    next = gens[2] + 1;
  }

  // Rolling over: a completed transaction after the interruptions replaces and removes the marker.
  ASSERT_TRUE(writeGeneration(dir, next).ok());
  EXPECT_FALSE(readInterruptedTransaction(dir).has_value());
  for (const auto& file : kTransactionFiles)
    EXPECT_EQ(generationOf(project / file, file), next);

  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("[crash test] %d kills in %.1f s (one generation takes up to %ld us), %ld "
              "generations written, "
              "%d left a marker, %d left a partial transaction, %d left temporary files\n",
              kKills, seconds, span, next, interrupted, mixed, sweptRuns);
  // Evidence that kills landed everywhere: inside a write, between the files of a transaction,
  // and before a marker was removed.
  EXPECT_GT(sweptRuns, 0) << "no kill landed inside a write";
  EXPECT_GT(mixed, 0) << "no kill landed between the files of a transaction";
  EXPECT_GT(interrupted, 0) << "no kill landed inside a transaction";
}

} // namespace
} // namespace folio::storage
