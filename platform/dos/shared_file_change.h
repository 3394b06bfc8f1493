// How the sysop programs change a file that the door (on every node) and the other programs
// read and rewrite whole too: the player file.
//
// Nobody holds the file's lock (FileLock) while waiting for a person, a printer or a line, so
// every holder lets it go within milliseconds and whoever finds it taken waits for it. Two kinds
// of change follow from that:
//
// - A change made in one go (read, change, write, nothing waited for in between: vornfix, an
//   upkeep command) holds the lock from the read to the write:
//
//     SharedFileChange change(playerFile, clock);
//     int err = change.Lock();          // waits while a door saves
//     if (err == kDosLockViolation) { /* held all the wait: in use, nothing written */ }
//     ... read the file, write it anew ...
//     change.Release();                 // or let it go out of scope
//
// - A change that waits for someone between reading and writing (an item of vornutil's menus
//   that asks the sysop) reads without the lock and keeps what it read. Just before it writes it
//   takes the lock and checks that the file is still byte for byte what it read; if a game was
//   saved meanwhile it writes nothing and says so, and the sysop runs it again:
//
//     SharedFileChange change(playerFile, clock);
//     change.Read();                    // change.Bytes() is what was read
//     ... ask the sysop, prepare the new file ...
//     switch (change.LockIfUnchanged()) {
//       case ChangeCheck::Unchanged: /* write it now, then Release */ break;
//       case ChangeCheck::Changed:   /* a game was saved meanwhile: nothing written */ break;
//       case ChangeCheck::InUse:     /* the lock was held all the wait */ break;
//       case ChangeCheck::Failed:    /* change.DosError() */ break;
//     }
#pragma once

#include <string>
#include <string_view>

#include "platform/base/clock.h"
#include "platform/dos/file_lock.h"

namespace brimwold {

enum class ChangeCheck { Unchanged, Changed, InUse, Failed };

class SharedFileChange {
 public:
  SharedFileChange(std::string_view dosName, Clock& clock, int waitMs = kLockWaitMs);

  // Takes the lock, waiting up to the wait for another holder: 0, kDosLockViolation when it was
  // held all the wait, kDosFileNotFound for a file that is not there (a missing file needs no
  // lock and gets no lock file beside it), or the DOS error of the lock file.
  int Lock();

  // Reads the whole file as it stands and keeps it: 0, kDosFileNotFound, or the DOS error.
  int Read();
  const std::string& Bytes() const { return bytes_; }

  // Takes the lock (as Lock) and reads the file again. Unchanged: it is what Read kept and the
  // lock is held, so write now. Changed: another program rewrote it since (or removed it); the
  // lock is let go. InUse: held by another all the wait. Failed: DosError() says why.
  ChangeCheck LockIfUnchanged();
  int DosError() const { return error_; }

  void Release() { lock_.Release(); }
  bool Held() const { return lock_.Held(); }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  Clock& clock_;
  int waitMs_;
  FileLock lock_;
  std::string bytes_;
  int error_ = 0;
};

// The whole of a file into `bytes`: 0, kDosFileNotFound, or the DOS error of the open or read.
int ReadFileBytes(std::string_view dosName, std::string& bytes);

}  // namespace brimwold
