// SPDX-License-Identifier: Apache-2.0
// Runs a fuzz target without libFuzzer, for the targets that have no
// libFuzzer runtime here (the ARM cross builds): the same
// LLVMFuzzerInitialize and LLVMFuzzerTestOneInput, first on the given
// inputs, then on random inputs and mutations of them, all drawn from one
// seed that is printed, so that a run can be repeated exactly. It has no
// coverage feedback: the mutations start from the committed seeds, which
// reach every path of the targets, and write the values where the kernels'
// arithmetic turns (white, black, the rounded-down colour).
//
// Usage: fuzz_<target> [options] INPUT...
//   INPUT         a file: run it once (no fuzzing, as libFuzzer does with
//                 files); a folder: run each of its files, then fuzz from
//                 them
//   --seed N      the random seed (default: from the clock; printed)
//   --runs N      stop after N generated inputs (default: no limit)
//   --seconds N   stop after N seconds of generated inputs (default 10;
//                 0: no time limit, --runs decides)
//   --timeout N   a single input running longer than N seconds is a failure
//                 (default 60)
//   --max-length N  longest generated input in bytes (default 4096)
//   --crash-file PATH  where a failing input is written (default
//                 crash-<program name>)
//
// A failing input (a failed check, a sanitizer report, a fault on a guard
// page, a hang) is written to the crash file before the process dies as
// the failure would; running the program on that file repeats the failure.
// The input itself lies at the end of an accessible page, so a target that
// reads past its end faults.

// 32-bit programs under qemu see the host's 64-bit inode numbers: without
// these, readdir and stat fail on them (EOVERFLOW).
#define _FILE_OFFSET_BITS 64
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "guarded_memory.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// The sanitizer runtimes call this before they end the process on a report.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

// UndefinedBehaviorSanitizer's defaults here (UBSAN_OPTIONS still wins): a
// report ends in abort(), whose handler below writes the input. Its death
// callback alone is not enough: with AddressSanitizer too, GCC links both
// runtimes, each with its own callback, and the one set below is
// AddressSanitizer's.
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1:print_stacktrace=1"; }

namespace {

struct Options {
  uint64_t seed;
  bool seedGiven;
  uint64_t runs;
  unsigned seconds;
  unsigned timeout;
  size_t maxLength;
  std::string crashFile;
  std::vector<std::string> inputs;
};

// --- What a failure handler needs: set before each run, read in the
// handlers, which only call async-signal-safe functions.
const uint8_t* currentData = nullptr;
size_t currentSize = 0;
uint64_t currentRun = 0;       // 0 while the given inputs run
const char* currentFile = "";  // the given input's file
const char* crashPath = "";
const char* programName = "";
volatile sig_atomic_t reported = 0;
volatile sig_atomic_t secondsInRun = 0;
volatile sig_atomic_t secondsFuzzing = 0;
volatile sig_atomic_t fuzzing = 0;
unsigned timeoutSeconds = 60;

void writeText(const char* text) {
  size_t left = strlen(text);
  while (left > 0) {
    const ssize_t written = write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<size_t>(written);
  }
}

void writeNumber(uint64_t value) {
  char digits[24];
  char* end = digits + sizeof digits - 1;
  *end = '\0';
  char* start = end;
  do {
    *--start = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  writeText(start);
}

// The first bytes of the input in hexadecimal, 32 to a line.
void writeHexBytes(const uint8_t* data, size_t size, size_t limit) {
  static const char kDigits[] = "0123456789abcdef";
  char line[3 * 32 + 2];
  for (size_t start = 0; start < size && start < limit; start += 32) {
    size_t length = 0;
    for (size_t i = start; i < size && i < start + 32 && i < limit; ++i) {
      line[length++] = ' ';
      line[length++] = kDigits[data[i] >> 4];
      line[length++] = kDigits[data[i] & 0xF];
    }
    line[length++] = '\n';
    line[length] = '\0';
    writeText(line);
  }
  if (size > limit) writeText(" ...\n");
}

// Writes the running input to the crash file, prints it and says how to
// repeat it, once, whichever handler comes first.
void reportFailingInput(const char* what) {
  if (reported) return;
  reported = 1;
  const int file = open(crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool saved = file >= 0;
  for (size_t done = 0; saved && done < currentSize;) {
    const ssize_t written = write(file, currentData + done, currentSize - done);
    saved = written > 0;
    done += saved ? static_cast<size_t>(written) : 0;
  }
  if (file >= 0) close(file);
  writeText("\n");
  writeText(programName);
  writeText(": ");
  writeText(what);
  writeText(currentRun > 0 ? " on generated input " : " on the given input ");
  if (currentRun > 0) {
    writeNumber(currentRun);
  } else {
    writeText(currentFile);
  }
  writeText(" (");
  writeNumber(currentSize);
  writeText(" bytes)");
  if (saved) {
    writeText(", written to ");
    writeText(crashPath);
    writeText("; repeat with: ");
    writeText(programName);
    writeText(" ");
    writeText(crashPath);
  } else {
    writeText(", which could not be written to ");
    writeText(crashPath);
  }
  writeText("\n");
  writeHexBytes(currentData, currentSize, 512);
}

// The handlers that were there before ours: a sanitizer runtime's, which
// prints where the fault happened.
const int kDeadlySignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE};
struct sigaction previousActions[sizeof kDeadlySignals / sizeof kDeadlySignals[0]];

void onDeadlySignal(int signal, siginfo_t* info, void* context) {
  reportFailingInput(signal == SIGABRT   ? "abort (a failed check or a sanitizer report)"
                     : signal == SIGSEGV ? "segmentation fault (a guard page?)"
                     : signal == SIGBUS  ? "bus error"
                     : signal == SIGILL  ? "illegal instruction"
                                         : "arithmetic fault");
  for (size_t i = 0; i < sizeof kDeadlySignals / sizeof kDeadlySignals[0]; ++i) {
    const struct sigaction& previous = previousActions[i];
    if (kDeadlySignals[i] != signal) continue;
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
      previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signal);
    }
  }
  // Dies of the same signal once this handler returns.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void onSanitizerDeath() { reportFailingInput("sanitizer report"); }

// Once a second: the time limit of the run, and of the running input.
void onTick(int) {
  if (fuzzing) secondsFuzzing = secondsFuzzing + 1;
  secondsInRun = secondsInRun + 1;
  if (static_cast<unsigned>(secondsInRun) > timeoutSeconds) {
    reportFailingInput("hang (the input ran longer than --timeout)");
    _exit(1);
  }
}

// A tick a second from now on.
void startTicks() {
  const struct itimerval second = {{1, 0}, {1, 0}};
  setitimer(ITIMER_REAL, &second, nullptr);
}

void installHandlers() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_sigaction = onDeadlySignal;
  action.sa_flags = SA_SIGINFO;
  for (size_t i = 0; i < sizeof kDeadlySignals / sizeof kDeadlySignals[0]; ++i) {
    sigaction(kDeadlySignals[i], &action, &previousActions[i]);
  }
  action.sa_handler = onTick;
  action.sa_flags = SA_RESTART;
  sigaction(SIGALRM, &action, nullptr);
  startTicks();
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(onSanitizerDeath);
}

