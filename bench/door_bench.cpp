// The door's cost on a real line, as a sysop would see it:
//
// - a 1 MiB display file sent to a caller on a pseudo-terminal, against a separate process that
//   writes the same bytes straight to a raw pseudo-terminal; both start when the reader types
//   "y", both are read by the same reader, both end when the reader has the last byte, and every
//   byte is checked;
// - the same door with a local terminal (a second pseudo-terminal as the sysop's screen, which
//   the reader drains too) against the door running headless;
// - CPU per MiB, and the peak and private memory of the visit;
// - one door, and many doors at once, waiting at a prompt: CPU and wake-ups a second;
// - the save of a turn with 400 players: how long the player file's lock is held for it, when
//   the file is as the visit loaded it and when another node saved meanwhile, and for the
//   ladder bulletin after it, against the least any save does (the player file written anew);
// - sixteen doors on sixteen nodes saving their turns at once, against the same sixteen turns
//   saved one node after the other: turns a second through the save.
//
// The kinds of run are interleaved and repeated; medians are reported.
//
//   door_bench [--runs N] [--idle-seconds S] [--doors N] [--saves N] [--save-rounds N]
//              [--only file|idle|saves]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/utsname.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "door/file_access.h"
#include "game/challenge.h"
#include "game/ladder.h"
#include "game/ladder_merge.h"
#include "game/questions.h"
#include "game/standings.h"
#include "game/turn_save.h"
#include "platform/dos/file_lock.h"
#include "platform/dos/file_rewrite.h"
#include "tests/support/door_nodes.h"
#include "tests/support/game_board.h"
#include "tests/support/game_records.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using brimwold::testing::ChildProgram;
using brimwold::testing::Pty;
using brimwold::testing::TempDir;

constexpr std::size_t kFileBytes = 1 << 20;
constexpr int kLineLength = 702;
constexpr int kTimeoutMs = 30000;
const char kTitlePause[] = "Press any key to continue";
const char kHelpPrompt[] = " (y or N) ";
const char kAfterFile[] = "Press (Enter) to continue:";
const char kStraightWriter[] = "--straight-writer";

double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string ReadProc(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Nanoseconds the process has run on a CPU, user and system time together.
long long CpuNs(pid_t pid) { return std::atoll(ReadProc(pid, "schedstat").c_str()); }

// A number after `field` in a /proc file of "Name:  value" lines; 0 when missing.
long ProcField(pid_t pid, const char* file, const char* field) {
  std::istringstream lines(ReadProc(pid, file));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return 0;
}

long WakeUps(pid_t pid) {
  return ProcField(pid, "status", "voluntary_ctxt_switches:") +
         ProcField(pid, "status", "nonvoluntary_ctxt_switches:");
}

long PeakKb(pid_t pid) { return ProcField(pid, "status", "VmHWM:"); }

long PrivateKb(pid_t pid) {
  return ProcField(pid, "smaps_rollup", "Private_Clean:") +
         ProcField(pid, "smaps_rollup", "Private_Dirty:");
}

// Lines of 702 printable characters (no "$", so no code is replaced) and CR LF, 1 MiB in all.
std::string LargeDisplayFile() {
  std::string text;
  for (int n = 0; text.size() < kFileBytes; ++n) {
    std::string line = "Line " + std::to_string(n) + " ";
    while (line.size() < static_cast<std::size_t>(kLineLength)) {
      char c = static_cast<char>('!' + (n * 31 + line.size()) % 90);
      line += c == '$' ? '%' : c;
    }
    line.resize(std::min(line.size(), kFileBytes - text.size() - 2));
    text += line + "\r\n";
  }
  return text;
}

void MakeRaw(int fd) {
  termios raw{};
  tcgetattr(fd, &raw);
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);
}

// The caller's end of a line, and the sysop's terminal when there is one: reads the line until a
// text arrives, draining the sysop's terminal meanwhile so that the door never waits for it. A
// paced reader takes at most so many bytes of the line so often, as a slower caller would; the
// moments at which the sysop's screen was drawn are noted.
class Reader {
 public:
  Reader(Pty& line, Pty* local) : line_(line), local_(local) {}

