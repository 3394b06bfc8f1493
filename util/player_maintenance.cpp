#include "util/player_maintenance.h"

#include <cstddef>
#include <cstring>
#include <set>
#include <string>

#include "door/records/pcboard_records.h"
#include "platform/base/text_utils.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/file_rewrite.h"
#include "platform/dos/shared_file_change.h"
#include "util/paged_lines.h"

namespace brimwold {
namespace {

using namespace pc_colour;
using namespace util_colour;

constexpr std::uint8_t kGreyOnBlack = ColourAttribute(kLightGrey, kBlack);

constexpr std::size_t kNameWidth = 30;  // FullName's room, and the name fields'
constexpr std::size_t kIndexNameMax = 30;
constexpr std::size_t kDigitsScanned = 128;
constexpr int kPlayersOnScreen = 20;
constexpr int kPlayersOnPage = 60;
constexpr std::size_t kListLineMax = 78;
constexpr std::size_t kDatePromptWidth = 19;
constexpr std::size_t kEditPromptWidth = 24;

constexpr std::string_view kNamePrompt = "Enter user FULL name ";
constexpr std::string_view kPlayerFileInUse = "Vorn user file in use on another node";
// Shown on two lines.
constexpr std::string_view kPlayerFileChanged =
    "The player file changed while you worked (a game was saved);\n"
    "nothing was written. Please run the item again.";
constexpr std::string_view kPrintHeading =
    "User Name                      Last on        Position    Challenged   Lost";

void OpenWholeScreen(TextWindows& windows, std::uint8_t textColour, std::uint8_t frameColour,
                     int frameStyle) {
  windows.OpenWindow(1, 1, 25, 80, textColour, frameColour, frameStyle, 0, false, false);
}

// The framed window of the operations that work in the work copy, and the copy made in it;
// false (the window closed again) when the player file could not be copied.
bool OpenWorkWindow(UtilityContext& utility, SharedFileChange& read) {
  OpenWholeScreen(utility.Windows(), kGreyOnBlack, kGreyOnBlack, frame_style::kDouble);
  if (CopyToWork(utility, read)) return true;
  utility.Windows().CloseWindow();
  return false;
}

// The items that change the player file ask the sysop between reading it and writing it, so
// they hold no lock meanwhile (every node plays on). What they read is kept, and just before
// the new file takes the old one's place the lock is taken and the file is checked to be still
// what was read: when a game was saved meanwhile, nothing is written and the sysop is told.
SharedFileChange PlayerFileChange(UtilityContext& utility) {
  return SharedFileChange(utility.UtilPlayerFile, utility.TheClock());
}

// True when the lock is held and the player file is still what `read` holds; otherwise the
// sysop is told why nothing is written.
bool LockUnchanged(UtilityContext& utility, SharedFileChange& read) {
  switch (read.LockIfUnchanged()) {
    case ChangeCheck::Unchanged:
      return true;
    case ChangeCheck::Changed:
      utility.ErrorBox(kPlayerFileChanged);
      return false;
    case ChangeCheck::InUse:
      utility.ErrorBox(kPlayerFileInUse);
      return false;
    case ChangeCheck::Failed:
      break;
  }
  utility.RunTimeStop(read.DosError());
}

void WriteIn(TextWindows& windows, int colour, std::string_view text) {
  windows.TextColour(colour);
  windows.Write(text);
}

bool LeftWithEsc(const UtilityContext& utility) { return utility.LastKey == keycode::kEsc; }

// Each field is edited and then drawn again in display mode, so it stays visible as entered.
// False when it was left with Esc (or the terminal has gone): the sysop backs out.
bool AskText(UtilityContext& utility, int column, int row, std::string_view prompt,
             std::string& value, int width) {
  FieldEditor& editor = utility.Editor();
  editor.EditField(true, column, row, prompt, value, width, utility.LastKey);
  editor.EditField(false, column, row, prompt, value, width, utility.LastKey);
  return !LeftWithEsc(utility);
}

bool AskNumber(UtilityContext& utility, int column, int row, std::string_view prompt,
               Int16Le& field, int width, std::int16_t minimum, std::int16_t maximum) {
  FieldEditor& editor = utility.Editor();
  std::int16_t value = field.Get();
  editor.EditNumber(true, column, row, prompt, value, width, minimum, maximum, utility.LastKey);
  editor.EditNumber(false, column, row, prompt, value, width, minimum, maximum, utility.LastKey);
  field.Set(value);
  return !LeftWithEsc(utility);
}

// A question whose Yes goes ahead with a change; Esc, Ctrl-C and a terminal gone cancel it.
// It is shown again with the answer taken.
Confirmation Confirm(UtilityContext& utility, int column, int row, std::string_view prompt,
                     bool answer) {
  FieldEditor& editor = utility.Editor();
  Confirmation given = editor.EditConfirmation(column, row, prompt, answer, utility.LastKey);
  editor.EditYesNo(false, column, row, prompt, answer, utility.LastKey);
  return given;
}

std::string Number(int value) { return std::to_string(value); }

std::string TwoDigits(int value) { return value < 10 ? "0" + Number(value) : Number(value); }

// A name as the sysop sees it on the screen and the printer: a control byte an older door
// stored is a "?" there, as the door shows it.
std::string ShownFullName(const PlayerRecord& record) {
  return ControlBytesShown(record.FullName.Get());
}

// The name typed finds the player by the name as stored or as shown, so that a name holding
// control bytes can still be typed to delete or edit its player.
bool NamedAs(const PlayerRecord& record, const std::string& typed) {
  const std::string stored = UpperName(record);
  return stored == typed || ControlBytesShown(stored) == typed;
}

// An item's rewrite of the player file: the new file takes the old one's place only while the
// player file is still what `read` holds; false when nothing was written.
bool RewriteIfUnchanged(UtilityContext& utility, SharedFileChange& read, std::string_view source,
                        const KeepPlayer& keep, bool backUp = false) {
  return RewritePlayerFile(utility, read, source, keep, backUp,
                           [&] { return LockUnchanged(utility, read); });
}

// The texts emptied (the bytes behind their lengths stay), Position to Points zero.
void Blank(PlayerRecord& record) {
  record.LastName.SetLength(0);
  record.FirstName.SetLength(0);
  record.FullName.SetLength(0);
  record.LastOn.SetLength(0);
  auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
  std::memset(bytes + offsetof(PlayerRecord, Position), 0,
              offsetof(PlayerRecord, Sex) - offsetof(PlayerRecord, Position));
  record.Sex = ' ';
}

std::string ListLine(const PlayerRecord& record) {
  std::string line = PlayerListLine(record, ShownFullName(record));
  if (line.size() > kListLineMax) line.resize(kListLineMax);
  return line;
}

std::string PrintedLine(const PlayerRecord& record) {
  return PadRight(ShownFullName(record), 30) + LastOnText(record) + std::string(6, ' ') +
         PadLeft(Number(record.Position.Get()), 6) + std::string(7, ' ') +
         PadLeft(Number(record.TimesChallenged.Get()), 6) + "    " +
         PadLeft(Number(record.TimesLost.Get()), 6);
}

enum class EditOutcome { Confirmed, Refused, TerminalGone };

EditOutcome BackedOut(const UtilityContext& utility) {
  return utility.KeyboardGone() ? EditOutcome::TerminalGone : EditOutcome::Refused;
}

// The fields of one player of the work copy, found at `place` (counted from 0). Esc in any
// field leaves the player as stored.
EditOutcome EditPlayer(UtilityContext& utility, PlayerRecord& record, std::int64_t place,
                       std::string name) {
  TextWindows& windows = utility.Windows();
  windows.GotoInWindow(50, 1);
  WriteIn(windows, kLightRed, "Record:  ");
  WriteIn(windows, kWhite, std::to_string(place));
  windows.TextColour(kCyan);
  utility.Editor().EditField(false, 2, 4, "Enter users Full name ", name, kNameWidth,
                             utility.LastKey);

  std::string text = record.LastOn.Get();
  if (!AskText(utility, 2, 5, "Date last on (YYMMDD) ", text, PascalText<6>::kMax)) {
    return BackedOut(utility);
  }
  record.LastOn.Set(text);
  if (!AskNumber(utility, 2, 6, PadRight("Position", kEditPromptWidth), record.Position, 3, 1,
                 999) ||
      !AskNumber(utility, 2, 7, PadRight("Times Challenged", kEditPromptWidth),
                 record.TimesChallenged, 6, 0, 32000) ||
      !AskNumber(utility, 2, 8, PadRight("Times lost", kEditPromptWidth), record.TimesLost, 6,
                 0, 32000)) {
    return BackedOut(utility);
  }
  text = IntToText(record.Points.Get());
  if (!AskText(utility, 2, 9, PadRight("Total points", kEditPromptWidth), text, 8)) {
    return BackedOut(utility);
  }
  record.Points.Set(DigitsToNumber(text));

  const std::string sexPrompt = PadRight("Users Sex", kEditPromptWidth);
  do {
    text = std::string(1, record.Sex);
    utility.Editor().EditField(true, 2, 10, sexPrompt, text, 1, utility.LastKey);
    if (LeftWithEsc(utility)) return BackedOut(utility);
    text = UpperText(text);
    utility.Editor().EditField(false, 2, 10, sexPrompt, text, 1, utility.LastKey);
  } while (text != "M" && text != "F");
  record.Sex = text.front();

  windows.TextColour(kWhite);
  switch (Confirm(utility, 2, 13, "Is this all correct?   ", true)) {
    case Confirmation::Yes:
      return EditOutcome::Confirmed;
    case Confirmation::No:
      return EditOutcome::Refused;
    case Confirmation::Cancelled:
      break;
  }
  return BackedOut(utility);
}

}  // namespace

// --- shared steps ---------------------------------------------------------------------------

namespace {

bool SayNoPlayers(UtilityContext& utility, std::string_view failure) {
  utility.Windows().WriteLine(failure);
  utility.PauseBox();
  return false;
}

}  // namespace

bool OpenPlayerFile(UtilityContext& utility, DosFile& file) {
  if (file.Open(utility.UtilPlayerFile, OpenMode::Read) != 0) {
    return SayNoPlayers(utility, kNoPlayerFile);
  }
  if (file.Size() < static_cast<std::int64_t>(sizeof(PlayerRecord))) {
    file.Close();
    return SayNoPlayers(utility, kNoRecords);
  }
  return true;
}

bool ReadPlayerFile(UtilityContext& utility, SharedFileChange& read) {
  int err = read.Read();
  if (err == kDosFileNotFound || err == kDosPathNotFound) return SayNoPlayers(utility, kNoPlayerFile);
  utility.CheckFile(err);
  if (read.Bytes().size() < sizeof(PlayerRecord)) return SayNoPlayers(utility, kNoRecords);
  return true;
}

bool CopyToWork(UtilityContext& utility, SharedFileChange& read) {
  if (!ReadPlayerFile(utility, read)) return false;
  utility.Windows().TextColour(kCyan);
  utility.Windows().WriteLine("Backing up user file");
  WritePlayerRecords(utility, read, kWorkCopyFile);
  return true;
}

bool RebuildPlayerFile(UtilityContext& utility, SharedFileChange& read, bool backUp) {
  return RewriteIfUnchanged(utility, read, kWorkCopyFile, IsPlayer, backUp);
}

std::vector<PlayerRecord> PlayerRecordsOf(std::string_view bytes) {
  std::vector<PlayerRecord> records;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t at = 0; at + sizeof(PlayerRecord) <= bytes.size(); at += sizeof(PlayerRecord)) {
    records.push_back(RecordFromBytes<PlayerRecord>(std::span(data + at, sizeof(PlayerRecord))));
  }
  return records;
}

