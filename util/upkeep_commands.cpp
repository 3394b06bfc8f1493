/*
 * Runs one maintenance command without a screen and turns its outcome into an exit status.
 * RunUpkeepCommand looks up the first argument in the command table, has ReadArguments check the
 * rest against that command's option bits, and only then builds an Upkeep whose Run calls the
 * chosen member. The commands that change the player file keep one order: lock, read, choose the
 * records, write a copy beside it, rewrite the file from that copy, with the lock held by a local
 * SharedFileChange. Question commands that alter question.dat finish with a recount of its header.
 * Summaries and listings go to the run's output stream, reasons and warnings to its error stream.
 */
#include "util/upkeep_commands.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

#include "config/config_file.h"
#include "game/ladder.h"
#include "game/standings.h"
#include "game/web_standings.h"
#include "platform/base/cp437.h"
#include "platform/base/text_utils.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_lock.h"
#include "platform/dos/shared_file_change.h"
#include "platform/dos/text_file.h"
#include "util/player_maintenance.h"
#include "util/question_maintenance.h"
#include "util/upkeep_listings.h"
#include "util/utility_files.h"
#include "util/utility_shell.h"

namespace brimwold {

// Plain text that nothing here derives from the tables below: a command or option added to
// kCommands or kOptionNames, or a changed default wait (the 30 is typed in), has to be entered
// here by hand as well.
const std::string_view kUpkeepHelp =
    "Commands, each one operation without a screen (for cron and board events):\n"
    "  merge                     Merge New Question file: new_ques.dat into question.dat\n"
    "  recount                   Verify Question file: question.dat's count set anew\n"
    "  to-text [--file FILE]     question.dat written as question.txt (or FILE)\n"
    "  from-text [--file FILE]   question.dat replaced by question.txt (or FILE)\n"
    "  verify-users [--dry-run]  delete the players PCBoard's users index does not know\n"
    "  purge --before YYYY-MM-DD [--dry-run]\n"
    "                            delete the players last on before the date\n"
    "  delete NAME... [--dry-run]\n"
    "                            delete the players of these full names\n"
    "  list [--csv | --json]     the players\n"
    "  questions [--csv | --json]\n"
    "                            the questions of question.dat\n"
    "  standings [--html FILE] [--json FILE] [--config FILE]\n"
    "                            the ladder as a web page and as JSON, with the BBS name\n"
    "                            and settings of VORN.CNF (or FILE)\n"
    "In place of VORNUTIL.cfg's lines: --user-file FILE (the commands of the player file)\n"
    "and --pcboard-dir DIR (verify-users). --wait SECONDS: how long a command that changes\n"
    "the player file, or standings, waits for its lock while a door saves, and merge for\n"
    "new_ques.dat's while a caller's question is added (30).\n"
    "A command prints one summary line (list and questions: the listing) and never waits\n"
    "for a key. Exit status: 0 done; 1 a missing file or a bad option, the reason on\n"
    "standard error, nothing written; 75 the player file (merge: new_ques.dat) in use,\n"
    "nothing written (cron may try again later); or a run-time error's number after its\n"
    "report.\n";

namespace {

// The options a command takes.
enum Option : unsigned {
  // One bit per option, so that a command's accepted options fit in one mask and ReadArguments can
  // test membership with a single AND.
  kUserFile = 1u << 0,
  kPcboardDir = 1u << 1,
  kWait = 1u << 2,
  kDryRun = 1u << 3,
  kFile = 1u << 4,
  kBefore = 1u << 5,
  kForm = 1u << 6,      // --csv or --json
  kHtml = 1u << 7,      // --html FILE
  kJsonFile = 1u << 8,  // --json FILE
  kConfig = 1u << 9,
};

// Shared by the three commands that delete players. Standings also takes the lock but writes no
// player file, so it lists its bits separately, without the dry run.
constexpr unsigned kPlayerFileChange = kUserFile | kWait | kDryRun;

// What ReadArguments fills in. An optional without a value means the option was not given; one
// with a value is never an empty string, since empty values are refused while reading, so the
// commands can use value_or without a second check.
struct Arguments {
  std::vector<std::string> names;  // delete's, in the PC character set
  std::optional<std::string> userFile, pcboardDir, file, before, html, json, config;
  int waitMs = kLockWaitMs;
  bool dryRun = false;
  ListingForm form = ListingForm::Text;
};

// Declared ahead because Command points to a member of Upkeep, while Upkeep in turn keeps a
// reference to its Command.
class Upkeep;

// A row of the command table. The options mask decides both what is accepted and, for some bits,
// what is required; takesNames makes at least one plain argument compulsory and its absence an
// error.
struct Command {
  std::string_view name;
  unsigned options;
  bool takesNames;
  int (Upkeep::*run)();
};

// Only 1 takes the singular: 0 gives "0 players", 1 gives "1 player".
std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// "1 of 12 players"
std::string OfPlayers(std::size_t some, std::size_t all) {
  // The noun follows the total, not the part: 0 of 1 gives "0 of 1 player".
  return std::to_string(some) + " of " + Plural(all, "player", "players");
}

// The separator goes before a text only once something has been gathered, so an empty list gives
// an empty string and a single text stands alone.
std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined;
}

// YYYY-MM-DD as YYYYMMDD, a date of the calendar; nullopt for anything else.
std::optional<std::string> CutOffDate(std::string_view text) {
  // The length and both dashes are settled first, so the fixed positions used below are all inside
  // the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::string digits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    digits += text[i];
  }
  // The eight characters are known to be digits by now, so stoi cannot throw. For 2023-02-29 they
  // split into 2023, 2 and 29, and the day is refused because that February has 28.
  const int year = std::stoi(digits.substr(0, 4));
  const int month = std::stoi(digits.substr(4, 2));
  const int day = std::stoi(digits.substr(6, 2));
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  return digits;
}