  void Pace(std::size_t bytes, int everyMs) {
    paceBytes_ = bytes;
    paceSeconds_ = everyMs / 1000.0;
  }

  // True when `text` arrived within the time; the seconds at which it did are in ArrivedAt().
  bool Until(std::string_view text, int timeoutMs) {
    double end = Seconds() + timeoutMs / 1000.0;
    std::size_t from = 0;
    for (;;) {
      if (seen_.find(text, from) != std::string::npos) return true;
      from = seen_.size() > text.size() ? seen_.size() - text.size() : 0;
      double now = Seconds();
      double left = end - now;
      if (left <= 0) return false;
      bool lineDue = now >= nextLineRead_;
      double wait = lineDue ? left : std::min(left, nextLineRead_ - now);
      pollfd fds[2] = {{lineDue ? line_.master() : -1, POLLIN, 0},
                       {local_ ? local_->master() : -1, POLLIN, 0}};
      if (poll(fds, 2, static_cast<int>(wait * 1000) + 1) <= 0) continue;
      if (fds[1].revents & POLLIN) ReadLocal();
      if (fds[0].revents & POLLIN) {
        std::size_t most = paceBytes_ ? std::min(paceBytes_, sizeof buffer_) : sizeof buffer_;
        ssize_t n = read(line_.master(), buffer_, most);
        if (n > 0) {
          seen_.append(buffer_, static_cast<std::size_t>(n));
          arrivedAt_ = Seconds();
          if (paceBytes_) nextLineRead_ = arrivedAt_ + paceSeconds_;
        }
      } else if (fds[0].revents & (POLLHUP | POLLERR)) {
        return false;
      }
    }
  }
  void Type(const std::string& bytes) { line_.Write(bytes); }
  // Forgets what arrived so far.
  void Clear() {
    seen_.clear();
    draws_.clear();
  }
  const std::string& Seen() const { return seen_; }
  double ArrivedAt() const { return arrivedAt_; }
  std::size_t LocalBytes() const { return localBytes_; }
  const std::vector<double>& Draws() const { return draws_; }

 private:
  // Every drawing of the screen begins by hiding the terminal's cursor.
  void ReadLocal() {
    static const std::string kDrawStart = "\x1b[?25l";
    ssize_t n = read(local_->master(), buffer_, sizeof buffer_);
    if (n <= 0) return;
    localBytes_ += static_cast<std::size_t>(n);
    std::string text = localTail_ + std::string(buffer_, static_cast<std::size_t>(n));
    for (std::size_t at = text.find(kDrawStart); at != std::string::npos;
         at = text.find(kDrawStart, at + 1)) {
      draws_.push_back(Seconds());
    }
    localTail_ = text.substr(text.size() - std::min(text.size(), kDrawStart.size() - 1));
  }

  Pty& line_;
  Pty* local_;
  std::string seen_;
  double arrivedAt_ = 0;
  std::size_t paceBytes_ = 0;
  double paceSeconds_ = 0;
  double nextLineRead_ = 0;
  std::size_t localBytes_ = 0;
  std::string localTail_;
  std::vector<double> draws_;
  char buffer_[65536];
};

struct Transfer {
  bool whole = false;  // every byte of the file arrived, in order
  std::size_t received = 0;
  double seconds = 0;
  double cpuMs = 0;
  long peakKb = 0;
  long privateKb = 0;
  std::size_t localBytes = 0;
  int draws = 0;             // of the sysop's screen while the file was sent
  double longestGapMs = 0;   // between drawings while the file was sent
};

// Types "y", reads until the text after the file and checks that the whole file came. The time
// ends with the last byte; the CPU and the memory are taken once the program has settled at
// the next prompt, so that they include the drawing of the sysop's screen that follows.
Transfer Measure(Reader& reader, pid_t pid, const std::string& file) {
  Transfer t;
  reader.Clear();
  long long cpuBefore = CpuNs(pid);
  std::size_t localBefore = reader.LocalBytes();
  double start = Seconds();
  reader.Type("y\r");
  bool arrived = reader.Until(kAfterFile, kTimeoutMs);
  t.seconds = reader.ArrivedAt() - start;
  double last = start;
  for (double at : reader.Draws()) {
    if (at > reader.ArrivedAt()) break;
    ++t.draws;
    t.longestGapMs = std::max(t.longestGapMs, (at - last) * 1000);
    last = at;
  }
  reader.Until("\x01never", 150);
  t.cpuMs = static_cast<double>(CpuNs(pid) - cpuBefore) / 1e6;
  t.received = reader.Seen().size();
  t.whole = arrived && reader.Seen().find(file) != std::string::npos;
  t.peakKb = PeakKb(pid);
  t.privateKb = PrivateKb(pid);
  t.localBytes = reader.LocalBytes() - localBefore;
  return t;
}

