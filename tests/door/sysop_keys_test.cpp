// The sysop's keys during a visit: flag toggles, time, macros, chat, the node list, the printer.
#include <gtest/gtest.h>

#include <cstring>

#include "door/door_layer.h"
#include "tests/support/door_rig.h"

namespace brimwold {
namespace {

using testing::DoorRig;
using testing::RemoteCallerBoard;
using testing::TestBoard;

// The keys are queued before the visit starts and are handled while InputLine waits; the Enter at
// the end of the queue ends that wait. DoorEnd comes last because the test reads the flags back
// from PCBOARD.SYS, not from the layer's own copy.
TEST(SysopKeys, FlagTogglesReachPcboardSysAtTheEnd) {
  TestBoard board = RemoteCallerBoard();
  DoorRig rig(board);
  for (int scan : {0x3D, 0x3E, 0x41, 0x43, 0x2D}) rig.keyboard.PushExtended(scan);
  rig.keyboard.PushExtended(0x31);
  rig.keyboard.PushExtended(0x31);
  rig.keyboard.PushText("\r");
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    std::string text;
    door.InputLine(text, 10);
    door.DoorEnd();
  });
  PcboardSys written;
  std::string bytes = rig.File("PCB/PCBOARD.SYS");
  // The size must match before the memcpy, which would read past the end of a shorter file; ASSERT
  // leaves the test here.
  ASSERT_EQ(bytes.size(), sizeof written);
  std::memcpy(&written, bytes.data(), sizeof written);
  EXPECT_EQ(written.Printer.Get(), "-1");      // F3 from " 0"
  EXPECT_EQ(written.PageBell.Get(), "-1");     // F4
  EXPECT_EQ(written.CallerAlarm.Get(), " 0");  // F7 from "-1"
  EXPECT_EQ(written.Display.Get(), " 0");      // F9
  EXPECT_EQ(written.SysopNext, ' ');           // Alt-X set X, Alt-N twice: N, then a space
}

TEST(SysopKeys, TogglingAnOddFlagValue) {
  TestBoard board = RemoteCallerBoard();
  // Raw bytes are copied in because both values differ from the usual "-1" and " 0". "-5" is a
  // number other than zero, so it counts as on and toggles to " 0"; "xx" is no number, counts as
  // off and toggles to "-1".
  std::memcpy(board.sys.PageBell.chars, "-5", 2);
  std::memcpy(board.sys.Printer.chars, "xx", 2);
  DoorRig rig(board);
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.SysopKey(0x3E);
    door.SysopKey(0x3D);
  });
  EXPECT_EQ(rig.layer->Pcb.PageBell.Get(), " 0");
  EXPECT_EQ(rig.layer->Pcb.Printer.Get(), "-1");
}

TEST(SysopKeys, UpArrowThreeTimesAddsFifteenMinutes) {
  DoorRig rig(RemoteCallerBoard());
  int before = 0, after = 0;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    before = door.TimeLeft();
    // Three times up gives +15 and the one down key below gives -5, so both the time left and the
    // stored credit must end 10 higher.
    for (int i = 0; i < 3; ++i) door.SysopKey(0x48);
    door.SysopKey(0x50);
    after = door.TimeLeft();
  });
  EXPECT_EQ(after - before, 10);
  EXPECT_EQ(rig.layer->Pcb.CreditMinutes.Get(), 10);
}

TEST(SysopKeys, MacroAnswersAWaitingPrompt) {
  TestBoard board = RemoteCallerBoard();
  board.dat[99] = "HELLO";
  DoorRig rig(board);
  // The delay lets the prompt start waiting before the key arrives. No Enter is queued behind it,
  // so the macro has to finish the line itself: InputText holds the bare word, and the caller sees
  // it followed by CR LF.
  rig.keyboard.PushExtended(0x56, 5000);  // Shift-F3
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.PromptInput("Name?", "");
  });
  EXPECT_EQ(rig.layer->InputText, "HELLO");
  EXPECT_NE(rig.Sent().find("HELLO\r\n"), std::string::npos);
}