// --- Random numbers: splitmix64, so that a seed gives the same inputs on
// every target and CPU.
uint64_t randomState = 0;

uint64_t nextRandom() {
  uint64_t z = (randomState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Uniform in [0, bound), bound > 0.
size_t below(size_t bound) { return static_cast<size_t>(nextRandom() % bound); }

// Mostly short lengths, sometimes up to the limit.
size_t randomLength(size_t limit) {
  switch (below(4)) {
    case 0:
    case 1:
      return below(std::min<size_t>(limit, 32) + 1);
    case 2:
      return below(std::min<size_t>(limit, 512) + 1);
    default:
      return below(limit + 1);
  }
}

// Values written over an input: the edges of the integer types and the
// colours where the kernels' arithmetic turns, as little-endian words.
const uint32_t kInterestingWords[] = {0,          1,          0x7F,       0x80,       0xFF,       0x100,
                                      0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000,
                                      0xFFFFFFFE, 0xFFFFFFFF, 0x00FFFFFF, 0xFF000000, 0x00F05CBA, 0x80F05CBA,
                                      0x00FF0000, 0x0000FF00, 0x000000FF};

void writeWord(std::vector<uint8_t>* data, size_t at, uint32_t word, size_t width) {
  for (size_t i = 0; i < width && at + i < data->size(); ++i)
    (*data)[at + i] = static_cast<uint8_t>(word >> 8 * i);
}

// One of libFuzzer's kinds of change, applied at a random place.
void mutateOnce(std::vector<uint8_t>* data, const std::vector<std::vector<uint8_t>>& corpus,
                size_t maxLength) {
  const size_t size = data->size();
  switch (below(10)) {
    case 0:  // flip a bit
      if (size > 0) (*data)[below(size)] ^= static_cast<uint8_t>(1u << below(8));
      break;
    case 1:  // any byte
      if (size > 0) (*data)[below(size)] = static_cast<uint8_t>(nextRandom());
      break;
    case 2: {  // an interesting value, 1, 2, 3 or 4 bytes of it
      if (size == 0) break;
      const uint32_t word = kInterestingWords[below(sizeof kInterestingWords / sizeof kInterestingWords[0])];
      writeWord(data, below(size), word, 1 + below(4));
      break;
    }
    case 3: {  // one interesting word repeated, aligned to 4 bytes: a run of one colour
      if (size < 4) break;
      const uint32_t word = kInterestingWords[below(sizeof kInterestingWords / sizeof kInterestingWords[0])];
      const size_t start = below(size) & ~size_t{3};
      const size_t words = 1 + below(64);
      for (size_t w = 0; w < words; ++w) writeWord(data, start + 4 * w, word, 4);
      break;
    }
    case 4: {  // add a small amount to a 1, 2 or 4 byte integer
      if (size == 0) break;
      const size_t width = size_t{1} << below(3);
      const size_t at = below(size);
      uint32_t value = 0;
      for (size_t i = 0; i < width && at + i < size; ++i)
        value |= static_cast<uint32_t>((*data)[at + i]) << 8 * i;
      value += static_cast<uint32_t>(below(33)) - 16u;
      writeWord(data, at, value, width);
      break;
    }
    case 5: {  // erase bytes
      if (size == 0) break;
      const size_t at = below(size);
      const size_t count = 1 + below(std::min<size_t>(size - at, 64));
      data->erase(data->begin() + static_cast<ptrdiff_t>(at),
                  data->begin() + static_cast<ptrdiff_t>(at + count));
      break;
    }
    case 6: {  // insert random bytes, or one byte repeated
      if (size >= maxLength) break;
      const size_t count = 1 + below(std::min<size_t>(maxLength - size, 64));
      const bool repeated = below(2) == 0;
      const uint8_t fill = static_cast<uint8_t>(nextRandom());
      std::vector<uint8_t> inserted(count);
      for (uint8_t& byte : inserted) byte = repeated ? fill : static_cast<uint8_t>(nextRandom());
      data->insert(data->begin() + static_cast<ptrdiff_t>(below(size + 1)), inserted.begin(), inserted.end());
      break;
    }
    case 7: {  // copy a part of the input over another place in it
      if (size < 2) break;
      const size_t from = below(size);
      const size_t to = below(size);
      const size_t count = 1 + below(std::min(size - from, size - to));
      memmove(data->data() + to, data->data() + from, count);
      break;
    }
    case 8: {  // the head of this input, the tail of another
      const std::vector<uint8_t>& other = corpus[below(corpus.size())];
      const size_t keep = below(size + 1);
      const size_t from = below(other.size() + 1);
      data->resize(keep);
      data->insert(data->end(), other.begin() + static_cast<ptrdiff_t>(from), other.end());
      if (data->size() > maxLength) data->resize(maxLength);
      break;
    }
    default:  // truncate: the input's end decides the rest (fuzz_input.h)
      data->resize(below(size + 1));
      break;
  }
}

// The next generated input: one in eight wholly random, the others a
// given input changed one to sixteen times.
void generateInput(std::vector<uint8_t>* data, const std::vector<std::vector<uint8_t>>& corpus,
                   size_t maxLength, uint64_t* randomCount) {
  if (corpus.empty() || below(8) == 0) {
    ++*randomCount;
    data->resize(randomLength(maxLength));
    for (uint8_t& byte : *data) byte = static_cast<uint8_t>(nextRandom());
    return;
  }
  *data = corpus[below(corpus.size())];
  if (data->size() > maxLength) data->resize(maxLength);
  const size_t changes = size_t{1} << below(5);
  for (size_t i = 0; i < changes; ++i) mutateOnce(data, corpus, maxLength);
}

GuardedRegion inputRegion;

// The target sees the input at the end of an accessible page.
void runInput(const std::vector<uint8_t>& input, uint64_t run) {
  uint8_t* placed = placeGuarded(&inputRegion, input.size(), 0);
  if (!input.empty()) memcpy(placed, input.data(), input.size());
  currentData = placed;
  currentSize = input.size();
  currentRun = run;
  secondsInRun = 0;
  LLVMFuzzerTestOneInput(placed, input.size());
}

bool readFile(const std::string& path, std::vector<uint8_t>* data) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  data->clear();
  uint8_t buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) data->insert(data->end(), buffer, buffer + got);
  const bool ok = ferror(file) == 0;
  fclose(file);
  return ok;
}