// A copy of the demo board with the large file as both help files.
std::unique_ptr<TempDir> Board(const std::string& file) {
  auto dir = std::make_unique<TempDir>();
  std::filesystem::copy(BRIMWOLD_SOURCE_DIR "/demo/board", dir->Path(),
                        std::filesystem::copy_options::recursive);
  dir->Write("vornp.hlp", file);
  dir->Write("vorn.hlp", file);
  return dir;
}

// A door for a remote caller on `line`, headless or with `local` as the sysop's terminal,
// brought to the help prompt. "-G": no "More:" pause, so the file streams whole.
struct Door {
  std::unique_ptr<TempDir> dir;
  std::unique_ptr<ChildProgram> program;
};

std::optional<Door> StartDoor(const std::string& file, Pty& line, Pty* local, Reader& reader) {
  Door door;
  door.dir = Board(file);
  std::vector<std::string> environment = {"TSLCOM1=" + line.SlaveName()};
  if (local) environment.push_back("LC_ALL=C.UTF-8");
  int fd = local ? local->slave() : -1;
  door.program = std::make_unique<ChildProgram>(
      std::vector<std::string>{BRIMWOLD_BIN_DIR "/vorndoor", "VORN.CNF", "pcboard", "-G"},
      door.dir->Path(), environment, fd, fd);
  if (reader.Until(kTitlePause, kTimeoutMs)) reader.Type("\r");
  if (!reader.Until(kHelpPrompt, kTimeoutMs)) {
    std::fprintf(stderr, "the door did not reach the help prompt:\n%s\n", reader.Seen().c_str());
    return std::nullopt;
  }
  return door;
}

// The end of the visit is not measured: the door is killed.
void EndDoor(Door& door) {
  door.program->Signal(SIGKILL);
  door.program->Wait(10000);
}

// A door run; a paced one reads at most 4 KiB of the caller's line every 5 ms.
std::optional<Transfer> DoorRun(const std::string& file, bool withLocalTerminal, bool paced) {
  Pty line;
  std::unique_ptr<Pty> local = withLocalTerminal ? std::make_unique<Pty>() : nullptr;
  Reader reader(line, local.get());
  std::optional<Door> door = StartDoor(file, line, local.get(), reader);
  if (!door) return std::nullopt;
  reader.Until("\x01never", 200);  // the prompt settles
  if (paced) reader.Pace(4096, 5);
  Transfer t = Measure(reader, door->program->pid(), file);
  EndDoor(*door);
  return t;
}

const char kWriterReady[] = "writer ready";

// The straight write: a process of its own, started by the same "y", that stays until the
// reader has had everything.
int StraightWriter(const char* slave, const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes += kAfterFile;
  int fd = open(slave, O_RDWR | O_NOCTTY);
  if (fd < 0 || write(fd, kWriterReady, std::strlen(kWriterReady)) <= 0) return 1;
  char c = 0;
  while (read(fd, &c, 1) == 1 && c != 'y') {
  }
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 1;
    done += static_cast<std::size_t>(n);
  }
  while (read(fd, &c, 1) == 1 && c != 'q') {
  }
  return 0;
}

