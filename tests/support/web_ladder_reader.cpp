/*
 * Checks web ladder files with a Python script, in one of two ways. ReadWebLadder runs the script
 * once over a file and returns its status and output. WebPageReader keeps it running in watch mode
 * while the test works: the constructor waits for its "ready" line, and Stop creates the stop
 * file, waits for the exit and collects the report.
 */
#include "tests/support/web_ladder_reader.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace brimwold::testing {
namespace {

std::string CheckScript() { return SourcePath("tests/support/web_ladder_check.py"); }

std::string Quoted(const std::string& text) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// Imports the modules too, so a Python without them counts as missing.
bool HavePython() {
  return std::system("python3 -c 'import json, xml.etree.ElementTree' > /dev/null 2>&1") == 0;
}

WebLadderRead ReadWebLadder(const std::string& kind, const std::string& file) {
  TempDir out;
  std::string command = "python3 " + Quoted(CheckScript()) + " " + kind + " " + Quoted(file) +
                        " > " + Quoted(out / "facts") + " 2> " + Quoted(out / "error");
  int raw = std::system(command.c_str());
  WebLadderRead read;
  read.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // Both files must be read before `out` goes out of scope and removes them.
  read.facts = out.Read("facts");
  read.error = out.Read("error");
  return read;
}

WebPageReader::WebPageReader(const std::string& page, const std::string& workDir)
    : workDir_(workDir) {
  // Truncated first, so a "ready" from an earlier reader in the same folder cannot end the wait
  // below.
  int report = ::open((workDir + "/reader.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  reader_ = std::make_unique<ChildProgram>(
      std::vector<std::string>{"/usr/bin/env", "python3", CheckScript(), "watch", page,
                               workDir + "/reader.stop"},
      workDir, std::vector<std::string>{}, -1, report, report);
  ::close(report);
  // Python takes a moment to start: the reads must cover what the test then writes.
  for (int waited = 0; waited < 20000; waited += 10) {
    if (ReadWholeFile(workDir + "/reader.txt").rfind("ready\n", 0) == 0) return;
    // Wait also serves as the pause of 10 ms between looks, and it keeps the status for Stop.
    if (reader_->Wait(10) >= 0) return;  // it failed to start: Stop reports it
  }
}

int WebPageReader::Stop(std::string& report) {
  WriteWholeFile(workDir_ + "/reader.stop", "");
  // The report is read after the exit, when it is complete; a reader still running after 30
  // seconds gives -1.
  int status = reader_->Wait(30000);
  report = ReadWholeFile(workDir_ + "/reader.txt");
  return status;
}

}  // namespace brimwold::testing
