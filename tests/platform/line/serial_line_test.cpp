/*
 * Drives serial lines opened by name from both ends: the test holds the door's line and also plays
 * the caller on the other end. Pseudo-terminals stand in for a modem port, socket pairs and a TCP
 * connection for descriptors handed over by a BBS, and pipes or a terminal for standard input and
 * output. Bytes pass through small helpers with bounded waits, so a silent line fails a check
 * instead of hanging the run. Closing either end shows how carrier loss appears, and settings
 * taken before opening are compared with those left after the line object is gone.
 */
#include "platform/line/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/tcp_connection.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {


// Waits for a line's waiter for at most a second; the bytes are normally there at once.
bool WaitReady(Waitable& waiter) {
  SystemClock clock;
  Waitable* sources[] = {&waiter};
  clock.Wait(1000, sources);
  // The wait above may also end by running out, so a poll without waiting decides whether the
  // descriptor is ready. A dead line gives -1 and counts as not ready.
  pollfd p{waiter.WaitDescriptor(), waiter.WaitEvents(), 0};
  return p.fd >= 0 && poll(&p, 1, 0) == 1;
}

// Gathers input until at least want bytes are there, in at most 20 rounds of up to a second each.
// It may return fewer bytes, or more when they arrive together, so callers compare the whole
// string and notice extra bytes too.
std::string ReadLine(SerialLine& line, std::size_t want) {
  std::string got;
  for (int round = 0; round < 20 && got.size() < want; ++round) {
    WaitReady(line.ReadWaiter());
    std::uint8_t buf[64];
    std::size_t n = line.Read(buf, sizeof buf);
    got.append(reinterpret_cast<char*>(buf), n);
  }
  return got;
}

// The caller's side of ReadLine. It gives up at the first second without data, at end of file or
// on an error, and returns what it has so far.
std::string ReadFd(int fd, std::size_t want) {
  std::string got;
  for (int round = 0; round < 20 && got.size() < want; ++round) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) != 1) break;
    char buf[64];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// The assertion ends just this helper; the calling test goes on and meets the failure in its own
// checks.
void WriteFd(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::size_t WriteLine(SerialLine& line, std::string_view bytes) {
  return line.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Returns one count for both pieces together, so "two " and "pieces" give 4 + 6 = 10.
std::size_t WriteGathered(SerialLine& line, std::string_view first, std::string_view second) {
  return line.WriteGathered(reinterpret_cast<const std::uint8_t*>(first.data()), first.size(),
                            reinterpret_cast<const std::uint8_t*>(second.data()), second.size());
}

// A pseudo-terminal whose slave stands for the modem port; the test plays the caller on the
// master. The slave starts in the ordinary cooked mode at 2400 bps.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    slaveName_ = ptsname(master_);
    // O_NOCTTY keeps the slave from becoming the test program's controlling terminal.
    int slave = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    termios t;
    tcgetattr(slave, &t);
    // Turns on the very flags that a raw line must have off. Without this, the raw check could
    // pass on a terminal that had them off from the start.
    t.c_lflag |= ICANON | ECHO | ISIG;
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST;
    cfsetispeed(&t, B2400);
    cfsetospeed(&t, B2400);
    tcsetattr(slave, TCSANOW, &t);
    close(slave);
  }
  ~Pty() { CloseMaster(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int Master() const { return master_; }
  const std::string& SlaveName() const { return slaveName_; }
  // Hangs up on the slave. Setting -1 keeps the destructor from closing the same number a second
  // time, when it might belong to another descriptor.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // The slave's settings as the master sees them.
  termios Settings() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }

 private:
  int master_ = -1;
  std::string slaveName_;
};

// Compares the four flag words, the output speed, and the VMIN and VTIME entries. The other
// control characters and the input speed are not looked at.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetospeed(&a) == cfgetospeed(&b) &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST(SerialLineDevice, RawWhileOpenSpeedKeptAndOldSettingsBackAtClose) {
  Pty pty;
  // The slave must stay open on some descriptor for the master to read its settings.
  int keep = open(pty.SlaveName().c_str(), O_RDWR | O_NOCTTY);
  // Taken before the line is opened, as the state that closing must bring back.
  termios before = pty.Settings();
  std::string error;
  {
    auto line = OpenSerialLine(pty.SlaveName(), error);
    ASSERT_NE(line, nullptr) << error;
    termios raw = pty.Settings();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cflag, before.c_cflag);
    EXPECT_EQ(cfgetospeed(&raw), B2400);
  }
  // The line object went away at the end of the block, and its destruction has to put the settings
  // back.
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  close(keep);
}