TEST(SysopKeys, F8DuringAPromptEndsTheVisitCutShort) {
  DoorRig rig(RemoteCallerBoard());
  // F8 is scan code 0x42. The exit code stays 0 even though the caller log marks the visit as
  // abnormal, so the code alone does not tell a cut visit from a finished one.
  rig.keyboard.PushExtended(0x42, 2000);
  int code = rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.PromptInput("Name?", "");
    door.DoorEnd();
  });
  EXPECT_EQ(code, 0);
  EXPECT_NE(rig.Sent().find("Automatic Disconnect Completed!"), std::string::npos);
  EXPECT_NE(rig.File("PCB/CALLER").find(" Off Abnormally"), std::string::npos);
}

TEST(SysopKeys, ChatBothSidesWithWordWrapAndOnlyTheSysopsEscEnds) {
  DoorRig rig(RemoteCallerBoard());
  std::string words;
  for (int i = 0; i < 16; ++i) words += "word ";  // 80 characters
  // The caller's ESC comes before the words, and the sysop's "yo" later still. Finding both in the
  // output shows that the caller's ESC left the chat open. With "hi" in front there are 82 visible
  // characters, enough to force a wrap.
  rig.line->Type("hi\x1b" + words, 1000);
  rig.keyboard.PushText("yo", 3000);
  // The chat runs inside SysopKey, so the ESC that ends it has to be queued before that call.
  rig.keyboard.PushKey(27, 4000);
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.ClearSent();
    door.SysopKey(0x44);
  });
  std::string sent = rig.Sent();
  EXPECT_NE(sent.find("hi"), std::string::npos);
  EXPECT_NE(sent.find("yo"), std::string::npos);
  // The wrap: a word that starts past column 68 after a space goes to the next line.
  EXPECT_NE(sent.find("word \r\nword"), std::string::npos) << sent;
  EXPECT_FALSE(rig.layer->ChatActive);
  std::string log = rig.File("PCB/CALLER");
  EXPECT_NE(log.find("      Sysop CHAT active at 10:00"), std::string::npos);
  EXPECT_NE(log.find("      Sysop CHAT ended at 10:00"), std::string::npos);
}

TEST(SysopKeys, NodeListShowsTheStatusTexts) {
  DoorRig rig(RemoteCallerBoard());
  auto record = [](char status, const char* node, const char* name, const char* city) {
    NodeStatusRecord r;
    // Blanks go in first, so that whatever is not set below reads as spaces and not as leftover
    // memory.
    std::memset(&r, ' ', sizeof r);
    r.StatusLetter = status;
    r.NodeNumber.Set(node);
    r.CallerName.Set(name);
    r.CallerCity.Set(city);
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
  };
  rig.dir.Write("PCB/NODES", record('A', "1", "ANNA LEE", "OSLO") + record(' ', "2", "", "") +
                                 record('U', " 4", "SKIPPED", "") + record('Q', "3", "BOB", ""));
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    rig.ClearSent();
    door.SysopKey(0x32);
  });
  std::string sent = rig.Sent();
  // The city is shown as stored, 24 characters wide.
  EXPECT_NE(sent.find(" 1     Available for Chat      ANNA LEE (OSLO                    )\r\n"),
            std::string::npos)
      << sent;
  EXPECT_NE(sent.find(" 2     No Caller this Node     \r\n"), std::string::npos);
  // A blank city drops the brackets too, so the line ends right after the name.
  EXPECT_NE(sent.find(" 3     Chatting                BOB\r\n"), std::string::npos);
  EXPECT_EQ(sent.find("SKIPPED"), std::string::npos);
}

TEST(SysopKeys, PrinterGetsTextWithoutEscapes) {
  TestBoard board = RemoteCallerBoard();
  board.sys.Graphics = 'Y';
  DoorRig rig(board);
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.SysopKey(0x19);  // Alt-P: printer echo
    // Both CSI sequences and the two-byte ESC c must vanish from the printout. The literal is
    // split before "cplain" because c is a hex digit and would otherwise become part of the \x1b
    // escape.
    door.DisplayText("\x1b[1;33mgold\x1b[K and \x1b" "cplain");
  });
  ASSERT_FALSE(rig.printed.empty());
  EXPECT_EQ(rig.printed.back(), "LPT1:gold and plain");
}