void WritePlayerRecords(UtilityFiles& files, const SharedFileChange& read, std::string_view name) {
  FileRewrite to;
  files.CheckFile(to.Begin(name));
  for (const PlayerRecord& record : PlayerRecordsOf(read.Bytes())) files.WriteRecord(to, record);
  files.CheckFile(to.Commit());
}

bool IsPlayer(const PlayerRecord& record) { return !record.FullName.Empty(); }

bool RewritePlayerFile(UtilityFiles& files, SharedFileChange& read, std::string_view source,
                       const KeepPlayer& keep, bool backUp,
                       const std::function<bool()>& mayReplace) {
  DosFile from;
  files.CheckFile(from.Open(source, OpenMode::Read));
  // The new file is written beside the old one and takes its place only once it is complete.
  FileRewrite to;
  files.CheckFile(to.Begin(read.Name()));
  int kept = 0;
  PlayerRecord record;
  while (files.ReadRecord(from, record)) {
    if (!keep(record)) continue;
    record.Position.Set(++kept);
    files.WriteRecord(to, record);
  }
  if (mayReplace && !mayReplace()) return false;
  // The player file as read is the sysop's way back: copy it over the player file.
  if (backUp) WritePlayerRecords(files, read, kDateBackupFile);
  files.CheckFile(to.Commit());
  read.Release();
  return true;
}

