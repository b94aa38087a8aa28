// What one wait for the next timer tick costs on the terminal machine: the wall time is about
// a tick (55 ms); the CPU time must stay near nothing, since the wait sleeps in poll().
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "platform/machine.h"

namespace {

void BM_WaitForClockTick(benchmark::State& state) {
  // A silent pipe as input, so that only the tick ends each wait.
  int ends[2];
  const int saved = dup(STDIN_FILENO);
  if (pipe(ends) != 0) return state.SkipWithError("no pipe");
  dup2(ends[0], STDIN_FILENO);
  for (auto _ : state) WaitForClockTick();
  dup2(saved, STDIN_FILENO);
  for (int fd : {saved, ends[0], ends[1]}) close(fd);
}
BENCHMARK(BM_WaitForClockTick)->Iterations(36)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
