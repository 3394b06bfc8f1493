#include "config/config_program.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "config/config_prompts.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_rewrite.h"
#include "platform/dos/text_file.h"

namespace brimwold {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

RunTimeError Fault(int number) { return RunTimeError{number, 0}; }

void Show(CallerOutput& out, ShownText shown, std::string_view after = {}) {
  std::string text = out.Colour(shown.slot);
  text.append(shown.text);
  text.append(after);
  out.DisplayText(text);
}

void ShowLine(CallerOutput& out, ShownText shown, std::string_view after = {}) {
  Show(out, shown, after);
  out.NewLine();
}

bool Written(const DosFile::Transfer& t, std::size_t size) {
  return t.error == 0 && t.count == size;
}

// Making the backup over the configuration file itself would empty it before it is copied.
bool IsTheBackup(const DosFile& oldFile) {
  std::error_code ec;
  return std::filesystem::equivalent(oldFile.Path(), ResolveDosPath(kConfigBackupFile), ec);
}

// Line by line after an unconditional first line, so an empty old file gives one empty line.
std::optional<RunTimeError> CopyToBackup(DosFile& oldFile) {
  DosFile backup;
  if (int err = backup.Create(kConfigBackupFile); err != 0) return Fault(err);
  TextReader reader(oldFile);
  do {
    std::string line = reader.ReadLine();
    if (reader.Error() != 0) return Fault(kRunErrorReadPastEnd);
    line.append(kLineEnd);
    if (!Written(backup.Write(line), line.size())) return Fault(kRunErrorWrite);
  } while (!reader.AtEnd());
  if (reader.Error() != 0) return Fault(kRunErrorReadPastEnd);
  return std::nullopt;
}

// The old file's lines as the backup holds them, one per configuration line; empty past its
// end, and every one empty when there was no old file.
class OldValues {
 public:
  int Open() {
    int err = file_.Open(kConfigBackupFile, OpenMode::Read);
    if (err == 0) reader_ = TextReader(file_);
    return err;
  }
  std::string Next() { return file_.IsOpen() ? reader_.ReadLine() : std::string(); }
  bool Failed() const { return reader_.Error() != 0; }

 private:
  DosFile file_;
  TextReader reader_;
};

// The title and the offer to stop before anything is touched.
bool WantsToContinue(CallerOutput& out, LineInput& in) {
  out.ClearLocalScreen();
  ShowLine(out, kCfgTitle);
  ShowLine(out, kCfgVersion);
  out.NewLine();
  Show(out, kCfgContinue);
  return UpperAnswer(in.ReadText()) == "Y";
}

std::string AskFileName(CallerOutput& out, LineInput& in) {
  out.ClearLocalScreen();
  ShowLine(out, kCfgCapsNote);
  ShowLine(out, kCfgNamePrompt);
  ShowLine(out, kCfgNameDefault);
  std::string name = in.ReadName();
  return name.empty() ? std::string(kDefaultConfigFile) : name;
}

// The old file, when it can be read at all, goes to the backup; `hasOld` tells whether it did.
std::optional<RunTimeError> BackUpOldFile(CallerOutput& out, const std::string& name,
                                          bool& hasOld) {
  DosFile oldFile;
  hasOld = oldFile.Open(name, OpenMode::Read) == 0;
  if (!hasOld) return std::nullopt;
  if (IsTheBackup(oldFile)) return Fault(kDosAccessDenied);
  Show(out, kCfgBackingUp, name);
  if (auto fault = CopyToBackup(oldFile)) return fault;
  ShowLine(out, kCfgBackupDone);
  return std::nullopt;
}

std::string AskLine(CallerOutput& out, LineInput& in, const ConfigPass& pass, bool hasOld,
                    std::string_view oldValue) {
  ShowLine(out, ShownText{kCfgPromptSlot, pass.Prompt()});
  if (hasOld) ShowLine(out, kCfgOld, oldValue);
  Show(out, kCfgNew);
  return in.ReadText();
}

// The 22 lines, asked in order. The new file takes the old one's place only when all 22 lines
// are in it, so a failure or an interrupted run leaves the old file as it was.
std::optional<RunTimeError> WriteConfigFile(CallerOutput& out, LineInput& in,
                                            const std::string& name, bool hasOld) {
  FileRewrite config;
  if (int err = config.Begin(name); err != 0) return Fault(err);
  OldValues old;
  if (hasOld) {
    if (int err = old.Open(); err != 0) return Fault(err);
  }
  ConfigPass pass;
  while (!pass.Done()) {
    std::string oldValue = old.Next();
    if (old.Failed()) return Fault(kRunErrorReadPastEnd);
    std::string answer = pass.Asked() ? AskLine(out, in, pass, hasOld, oldValue) : std::string();
    std::string line = pass.Take(answer, oldValue);
    line.append(kLineEnd);
    if (!Written(config.Write(line), line.size())) return Fault(kRunErrorWrite);
  }
  if (int err = config.Commit(); err != 0) return Fault(err);
  return std::nullopt;
}

}  // namespace

ConfigOutput::ConfigOutput(const DoorDevices& devices)
    : devices(devices),
      files([&screen = *devices.screen](std::string_view line) {
        screen.Write(line);
        screen.Write("\r\n");
      }),
      output(LayerContext{devices, state, line, files}) {
  state.GraphicsMode = true;
}

std::optional<RunTimeError> RunConfigProgram(ConfigOutput& config, LineInput& in) {
  CallerOutput& out = config.output;
  if (!WantsToContinue(out, in)) return std::nullopt;
  std::string name = AskFileName(out, in);
  bool hasOld = false;
  if (auto fault = BackUpOldFile(out, name, hasOld)) return fault;
  if (auto fault = WriteConfigFile(out, in, name, hasOld)) return fault;
  out.ClearLocalScreen();
  ShowLine(out, kCfgThanks);
  return std::nullopt;
}

}  // namespace brimwold