std::optional<Transfer> StraightRun(const std::string& file, const std::string& self,
                                    const std::string& path) {
  Pty line;
  MakeRaw(line.slave());
  Reader reader(line, nullptr);
  ChildProgram writer({self, kStraightWriter, line.SlaveName(), path}, "/", {}, -1, -1);
  if (!reader.Until(kWriterReady, kTimeoutMs)) return std::nullopt;
  reader.Until("\x01never", 200);
  Transfer t = Measure(reader, writer.pid(), file);
  reader.Type("q");
  writer.Wait(10000);
  return t;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
  std::vector<Transfer> runs;
  bool allWhole = true;
  std::vector<double> Of(double Transfer::*field) const {
    std::vector<double> v;
    for (const Transfer& t : runs) v.push_back(t.*field);
    return v;
  }
  std::vector<double> Of(long Transfer::*field) const {
    std::vector<double> v;
    for (const Transfer& t : runs) v.push_back(static_cast<double>(t.*field));
    return v;
  }
  double Seconds() const { return Median(Of(&Transfer::seconds)); }
  double CpuMsPerMiB() const {
    return Median(Of(&Transfer::cpuMs)) * static_cast<double>(1 << 20) / kFileBytes;
  }
  void Add(const std::optional<Transfer>& t) {
    if (!t) {
      allWhole = false;
      return;
    }
    allWhole = allWhole && t->whole;
    runs.push_back(*t);
  }
};

const char* Verdict(bool met) { return met ? "met" : "NOT MET"; }

void PrintSeries(const char* name, const Series& s, bool cpu) {
  std::vector<double> times = s.Of(&Transfer::seconds);
  std::printf("  %-22s median %7.4f s (%7.4f to %7.4f)", name, s.Seconds(),
              times.empty() ? 0 : *std::min_element(times.begin(), times.end()),
              times.empty() ? 0 : *std::max_element(times.begin(), times.end()));
  if (cpu) std::printf(", %5.1f ms CPU per MiB", s.CpuMsPerMiB());
  std::printf(", %s\n", s.allWhole ? "every byte received in every run" : "BYTES MISSING");
}

struct Waiting {
  double corePercent = 0;
  double wakeUpsPerSecond = 0;
  long privateKb = 0;
};

// Doors brought to the help prompt, then watched while they wait there.
std::vector<Waiting> WaitingDoors(const std::string& file, int count, int seconds) {
  std::vector<std::unique_ptr<Pty>> lines;
  std::vector<std::unique_ptr<Reader>> readers;
  std::vector<Door> doors;
  for (int i = 0; i < count; ++i) {
    lines.push_back(std::make_unique<Pty>());
    readers.push_back(std::make_unique<Reader>(*lines.back(), nullptr));
    std::optional<Door> door = StartDoor(file, *lines.back(), nullptr, *readers.back());
    if (!door) return {};
    doors.push_back(std::move(*door));
  }
  readers.front()->Until("\x01never", 1000);  // every door settles at its prompt
  std::vector<long long> cpu;
  std::vector<long> wakeUps;
  for (Door& d : doors) {
    cpu.push_back(CpuNs(d.program->pid()));
    wakeUps.push_back(WakeUps(d.program->pid()));
  }
  double start = Seconds();
  readers.front()->Until("\x01never", seconds * 1000);
  double wall = Seconds() - start;
  std::vector<Waiting> result;
  for (std::size_t i = 0; i < doors.size(); ++i) {
    pid_t pid = doors[i].program->pid();
    Waiting w;
    w.corePercent = 100.0 * static_cast<double>(CpuNs(pid) - cpu[i]) / 1e9 / wall;
    w.wakeUpsPerSecond = static_cast<double>(WakeUps(pid) - wakeUps[i]) / wall;
    w.privateKb = PrivateKb(pid);
    result.push_back(w);
  }
  for (Door& d : doors) EndDoor(d);
  return result;
}

std::string Machine() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model = "unknown processor";
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  utsname u{};
  uname(&u);
  return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " CPUs, Linux " +
         u.release;
}


// --- the save of a turn ---------------------------------------------------------------------

constexpr int kLadderSize = 400;

// A ladder of 400 players with their own bytes, in file order.
std::vector<brimwold::PlayerRecord> FullLadder() {
  std::vector<brimwold::PlayerRecord> players;
  for (int i = 1; i <= kLadderSize; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "PLAYER NUMBER %03d", i);
    players.push_back(brimwold::testing::PlayerBuilder(brimwold::testing::PatternedPlayer(i))
                          .Named(name)
                          .LastOn("240101")
                          .Position(i)
                          .Points((kLadderSize - i) * 10)
                          .Sex('M'));
  }
  return players;
}