bool BlankInWork(UtilityFiles& files, std::string_view name) {
  const std::string target = UpperText(name).substr(0, kNameWidth);
  DosFile work;
  files.CheckFile(work.Open(kWorkCopyFile, OpenMode::ReadWrite));
  PlayerRecord record;
  for (std::int64_t at = 0; files.ReadRecord(work, record); at += sizeof record) {
    if (!NamedAs(record, target)) continue;
    Blank(record);
    files.CheckFile(work.Seek(at));
    files.WriteRecord(work, record);
    return true;
  }
  return false;
}

std::vector<int> PlayersToBlank(const std::vector<PlayerRecord>& records,
                                const std::vector<std::string>& names) {
  std::vector<bool> blanked(records.size(), false);
  std::vector<int> places;
  for (const std::string& name : names) {
    const std::string target = UpperText(name).substr(0, kNameWidth);
    int place = -1;
    for (std::size_t i = 0; i < records.size() && place < 0; ++i) {
      if (!blanked[i] && NamedAs(records[i], target)) place = static_cast<int>(i);
    }
    if (place >= 0) blanked[static_cast<std::size_t>(place)] = true;
    places.push_back(place);
  }
  return places;
}

UsersIndex::UsersIndex(UtilityFiles& files, std::string usersDir,
                       std::function<void(const std::string& file)> missing)
    : files_(files), usersDir_(std::move(usersDir)), missing_(std::move(missing)) {}