// The first line of a text ended by an LF without a CR before it, which the DOS text reader
// takes for no line end (what comes before a Ctrl-Z only); 0 when there is none.
std::size_t LoneLineFeedLine(std::string_view text) {
  // Without a Ctrl-Z find gives npos and substr keeps the whole text, so one line serves both
  // cases.
  text = text.substr(0, text.find('\x1a'));
  std::size_t line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    // The test for 0 comes first, as there is no character before the first one. In "2", CR LF,
    // "A,B", LF the first LF follows a CR and raises the count to 2; the second does not, so 2 is
    // returned.
    if (i == 0 || text[i - 1] != '\r') return line;
    ++line;
  }
  return 0;
}

// Whether two names are one file (a text file named as the question file itself).
bool SameFile(std::string_view a, std::string_view b) {
  // With an error code given, equivalent answers false instead of throwing when a file does not
  // exist. A missing question.dat therefore passes this test and is reported by the command's own
  // open or read.
  std::error_code ec;
  return std::filesystem::equivalent(ResolveDosPath(a), ResolveDosPath(b), ec);
}

// One run of a command: its arguments, its files, what it says.
class Upkeep {
 public:
  // The run and the command are kept by reference and must outlive this object; the arguments are
  // moved in and owned.
  Upkeep(const UpkeepRun& run, const Command& command, Arguments arguments)
      : run_(run), command_(command), args_(std::move(arguments)) {}

  // A command ends in one of two ways: it returns its own status, or a run-time stop raised
  // anywhere below it is caught by RunStoppable and comes back as an error whose number becomes
  // the status. Commands can therefore call CheckFile without passing its failures up themselves.
  int Run() {
    int status = kUpkeepDone;
    std::optional<RunTimeError> stop = RunStoppable([&] { status = (this->*command_.run)(); });
    if (!stop) return status;
    run_.err << "vornutil " << command_.name << ": " << FormatRunTimeError(*stop) << '\n';
    return stop->number;
  }

  int Merge() {
    QuestionMerge merge(files_, run_.clock, args_.waitMs);
    switch (merge.Start()) {
      case QuestionMerge::Begun::NoQuestionFile:
        return Fail(kNoQuestionFile);
      case QuestionMerge::Begun::NoNewQuestionFile:
        return Fail(kNoNewQuestionFile);
      case QuestionMerge::Begun::InUse:
        // Fail is called for its message only; its status 1 is dropped, because a lock held too
        // long must give 75, which tells a scheduler that a later try may succeed.
        Fail(std::string(kNewQuestionFileInUse) + ": another program held its lock " +
             FileLock::LockFileName(kUtilNewQuestionFile) + " for the whole wait of " +
             std::to_string(args_.waitMs / 1000) + " s; try again later");
        return kUpkeepInUse;
      case QuestionMerge::Begun::Ready:
        break;
    }
    // Finish gives the number added, not the number now in the file. The total comes from the
    // recount, which also brings the header into line with the merged records.
    const int merged = merge.Finish();
    std::optional<Recounted> recounted = Recount();
    if (!recounted) return Fail(kNoQuestionFile);
    return Say("merged " + Plural(static_cast<std::size_t>(merged), "question", "questions") +
               "; question.dat holds " + std::to_string(recounted->count));
  }

