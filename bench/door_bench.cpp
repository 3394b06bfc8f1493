// The door's cost on a real line: the CPU it uses while it waits at a prompt, and how fast it
// sends a large display file to a caller on a pseudo-terminal compared with writing the same
// bytes straight to that terminal.
//
//   door_bench [seconds of waiting, default 60]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using brimwold::testing::ChildProgram;
using brimwold::testing::Pty;
using brimwold::testing::TempDir;

constexpr std::size_t kFileBytes = 1 << 20;
const char kTitlePause[] = "Press any key to continue";
const char kHelpPrompt[] = " (y or N) ";
const char kAfterFile[] = "Press (Enter) to continue:";

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// User and system time of a process in seconds, from /proc.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Lines of 79 characters, CR LF, until 1 MiB.
std::string LargeDisplayFile() {
  std::string text;
  for (int n = 0; text.size() < kFileBytes; ++n) {
    std::string line = "Line " + std::to_string(n) + " ";
    while (line.size() < 79) line += static_cast<char>('a' + line.size() % 26);
    text += line + "\r\n";
  }
  text.resize(kFileBytes);
  return text;
}

// Reads the master side until `bytes` have arrived; the seconds it took.
double Drain(Pty& pty, std::size_t bytes) {
  double start = Seconds();
  std::size_t got = 0;
  char buffer[65536];
  while (got < bytes) {
    pollfd p{pty.master(), POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    ssize_t n = read(pty.master(), buffer, sizeof buffer);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return Seconds() - start;
}

double StraightWrite(const std::string& bytes) {
  Pty pty;
  termios raw{};
  tcgetattr(pty.slave(), &raw);
  cfmakeraw(&raw);
  tcsetattr(pty.slave(), TCSANOW, &raw);
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(pty.slave(), bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  });
  double seconds = Drain(pty, bytes.size());
  writer.join();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int waitSeconds = argc > 1 ? std::atoi(argv[1]) : 60;
  TempDir dir;
  std::filesystem::copy(BRIMWOLD_SOURCE_DIR "/demo/board", dir.Path(),
                        std::filesystem::copy_options::recursive);
  std::string file = LargeDisplayFile();
  dir.Write("vornp.hlp", file);
  dir.Write("vorn.hlp", file);

  Pty line;
  line.CloseSlave();
  // "-G": no "More:" pause, so the file streams whole.
  ChildProgram door({BRIMWOLD_BIN_DIR "/vorndoor", "VORN.CNF", "pcboard", "-G"}, dir.Path(),
                    {"TSLCOM1=" + line.SlaveName()}, -1, -1);
  if (line.ReadUntil(kTitlePause, 20000)) line.Write("\r");
  if (!line.ReadUntil(kHelpPrompt, 20000)) {
    std::fprintf(stderr, "the door did not reach the help prompt:\n%s\n", line.Output().c_str());
    return 1;
  }
  line.ReadFor(500);
  double cpuBefore = CpuSeconds(door.pid());
  double wallBefore = Seconds();
  line.ReadFor(waitSeconds * 1000);
  double cpu = CpuSeconds(door.pid()) - cpuBefore;
  double wall = Seconds() - wallBefore;
  std::printf("waiting at a prompt: %.3f s of CPU in %.1f s = %.4f %% of one core\n", cpu, wall,
              100.0 * cpu / wall);

  line.Write("y\r");
  double start = Seconds();
  bool shown = line.ReadUntil(kAfterFile, 60000);
  double doorSeconds = Seconds() - start;
  double straight = StraightWrite(file);
  std::printf("1 MiB display file to the caller: %.3f s%s; straight to the terminal: %.3f s; "
              "the door reaches %.0f %% of the straight write\n",
              doorSeconds, shown ? "" : " (not complete)", straight,
              100.0 * straight / doorSeconds);
  line.Write("\r");
  door.Signal(SIGTERM);
  door.Wait(10000);
  return shown ? 0 : 1;
}