TEST(SysopKeys, LogLinesArePrintedWhenThePrinterFlagIsOn) {
  TestBoard board = RemoteCallerBoard();
  // With the flag on before the visit starts, no Alt-P is needed. The log line is printed as it is
  // logged, with four blanks in front and CR LF behind.
  board.sys.Printer.Set(true);
  DoorRig rig(board);
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.LogLine("hello");
  });
  ASSERT_FALSE(rig.printed.empty());
  EXPECT_EQ(rig.printed.back(), "LPT1:    hello\r\n");
}

TEST(SysopKeys, PageKeysShowTheirStatusPages) {
  DoorRig rig(RemoteCallerBoard());
  std::string helpTop, help, areas;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.SysopKey(0x47);
    // Rows are copied right after each key, as the next page overwrites row 25. The expected top
    // row is 74 characters of text and six blanks, 80 in all.
    helpTop = rig.ScreenRow(24);
    help = rig.ScreenRow(25);
    door.SysopKey(0x49);
    areas = rig.ScreenRow(25);
  });
  // The first help line ends with the arrows, "v" and the version number, padded to column 79.
  EXPECT_EQ(helpTop, std::string("  Alt-  N=Next  X=Exit  F=File-Out  I=File-In  P=Prt-On   ") +
                         "\x18\x19=+/-5min  v3.0" + std::string(6, ' '));
  EXPECT_EQ(help.find("  F3=Print   F4=Page   F5=Shell"), 0u);
  EXPECT_EQ(areas.find(" Areas: "), 0u);
}

}  // namespace
}  // namespace brimwold

namespace brimwold {
namespace {

TEST(SysopKeys, ACallerCannotSendASysopKey) {
  DoorRig rig(RemoteCallerBoard());
  // The explicit length of 6 is needed because the text starts with a NUL, which would end a plain
  // C string at once.
  rig.line->Type(std::string("\0\x44\0\x42x\r", 6));  // NUL F10, NUL F8, then a line
  std::string text;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.InputLine(text, 10);
  });
  EXPECT_FALSE(rig.layer->ChatActive);
  EXPECT_FALSE(rig.layer->VisitOver);
  EXPECT_EQ(text, "DBx");  // the NULs are control keys; the scan codes arrive as letters
  EXPECT_EQ(rig.File("PCB/CALLER"), "");
}

TEST(SysopKeys, InputFileFeedsTheCallersKeys) {
  DoorRig rig(RemoteCallerBoard());
  rig.dir.Write("KEYS.TXT", "from file\r");
  rig.keyboard.PushExtended(0x17);  // Alt-I
  rig.keyboard.PushText("KEYS.TXT\r");
  std::string text;
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    // An extended key arrives as two reads, first 0 and then the scan code, so the second ReadKey
    // yields 0x17. The file name typed behind it answers the question that key asks; after that
    // InputLine takes its keys from the file, whose "\r" ends the line.
    door.SysopKey(door.ReadKey() == 0 ? door.ReadKey() : 0);
    door.InputLine(text, 20);
  });
  EXPECT_EQ(text, "from file");
}

TEST(SysopKeys, DebugCaptureFromTheEnvironmentAndByAltF) {
  DoorRig rig(RemoteCallerBoard());
  // The variable must be in place before Run, since the capture is expected to be open from the
  // start of the visit.
  rig.environment.push_back("TSLDEBUG=on");
  // This answers PromptLine, which would otherwise go on waiting for the caller.
  rig.line->Type("ok\r", 1000);
  rig.Run([&](DoorLayer& door) {
    door.DoorStart();
    door.DisplayLine("to the caller");
    door.PromptLine("Prompt:", "hint");  // prompts are left out of the capture
    door.SysopKey(0x21);                 // Alt-F closes it
    door.DisplayLine("not captured");
  });
  std::string capture = rig.File("DEBUG.OUT");
  EXPECT_EQ(capture.find("12-22-26 10:00 (38400) JOHN SMITH\r\n"), 0u) << capture;
  EXPECT_NE(capture.find("to the caller\r\n"), std::string::npos);
  EXPECT_EQ(capture.find("Prompt:"), std::string::npos);
  EXPECT_EQ(capture.find("not captured"), std::string::npos);
  EXPECT_FALSE(rig.layer->DebugCaptureOpen());
}

}  // namespace
}  // namespace brimwold