  // The header's old text is kept by Recount before it is overwritten, so the summary can show the
  // new count beside what the file claimed.
  int RecountCommand() {
    std::optional<Recounted> recounted = Recount();
    if (!recounted) return Fail(kNoQuestionFile);
    return Say("question.dat holds " +
               Plural(static_cast<std::size_t>(recounted->count), "question", "questions") +
               "; its header said " + Shown(recounted->headerSaid));
  }

  int ToText() {
    const std::string target = args_.file.value_or(std::string(kQuestionTextFile));
    // Tested before anything is begun, since committing the text under this name would put it in
    // place of the questions it was made from.
    if (SameFile(target, kUtilQuestionFile)) return Fail("--file names question.dat itself");
    DosFile questions;
    // Opened before the text file is begun, so a missing question.dat ends the command without
    // touching an existing text file.
    if (questions.Open(kUtilQuestionFile, OpenMode::Read) != 0) return Fail(kNoQuestionFile);
    FileRewrite text;
    files_.CheckFile(text.Begin(target));
    const int lines = WriteQuestionLines(files_, questions, text);
    // The records are all written out by now; the question file is let go before the text file is
    // put in place.
    questions.Close();
    files_.CheckFile(text.Commit());
    // The lines include the header's, so 51 lines are 50 questions. The test keeps an empty file
    // at 0, where 0 - 1 converted to an unsigned size would become an enormous number.
    return Say("wrote " + target + ": the count line and " +
               Plural(static_cast<std::size_t>(lines > 0 ? lines - 1 : 0), "question",
                      "questions"));
  }

  int FromText() {
    const std::string source = args_.file.value_or(std::string(kQuestionTextFile));
    if (SameFile(source, kUtilQuestionFile)) return Fail("--file names question.dat itself");
    // The whole source is read and checked before question.dat's rewrite begins, so a missing or
    // unsuitable text leaves the questions as they are.
    std::string text;
    if (int err = ReadFileBytes(source, text); err != 0) {
      // Only the two not-found errors get the plain message and status 1; any other goes out as a
      // run-time error under its own number.
      if (err != kDosFileNotFound && err != kDosPathNotFound) files_.RunTimeStop(err);
      return Fail(args_.file ? "Could not find " + source : std::string(kNoQuestionTextFile));
    }
    // The DOS reader ends a line only at a CR: such a file would load as one line, and
    // question.dat would be replaced by a file of no questions.
    if (std::size_t line = LoneLineFeedLine(text); line != 0) {
      return Fail(source + " line " + std::to_string(line) +
                  " ends in an LF alone, which is no line end here (a question text file's "
                  "lines end in CR LF): nothing was written; convert it with unix2dos");
    }
    // The text is moved into the reader, so whatever needs it, as the line-end check does, has to
    // come before this.
    TextReader reader(std::move(text));
    FileRewrite questions;
    files_.CheckFile(questions.Begin(kUtilQuestionFile));
    const int loaded = WriteQuestionRecords(files_, reader, questions);
    files_.CheckFile(questions.Commit());
    // The header just written carries the count the text's first line claimed. If that line said
    // 200 and three questions followed, the recount replaces it with 3.
    std::optional<Recounted> recounted = Recount();
    if (!recounted) return Fail(kNoQuestionFile);
    return Say("loaded " + Plural(static_cast<std::size_t>(loaded), "question", "questions") +
               " from " + source + "; question.dat holds " + std::to_string(recounted->count));
  }