// The regular files of a folder, by name.
bool listFolder(const std::string& path, std::vector<std::string>* files) {
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) return false;
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(folder);
    if (entry == nullptr) break;
    struct stat status;
    const std::string file = path + "/" + entry->d_name;
    if (stat(file.c_str(), &status) != 0) {
      closedir(folder);
      return false;
    }
    if (S_ISREG(status.st_mode)) names.push_back(file);
  }
  const bool listed = errno == 0;
  closedir(folder);
  if (!listed) return false;
  std::sort(names.begin(), names.end());
  files->insert(files->end(), names.begin(), names.end());
  return true;
}

void usage() {
  fprintf(stderr,
          "usage: %s [--seed N] [--runs N] [--seconds N] [--timeout N] [--max-length N]\n"
          "       [--crash-file PATH] INPUT...\n"
          "  INPUT: a file (run once) or a folder (run each file, then fuzz from them)\n",
          programName);
  exit(2);
}

bool parseNumber(const char* text, uint64_t* value) {
  char* end = nullptr;
  *value = strtoull(text, &end, 0);
  return text[0] != '\0' && *end == '\0';
}

Options parseOptions(int argc, char** argv) {
  Options options = {0, false, 0, 10, 60, 4096, std::string("crash-") + programName, {}};
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--", 0) != 0) {
      options.inputs.push_back(argument);
      continue;
    }
    if (i + 1 >= argc) usage();
    const char* value = argv[++i];
    uint64_t number = 0;
    if (argument == "--crash-file") {
      options.crashFile = value;
    } else if (!parseNumber(value, &number)) {
      usage();
    } else if (argument == "--seed") {
      options.seed = number;
      options.seedGiven = true;
    } else if (argument == "--runs") {
      options.runs = number;
    } else if (argument == "--seconds") {
      options.seconds = static_cast<unsigned>(number);
    } else if (argument == "--timeout") {
      options.timeout = static_cast<unsigned>(number);
    } else if (argument == "--max-length") {
      options.maxLength = static_cast<size_t>(number);
    } else {
      usage();
    }
  }
  if (options.inputs.empty()) usage();
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const char* slash = strrchr(argv[0], '/');
  programName = slash != nullptr ? slash + 1 : argv[0];
  Options options = parseOptions(argc, argv);
  crashPath = options.crashFile.c_str();
  timeoutSeconds = options.timeout;
  if (!options.seedGiven) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    options.seed = (static_cast<uint64_t>(now.tv_sec) * 1000000007u) ^ static_cast<uint64_t>(now.tv_nsec) ^
                   static_cast<uint64_t>(getpid());
  }
  randomState = options.seed;

  // Files alone are run once; folders are run, then fuzzed from.
  std::vector<std::string> files;
  bool fuzz = false;
  for (const std::string& input : options.inputs) {
    struct stat status;
    if (stat(input.c_str(), &status) != 0) {
      fprintf(stderr, "%s: cannot read %s: %s\n", programName, input.c_str(), strerror(errno));
      return 2;
    }
    if (S_ISDIR(status.st_mode)) {
      fuzz = true;
      if (!listFolder(input, &files)) {
        fprintf(stderr, "%s: cannot list %s: %s\n", programName, input.c_str(), strerror(errno));
        return 2;
      }
    } else {
      files.push_back(input);
    }
  }
  std::vector<std::vector<uint8_t>> corpus(files.size());
  size_t longest = options.maxLength;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!readFile(files[i], &corpus[i])) {
      fprintf(stderr, "%s: cannot read %s\n", programName, files[i].c_str());
      return 2;
    }
    longest = std::max(longest, corpus[i].size());
  }

  reserveGuardedRegion(&inputRegion, longest);
  installHandlers();
  LLVMFuzzerInitialize(&argc, &argv);
  if (fuzz)
    printf("%s: seed %llu (repeat with --seed %llu)\n", programName,
           static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(options.seed));
  fflush(stdout);

  for (size_t i = 0; i < corpus.size(); ++i) {
    currentFile = files[i].c_str();
    runInput(corpus[i], 0);
  }
  printf("%s: %zu given inputs passed\n", programName, corpus.size());
  if (!fuzz) return 0;

  struct timespec started, ended;
  clock_gettime(CLOCK_MONOTONIC, &started);
  std::vector<uint8_t> input;
  uint64_t run = 0;
  uint64_t randomCount = 0;
  startTicks();
  fuzzing = 1;
  while ((options.runs == 0 || run < options.runs) &&
         (options.seconds == 0 || static_cast<unsigned>(secondsFuzzing) < options.seconds) &&
         (options.runs != 0 || options.seconds != 0)) {
    generateInput(&input, corpus, options.maxLength, &randomCount);
    runInput(input, ++run);
  }
  fuzzing = 0;
  clock_gettime(CLOCK_MONOTONIC, &ended);
  const double seconds = static_cast<double>(ended.tv_sec - started.tv_sec) +
                         1e-9 * static_cast<double>(ended.tv_nsec - started.tv_nsec);
  printf(
      "%s: %llu generated inputs passed (%llu random, %llu mutated) in %.1f s, %.0f per second, seed %llu\n",
      programName, static_cast<unsigned long long>(run), static_cast<unsigned long long>(randomCount),
      static_cast<unsigned long long>(run - randomCount), seconds, seconds > 0 ? run / seconds : 0.0,
      static_cast<unsigned long long>(options.seed));
  return 0;
}
