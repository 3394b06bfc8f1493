#include <gtest/gtest.h>

#include <string>

#include "platform/console/local_screen.h"
#include "platform/console/teletype_view.h"
#include "platform/dos/dos_file.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::TempDir;

// What a teletype view over a file received, once the view is gone.
std::string Teletyped(const TempDir& dir, bool translate, void (*write)(LocalScreen&)) {
  DosFile out;
  EXPECT_EQ(out.Create(dir / "tty.out"), 0);
  {
    LocalScreen screen;
    TeletypeView view(out.Descriptor(), translate);
    screen.AttachView(&view);
    write(screen);
    screen.AttachView(nullptr);
  }
  out.Close();
  return dir.Read("tty.out");
}

TEST(TeletypeView, WritesTextAsItComesAndPutsThePlainColoursBack) {
  TempDir dir;
  auto coloured = [](LocalScreen& s) {
    s.Clear();
    s.ConsoleWrite("\x1b[1;36mQ\xB0\r");
    s.Write("\n");
    s.ConsoleWrite("\x1b[2J");  // an escape clear reaches the terminal once, as the escape
  };
  EXPECT_EQ(Teletyped(dir, true, coloured),
            "\x1b[2J\x1b[H\x1b[1;36mQ\xE2\x96\x91\r\n\x1b[2J\x1b[0m");
  EXPECT_EQ(Teletyped(dir, false, coloured), "\x1b[2J\x1b[H\x1b[1;36mQ\xB0\r\n\x1b[2J\x1b[0m");
  // No colours sent, nothing added at the end.
  EXPECT_EQ(Teletyped(dir, true, [](LocalScreen& s) { s.Write("plain\r\n"); }), "plain\r\n");
}

}  // namespace
}  // namespace brimwold
