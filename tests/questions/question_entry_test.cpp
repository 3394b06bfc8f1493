#include "questions/question_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/file_lock.h"
#include "tests/questions/editor_keys.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_keyboard.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace brimwold {
namespace {

using testing::FakeKeyboard;
using testing::ScreenWatch;
using testing::SteppedKeys;

const char kShade = static_cast<char>(kEditFill);

class QuestionEntryTest : public ::testing::Test {
 protected:
  // The question and the answer of one entry, each ended with Enter.
  void Entry(std::string_view question, std::string_view answer) {
    stepped.Type(question).Type("\r").Type(answer).Type("\r");
  }
  void Type(std::string_view text) { stepped.Type(text); }
  // Two empty fields end the run; the key behind them must be left over.
  void EndRun() { stepped.Type("\r\r!"); }
  // `look` sees the screen whenever the program waits for a key.
  void Watch(std::function<void(const LocalScreen&)> look) {
    watch = std::make_unique<ScreenWatch>(std::move(look));
    screen.AttachView(watch.get());
  }
  std::string File() const { return dir.Read("new_ques.dat"); }
  std::string Row(int row) const {
    std::string text = screen.RowText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  testing::TempDir dir;
  testing::ScopedCwd cwd{dir.Path()};
  testing::FakeClock clock;
  LocalScreen screen;
  FakeKeyboard keys{clock};
  SteppedKeys stepped{keys};
  std::unique_ptr<ScreenWatch> watch;
  FieldEditor editor{screen, keys, clock};
  QuestionEntry entry{screen, editor};
};

TEST_F(QuestionEntryTest, ConfirmedEntryBecomesAnUpperCaseLineWithoutInnerCommas) {
  Entry("who wrote hamlet, and when?", "shakespeare");
  Type("Y\r");
  EndRun();
  EXPECT_EQ(entry.Run(), 0);
  EXPECT_EQ(File(), "WHO WROTE HAMLET  AND WHEN?,SHAKESPEARE,Sysop\r\n");
  EXPECT_EQ(keys.Queued(), 1u);
}

TEST_F(QuestionEntryTest, EmptyFieldsEndTheRunAndCreateTheFile) {
  EndRun();
  EXPECT_EQ(entry.Run(), 0);
  EXPECT_TRUE(dir.Exists("new_ques.dat"));
  EXPECT_EQ(File(), "");
  EXPECT_EQ(keys.Queued(), 1u);
  // The screen is left as the last entry drew it.
  EXPECT_NE(Row(1).find("Brimwold Question Entry"), std::string::npos);
}

TEST_F(QuestionEntryTest, EntryScreenLayout) {
  std::vector<std::string> rows;
  std::vector<ScreenCell> cells;
  Watch([&](const LocalScreen&) {
    if (!rows.empty()) return;
    for (int r : {1, 10, 12, 14, 23}) rows.push_back(Row(r));
    cells = {screen.Cell(29, 1), screen.Cell(24, 23), screen.Cell(2, 10), screen.Cell(14, 10)};
  });
  EndRun();
  entry.Run();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], std::string(28, ' ') + "Brimwold Question Entry");
  EXPECT_EQ(rows[1], " Question  : " + std::string(60, kShade));
  EXPECT_EQ(rows[2], "");  // the answer field appears when the question is done
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(rows[4], std::string(23, ' ') + "Blank response terminates program");
  EXPECT_EQ(cells[0].attribute, 12);
  EXPECT_EQ(cells[1].attribute, 11);
  EXPECT_EQ(cells[2].attribute, 2);
  EXPECT_EQ(cells[3].attribute, 10);
}

TEST_F(QuestionEntryTest, ConfirmationStartsAtNoAndThenKeepsTheLastAnswer) {
  std::vector<std::string> confirmations;
  std::vector<std::uint8_t> promptAttributes;
  Watch([&](const LocalScreen&) {
    if (screen.Row() == 14) {
      confirmations.push_back(Row(14));
      promptAttributes.push_back(screen.Cell(2, 14).attribute);
    }
  });
  Entry("first", "one");
  Type("\r");  // No, as it starts: nothing written
  Entry("second", "two");
  Type("y\r");
  Entry("third", "three");
  Type("\r");  // Yes now
  EndRun();
  EXPECT_EQ(entry.Run(), 0);
  EXPECT_EQ(File(), "SECOND,TWO,Sysop\r\nTHIRD,THREE,Sysop\r\n");
  const std::vector<std::string> want = {
      " Is this correct?  N",  " Is this correct?  N", " Is this correct?  y",
      " Is this correct?  Y"};
  EXPECT_EQ(confirmations, want);
  EXPECT_EQ(promptAttributes.front(), 7);  // white at low intensity
  EXPECT_EQ(keys.Queued(), 1u);
}