  // Deletes in two stages: names the index does not know are blanked in a work copy, then the
  // player file is rebuilt from that copy with only the records IsPlayer accepts. A dry run makes
  // the same choice but leaves out both writing stages.
  int VerifyUsers() {
    SharedFileChange change = PlayerFileChange();
    if (std::optional<int> status = OpenPlayerFile(change, true)) return *status;
    const std::string usersDir = UsersDir();
    UsersIndex index(files_, usersDir, nullptr);
    // The copy has to exist before the loop, which blanks names in it. The loop itself walks the
    // bytes as read, so blanking never disturbs the records still to be looked up.
    if (!args_.dryRun) WritePlayerRecords(files_, change, kWorkCopyFile);
    std::size_t players = 0;
    std::vector<std::string> gone;
    std::map<std::string, int> keptWithoutIndex;  // an index file that would not open
    for (const PlayerRecord& record : PlayerRecordsOf(change.Bytes())) {
      const std::string name = UpperName(record);
      const IndexAnswer answer = index.LookUp(name);
      if (IsPlayer(record)) ++players;
      if (answer == IndexAnswer::NoIndex) ++keptWithoutIndex[IndexFileName(usersDir, name)];
      // Only a definite Unknown deletes. When the index file would not open the answer is NoIndex
      // and the record stays, so a wrong folder cannot empty the player file.
      if (answer != IndexAnswer::Unknown) continue;
      if (!args_.dryRun) BlankInWork(files_, name);
      if (IsPlayer(record)) gone.push_back(record.FullName.Get());
    }
    // The map gathers the records by index file, giving one warning for each file that failed
    // instead of one for each player. A warning leaves the exit status alone.
    for (const auto& [file, kept] : keptWithoutIndex) {
      Warn(std::string(kNoUsersIndex) + ": " + file + "; " +
           Plural(static_cast<std::size_t>(kept), "player", "players") + " kept");
    }
    const std::string deleted = OfPlayers(gone.size(), players);
    if (args_.dryRun) {
      for (const std::string& name : gone) run_.out << "would delete " << Shown(name) << '\n';
      return Say("dry run: " + deleted +
                 " would go (not in PCBoard's users index); nothing written");
    }
    const int kept = Rewrite(change, kWorkCopyFile, IsPlayer, false);
    return Say("deleted " + deleted + " (not in PCBoard's users index); " + Holds(change, kept));
  }

  int Purge() {
    // ReadArguments has required --before and passed it through this same function, so both
    // optionals hold a value and may be dereferenced.
    std::optional<std::string> cutOff = CutOffDate(*args_.before);
    SharedFileChange change = PlayerFileChange();
    if (std::optional<int> status = OpenPlayerFile(change, true)) return *status;
    std::size_t players = 0;
    std::vector<std::string> gone;
    for (const PlayerRecord& record : PlayerRecordsOf(change.Bytes())) {
      if (!IsPlayer(record)) continue;
      ++players;
      // The same test decides in the rewrite below; the two must stay alike or the summary would
      // name other players than those removed.
      if (LastOnBefore(record.LastOn.Get(), *cutOff)) gone.push_back(WithLastTurn(record));
    }
    const std::string purged = OfPlayers(gone.size(), players) + " last on before " + *args_.before;
    if (args_.dryRun) {
      for (const std::string& player : gone) run_.out << "would delete " << player << '\n';
      return Say("dry run: " + purged + " would go; nothing written");
    }
    // As Delete Users does: vorn.sav first, then the player file from it, every record (free
    // ones too) kept or purged by its date.
    WritePlayerRecords(files_, change, kDateBackupFile);
    // The last argument is false because the copy written just above is already the backup.
    const int kept = Rewrite(change, kDateBackupFile, [&](const PlayerRecord& record) {
      return !LastOnBefore(record.LastOn.Get(), *cutOff);
    }, false);
    return Say("purged " + purged + "; " + Holds(change, kept) +
               "; vorn.sav holds the file as it was");
  }

  int Delete() {
    SharedFileChange change = PlayerFileChange();
    if (std::optional<int> status = OpenPlayerFile(change, true)) return *status;
    const std::vector<PlayerRecord> records = PlayerRecordsOf(change.Bytes());
    // Gives one place for each typed name, in the same order, which is why the loop can use one
    // index for both lists; a negative place means no such player.
    const std::vector<int> places = PlayersToBlank(records, args_.names);
    std::vector<std::string> gone;
    for (std::size_t i = 0; i < places.size(); ++i) {
      // One unknown name refuses the whole command. With two names typed and the second not found,
      // the first is not deleted either, because nothing has been written yet.
      if (places[i] < 0) {
        return Fail("no player named \"" + Shown(UpperText(args_.names[i])) + "\" in " +
                    change.Name() + ": nothing was written");
      }
      gone.push_back(Shown(records[static_cast<std::size_t>(places[i])].FullName.Get()));
    }
    if (args_.dryRun) {
      for (const std::string& name : gone) run_.out << "would delete " << name << '\n';
      return Say("dry run: " + Plural(gone.size(), "player", "players") +
                 " would go; nothing written");
    }
    // As Delete User by Name does: the work copy, each name blanked in it, then the player file
    // rebuilt from it with vorn.sav made of the file as read.
    WritePlayerRecords(files_, change, kWorkCopyFile);
    for (const std::string& name : args_.names) BlankInWork(files_, name);
    const int kept = Rewrite(change, kWorkCopyFile, IsPlayer, true);
    return Say("deleted " + Joined(gone) + "; " + Holds(change, kept) +
               "; vorn.sav holds the file as it was");
  }