IndexAnswer UsersIndex::LookUp(const std::string& name) {
  const std::string file = IndexFileName(usersDir_, name);
  const bool letter = !name.empty() && name.front() >= 'A' && name.front() <= 'Z';
  if (said_.count(file) != 0) return letter ? IndexAnswer::NoIndex : IndexAnswer::Unknown;
  DosFile index;
  if (!letter || index.Open(file, OpenMode::Read) != 0) {
    said_.insert(file);
    if (missing_) missing_(file);
    return letter ? IndexAnswer::NoIndex : IndexAnswer::Unknown;
  }
  UserIndexRecord record;
  while (files_.ReadRecord(index, record)) {
    std::string indexName = record.Name.Trimmed();
    if (indexName.empty()) indexName = record.Name.Get();  // only blanks: kept as they are
    if (UpperText(indexName) == name) return IndexAnswer::Known;
  }
  return IndexAnswer::Unknown;
}

std::string LastOnSortKey(std::string_view lastOn) {
  auto digit = [&](std::size_t at) {
    return lastOn.size() > at && lastOn[at] >= '0' && lastOn[at] <= '9';
  };
  if (!digit(0) || !digit(1)) return std::string(lastOn);
  const int yy = (lastOn[0] - '0') * 10 + (lastOn[1] - '0');
  return std::to_string(LastOnYear(yy) / 100) + std::string(lastOn);
}

bool LastOnBefore(std::string_view lastOn, std::string_view cutOff) {
  return LastOnSortKey(lastOn) < cutOff;
}

std::string UpperName(const PlayerRecord& record) {
  return UpperText(record.FullName.Get()).substr(0, kNameWidth);
}

std::string PlayerListLine(const PlayerRecord& record, std::string_view name) {
  std::int32_t points = record.Points.Get();
  return PadRight(name, 28) + LastOnText(record) + "   " +
         PadLeft(Number(record.Position.Get()), 6) + "   " +
         PadLeft(Number(record.TimesChallenged.Get()), 6) + "    " +
         PadLeft(Number(record.TimesLost.Get()), 6) + "   " +
         (points == 0 ? std::string(8, ' ') : PadLeft(Number(points), 8)) + " " + record.Sex;
}