TEST(SerialLineDevice, RestoredLineStaysUsableWithoutBlocking) {
  Pty pty;
  int keep = open(pty.SlaveName().c_str(), O_RDWR | O_NOCTTY);
  termios before = pty.Settings();
  std::string error;
  auto line = OpenSerialLine(pty.SlaveName(), error);
  ASSERT_NE(line, nullptr) << error;
  // Gives the old settings back while the line object lives on. Cooked mode is on again from here,
  // yet the read below must still return 0 at once instead of waiting for a typed line.
  line->Restore();
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  std::uint8_t buf[8];
  EXPECT_EQ(line->Read(buf, sizeof buf), 0u);
  EXPECT_EQ(WriteLine(*line, "fatal"), 5u);
  EXPECT_EQ(ReadFd(pty.Master(), 5), "fatal");
  close(keep);
}

TEST(SerialLineDevice, BytesPassUntranslatedBothWays) {
  Pty pty;
  std::string error;
  auto line = OpenSerialLine(pty.SlaveName(), error);
  ASSERT_NE(line, nullptr) << error;

  // Ctrl-S, Ctrl-C and CR reach the door as typed: no flow control, signals or translation.
  WriteFd(pty.Master(), "a\x13\x03\r\xff");
  EXPECT_EQ(ReadLine(*line, 5), "a\x13\x03\r\xff");

  EXPECT_TRUE(WaitReady(line->WriteWaiter()));
  // Output processing could turn the newline into CR LF. ReadFd would then return a longer string,
  // so the comparison below catches it.
  EXPECT_EQ(WriteLine(*line, "hi\n\r"), 4u);
  EXPECT_EQ(ReadFd(pty.Master(), 4), "hi\n\r");
  EXPECT_EQ(WriteGathered(*line, "two ", "pieces"), 10u);
  EXPECT_EQ(ReadFd(pty.Master(), 10), "two pieces");

  std::uint8_t buf[8];
  EXPECT_EQ(line->Read(buf, sizeof buf), 0u) << "nothing typed: no bytes, no blocking";
  EXPECT_TRUE(line->Carrier());
}

TEST(SerialLineDevice, CallerHangingUpIsCarrierLoss) {
  Pty pty;
  std::string error;
  auto line = OpenSerialLine(pty.SlaveName(), error);
  ASSERT_NE(line, nullptr) << error;
  EXPECT_TRUE(line->Carrier());
  EXPECT_TRUE(line->Cts()) << "a line without modem control always has CTS";

  pty.CloseMaster();
  EXPECT_FALSE(line->Carrier());
  std::uint8_t buf[8];
  EXPECT_EQ(line->Read(buf, sizeof buf), 0u);
  EXPECT_EQ(WriteLine(*line, "bye"), 3u) << "a dead line swallows output instead of stalling";
  // poll passes over a negative descriptor, whereas a hung-up one is reported ready every time and
  // would keep a waiting loop spinning.
  EXPECT_EQ(line->ReadWaiter().WaitDescriptor(), -1) << "nothing left to poll";
  EXPECT_EQ(line->WriteWaiter().WaitDescriptor(), -1);
}