  // Takes no lock, so it works while a door is saving and has no in-use status.
  int List() {
    std::string bytes;
    if (std::optional<int> status = ReadPlayerFile(bytes)) return *status;
    run_.out << PlayerListing(bytes, args_.form, run_.utf8);
    return kUpkeepDone;
  }

  int Questions() {
    std::string bytes;
    if (int err = ReadFileBytes(kUtilQuestionFile, bytes); err != 0) {
      if (err != kDosFileNotFound && err != kDosPathNotFound) files_.RunTimeStop(err);
      return Fail(kNoQuestionFile);
    }
    run_.out << QuestionListing(bytes, args_.form, run_.utf8);
    return kUpkeepDone;
  }

  // Everything that can refuse the command, from the configuration to the number of players, is
  // settled before the web files are written.
  int Standings() {
    const std::string configFile = args_.config.value_or(std::string(kDefaultConfigFile));
    ConfigLines config = ReadConfigLines(configFile);
    // A missing configuration gets status 1 and a message that names it; other read errors go to
    // CheckFile and end the run with their own number.
    if (config.error == kDosFileNotFound || config.error == kDosPathNotFound) {
      return Fail("Could not find the door's configuration file " + configFile);
    }
    files_.CheckFile(config.error);
    const WebStandingsSettings settings = WebSettingsOf(SettingsFromLines(config));
    // The lock from the read to the written page, as the door writes it after a save: a page
    // of an older ladder never follows the door's.
    SharedFileChange change = PlayerFileChange();
    // No records are demanded, unlike the deleting commands: an empty player file still gives a
    // page, on which nobody holds the title.
    if (std::optional<int> status = OpenPlayerFile(change, false)) return *status;
    auto ladder = std::make_unique<Ladder>();
    if (!LadderFromBytes(change.Bytes(), *ladder)) {
      return Fail(change.Name() + " holds more than " + std::to_string(kMaxPlayers) +
                  " players: no ladder written");
    }
    // An empty path stands for a file not asked for, as the loop below also takes it.
    // ReadArguments has made sure that at least one of the two is given.
    WebStandingsFiles files{args_.html.value_or(""), args_.json.value_or("")};
    FileFailure failure = WriteWebStandings(*ladder, settings, run_.clock.Now(), files);
    // Released before the result is judged, so a failed write does not keep the lock while it is
    // reported.
    change.Release();
    if (failure.Failed()) return Fail(WebFailureText(failure));
    std::vector<std::string> written;
    for (const std::string& file : {files.PagePath, files.DataPath}) {
      if (!file.empty()) written.push_back(file);
    }
    const std::string title(LadderTitle(*ladder, settings.ZellOption));
    // The first entry is read only when there is a player; places on the ladder count from 1.
    const std::string holder = ladder->PlayerCount > 0
                                   ? Shown(ladder->Entry(1).FullName.Get()) + " holds " + title
                                   : "nobody holds " + title + " yet";
    return Say("wrote " + Joined(written) + ": " +
               Plural(static_cast<std::size_t>(ladder->PlayerCount), "player", "players") + ", " +
               holder);
  }

 private:
  // The outcome of a recount: the header's text from before the rewrite, and the number of records
  // found behind it.
  struct Recounted {
    std::string headerSaid;
    int count = 0;
  };

  // Verify Question file's recount; nullopt when question.dat is not there.
  std::optional<Recounted> Recount() {
    DosFile file;
    if (file.Open(kUtilQuestionFile, OpenMode::ReadWrite) != 0) return std::nullopt;
    QuestionRecord header{};  // a file too short for a header gets one
    files_.ReadRecord(file, header);
    // The order matters twice. The count starts from where reading the header left the file, and
    // the header's old text is copied out before WriteQuestionCount is handed the header to
    // change. A file of a header and three records gives 3.
    Recounted recounted{header.QuestionText.Get(), CountQuestions(files_, file)};
    WriteQuestionCount(files_, file, header, recounted.count);
    return recounted;
  }