std::string FileOf(const std::vector<brimwold::PlayerRecord>& players) {
  return brimwold::testing::PlayerFileBytes(players);
}

// The turn of the player in place 200, who beats the one in place 199 for 1500 points.
brimwold::LadderTurn TurnOf200(const std::vector<brimwold::PlayerRecord>& players) {
  brimwold::LadderTurn turn;
  turn.CallerName = players[199].FullName.Get();
  turn.Caller = players[199];
  turn.Caller.LastOn.Set("261222");
  turn.CallerPoints = 1500;
  turn.OpponentName = players[198].FullName.Get();
  turn.Exchanged = true;
  turn.LostOnQuestion = 2;
  turn.Sort = brimwold::TurnSort::ByPoints;
  return turn;
}

struct SaveTimes {
  std::vector<double> unchanged, merged, bulletin, rewrite;  // milliseconds
};

// The door's save of one turn, as SaveTurn does it while the lock is held: from taking the
// lock to letting it go. `another` is the player file as another node left it, or the file
// the visit loaded.
double LockedSave(brimwold::LayerFiles& files, const std::string& loaded, const std::string& onDisk,
                  const brimwold::LadderTurn& turn, const brimwold::QuestionState& question,
                  TempDir& dir) {
  dir.Write("VORN.USR", onDisk);
  dir.Write("nextques.dat", brimwold::testing::RecordText(question.Pointer));
  auto table = std::make_unique<brimwold::Ladder>();
  brimwold::LadderFromBytes(loaded, *table);
  brimwold::MergeTurn(*table, turn);  // the visit's own table after its turn
  brimwold::TurnToSave save{"VORN.USR", loaded, turn, &question};
  double start = Seconds();
  brimwold::FileLock lock;
  if (lock.TryLock("VORN.USR") != 0) return -1;
  brimwold::TurnSaved saved = brimwold::WriteTurn(files, *table, save);
  lock.Release();
  double ms = (Seconds() - start) * 1000;
  return saved.Failure.Failed() || saved.NoRoom ? -1 : ms;
}

// The least a save does, the yardstick: the player file written anew whole (a temporary file
// beside it, on disk, put in its place), nothing read, no backup, no pointer, no lock.
double RewriteAlone(const std::string& bytes) {
  double start = Seconds();
  brimwold::FileRewrite out;
  bool failed = out.Begin("VORN.USR") != 0 || out.Write(bytes).error != 0 || out.Commit() != 0;
  double ms = (Seconds() - start) * 1000;
  return failed ? -1 : ms;
}

// The ladder bulletin's holding after a save: the file read, both bulletins written.
double LockedBulletin(brimwold::LayerFiles& files) {
  double start = Seconds();
  brimwold::FileLock lock;
  if (lock.TryLock("VORN.USR") != 0) return -1;
  std::string bytes;
  auto ladder = std::make_unique<brimwold::Ladder>();
  bool failed = brimwold::ReadPlayerFile(files, "VORN.USR", bytes).Failed() ||
                !brimwold::LadderFromBytes(bytes, *ladder) ||
                brimwold::WriteLadderBulletin(*ladder, "BLT1", "Heronsgate BBS", true,
                                              [](int slot) {
                                                return "\x1b[1;3" + std::to_string(slot) + "m";
                                              })
                    .Failed();
  lock.Release();
  double ms = (Seconds() - start) * 1000;
  return failed ? -1 : ms;
}

