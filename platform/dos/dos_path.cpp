/*
 * Turns DOS names into Linux paths and follows symbolic links. ResolveDosPath settles the
 * separators and the drive, splits the rest into parts, and rebuilds the path from the left, so
 * that each part is looked up in the folder already matched before it. FollowLinks works on a
 * finished path and follows links in its last part only. FileLock applies both in that order, so a
 * file and a link to it share one lock file.
 */
#include "platform/dos/dos_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

namespace brimwold {
namespace {

bool PathExists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link whose target is missing still counts as an existing
  // name.
  return lstat(path.empty() ? "." : path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` regardless of case; empty when none. Among several
// the smallest name wins, so the choice does not depend on directory order.
std::string FindCaseless(const std::string& dir, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.empty() ? "." : dir.c_str()), closedir);
  if (!d) return {};
  std::string best;
  while (dirent* e = readdir(d.get())) {
    if (strcasecmp(e->d_name, name.c_str()) == 0 && (best.empty() || best > e->d_name)) {
      best = e->d_name;
    }
  }
  return best;
}

std::string Join(const std::string& base, const std::string& part) {
  if (base.empty()) return part;
  if (base.back() == '/') return base + part;
  return base + "/" + part;
}

}  // namespace

std::string ResolveDosPath(std::string_view dosPath) {
  std::string path(dosPath);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  std::string base;  // where matching starts: "" is the current directory
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    std::string var = "DOSDRIVE_";
    var += static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    path.erase(0, 2);
    // With DOSDRIVE_C set to /srv/c, "C:\DATA\x.dat" starts from /srv/c; unset, it becomes
    // /DATA/x.dat, and "C:x.dat" is taken from the current directory.
    if (const char* root = std::getenv(var.c_str()); root != nullptr && *root != '\0') {
      base = root;
      while (!path.empty() && path.front() == '/') path.erase(0, 1);
    }
  }
  if (base.empty() && !path.empty() && path.front() == '/') base = "/";

  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    // Empty parts are skipped, so doubled slashes count as one.
    if (slash > start) parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }

  std::string result = base;
  bool matching = true;
  for (const std::string& part : parts) {
    std::string next = Join(result, part);
    // An exact name wins over one that differs in case, and the folder is read only when there is
    // no exact match.
    if (matching && part != "." && part != ".." && !PathExists(next)) {
      std::string found = FindCaseless(result, part);
      if (found.empty()) {
        matching = false;  // nothing below a missing folder can exist
      } else {
        next = Join(result, found);
      }
    }
    result = next;
  }
  // The split lost a closing slash, so it is put back for a caller that named a folder that way.
  if (!path.empty() && path.back() == '/' && !result.empty() && result.back() != '/') {
    result += '/';
  }
  return result;
}

std::string FollowLinks(const std::string& path) {
  constexpr int kMostLinks = 40;  // as the kernel allows; a loop ends here
  std::string at = path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    std::vector<char> target(4096);
    ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    // readlink fails on anything that is not a link, which is the normal way out. A target that
    // fills the buffer may have been cut short, so it is not used.
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return at;
    std::string link(target.data(), static_cast<std::size_t>(n));
    if (link.empty() || link.front() == '/') {
      at = link;
    } else {
      std::size_t slash = at.find_last_of('/');
      // A link /srv/a/list to "../b/list" gives /srv/a/../b/list; the ".." is left for the kernel
      // to resolve.
      at = slash == std::string::npos ? link : at.substr(0, slash + 1) + link;
    }
  }
  return at;
}

}  // namespace brimwold