  // VORNUTIL.cfg as the menus read it, when it is there and the options do not take the place
  // of what the command needs of it; without it the first run's defaults.
  const UtilitySettings& Settings() {
    // The settings are worked out once and kept, so every later call in the run sees the same
    // values.
    if (settings_) return *settings_;
    settings_ = UtilitySettings{std::string(kDefaultPlayerFile), std::string(kDefaultUsersDir)};
    // The users folder matters only to a command that accepts --pcboard-dir, and only when the
    // option was not given.
    const bool needsUsersDir = (command_.options & kPcboardDir) != 0 && !args_.pcboardDir;
    // The file is opened only if something is still wanted from it: list with --user-file never
    // touches VORNUTIL.cfg, so an unreadable one cannot stop it.
    if ((!args_.userFile || needsUsersDir) && DosFile::Exists(kUtilityConfigFile)) {
      DosFile file;
      files_.CheckFile(file.Open(kUtilityConfigFile, OpenMode::Read));
      settings_ = ReadUtilitySettings(files_, file);
    }
    // Applied last, since reading the file replaces both settings at once and would otherwise undo
    // the options.
    if (args_.userFile) settings_->PlayerFile = *args_.userFile;
    if (args_.pcboardDir) settings_->UsersDir = *args_.pcboardDir;
    return *settings_;
  }

  // Only names the file and the wait; the lock is taken later, by OpenPlayerFile.
  SharedFileChange PlayerFileChange() {
    return SharedFileChange(Settings().PlayerFile, run_.clock, args_.waitMs);
  }

  // The folder of PCBoard's users index, ending in a separator as the index's name follows it.
  std::string UsersDir() {
    std::string dir = Settings().UsersDir;
    if (!args_.pcboardDir) return dir;  // VORNUTIL.cfg's, used as it stands, as the menus do
    // A typed folder may lack its separator: C:\PCB\MAIN gains a backslash, while one ending in
    // either kind of slash is left alone. An empty folder becomes a lone backslash.
    if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
    return dir;
  }

  // The player file read for a command: under its lock, held until the rewrite, unless it is a
  // dry run, which writes nothing. The exit status when it cannot be: 1 for a file that is not
  // there (or, `needRecords`, holds no whole record), 75 for one in use.
  std::optional<int> OpenPlayerFile(SharedFileChange& change, bool needRecords) {
    // Skipping the lock also means that a dry run never waits and never answers 75.
    if (!args_.dryRun) {
      int err = change.Lock();
      if (err == kDosLockViolation) return InUse(change);
      if (err == kDosFileNotFound || err == kDosPathNotFound) {
        return Fail(std::string(kNoPlayerFile) + ": " + change.Name());
      }
      files_.CheckFile(err);
    }
    int err = change.Read();
    // Asked again although the lock step asks it too, because a dry run arrives here without
    // having taken that step.
    if (err == kDosFileNotFound || err == kDosPathNotFound) {
      return Fail(std::string(kNoPlayerFile) + ": " + change.Name());
    }
    files_.CheckFile(err);
    // Fewer bytes than one record count as no records at all, and the command ends before any copy
    // or rewrite is made of them.
    if (needRecords && change.Bytes().size() < sizeof(PlayerRecord)) {
      return Fail(std::string(kNoRecords) + ": " + change.Name());
    }
    return std::nullopt;
  }

  // The player file read whole for a listing, no lock needed: it is replaced whole.
  std::optional<int> ReadPlayerFile(std::string& bytes) {
    const std::string name = Settings().PlayerFile;
    int err = ReadFileBytes(name, bytes);
    if (err == kDosFileNotFound || err == kDosPathNotFound) {
      return Fail(std::string(kNoPlayerFile) + ": " + name);
    }
    files_.CheckFile(err);
    if (bytes.size() < sizeof(PlayerRecord)) return Fail(std::string(kNoRecords) + ": " + name);
    return std::nullopt;
  }

  int InUse(const SharedFileChange& change) {
    // With --wait 0 there was no wait to speak of, so the message leaves it out. Otherwise the
    // milliseconds are turned back into seconds: 45 was stored as 45000 and shows as 45.
    const std::string held =
        args_.waitMs == 0
            ? "another program holds its lock " + FileLock::LockFileName(change.Name())
            : "another program held its lock " + FileLock::LockFileName(change.Name()) +
                  " for the whole wait of " + std::to_string(args_.waitMs / 1000) + " s";
    Fail("Vorn user file in use: " + held + "; nothing was changed, try again later");
    return kUpkeepInUse;
  }