// A pseudo-terminal has no modem signals to lower, so dropping DTR has to hang up by closing the
// device. No second slave descriptor is kept open here, unlike in the settings tests: the master
// sees the hang-up only when the last one is closed.
TEST(SerialLineDevice, DtrLowWithoutModemControlClosesTheDevice) {
  Pty pty;
  std::string error;
  auto line = OpenSerialLine(pty.SlaveName(), error);
  ASSERT_NE(line, nullptr) << error;
  line->SetDtr(true);
  line->SetRts(true);
  EXPECT_TRUE(line->Carrier());

  line->SetDtr(false);
  EXPECT_FALSE(line->Carrier());
  pollfd p{pty.Master(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  EXPECT_NE(p.revents & POLLHUP, 0) << "the caller's side sees the hang-up";
}

// A connected socket pair: the first descriptor is the one the BBS hands to the door, the second
// is the caller's end. The fixture owns both and closes whichever is not -1.
class SocketLine : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    for (int fd : fds_) if (fd >= 0) close(fd);
  }
  std::string Name() const { return "fd:" + std::to_string(fds_[0]); }
  int Door() const { return fds_[0]; }
  // Returned by reference so that a test that closes the caller's end can store -1, which keeps
  // TearDown from closing it again.
  int& Caller() { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(SocketLine, BytesBothWaysAndTheDescriptorIsTheBbssAfterwards) {
  // Status flags belong to the open socket and not to one program, so a nonblocking flag left on
  // would also affect the BBS that shares it.
  int flagsBefore = fcntl(Door(), F_GETFL);
  std::string error;
  {
    auto line = OpenSerialLine(Name(), error);
    ASSERT_NE(line, nullptr) << error;
    WriteFd(Caller(), "\x0bkey");
    EXPECT_EQ(ReadLine(*line, 4), "\x0bkey");
    EXPECT_EQ(WriteLine(*line, "text"), 4u);
    EXPECT_EQ(ReadFd(Caller(), 4), "text");
    EXPECT_EQ(WriteGathered(*line, "te", "xt"), 4u);
    EXPECT_EQ(ReadFd(Caller(), 4), "text");
    EXPECT_NE(fcntl(Door(), F_GETFL) & O_NONBLOCK, 0);
  }
  // One comparison covers both points, since fcntl gives -1 for a closed descriptor and that would
  // not equal the earlier flags.
  EXPECT_EQ(fcntl(Door(), F_GETFL), flagsBefore) << "still open, old flags back";
}

TEST_F(SocketLine, PeerGoneIsCarrierLossAndWritingDoesNotKill) {
  std::string error;
  auto line = OpenSerialLine(Name(), error);
  ASSERT_NE(line, nullptr) << error;
  EXPECT_TRUE(line->Carrier());
  close(Caller());
  Caller() = -1;
  // Without MSG_NOSIGNAL this would end the test program with SIGPIPE.
  EXPECT_EQ(WriteLine(*line, "gone"), 4u);
  // The full count comes back again, so a caller that retries until all is taken does not get
  // stuck on a dead line.
  EXPECT_EQ(WriteLine(*line, "gone"), 4u);
  EXPECT_FALSE(line->Carrier());
}

TEST_F(SocketLine, DtrLowShutsTheConnectionDown) {
  std::string error;
  auto line = OpenSerialLine(Name(), error);
  ASSERT_NE(line, nullptr) << error;
  line->SetDtr(false);
  EXPECT_FALSE(line->Carrier());
  char c;
  pollfd p{Caller(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  // A read of 0 bytes is the end of the stream. The connection is ended although the door's
  // descriptor stays open, as the last check shows.
  EXPECT_EQ(read(Caller(), &c, 1), 0) << "the caller reads the end of the connection";
  EXPECT_GE(fcntl(Door(), F_GETFL), 0) << "the BBS's descriptor is not closed";
}

TEST_F(SocketLine, OnlyATcpConnectionIsANetworkLine) {
  std::string error;
  auto local = OpenSerialLine(Name(), error);
  ASSERT_NE(local, nullptr) << error;
  EXPECT_FALSE(local->NetworkConnection()) << "a socket pair is the board's own pipe";
  testing::TcpConnection tcp;
  auto network = OpenSerialLine("fd:" + std::to_string(tcp.Door()), error);
  ASSERT_NE(network, nullptr) << error;
  EXPECT_TRUE(network->NetworkConnection());
}

// Puts descriptors in the place of standard input and output for the scope.
class ScopedStdio {
 public:
  // The originals are duplicated before the body replaces 0 and 1; the destructor needs these
  // copies to put them back.
  ScopedStdio(int in, int out) : savedIn_(dup(0)), savedOut_(dup(1)) {
    dup2(in, 0);
    dup2(out, 1);
  }
  ~ScopedStdio() {
    dup2(savedIn_, 0);
    dup2(savedOut_, 1);
    close(savedIn_);
    close(savedOut_);
  }
  ScopedStdio(const ScopedStdio&) = delete;
  ScopedStdio& operator=(const ScopedStdio&) = delete;

 private:
  int savedIn_;
  int savedOut_;
};

TEST(SerialLineOpen, RefusesWhatIsNoLineAndSaysWhy) {
  testing::TempDir dir;
  dir.Write("file", "text");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  int fileFd = open((dir / "file").c_str(), O_RDWR);
  // Never connected to anything, which is what its case below needs.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  // Gives a number that is surely not open. It is taken after the other descriptors and closed
  // last, so none of them can have received the same number.
  int closedFd = dup(pipeFds[0]);
  close(closedFd);
  ASSERT_GE(fileFd, 0);
  ASSERT_GE(listener, 0);
  auto fd = [](int n) { return "fd:" + std::to_string(n); };
  struct Case {
    std::string name;
    std::string error;
  };
  // The malformed numbers include 3x, which must be refused as a whole and not read as 3. Kinds of
  // file are told apart in the message, and a pipe is refused here both by descriptor and by path.
  const Case cases[] = {
      {"", "no line named"},
      {"fd:", "fd: is not a descriptor number"},
      {"fd:x", "fd:x is not a descriptor number"},
      {"fd:-1", "fd:-1 is not a descriptor number"},
      {"fd:3x", "fd:3x is not a descriptor number"},
      {fd(closedFd), fd(closedFd) + " is not an open descriptor"},
      {fd(fileFd), fd(fileFd) + " is a regular file, not a terminal or socket"},
      {fd(pipeFds[0]), fd(pipeFds[0]) + " is a pipe, not a terminal or socket"},
      {fd(listener), fd(listener) + " is a socket that is not connected"},
      {"/nonexistent/ttyS9", "/nonexistent/ttyS9: No such file or directory"},
      {dir / "file", dir / "file" + " is a regular file, not a terminal"},
      {dir / "fifo", dir / "fifo" + " is a pipe, not a terminal"},
      {"/dev/null", "/dev/null is a device, not a terminal"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(OpenSerialLine(c.name, error), nullptr) << c.name;
    EXPECT_EQ(error, c.error);
  }
  {
    int in = open((dir / "file").c_str(), O_RDONLY);
    // A pipe is acceptable as standard output, so the refusal must come from the regular file on
    // standard input.
    ScopedStdio stdio(in, pipeFds[1]);
    std::string error;
    EXPECT_EQ(OpenSerialLine("stdio", error), nullptr);
    EXPECT_EQ(error, "stdio: standard input is a regular file, not a terminal, socket or pipe");
    close(in);
  }
  for (int n : {pipeFds[0], pipeFds[1], fileFd, listener}) close(n);
}

TEST(SerialLineStdio, TerminalOnStandardInputAndOutput) {
  Pty pty;
  int slave = open(pty.SlaveName().c_str(), O_RDWR | O_NOCTTY);
  termios before = pty.Settings();
  // A failed check prints to standard output, which is the pseudo-terminal inside the block. The
  // results are therefore kept in variables and checked after the scope ends.
  bool rawWhileOpen = false;
  std::string typed, error;
  {
    ScopedStdio stdio(slave, slave);
    // Declared after stdio and so destroyed before it: the line restores the terminal while 0 and
    // 1 still refer to it.
    auto line = OpenSerialLine("stdio", error);
    if (line) {
      rawWhileOpen = (pty.Settings().c_lflag & ICANON) == 0;
      WriteLine(*line, "out");
      WriteFd(pty.Master(), "in");
      typed = ReadLine(*line, 2);
    }
  }
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_TRUE(rawWhileOpen);
  EXPECT_EQ(typed, "in");
  // Just "out", with no echo of the typed "in", because echo was off while the line was open.
  EXPECT_EQ(ReadFd(pty.Master(), 3), "out");
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  EXPECT_GE(fcntl(slave, F_GETFL), 0) << "standard descriptors are not closed";
  close(slave);
}

TEST(SerialLineStdio, ReaderOfStandardOutputGoneIsCarrierLossWithoutSigpipe) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  close(out[0]);  // nobody reads what the door writes
  bool carrierAfter = true;
  std::size_t taken = 0;
  std::string error;
  {
    // The write end in[1] stays open, so standard input has not ended and the carrier loss can
    // come from the output side alone.
    ScopedStdio stdio(in[0], out[1]);
    auto line = OpenSerialLine("stdio", error);
    if (line) {
      // Written before anything looked at the carrier, so the write meets the missing reader.
      taken = WriteGathered(*line, "x", "y");
      carrierAfter = line->Carrier();
    }
  }
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(taken, 2u);
  EXPECT_FALSE(carrierAfter);
  sigset_t pending;
  // Finds a SIGPIPE that was blocked during the write but never taken off; it would strike as soon
  // as the signal was unblocked.
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "no SIGPIPE left behind";
  for (int fd : {in[0], in[1], out[1]}) close(fd);
}

// A setting replaces the default name but does not widen the range: port 2 gives an empty name
// even with "fd:5" set, and so does -1.
TEST(SerialLineName, SettingElseTheFirstTwoSerialPorts) {
  EXPECT_EQ(SerialLineName(0, ""), "/dev/ttyS0");
  EXPECT_EQ(SerialLineName(1, ""), "/dev/ttyS1");
  EXPECT_EQ(SerialLineName(0, "stdio"), "stdio");
  EXPECT_EQ(SerialLineName(1, "fd:5"), "fd:5");
  EXPECT_EQ(SerialLineName(2, "fd:5"), "") << "no third port";
  EXPECT_EQ(SerialLineName(-1, ""), "");
}

}  // namespace
}  // namespace brimwold
