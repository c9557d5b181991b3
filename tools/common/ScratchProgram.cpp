/*
 * Builds a throwaway program folder for a headless run. The constructor makes a unique folder
 * below /tmp with mkdtemp. Prepare fills it and points this process's environment at it, and the
 * destructor removes the whole tree. An empty root means mkdtemp failed, and then Prepare returns
 * false and the destructor removes nothing.
 */
#include "ScratchProgram.h"

#include <stdlib.h>

#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace tools {

ScratchProgram::ScratchProgram(const std::string& name) {
  std::string pattern = "/tmp/" + name + "-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
  // pattern.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // On failure m_root stays empty.
  if (::mkdtemp(buffer.data())) m_root = buffer.data();
}

ScratchProgram::~ScratchProgram() {
  std::error_code ignored;
  if (!m_root.empty()) fs::remove_all(m_root, ignored);
}

bool ScratchProgram::Prepare(const fs::path& built) {
  if (m_root.empty()) return false;
  std::error_code error;
  const fs::path program = m_root / "program", home = m_root / "home", run = m_root / "run";
  for (const fs::path& folder : {program, home, run, Temp(), Media()}) fs::create_directories(folder, error);
  // The XDG runtime folder must be private to its owner, so its permissions are replaced with
  // owner-only access.
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace, error);
  for (const auto& entry : fs::directory_iterator(built, error)) {
    const std::string name = entry.path().filename().string();
    // These entries are left out of the links. The settings file is copied below instead, so
    // writes to it stay in the scratch folder.
    if (name == "brantwell.ini" || name == "Log" || name == "Thumbnail") continue;
    fs::create_symlink(entry.path(), program / name, error);
  }
  fs::copy_file(built / "brantwell.ini", program / "brantwell.ini", error);
  // Each call stores its result in `error`, so here it holds only the result of copy_file.
  if (error) return false;
  ::setenv("BRANTWELL_PROGRAM_DIR", program.c_str(), 1);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("XDG_DOCUMENTS_DIR");
  return true;
}

}  // namespace tools
