// Start-up time of terminal programs: each command is run on a fresh 80 x 25 pseudo-terminal,
// and the time from its exec to the first byte it writes there is taken, and to the last byte
// of its first screen: the last before the output is quiet for 50 ms (a program drawing its
// screen does not pause that long; a clock that ticks each second is not drawing it, and
// ticks within those 50 ms in one run in twenty). Once it has been quiet for 200 ms (waiting
// for a key), the CPU time it has used (/proc/PID/schedstat, exact once the process sleeps)
// and its PSS. The commands take turns, run after run, so that a change in the machine's load
// falls on all of them alike. Prints each command's median and quartiles.
//
// Usage: xel_first_byte RUNS NAME COMMAND [NAME COMMAND ...]
// Each COMMAND is a program and its arguments split at blanks, run without a shell.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

double MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The CPU time the process has had, in milliseconds; -1 when it cannot be read.
double CpuMilliseconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = -1;
  return stat >> nanoseconds ? nanoseconds / 1e6 : -1;
}

// The process's proportional set size, in KiB; -1 when it cannot be read.
long PssKilobytes(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    long kilobytes = 0;
    if (std::sscanf(line.c_str(), "Pss: %ld kB", &kilobytes) == 1) return kilobytes;
  }
  return -1;
}

// How long the output must be quiet for the first screen to count as written.
constexpr int ScreenQuietMs = 50;

struct Sample {
  double FirstByte = -1;  // ms from exec to the first byte
  double Screen = -1;     // ms from exec to the last byte of the first screen
  double Cpu = -1;        // ms of CPU for the first screen
  long Pss = -1;          // KiB, once the first screen is written
};

// Waits for output on `master` for at most `ms`; true when some came (and reads it).
bool ReadWithin(int master, int ms) {
  pollfd source{master, POLLIN, 0};
  if (poll(&source, 1, ms) <= 0 || !(source.revents & POLLIN)) return false;
  char bytes[65536];
  return read(master, bytes, sizeof bytes) > 0;
}

Sample RunOnce(const std::string& command) {
  Sample sample;
  int master = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  // The child writes the moment of its exec here; the pipe closes on the exec itself.
  int moment[2];
  if (pipe2(moment, O_CLOEXEC) != 0) return sample;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return sample;
  if (pid == 0) {
    close(moment[0]);
    const double start = MonotonicMilliseconds();
    if (write(moment[1], &start, sizeof start) != sizeof start) _exit(127);
    std::istringstream words(command);
    std::vector<std::string> arguments;
    for (std::string word; words >> word;) arguments.push_back(word);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(moment[1]);
  double start = 0;
  const bool known = read(moment[0], &start, sizeof start) == sizeof start;
  close(moment[0]);
  pollfd source{master, POLLIN, 0};
  if (known && poll(&source, 1, 3000) == 1 && (source.revents & POLLIN)) {
    sample.FirstByte = MonotonicMilliseconds() - start;
    double last = sample.FirstByte;
    while (ReadWithin(master, ScreenQuietMs)) last = MonotonicMilliseconds() - start;
    sample.Screen = last;
    while (ReadWithin(master, 200)) {
    }
    sample.Cpu = CpuMilliseconds(pid);
    sample.Pss = PssKilobytes(pid);
  }
  kill(pid, SIGTERM);
  while (ReadWithin(master, 200)) {
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return sample;
}

template <typename T>
T Quantile(std::vector<T> values, double at) {
  if (values.empty()) return T{};
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(at * static_cast<double>(values.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: %s RUNS NAME COMMAND [NAME COMMAND ...]\n", argv[0]);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  struct Program {
    std::string Name, Command;
    std::vector<double> FirstBytes, Screens, Cpus;
    std::vector<long> Psses;
    int Failed = 0;
  };
  std::vector<Program> programs;
  for (int index = 2; index + 1 < argc; index += 2) {
    programs.push_back(Program{argv[index], argv[index + 1], {}, {}, {}, {}, 0});
  }
  for (int run = 0; run < runs; ++run) {
    for (Program& program : programs) {
      const Sample sample = RunOnce(program.Command);
      if (sample.FirstByte < 0) {
        ++program.Failed;
        continue;
      }
      program.FirstBytes.push_back(sample.FirstByte);
      program.Screens.push_back(sample.Screen);
      if (sample.Cpu >= 0) program.Cpus.push_back(sample.Cpu);
      if (sample.Pss >= 0) program.Psses.push_back(sample.Pss);
    }
  }
  std::printf("%-8s %5s  %-23s  %-23s  %-7s %7s\n", "", "runs", "first byte ms (q1 med q3)",
              "first screen ms", "CPU ms", "PSS KiB");
  int status = 0;
  for (const Program& program : programs) {
    std::printf("%-8s %5zu  %7.3f %7.3f %7.3f  %7.3f %7.3f %7.3f  %7.3f %7ld\n",
                program.Name.c_str(), program.FirstBytes.size(), Quantile(program.FirstBytes, 0.25),
                Quantile(program.FirstBytes, 0.5), Quantile(program.FirstBytes, 0.75),
                Quantile(program.Screens, 0.25), Quantile(program.Screens, 0.5),
                Quantile(program.Screens, 0.75), Quantile(program.Cpus, 0.5),
                Quantile(program.Psses, 0.5));
    if (program.Failed > 0) {
      std::printf("%-8s %d runs wrote nothing within 3 s\n", program.Name.c_str(), program.Failed);
      status = 1;
    }
  }
  return status;
}
