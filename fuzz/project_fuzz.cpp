// Reads arbitrary bytes as a project file with the project engine's reader. A file that reads
// must write and read again to the same project, and writing that project again must give the
// same bytes; a file that does not read must be refused with a reason, the project untouched.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engines/QM_ProjectDoc/ProjectFile.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using engines::project::Project;
  using engines::project::ReadOutcome;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Project project;
  project.menuXml = u"untouched";
  // A program folder of its own: a project saved elsewhere has its menu's paths moved into it.
  constexpr std::string_view kProgramFolder = "/opt/brantwell";
  const ReadOutcome outcome = engines::project::ReadProject(bytes, project, kProgramFolder);
  if (outcome.kind != ReadOutcome::Kind::Read) {
    Check(project.menuXml == u"untouched" && project.titles.empty());
    Check(outcome.kind == ReadOutcome::Kind::Newer ? outcome.format > engines::project::kProjectFormat
                                                   : !outcome.what.empty());
    return 0;
  }
  const std::string written = engines::project::WriteProject(project, kProgramFolder);
  Project again;
  Check(engines::project::ReadProject(written, again, kProgramFolder).kind == ReadOutcome::Kind::Read);
  Check(engines::project::SameProject(project, again));
  Check(engines::project::WriteProject(again, kProgramFolder) == written);
  return 0;
}
