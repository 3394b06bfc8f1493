/*
 * Drives the console through real descriptors, with pipes and pseudo-terminals standing in for the
 * sysop's keyboard and screen. Bytes written to one end come back as key codes from the keyboard,
 * and what the screen draws is read from the other end. Waiting joins the two: a pending redraw is
 * done before the wait for a key blocks, and a resize can end that wait. Signal handlers, the
 * alarm and terminal modes outlast a single object, so the tests also check that they are put back
 * or clear them again.
 */
#include "platform/console/local_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "platform/console/terminal_keyboard.h"
#include "platform/console/terminal_resize.h"
#include "tests/support/fake_keyboard.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

// Owns both ends of a pipe. A test may close the writer early to make an end of input; fds[1] is
// then -1, so the destructor does not close that number again.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    CloseWriter();
    ::close(fds[0]);
  }
  void Send(std::string_view bytes) { ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void CloseWriter() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
  // The zero timeout takes what has already arrived and never waits for more. A read of 0 has to
  // end the loop, because poll keeps reporting a pipe whose writer is gone.
  std::string Drain() {
    std::string got;
    pollfd p{fds[0], POLLIN, 0};
    char buf[4096];
    while (::poll(&p, 1, 0) > 0) {
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  int fds[2] = {-1, -1};
};

// An extended key is two codes, 0 and then the scan code, so KeyWaiting has to stay true between
// them for this loop to collect both.
std::vector<int> ReadAll(Keyboard& keyboard) {
  std::vector<int> codes;
  while (keyboard.KeyWaiting()) codes.push_back(keyboard.ReadKey());
  return codes;
}

TEST(TerminalKeyboard, DecodesWhatArrivesAndGivesUpAtEndOfInput) {
  Pipe in;
  TerminalKeyboard keyboard(in.fds[0]);
  EXPECT_FALSE(keyboard.KeyWaiting());
  ASSERT_NE(keyboard.KeyWaiter(), nullptr);
  EXPECT_EQ(keyboard.KeyWaiter()->WaitDescriptor(), in.fds[0]);
  in.Send("a\x1b[A\x1bx\x7f\r");
  EXPECT_EQ(ReadAll(keyboard), (std::vector<int>{'a', 0, 0x48, 0, 0x2D, 8, 13}));
  in.Send("\x1b");  // nothing follows: the Esc key
  EXPECT_EQ(ReadAll(keyboard), std::vector<int>{27});
  in.Send("q");
  in.CloseWriter();
  EXPECT_EQ(keyboard.ReadKey(), 'q');
  EXPECT_EQ(keyboard.ReadKey(), 0);  // gone: returns at once rather than blocking
  EXPECT_FALSE(keyboard.KeyWaiting());
  // A descriptor at end of input stays readable, so a waiter kept here would end every later wait
  // at once.
  EXPECT_EQ(keyboard.KeyWaiter(), nullptr);
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

TEST(ResizeSignal, EachResizeMakesTheDescriptorReadableUntilTaken) {
  struct sigaction before {};
  ::sigaction(SIGWINCH, nullptr, &before);
  {
    // The inner block destroys the object before the handler is read again, which shows that its
    // destructor restores the earlier one.
    std::unique_ptr<ResizeSignal> resize = ResizeSignal::Install();
    ASSERT_NE(resize, nullptr);
    EXPECT_FALSE(Readable(resize->WakeDescriptor()));
    EXPECT_FALSE(resize->Take());
    ::raise(SIGWINCH);
    ::raise(SIGWINCH);
    // raise returns only after the handler has run, so the descriptor can be looked at without
    // waiting.
    EXPECT_TRUE(Readable(resize->WakeDescriptor()));
    EXPECT_TRUE(resize->Take());  // both at once
    EXPECT_FALSE(Readable(resize->WakeDescriptor()));
    EXPECT_FALSE(resize->Take());
  }
  struct sigaction after {};
  ::sigaction(SIGWINCH, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A resize while the keyboard waits ends the wait, so the screen is drawn anew before any key.
TEST(TerminalKeyboard, AWaitForAKeyWakesForTheWakeDescriptor) {
  Pipe in;
  Pipe wake;
  TerminalKeyboard keyboard(in.fds[0]);
  keyboard.SetWakeDescriptor(wake.fds[0]);
  ASSERT_NE(keyboard.KeyWaiter(), nullptr);
  EXPECT_EQ(keyboard.KeyWaiter()->WakeDescriptor(), wake.fds[0]);
  // The first call makes the wake descriptor readable, so the wait ends without a key and ReadKey
  // comes round to the hook again. The second call empties the pipe and sends the key, which makes
  // two waits in all.
  int waits = 0;
  keyboard.SetBeforeWait([&] {
    if (++waits == 1) {
      wake.Send("w");  // as a resize just before the wait blocks
    } else {
      EXPECT_EQ(wake.Drain(), "w");
      in.Send("k");
    }
  });
  ::alarm(10);  // a wait that never wakes ends the test instead of hanging it
  EXPECT_EQ(keyboard.ReadKey(), 'k');
  EXPECT_EQ(waits, 2);
  keyboard.SetBeforeWait({});
  wake.Send("w");
  Waitable* sources[] = {keyboard.KeyWaiter()};
  // With no time limit and no key sent, only the wake descriptor can end this wait.
  SystemClock().Wait(-1, sources);
  ::alarm(0);
  EXPECT_FALSE(keyboard.KeyWaiting());
}

TEST(TerminalKeyboard, TypedTextIsPcCharactersOnAUtf8TerminalOnly) {
  for (bool utf8 : {true, false}) {
    Pipe in;
    TerminalKeyboard keyboard(in.fds[0], utf8);
    // The euro sign has no CP437 byte, so its three bytes become one kNoPcCharacter; without UTF-8
    // the same input gives eight codes, one for each byte.
    in.Send("Caf\xC3\xA9\xE2\x82\xAC");  // "Café€"
    std::vector<int> want = utf8 ? std::vector<int>{'C', 'a', 'f', 130, kNoPcCharacter}
                                 : std::vector<int>{'C', 'a', 'f', 0xC3, 0xA9, 0xE2, 0x82, 0xAC};
    EXPECT_EQ(ReadAll(keyboard), want) << utf8;
  }
}

TEST(FakeKeyboard, KeysComeWhenDueAndWaitsEndAtTheirTick) {
  testing::FakeClock clock;
  testing::FakeKeyboard keyboard(clock);
  keyboard.PushText("ab");
  keyboard.PushExtended(0x44, 5000);
  EXPECT_EQ(ReadAll(keyboard), (std::vector<int>{'a', 'b'}));
  EXPECT_EQ(keyboard.KeyWaiter()->ReadyAtTick(), 5000);
  Waitable* sources[] = {keyboard.KeyWaiter()};
  // The wait may last until 60000 but stops at 5000, the tick the waiter gives for its next key.
  clock.Wait(60000, sources);
  EXPECT_EQ(clock.Tick(), 5000);
  EXPECT_EQ(ReadAll(keyboard), (std::vector<int>{0, 0x44}));
  keyboard.PushKey(13, 9000);
  EXPECT_EQ(keyboard.ReadKey(), 13);  // blocks on the clock until due
  EXPECT_EQ(clock.Tick(), 9000);
  EXPECT_EQ(keyboard.ReadKey(), 0);
  EXPECT_EQ(keyboard.KeyWaiter()->ReadyAtTick(), std::nullopt);
}

TEST(OpenLocalConsole, HeadlessWhenNotATerminal) {
  Pipe in;
  Pipe out;
  {
    // Neither pipe end is a terminal, so there is no key to wait for and the text goes out byte
    // for byte.
    auto console = OpenLocalConsole(/*callerOnStdio=*/false, in.fds[0], out.fds[1]);
    EXPECT_TRUE(console->Headless());
    EXPECT_EQ(console->keyboard->KeyWaiter(), nullptr);
    console->screen.ConsoleWrite("\x1b[1mUsage\r\n");
    console->screen.Present();
    EXPECT_EQ(out.Drain(), "\x1b[1mUsage\r\n");
  }
  {
    // Standard output is the caller's: the sysop's copy must not reach it.
    auto console = OpenLocalConsole(/*callerOnStdio=*/true, in.fds[0], out.fds[1]);
    EXPECT_TRUE(console->Headless());
    EXPECT_EQ(console->view, nullptr);
    console->screen.Write("local only");
    // The screen keeps its contents in memory even when nothing shows them.
    EXPECT_EQ(console->screen.RowText(1).substr(0, 10), "local only");
    EXPECT_EQ(out.Drain(), "");
  }
}

TEST(OpenLocalConsole, TerminalWhenStdioIsTheSysopsTerminal) {
  int master = -1;
  int slave = -1;
  // The console gets the slave as its terminal, while the test types and reads at the master.
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ::tcgetattr(slave, &before);
  {
    // The caller's claim on standard input and output wins even over a real terminal.
    auto callers = OpenLocalConsole(/*callerOnStdio=*/true, slave, slave);
    EXPECT_TRUE(callers->Headless());
  }
  {
    auto console = OpenLocalConsole(false, slave, slave);
    ASSERT_FALSE(console->Headless());
    ASSERT_NE(console->terminalView, nullptr);
    console->screen.Write("Hi");
    ASSERT_EQ(::write(master, "\x1bOP", 3), 3);
    // Waiting for the key draws the screen first.
    Waitable* sources[] = {console->keyboard->KeyWaiter()};
    SystemClock().Wait(-1, sources);
    EXPECT_TRUE(console->keyboard->KeyWaiting());
    EXPECT_EQ(console->keyboard->ReadKey(), 0);
    EXPECT_EQ(console->keyboard->ReadKey(), 0x3B);
    char buf[4096];
    ssize_t n = ::read(master, buf, sizeof buf);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(buf, n).find("Hi"), std::string::npos);
    // A child program expects line-by-line input, so ICANON is set while it runs and cleared again
    // when the console reads single keys.
    console->SuspendForChild();
    termios during{};
    ::tcgetattr(slave, &during);
    EXPECT_TRUE(during.c_lflag & ICANON);
    console->ResumeAfterChild();
    ::tcgetattr(slave, &during);
    EXPECT_FALSE(during.c_lflag & ICANON);
  }
  termios after{};
  ::tcgetattr(slave, &after);
  // Once the console is gone, the terminal must have the modes saved before it was opened.
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  ::close(master);
  ::close(slave);
}

void SetSize(int fd, int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ASSERT_EQ(::ioctl(fd, TIOCSWINSZ, &size), 0);
}

TEST(OpenLocalConsole, DrawsForTheTerminalsSizeAndAnewAfterAResize) {
  testing::Pty terminal;
  SetSize(terminal.master(), 80, 24);
  auto console = OpenLocalConsole(false, terminal.slave(), terminal.slave());
  ASSERT_NE(console->terminalView, nullptr);
  // Row 25 has no place on a terminal of 24 rows, so the first drawing carries a notice of the
  // size and leaves the status line out.
  console->screen.GotoXY(1, 25);
  console->screen.Write("status line");
  console->screen.GotoXY(1, 1);
  console->screen.Present();
  ASSERT_TRUE(terminal.ReadUntil("this terminal has 80 x 24", 5000)) << terminal.Output();
  EXPECT_EQ(terminal.Output().find("status line"), std::string::npos);

  // The signal is raised by hand below, since the kernel sends it only to the foreground process
  // group of the resized terminal.
  SetSize(terminal.master(), 80, 25);
  ::raise(SIGWINCH);
  terminal.Write("x");  // the wait below ends on the key; the redraw comes before it blocks
  Waitable* sources[] = {console->keyboard->KeyWaiter()};
  SystemClock().Wait(-1, sources);
  ASSERT_TRUE(terminal.ReadUntil("status line", 5000)) << terminal.Output();
  // Cutting at the first "80 x 24" drops the opening drawing and the start of its notice, so a
  // clear found after it belongs to the redraw and "this terminal has" would mean a second notice.
  std::string redrawn = terminal.Output().substr(terminal.Output().find("80 x 24"));
  EXPECT_NE(redrawn.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(redrawn.find("this terminal has"), std::string::npos);
  EXPECT_EQ(console->keyboard->ReadKey(), 'x');
}

TEST(TeletypeWriter, TranslatesOnlyWhenAsked) {
  Pipe out;
  // The three box characters become three bytes each, while the colour sequence and the line end
  // pass unchanged.
  TeletypeWriter(out.fds[1], true).Write("\x1b[1;37m\xC9\xCD\xBB\r\n");
  EXPECT_EQ(out.Drain(), "\x1b[1;37m\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\r\n");
  TeletypeWriter(out.fds[1], false).Write("\xC9\r\n");
  EXPECT_EQ(out.Drain(), "\xC9\r\n");
}

}  // namespace
}  // namespace brimwold
