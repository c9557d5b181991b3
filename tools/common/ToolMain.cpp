/*
 * Frames a tool's main(). RunTool turns an escaping std::exception into "NAME: message" on stderr
 * and exit 1. ShotOptions takes --shot and a single file from the arguments the tool did not take
 * itself, and Missing then names what is still absent.
 */
#include "tools/common/ToolMain.h"

#include <cstdio>
#include <exception>

namespace tools {

int RunTool(const char* name, const std::function<int()>& run) {
  try {
    return run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
  }
  return 1;
}

// Anything that starts with "--" other than --shot with a value counts as unknown, so a trailing
// "--shot" is reported as "unknown option '--shot'".
std::string ShotOptions::Take(int argc, char** argv, int& i) {
  const std::string argument = argv[i];
  if (argument == "--shot" && i + 1 < argc) {
    shot = argv[++i];
  } else if (argument.rfind("--", 0) == 0) {
    return "unknown option '" + argument + "'";
  } else if (file.empty()) {
    file = argument;
  } else {
    return "more than one file";
  }
  return {};
}

std::string ShotOptions::Missing(const std::string& noFile) const {
  if (shot.empty()) return "no --shot file";
  if (file.empty()) return noFile;
  return {};
}

}  // namespace tools