SaveTimes MeasureSaves(int repeats) {
  TempDir dir;
  brimwold::testing::ScopedCwd cwd(dir.Path());
  brimwold::LayerFiles files([](std::string_view) {});
  std::vector<brimwold::PlayerRecord> players = FullLadder();
  const std::string loaded = FileOf(players);
  // Another node's turn saved meanwhile: place 300 took 297's place and its points.
  std::vector<brimwold::PlayerRecord> other = players;
  other[299].LastOn.Set("261222");
  other[299].Points.Set(other[299].Points.Get() + 2500);
  std::swap(other[296], other[299]);
  const std::string another = FileOf(other);
  const brimwold::LadderTurn turn = TurnOf200(players);
  brimwold::QuestionState question;
  question.NextQuestionNumber = 2;
  question.Pointer = brimwold::testing::QuestionOf("2", "0");
  SaveTimes t;
  for (int i = 0; i < repeats; ++i) {
    t.unchanged.push_back(LockedSave(files, loaded, loaded, turn, question, dir));
    t.merged.push_back(LockedSave(files, loaded, another, turn, question, dir));
    t.bulletin.push_back(LockedBulletin(files));
    t.rewrite.push_back(RewriteAlone(loaded));
  }
  return t;
}

// The value that `share` of the runs stay within.
double Within(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

void PrintHold(const char* name, const std::vector<double>& ms, bool target) {
  bool failed = std::find(ms.begin(), ms.end(), -1.0) != ms.end();
  double most = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
  std::printf("  %-32s median %5.2f ms, 99 %% within %5.2f ms, most %6.2f ms", name, Median(ms),
              Within(ms, 0.99), most);
  if (target) {
    std::printf(" (target at most 5: %s)", Verdict(!failed && Within(ms, 0.99) <= 5));
  }
  if (failed) std::printf(", A SAVE FAILED");
  std::printf("\n");
}

// Sixteen callers, every other player from place 5 to place 35, each challenging the last of
// his offers (the player just above, or place 28 from further down) and answering; their doors
// brought to the reply before the save.
struct SixteenVisits {
  SixteenVisits() {
    brimwold::testing::GameBoard game;
    game.WriteGameFiles(dir, "VORN.CNF");
    dir.Write("VORN.USR", FileOf(FullLadder()));
    for (int k = 0; k < 16; ++k) {
      int place = 5 + 2 * k;
      char name[32];
      std::snprintf(name, sizeof name, "PLAYER NUMBER %03d", place);
      brimwold::testing::TurnPlay play;
      play.opponent = brimwold::ChallengeOffers(place)[2].Position;
      play.pointsInEffect = true;
      scripts.push_back(brimwold::testing::ChallengeTurn(play));
      doors.push_back(std::make_unique<brimwold::testing::NodeDoor>(dir.Path(), k + 1, name));
    }
    ready = true;
    for (std::size_t k = 0; k < doors.size() && ready; ++k) {
      ready = doors[k]->Answer(scripts[k].beforeSave.front(), kTimeoutMs);
    }
    for (std::size_t k = 0; k < doors.size() && ready; ++k) {
      std::vector<brimwold::testing::Step> rest(scripts[k].beforeSave.begin() + 1,
                                                scripts[k].beforeSave.end());
      ready = doors[k]->Play(rest, kTimeoutMs);
    }
  }
  // Each door's save reply, and its standings shown after the save.
  bool Save(std::size_t k) { return doors[k]->Answer(scripts[k].save, kTimeoutMs); }
  bool Saved(std::size_t k) { return doors[k]->Answer(scripts[k].afterSave.front(), kTimeoutMs); }
  ~SixteenVisits() {
    for (auto& door : doors) door->Kill();
  }

  TempDir dir;
  std::vector<brimwold::testing::TurnScript> scripts;
  std::vector<std::unique_ptr<brimwold::testing::NodeDoor>> doors;
  bool ready = false;
};

// Turns a second: all sixteen saves at once, or one node after the other (each door's save
// begun once the last one's standings are shown); -1 when a door did not get there.
double SixteenSaves(bool together) {
  SixteenVisits visits;
  if (!visits.ready) {
    for (auto& door : visits.doors) {
      std::fprintf(stderr, "%s: %zu bytes\n", door->Name().c_str(), door->Output().size());
    }
    return -1;
  }
  double start = Seconds();
  for (std::size_t k = 0; k < visits.doors.size(); ++k) {
    if (!visits.Save(k) || (!together && !visits.Saved(k))) return -1;
  }
  for (std::size_t k = 0; together && k < visits.doors.size(); ++k) {
    if (!visits.Saved(k)) return -1;
  }
  double seconds = Seconds() - start;
  // Every turn is there: sixteen players played today.
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char today[16];
  std::strftime(today, sizeof today, "%y%m%d", &local);
  auto ladder = std::make_unique<brimwold::Ladder>();
  if (!brimwold::LadderFromBytes(visits.dir.Read("VORN.USR"), *ladder)) return -1;
  int played = 0;
  for (int i = 1; i <= ladder->PlayerCount; ++i) played += ladder->Entry(i).LastOn.Get() == today;
  return played == 16 ? 16 / seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == kStraightWriter) return StraightWriter(argv[2], argv[3]);
  int runs = 15, idleSeconds = 20, doorCount = 32, saves = 200, saveRounds = 5;
  std::string only = "all";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    int value = std::atoi(argv[i + 1]);
    if (option == "--runs") runs = std::max(1, value);
    if (option == "--idle-seconds") idleSeconds = std::max(1, value);
    if (option == "--doors") doorCount = std::max(1, value);
    if (option == "--saves") saves = std::max(1, value);
    if (option == "--save-rounds") saveRounds = std::max(1, value);
    if (option == "--only") only = argv[i + 1];
  }
  // The doors of the several nodes are the ones built beside this program.
  setenv("BRIMWOLD_BIN", BRIMWOLD_BIN_DIR, 0);
  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::string file = LargeDisplayFile();
  TempDir work;
  work.Write("large.txt", file);
  bool whole = true;

  std::printf("%s\n", Machine().c_str());
  if (only == "all" || only == "file") {
    std::printf("1 MiB display file (%zu bytes in lines of %d characters) to a caller on a "
                "pseudo-terminal, %d interleaved runs of each:\n",
                file.size(), kLineLength, runs);
    std::fflush(stdout);
    Series headless, straight, local;
    for (int round = 0; round < runs; ++round) {
      for (int k = 0; k < 3; ++k) {
        switch ((round + k) % 3) {
          case 0: headless.Add(DoorRun(file, false, false)); break;
          case 1: straight.Add(StraightRun(file, self, work / "large.txt")); break;
          case 2: local.Add(DoorRun(file, true, false)); break;
        }
      }
    }
    PrintSeries("door, headless", headless, true);
    PrintSeries("straight write", straight, false);
    PrintSeries("door, local terminal", local, true);
    double toStraight = headless.Seconds() / straight.Seconds();
    double localTime = local.Seconds() / headless.Seconds();
    double localCpu = local.CpuMsPerMiB() / headless.CpuMsPerMiB();
    std::printf("  door / straight write   %.2f (target at most 1.5: %s)\n", toStraight,
                Verdict(toStraight <= 1.5));
    std::printf("  local / headless        %.2f in time, %.2f in CPU (target at most 1.2: %s)\n",
                localTime, localCpu, Verdict(localTime <= 1.2 && localCpu <= 1.2));
    std::printf("  CPU per MiB             %.1f ms headless, %.1f ms with the local terminal "
                "(target at most 15: %s)\n",
                headless.CpuMsPerMiB(), local.CpuMsPerMiB(),
                Verdict(headless.CpuMsPerMiB() <= 15 && local.CpuMsPerMiB() <= 15));
    std::vector<double> localKb;
    for (const Transfer& t : local.runs) localKb.push_back(static_cast<double>(t.localBytes) / 1024);
    std::printf("  the sysop's terminal    received a median %.0f KiB for the file\n",
                Median(localKb));
    std::fflush(stdout);

    // A caller who reads more slowly: the sysop's screen stays live while the file flows.
    Series paced;
    int pacedRuns = std::min(runs, 3);
    for (int round = 0; round < pacedRuns; ++round) paced.Add(DoorRun(file, true, true));
    std::vector<double> draws, gaps;
    for (const Transfer& t : paced.runs) {
      draws.push_back(t.draws);
      gaps.push_back(t.longestGapMs);
    }
    double longestGap = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    std::printf("A caller reading at most 4 KiB every 5 ms (%.0f KiB a second), with the local "
                "terminal, %d runs:\n",
                paced.Seconds() > 0 ? file.size() / 1024.0 / paced.Seconds() : 0.0, pacedRuns);
    PrintSeries("door, local terminal", paced, true);
    std::printf("  the sysop's screen      drawn a median %.0f times while the file was sent, "
                "at most %.0f ms apart (target at most 100: %s)\n",
                Median(draws), longestGap, Verdict(longestGap <= 100));
    double peak = Median(headless.Of(&Transfer::peakKb)) / 1024;
    double privateMiB = Median(headless.Of(&Transfer::privateKb)) / 1024;
    double localPrivate = Median(local.Of(&Transfer::privateKb)) / 1024;
    std::printf("Memory of a visit after the file: peak resident %.1f MiB; private %.2f MiB "
                "headless, %.2f MiB with the local terminal (target at most 2 MiB: %s)\n",
                peak, privateMiB, localPrivate, Verdict(std::max(privateMiB, localPrivate) <= 2));
    std::fflush(stdout);
    whole = headless.allWhole && straight.allWhole && local.allWhole && paced.allWhole;
  }

  if (only == "all" || only == "idle") {
    std::printf("Waiting at a prompt for %d s:\n", idleSeconds);
    std::fflush(stdout);
    std::vector<Waiting> one = WaitingDoors(file, 1, idleSeconds);
    std::vector<Waiting> many = WaitingDoors(file, doorCount, idleSeconds);
    if (one.empty() || many.empty()) return 1;
    std::printf("  one door                %.4f %% of a core, %.2f wake-ups a second "
                "(targets at most 0.1 %% and 2: %s)\n",
                one[0].corePercent, one[0].wakeUpsPerSecond,
                Verdict(one[0].corePercent <= 0.1 && one[0].wakeUpsPerSecond <= 2));
    double total = 0, maxPercent = 0, maxWakeUps = 0;
    long maxPrivate = 0;
    for (const Waiting& w : many) {
      total += w.corePercent;
      maxPercent = std::max(maxPercent, w.corePercent);
      maxWakeUps = std::max(maxWakeUps, w.wakeUpsPerSecond);
      maxPrivate = std::max(maxPrivate, w.privateKb);
    }
    std::string together = std::to_string(doorCount) + " doors together";
    std::printf("  %-22s  %.4f %% of one core (target under 1 %%: %s); each at most %.4f %% and "
                "%.2f wake-ups a second, at most %.2f MiB private\n",
                together.c_str(), total, Verdict(total < 1), maxPercent, maxWakeUps,
                static_cast<double>(maxPrivate) / 1024);
    std::fflush(stdout);
  }

  if (only == "all" || only == "saves") {
    std::printf("Saving a turn with %d players, %d interleaved runs of each (the player file's "
                "lock held from taking it to letting it go):\n",
                kLadderSize, saves);
    std::fflush(stdout);
    SaveTimes t = MeasureSaves(saves);
    PrintHold("file as loaded, table written", t.unchanged, true);
    PrintHold("another node saved: turn merged", t.merged, true);
    PrintHold("the ladder bulletin after it", t.bulletin, true);
    PrintHold("yardstick: the rewrite alone", t.rewrite, false);
    std::printf("Sixteen doors on sixteen nodes, %d rounds of each, the time from the reply "
                "before the save to the standings after it:\n",
                saveRounds);
    std::fflush(stdout);
    std::vector<double> together, oneByOne;
    for (int round = 0; round < saveRounds; ++round) {
      together.push_back(SixteenSaves(true));
      oneByOne.push_back(SixteenSaves(false));
    }
    bool failed = std::find(together.begin(), together.end(), -1.0) != together.end() ||
                  std::find(oneByOne.begin(), oneByOne.end(), -1.0) != oneByOne.end();
    std::printf("  all sixteen saving at once        median %6.1f turns a second (%.1f to %.1f)\n",
                Median(together), *std::min_element(together.begin(), together.end()),
                *std::max_element(together.begin(), together.end()));
    std::printf("  one node after the other          median %6.1f turns a second (%.1f to %.1f)%s\n",
                Median(oneByOne), *std::min_element(oneByOne.begin(), oneByOne.end()),
                *std::max_element(oneByOne.begin(), oneByOne.end()),
                failed ? ", A VISIT FAILED OR A TURN WAS LOST" : ", every turn saved");
    whole = whole && !failed;
  }
  return whole ? 0 : 1;
}