std::int32_t DigitsToNumber(std::string_view text) {
  std::uint32_t value = 0;
  for (char c : text.substr(0, kDigitsScanned)) {
    if (c >= '0' && c <= '9') value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return static_cast<std::int32_t>(value);
}

std::string LastOnText(const PlayerRecord& record) {
  std::string on = PadRight(record.LastOn.Get(), 6);
  return on.substr(2, 2) + "/" + on.substr(4, 2) + "/" + on.substr(0, 2);
}

std::string IndexFileName(std::string_view pcbUsersDir, std::string_view fullName) {
  std::string name = std::string(pcbUsersDir) + std::string(kPcbIndexPrefix) +
                     std::string(fullName.substr(0, 1));
  if (name.size() > kIndexNameMax) name.resize(kIndexNameMax);
  return name;
}

// --- the operations -------------------------------------------------------------------------

void ListUsers(UtilityContext& utility) {
  TextWindows& windows = utility.Windows();
  utility.ClearNonStop();
  OpenWholeScreen(windows, kWhiteOnBlue, kWhiteOnBlue, frame_style::kNone);
  DosFile file;
  if (!OpenPlayerFile(utility, file)) {
    windows.CloseWindow();
    return;
  }
  windows.WriteAt(1, 1, kListHeading, kYellowOnBlue);
  int line = 1;
  PlayerRecord record;
  while (utility.ReadRecord(file, record)) {
    if (record.FullName.Empty()) continue;
    windows.WriteInWindow(++line, 1, ListLine(record));
    if (line > kPlayersOnScreen) {
      utility.PauseBox();
      windows.FillArea(1, 1, 24, 80, ' ', kYellowOnBlue);
      windows.WriteAt(1, 1, kListHeading, kYellowOnBlue);
      line = 1;
    }
  }
  utility.ClearNonStop();
  file.Close();
  utility.PauseBox();
  windows.CloseWindow();
}

void PrintUserList(UtilityContext& utility) {
  TextWindows& windows = utility.Windows();
  if (!utility.PrinterReady()) return;
  utility.ClearNonStop();
  OpenWholeScreen(windows, kWhiteOnBlue, kWhiteOnBlue, frame_style::kNone);
  windows.CentreInWindow(10, "Turn on Printer!");
  utility.PauseBox();
  DosFile file;
  if (!OpenPlayerFile(utility, file)) {
    windows.CloseWindow();
    return;
  }
  utility.PrintLine(kPrintHeading);
  int line = 1;
  int printed = 0;
  auto sayStopped = [&] {
    windows.CentreInWindow(12, "Printout stopped after " + Number(printed) +
                                   (printed == 1 ? " player" : " players"));
  };
  PlayerRecord record;
  while (utility.ReadRecord(file, record)) {
    if (record.FullName.Empty()) continue;
    utility.PrintLine(PrintedLine(record));
    ++printed;
    if (utility.PrintoutStopped()) {
      // Stopped after this line; the form feed leaves the paper at the top of a page.
      utility.PrintLine("\f");
      sayStopped();
      break;
    }
    if (++line > kPlayersOnPage) {
      utility.PauseBox();
      windows.ClearWindow();
      utility.PrintLine("\f");
      if (LeftWithEsc(utility)) {  // Esc at the page's pause stops there too
        sayStopped();
        break;
      }
      utility.PrintLine(kPrintHeading);
      line = 1;
    }
  }
  file.Close();
  utility.PauseBox();
  windows.CloseWindow();
}

void DeleteUsers(UtilityContext& utility) {
  TextWindows& windows = utility.Windows();
  utility.ClearNonStop();
  OpenWholeScreen(windows, kGreyOnBlue, kGreyOnBlue, frame_style::kDouble);
  windows.ShowCursor();
  Confirmation sure =
      Confirm(utility, 2, 10, "Do you really want to delete by date? (y/N) ", false);
  windows.HideCursor();
  if (sure != Confirmation::Yes) {
    windows.CloseWindow();
    return;
  }

  OpenWholeScreen(windows, kWhiteOnBlue, kYellowOnBlue, frame_style::kDouble);
  // Backing out at the date or at its confirmation: nothing more is written.
  auto backOut = [&windows] {
    windows.ClearWindow();
    windows.HideCursor();  // the pull-down shows again as it was
    windows.CloseWindow();
    windows.CloseWindow();
  };
  windows.ClearWindow();
  windows.ShowCursor();
  windows.TextColour(kYellow);
  Int16Le month{}, day{}, year{};
  if (!AskNumber(utility, 2, 5, PadRight("Enter month as NN", kDatePromptWidth), month, 2, 1,
                 12) ||
      !AskNumber(utility, 2, 7, PadRight("Enter day as NN", kDatePromptWidth), day, 2, 1, 31) ||
      !AskNumber(utility, 2, 9, PadRight("Enter year as NN", kDatePromptWidth), year, 2, 1, 99)) {
    backOut();
    return;
  }
  windows.WriteLine();
  const std::string cutOff = TwoDigits(year.Get()) + TwoDigits(month.Get()) + TwoDigits(day.Get());

  WriteIn(windows, kLightGreen, " Backing up users file ....  ");
  SharedFileChange read = PlayerFileChange(utility);
  if (!ReadPlayerFile(utility, read)) {
    windows.CloseWindow();
    windows.CloseWindow();
    return;
  }
  WritePlayerRecords(utility, read, kDateBackupFile);
  windows.TextColour(kLightRed);
  windows.WriteLine(" Done");
  for (int i = 0; i < 4; ++i) windows.WriteLine();

  WriteIn(windows, kWhite, " This is the date you entered  ");
  windows.TextColour(kLightGreen);
  windows.WriteLine(cutOff);
  windows.WriteLine();
  if (Confirm(utility, 2, 18, "Is this correct (Y or n)   ", true) != Confirmation::Yes) {
    backOut();
    return;
  }

  windows.ClearWindow();
  PagedLines lines(utility);
  int total = 0, deleted = 0, saved = 0;
  // The years read in the player file's century window, so 1989 is before 2024; an empty
  // LastOn is always older than the cut-off.
  const std::string cutOffKey = LastOnSortKey(cutOff);
  auto keep = [&](const PlayerRecord& record) {
    ++total;
    lines.MakeRoom();
    WriteIn(windows, kLightCyan, ShownFullName(record));
    windows.TextColour(kYellow);
    if (LastOnBefore(record.LastOn.Get(), cutOffKey)) {
      windows.WriteLine("     ..... Purged");
      ++deleted;
      return false;
    }
    ++saved;
    windows.WriteLine("     ..... Saved");
    return true;
  };
  if (!RewriteIfUnchanged(utility, read, kDateBackupFile, keep)) {
    windows.HideCursor();
    windows.CloseWindow();
    windows.CloseWindow();
    return;
  }

  // The totals together on the screen the last pause shows, an empty line between them.
  const struct {
    std::string_view label;
    int count;
  } totals[] = {{"Total number of users       ", total},
                {"Total number of deletions   ", deleted},
                {"Total number of users saved  ", saved}};
  lines.MakeRoom(5);
  for (const auto& t : totals) {
    if (&t != totals) windows.WriteLine();
    WriteIn(windows, kWhite, t.label);
    WriteIn(windows, kYellow, Number(t.count));
    windows.WriteLine();
  }
  windows.HideCursor();
  utility.PauseBox();
  windows.CloseWindow();
  windows.CloseWindow();
}

void DeleteUserByName(UtilityContext& utility) {
  TextWindows& windows = utility.Windows();
  SharedFileChange read = PlayerFileChange(utility);
  if (!OpenWorkWindow(utility, read)) return;
  windows.ShowCursor();
  for (;;) {
    windows.TextColour(kYellow);
    windows.ClearWindow();
    std::string name;
    utility.Editor().EditField(true, 2, 4, kNamePrompt, name, kNameWidth, utility.LastKey);
    windows.WriteLine();
    // The player file is only rebuilt at the end, so leaving here keeps every player in it.
    if (name.empty() || utility.LastKey == keycode::kEsc || utility.KeyboardGone()) {
      windows.HideCursor();
      windows.CloseWindow();
      return;
    }
    name = UpperText(name).substr(0, kNameWidth);
    utility.Editor().EditField(false, 2, 4, kNamePrompt, name, kNameWidth, utility.LastKey);
    windows.WriteLine();
    windows.TextColour(kLightGreen);
    windows.WriteLine(" Searching for " + name);
    if (BlankInWork(utility, name)) {
      WriteIn(windows, kLightRed, " User found and deleted");
    } else {
      WriteIn(windows, kWhite, " User not found!");
    }
    windows.WriteLine();
    windows.WriteLine();
    windows.TextColour(kYellow);
    Confirmation more =
        Confirm(utility, 2, 8, "Would you like to purge more? (y or N) ", false);
    windows.WriteLine();
    if (more == Confirmation::Cancelled) {
      // Backing out here drops this run's deletions, as an empty name does.
      windows.HideCursor();
      windows.CloseWindow();
      return;
    }
    if (more == Confirmation::No) break;
  }
  windows.TextColour(kLightRed);
  windows.WriteLine(" Rebuilding  " + utility.UtilPlayerFile);
  RebuildPlayerFile(utility, read, true);  // "vorn.sav" first, of the file as read
  windows.HideCursor();
  windows.CloseWindow();
}

void VerifyUsersFile(UtilityContext& utility) {
  TextWindows& windows = utility.Windows();
  utility.NonStopOffered = true;
  utility.NonStop = false;
  int deleted = 0, saved = 0;
  SharedFileChange read = PlayerFileChange(utility);
  if (!OpenWorkWindow(utility, read)) return;
  PagedLines lines(utility);
  UsersIndex index(utility, utility.PcbUsersDir, [&](const std::string&) {
    lines.MakeRoom();
    windows.WriteLine(kNoUsersIndex);
  });
  for (const PlayerRecord& record : PlayerRecordsOf(read.Bytes())) {
    const std::string name = UpperName(record);  // the work copy keeps the name as stored
    const IndexAnswer answer = index.LookUp(name);
    lines.MakeRoom();
    WriteIn(windows, kLightGreen, ControlBytesShown(name));
    if (answer == IndexAnswer::Unknown) {
      WriteIn(windows, kWhite, " Not found...");
      BlankInWork(utility, name);
      WriteIn(windows, kLightRed, "    Deleted...");
      windows.WriteLine();
      windows.TextColour(kWhite);
      ++deleted;
    } else {
      // A missing index must never empty the ladder: that player stays as well.
      WriteIn(windows, kWhite, answer == IndexAnswer::Known ? " Verified..." : " Saved...");
      windows.WriteLine();
      ++saved;
    }
  }

  lines.MakeRoom(4);  // the totals, and the rebuild's line below them at the last pause
  windows.WriteLine();
  WriteIn(windows, kYellow, "Total users deleted    ");
  WriteIn(windows, kWhite, PadLeft(Number(deleted), 8));
  windows.WriteLine();
  WriteIn(windows, kYellow, "Total users saved      ");
  WriteIn(windows, kWhite, PadLeft(Number(saved), 8));
  windows.WriteLine();
  utility.PauseBox();

  WriteIn(windows, kLightRed, "Rebuilding user file..");
  const bool written = RebuildPlayerFile(utility, read);
  if (written) {
    WriteIn(windows, kWhite, "  Done");
    windows.WriteLine();
  }
  utility.ClearNonStop();
  if (written) utility.PauseBox();  // otherwise the box that said why has had its key
  windows.CloseWindow();
}

void EditUserFile(UtilityContext& utility) {
  TextWindows& windows = utility.Windows();
  SharedFileChange read = PlayerFileChange(utility);
  if (!OpenWorkWindow(utility, read)) return;
  bool changed = false;
  for (;;) {
    windows.ClearWindow();
    windows.GotoInWindow(5, 1);
    WriteIn(windows, kLightGreen, "Enter ");
    WriteIn(windows, kWhite, "QUIT");
    WriteIn(windows, kLightGreen, " to terminate");
    windows.WriteLine();
    windows.TextColour(kCyan);
    std::string name;
    if (!AskText(utility, 2, 4, kNamePrompt, name, kNameWidth)) {
      // Esc backs out of the item, as in Delete User by Name: the player file stays as it was.
      // QUIT is the way to write the confirmed changes.
      windows.CloseWindow();
      return;
    }
    name = UpperText(name);
    if (name == "QUIT") break;

    DosFile work;
    utility.CheckFile(work.Open(kWorkCopyFile, OpenMode::ReadWrite));
    PlayerRecord record;
    std::int64_t place = 0;
    bool found = false;
    while (!found && utility.ReadRecord(work, record)) {
      if (NamedAs(record, name)) {
        found = true;
      } else {
        ++place;
      }
    }
    if (found) {
      switch (EditPlayer(utility, record, place, name)) {
        case EditOutcome::TerminalGone:
          windows.CloseWindow();
          return;
        case EditOutcome::Refused:
          continue;
        case EditOutcome::Confirmed:
          utility.CheckFile(work.Seek(place * static_cast<std::int64_t>(sizeof record)));
          utility.WriteRecord(work, record);
          changed = true;
          continue;
      }
    }
    windows.TextColour(kYellow);
    windows.WriteLine(" ");
    windows.WriteLine("  User name not found:  " + name);
    windows.WriteLine("  Press any key to Continue ");
    utility.ReadKey();
  }
  if (changed) RebuildPlayerFile(utility, read);
  windows.CloseWindow();
}

}  // namespace brimwold