  // The player file rewritten as the item rewrites it, the lock held since the read; the
  // players it holds then.
  int Rewrite(SharedFileChange& change, std::string_view source, const KeepPlayer& keep,
              bool backUp) {
    // Counts players, not records: a free record that the keep test lets through is written back
    // but does not add to the number shown in the summary.
    int players = 0;
    RewritePlayerFile(files_, change, source, [&](const PlayerRecord& record) {
      if (!keep(record)) return false;
      if (IsPlayer(record)) ++players;
      return true;
    }, backUp, {});
    return players;
  }

  static std::string Holds(const SharedFileChange& change, int players) {
    return change.Name() + " holds " +
           Plural(static_cast<std::size_t>(players), "player", "players");
  }

  // A name for a dry run's line: the player and the last turn.
  std::string WithLastTurn(const PlayerRecord& record) {
    // Three cases: an empty field is a player without a turn, a field LastTurnDate makes no date
    // of is shown as it stands, and any other is shown as that date.
    const std::string lastOn = record.LastOn.Get();
    const std::string date = LastTurnDate(lastOn);
    const std::string when = lastOn.empty()  ? "no turn yet"
                             : date.empty()  ? "last on " + Shown(lastOn)
                                             : "last on " + date;
    return Shown(record.FullName.Get()) + " (" + when + ")";
  }

  // PC text as the locale shows it.
  std::string Shown(std::string_view pcText) const { return TextForLocale(pcText, run_.utf8); }

  // Returns the success status, so a command can end with its summary in one statement.
  int Say(const std::string& summary) {
    run_.out << summary << '\n';
    return kUpkeepDone;
  }
  // Prints without deciding the outcome, for troubles that a command survives; Fail adds the
  // status.
  void Warn(const std::string& message) {
    run_.err << "vornutil " << command_.name << ": " << message << '\n';
  }
  // Only reports and returns 1; it does not leave the command, so the caller must return its
  // result or another status.
  int Fail(std::string_view message) {
    Warn(std::string(message));
    return kUpkeepFailed;
  }

  const UpkeepRun& run_;
  const Command& command_;
  Arguments args_;
  UtilityFiles files_;
  // Empty until Settings is first called, so the question commands, which use fixed names, never
  // read VORNUTIL.cfg.
  std::optional<UtilitySettings> settings_;
};

// The masks drive ReadArguments: kBefore also makes --before compulsory, and kHtml makes one of
// --html and --json so. A new command that reuses either bit takes on that demand as well.
constexpr Command kCommands[] = {
    {"merge", kWait, false, &Upkeep::Merge},
    {"recount", 0, false, &Upkeep::RecountCommand},
    {"to-text", kFile, false, &Upkeep::ToText},
    {"from-text", kFile, false, &Upkeep::FromText},
    {"verify-users", kPlayerFileChange | kPcboardDir, false, &Upkeep::VerifyUsers},
    {"purge", kPlayerFileChange | kBefore, false, &Upkeep::Purge},
    {"delete", kPlayerFileChange, true, &Upkeep::Delete},
    {"list", kUserFile | kForm, false, &Upkeep::List},
    {"questions", kForm, false, &Upkeep::Questions},
    {"standings", kUserFile | kWait | kHtml | kJsonFile | kConfig, false, &Upkeep::Standings},
};

// A name may stand in more than one row, with a different bit and a different need for a value;
// the command's mask picks the row that applies.
struct OptionName {
  std::string_view name;
  Option option;
  bool takesValue;
};

// --json is a form of list and questions, and a file of standings.
constexpr OptionName kOptionNames[] = {
    {"--user-file", kUserFile, true}, {"--pcboard-dir", kPcboardDir, true},
    {"--wait", kWait, true},          {"--dry-run", kDryRun, false},
    {"--file", kFile, true},          {"--before", kBefore, true},
    {"--csv", kForm, false},          {"--json", kForm, false},
    {"--html", kHtml, true},          {"--json", kJsonFile, true},
    {"--config", kConfig, true},
};

