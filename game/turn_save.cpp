/*
 * Brings one visit's turn into the shared player file, whether or not another node has saved since
 * the visit loaded it. SaveTurn notes the caller, takes the lock and lets WriteTurn read, compare,
 * merge and write, then releases the lock before a failure or a full ladder is shown. WriteTurn
 * itself takes no lock and relies on its caller to hold it.
 */
#include "game/turn_save.h"

#include <filesystem>
#include <memory>
#include <string>

#include "game/visit.h"
#include "platform/dos/dos_error.h"

namespace brimwold {

TurnSaved WriteTurn(LayerFiles& files, Ladder& table, const TurnToSave& save) {
  TurnSaved saved;
  std::string now;
  if (saved.Failure = ReadPlayerFile(files, save.PlayerFileName, now); saved.Failure.Failed()) {
    return saved;
  }
  if (now != save.LoadedBytes) {
    saved.Merged = true;
    auto fresh = std::make_unique<Ladder>();
    // The merge works on a separate ladder, so when it finds no room, or the bytes do not make a
    // ladder, `table` and the file stay as they were.
    if (!LadderFromBytes(now, *fresh) || MergeTurn(*fresh, save.Turn) == TurnMerge::NoRoom) {
      saved.NoRoom = true;
      return saved;
    }
    table = *fresh;
  }
  saved.Failure = SavePlayers(table, files, save.PlayerFileName);
  // After a failed save the question pointer is not touched.
  if (!saved.Failure.Failed() && save.Question) {
    saved.Failure = AdvanceQuestionOnce(*save.Question, files);
  }
  return saved;
}

// --- the visit's side ---------------------------------------------------------------------------

void LockGameFile(Visit& visit, FileLock& lock, std::string_view name, std::string_view waiting) {
  DoorLayer& door = visit.door;
  LockWait wait{door.TheClock()};
  wait.held = [&] {
    if (!waiting.empty()) ColourLine(door, 3, waiting);
  };
  wait.pause = [&door](int ms) { door.Delay(ms); };  // the caller's line is served meanwhile
  int err = lock.Lock(name, wait);
  if (err == 0) return;
  if (err == kDosLockViolation) {
    visit.Log.Close();
    std::filesystem::path lockFile = FileLock::LockFileName(name);
    door.ErrorStop("Lock still held after " + std::to_string(kLockWaitMs / 1000) +
                   " seconds: " + std::filesystem::absolute(lockFile).lexically_normal().string());
  }
  StopOnFailure(visit, FileFailure::Of(err, FileLock::LockFileName(name)));
}

void NoteCaller(Visit& visit) {
  visit.Turn.Caller = visit.Caller();
  visit.CallerNoted = true;
}

bool SaveTurn(Visit& visit, bool turnEnded) {
  const GameSettings& s = visit.Settings;
  // A note made earlier is kept: sorting moves the entries without changing CallerIndex, which may
  // then name another player.
  if (!visit.CallerNoted) NoteCaller(visit);
  // With AdvanceOnlyWhenAnswered on, the pointer stays unless the answer was correct; with it off,
  // the end of the turn is enough.
  bool moveQuestion = turnEnded && (!s.AdvanceOnlyWhenAnswered || visit.AnsweredCorrectly);
  TurnSaved saved;
  FileFailure logged;
  {
    FileLock lock;
    LockPlayerFile(visit, lock, kSavingYourTurn);
    TurnToSave save{s.PlayerFileName, visit.LoadedPlayerFile, visit.Turn,
                    moveQuestion ? &visit.Questions : nullptr};
    saved = WriteTurn(visit.door.Files(), visit.ladder, save);
    // Under the lock, so that the log gives the saves in their order.
    if (saved.Merged && !saved.NoRoom && !saved.Failure.Failed()) {
      logged = visit.Log.WriteLog(visit.door.Files(), visit.door.TheClock().Now(),
                                  std::string(kLogMerged) + visit.Turn.CallerName);
    }
  }  // let go before anything is shown, the fatal path's wait included
  StopOnFailure(visit, saved.Failure);
  StopOnFailure(visit, logged);
  if (!saved.NoRoom) return true;
  LadderFull(visit.door);
  return false;
}

}  // namespace brimwold
