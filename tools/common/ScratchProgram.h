#pragma once

// For the developer tools that run the real program headless: a scratch program folder and
// home below /tmp that go away with the object. The built program folder's entries are linked
// in and its shipped settings copied, so a run never writes into the build.

#include <filesystem>
#include <string>

namespace tools {

class ScratchProgram {
 public:
  // `name` starts the scratch folder's name ("/tmp/NAME-XXXXXX").
  explicit ScratchProgram(const std::string& name);
  ~ScratchProgram();
  ScratchProgram(const ScratchProgram&) = delete;
  ScratchProgram& operator=(const ScratchProgram&) = delete;

  // Lays out program/, home/, run/, temp/ and media/ and points this process's environment at
  // them (program folder, HOME, XDG runtime and config folders; no cache or documents folder
  // of the user's). False when the folder could not be made or `built` not linked in.
  bool Prepare(const std::filesystem::path& built);
  // A temporary folder for the program's work.
  std::filesystem::path Temp() const { return m_root / "temp"; }
  // Where a tool makes its media.
  std::filesystem::path Media() const { return m_root / "media"; }

 private:
  std::filesystem::path m_root;
};

}  // namespace tools