// The command's arguments read into `args`; the message of the first that is wrong, or empty.
std::string ReadArguments(const Command& command, const std::vector<std::string>& arguments,
                          bool utf8, Arguments& args) {
  // Set by a bare "--", after which even an argument that starts with dashes is taken as a name.
  bool optionsEnd = false;
  bool formGiven = false;
  // Starts at 1, as element 0 is the command's own name.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnd || !argument.starts_with("--")) {
      if (!command.takesNames) return "unexpected argument " + argument;
      // Typed in the locale's characters; the player file holds the PC set's.
      args.names.push_back(utf8 ? Cp437FromUtf8(argument) : argument);
      continue;
    }
    if (argument == "--") {
      optionsEnd = true;
      continue;
    }
    // Without an equals sign find gives npos and the whole argument is the name; --wait=5 splits
    // into --wait and 5.
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const OptionName* found = nullptr;
    // Kept apart from `found` to tell a misspelt option from one that belongs to another command.
    // The search runs through all rows because --json stands twice: for standings the first row's
    // bit is not in the mask, and the second is the one found.
    bool known = false;
    for (const OptionName& option : kOptionNames) {
      if (option.name != name) continue;
      known = true;
      if (command.options & option.option) found = &option;
    }
    if (!known) return "unknown option " + name;
    if (!found) return name + " is not an option of " + std::string(command.name);
    std::string value;
    if (found->takesValue) {
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        // Moving the index on here keeps the loop from reading the value again as an argument of
        // its own.
        value = arguments[++i];
      }
      if (value.empty()) return name + " needs a value";
    } else if (equals != std::string::npos) {
      return name + " takes no value";
    }
    switch (found->option) {
      case kUserFile: args.userFile = value; break;
      case kPcboardDir: args.pcboardDir = value; break;
      case kFile: args.file = value; break;
      case kHtml: args.html = value; break;
      case kJsonFile: args.json = value; break;
      case kConfig: args.config = value; break;
      case kDryRun: args.dryRun = true; break;
      case kBefore:
        // Checked now, so a bad date is refused before any file is opened; the text is kept as
        // typed for the summary.
        if (!CutOffDate(value)) return "--before " + value + " is not a date YYYY-MM-DD";
        args.before = value;
        break;
      case kWait: {
        // The length is limited before stoi runs, so the number cannot overflow: 36000 fails by
        // its five digits, 9999 passes here and is refused by the upper limit. 0 is allowed and
        // means no waiting.
        const bool digits = value.size() <= 4 && value.find_first_not_of("0123456789") ==
                                                     std::string::npos;
        if (!digits || std::stoi(value) > 3600) {
          return "--wait " + value + " is not a number of seconds from 0 to 3600";
        }
        args.waitMs = std::stoi(value) * 1000;
        break;
      }
      case kForm: {
        const ListingForm form = name == "--csv" ? ListingForm::Csv : ListingForm::Json;
        // The flag is needed because the form starts as Text, which would otherwise clash with the
        // first --csv. Giving the same form twice is accepted.
        if (formGiven && form != args.form) return "--csv or --json, not both";
        formGiven = true;
        args.form = form;
        break;
      }
    }
  }
  // What is required can be judged only after the loop, since options and names may come in any
  // order.
  if (command.takesNames && args.names.empty()) {
    return "needs the full NAME of a player";
  }
  if ((command.options & kBefore) && !args.before) {
    return "needs --before YYYY-MM-DD";
  }
  if ((command.options & kHtml) && !args.html && !args.json) {
    return "needs --html FILE or --json FILE, or both";
  }
  return {};
}

}  // namespace

int RunUpkeepCommand(const std::vector<std::string>& arguments, const UpkeepRun& run) {
  // Without arguments the name is empty, matches no command and ends in the unknown-command
  // message below.
  const std::string name = arguments.empty() ? std::string() : arguments.front();
  for (const Command& command : kCommands) {
    if (command.name != name) continue;
    Arguments args;
    // The arguments are checked to the end before an Upkeep exists, so a bad option cannot leave a
    // file half changed.
    if (std::string wrong = ReadArguments(command, arguments, run.utf8, args); !wrong.empty()) {
      run.err << "vornutil " << command.name << ": " << wrong
              << " (vornutil --help lists the commands and their options)\n";
      return kUpkeepFailed;
    }
    return Upkeep(run, command, std::move(args)).Run();
  }
  run.err << "vornutil: unknown command " << name
          << " (vornutil --help lists the commands)\n";
  return kUpkeepFailed;
}

}  // namespace brimwold