// At "Is this correct?" showing Y (the last entry was kept): only Enter or a typed Y keeps the
// entry; Esc, Ctrl-C and every other way past the Y drop it, and the next one then shows N.
TEST(QuestionEntryConfirmation, EscAndCtrlCNeverKeepAnEntry) {
  struct Case {
    const char* name;
    std::function<void(SteppedKeys&)> answer;
    bool kept;
  };
  const Case cases[] = {
      {"Enter", [](SteppedKeys& k) { k.Type("\r"); }, true},
      {"y, then Down", [](SteppedKeys& k) { k.Type("y").Extended(testing::scan::kDown); }, true},
      {"Esc", [](SteppedKeys& k) { k.Type("\x1b"); }, false},
      {"Ctrl-C", [](SteppedKeys& k) { k.Type("\x03"); }, false},
      {"Ctrl-End", [](SteppedKeys& k) { k.Extended(testing::scan::kCtrlEnd); }, false},
      {"y, then Esc", [](SteppedKeys& k) { k.Type("y\x1b"); }, false},
      {"Down", [](SteppedKeys& k) { k.Extended(testing::scan::kDown); }, false},
      {"F10", [](SteppedKeys& k) { k.Extended(testing::scan::kF10); }, false},
      {"n", [](SteppedKeys& k) { k.Type("n\r"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::ScopedCwd cwd(dir.Path());
    testing::FakeClock clock;
    LocalScreen screen;
    FakeKeyboard keys(clock);
    SteppedKeys stepped(keys);
    std::vector<std::string> shown;
    ScreenWatch watch([&](const LocalScreen& s) {
      if (s.Row() == 14) shown.push_back(s.RowText(14).substr(0, 20));
    });
    screen.AttachView(&watch);
    FieldEditor editor(screen, keys, clock);
    QuestionEntry entry(screen, editor);
    stepped.Type("first\rone\ry\r");
    stepped.Type("second\rtwo\r");
    c.answer(stepped);
    stepped.Type("third\rthree\r\r");  // Enter on whatever is shown
    stepped.Type("\r\r");
    EXPECT_EQ(entry.Run(), 0);
    EXPECT_EQ(dir.Read("new_ques.dat"),
              std::string("FIRST,ONE,Sysop\r\n") + (c.kept ? "SECOND,TWO,Sysop\r\n" : "") +
                  (c.kept ? "THIRD,THREE,Sysop\r\n" : ""));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::string(" Is this correct?  ") + (c.kept ? "Y" : "N"));
    EXPECT_EQ(keys.Queued(), 0u);
  }
}

TEST_F(QuestionEntryTest, EscAbandonsOnlyTheEntry) {
  // What the question and answer rows show whenever a new entry asks for its first key.
  std::vector<std::pair<std::string, std::string>> entryStarts;
  Watch([&](const LocalScreen&) {
    if (screen.Row() == 10 && screen.Column() == 14) entryStarts.emplace_back(Row(10), Row(12));
  });
  Type("dropped\x1b");                // Esc in the question field
  Type("kept question\ranswer\x1b");  // Esc in the answer field
  EndRun();
  EXPECT_EQ(entry.Run(), 0);
  EXPECT_EQ(File(), "");
  EXPECT_EQ(keys.Queued(), 1u);
  const std::pair<std::string, std::string> fresh = {" Question  : " + std::string(60, kShade),
                                                     ""};
  const std::vector<std::pair<std::string, std::string>> want(3, fresh);
  EXPECT_EQ(entryStarts, want);
}

TEST_F(QuestionEntryTest, EmptyAnswerDropsTheQuestionWithoutAsking) {
  Entry("lonely question", "");
  EndRun();
  EXPECT_EQ(entry.Run(), 0);
  EXPECT_EQ(File(), "");
  EXPECT_EQ(keys.Queued(), 1u);  // no confirmation took one of the keys
}

TEST_F(QuestionEntryTest, EmptyQuestionWithAnAnswerIsOffered) {
  Entry("", "forty, two");
  Type("Y\r");
  EndRun();
  EXPECT_EQ(entry.Run(), 0);
  EXPECT_EQ(File(), ",FORTY  TWO,Sysop\r\n");
}

TEST_F(QuestionEntryTest, LinesFollowTheOldOnesOverTheEndOfFileMark) {
  dir.Write("NEW_QUES.DAT", "OLD QUESTION,OLD,BOB\r\n\x1a");
  Entry("new", "line");
  Type("y\r");
  EndRun();
  EXPECT_EQ(entry.Run(), 0);
  EXPECT_EQ(dir.Read("NEW_QUES.DAT"), "OLD QUESTION,OLD,BOB\r\nNEW,LINE,Sysop\r\n");
  EXPECT_FALSE(dir.Exists("new_ques.dat"));
}

TEST_F(QuestionEntryTest, EachLineIsInTheFileAsSoonAsItIsConfirmed) {
  std::vector<std::string> fileAtRead;
  Watch([&](const LocalScreen&) { fileAtRead.push_back(File()); });
  Entry("a", "b");
  Type("y\r");
  EndRun();
  entry.Run();
  // Reads 0-5 are the first entry's keys; a run broken off while read 6 is awaited keeps it.
  ASSERT_GE(fileAtRead.size(), 7u);
  EXPECT_EQ(fileAtRead[5], "");
  EXPECT_EQ(fileAtRead[6], "A,B,Sysop\r\n");
}

// vornutil's merge holds new_ques.dat's lock from reading the file to emptying it: an entry
// confirmed meanwhile waits for it, and only a lock held all the 30 s wait stops the run.
TEST_F(QuestionEntryTest, AConfirmedEntryWaitsForTheMergesLock) {
  const std::string before = "OLD,ONE,Bob\r\n";
  dir.Write("new_ques.dat", before);
  FileLock merge;
  ASSERT_EQ(merge.TryLock("new_ques.dat"), 0);
  std::int64_t heldFrom = -1;
  clock.onWait = [&](std::int64_t tick) {
    if (heldFrom < 0) heldFrom = tick;
    if (tick - heldFrom >= 200) merge.Release();  // the merge is done
  };
  Entry("q", "a");
  Type("y\r");
  EndRun();
  EXPECT_EQ(entry.Run(), 0);
  clock.onWait = nullptr;
  EXPECT_EQ(File(), before + "Q,A,Sysop\r\n");

  ASSERT_EQ(merge.TryLock("new_ques.dat"), 0);  // a merge that hangs
  FakeKeyboard script(clock);
  script.PushText("r\rb\ry\r\r\r");
  FieldEditor e(screen, script, clock);
  QuestionEntry run(screen, e);
  const std::int64_t start = clock.Tick();
  EXPECT_EQ(run.Run(), kDosLockViolation);
  EXPECT_GE(clock.Tick() - start, kLockWaitMs);
  EXPECT_EQ(File(), before + "Q,A,Sysop\r\n");
}

TEST_F(QuestionEntryTest, FileFailuresAreRunTimeErrors) {
  {
    // A folder of that name can be neither opened nor created.
    ASSERT_EQ(::mkdir((dir / "new_ques.dat").c_str(), 0755), 0);
    EndRun();
    EXPECT_EQ(entry.Run(), kDosAccessDenied);
    ::rmdir((dir / "new_ques.dat").c_str());
  }
  {
    // A full disk: the write of a confirmed line fails.
    dir.Write("new_ques.dat", "");
    FakeKeyboard script(clock);
    script.PushText("q\ra\ry\r\r\r");
    FieldEditor e(screen, script, clock);
    QuestionEntry run(screen, e);
    {
      testing::FileSizeLimit full(0);
      EXPECT_EQ(run.Run(), kRunErrorWrite);
    }
    EXPECT_EQ(script.Queued(), 2u);  // it stopped at once, before another entry
    EXPECT_EQ(File(), "");
    ::unlink((dir / "new_ques.dat").c_str());
  }
  {
    // Room for part of the line only: none of it stays behind the old lines.
    const std::string before = "OLD,ONE,Bob\r\n";
    dir.Write("new_ques.dat", before);
    FakeKeyboard script(clock);
    script.PushText("a question too long for the disk\ranswer\ry\r\r\r");
    FieldEditor e(screen, script, clock);
    QuestionEntry run(screen, e);
    testing::FileSizeLimit full(before.size() + 8);
    ASSERT_TRUE(full.Active());
    EXPECT_EQ(run.Run(), kRunErrorWrite);
    EXPECT_EQ(File(), before);
  }
}

// The sysop's terminal going away once the scripted keys are used up.
class EndingKeyboard final : public Keyboard {
 public:
  explicit EndingKeyboard(FakeKeyboard& keys) : keys_(keys) {}
  bool KeyWaiting() override { return keys_.KeyWaiting(); }
  int ReadKey() override { return keys_.ReadKey(); }
  Waitable* KeyWaiter() override { return keys_.Queued() > 0 ? keys_.KeyWaiter() : nullptr; }

 private:
  FakeKeyboard& keys_;
};

TEST_F(QuestionEntryTest, LosingTheKeyboardEndsTheRunWithoutTheUnconfirmedEntry) {
  struct Case {
    const char* name;
    std::string keys;
  };
  // The first entry is confirmed, so the second one's confirmation shows Yes.
  const std::vector<Case> cases = {
      {"in the question field", "first\rone\ry\rsec"},
      {"in the answer field", "first\rone\ry\rsecond\rtw"},
      {"at the confirmation", "first\rone\ry\rsecond\rtwo\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir folder;
    testing::ScopedCwd inFolder(folder.Path());
    FakeKeyboard script(clock);
    script.PushText(c.keys);
    EndingKeyboard keyboard(script);
    FieldEditor e(screen, keyboard, clock);
    QuestionEntry run(screen, e);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(folder.Read("new_ques.dat"), "FIRST,ONE,Sysop\r\n");
  }
}

TEST(QuestionEntryText, StoredTextAndLine) {
  EXPECT_EQ(StoredEntryText("a,b, c;d"), "A B  C;D");
  EXPECT_EQ(StoredEntryText("\x84x"), "\x84X");  // only a-z change
  EXPECT_EQ(SysopQuestionLine("Q", "A"), "Q,A,Sysop");
}

}  // namespace
}  // namespace brimwold
