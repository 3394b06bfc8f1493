// The web ladder's two files as other programs read them: python3's strict parsers
// (tests/support/web_ladder_check.py) give the facts the page or the data shows, one a line, or
// say why it is no whole page; a reader process checks every read of a page while it is
// rewritten.
#pragma once

#include <memory>
#include <string>

#include "tests/support/program_run.h"

namespace brimwold::testing {

// python3 with its XML and JSON parsers: the tests that need it are skipped without.
bool HavePython();

struct WebLadderRead {
  int status = -1;  // 0 when it parsed
  std::string facts;
  std::string error;
};
// `kind` "page" (ladder.html) or "json" (ladder.json).
WebLadderRead ReadWebLadder(const std::string& kind, const std::string& file);

// A process reading the page over and over, from its start until Stop.
class WebPageReader {
 public:
  // `workDir` holds the reader's stop mark and what it reports.
  WebPageReader(const std::string& page, const std::string& workDir);
  // Ends the reads after one more; the reader's status (0: every read was a whole page) and its
  // report ("reads N whole M" and each broken read).
  int Stop(std::string& report);

 private:
  std::string workDir_;
  std::unique_ptr<ChildProgram> reader_;
};

}  // namespace brimwold::testing
