// A stand-in for the check program, for the tests of what the program takes from it: this test
// program, started as the check program is started ("--serve VERSION TOKEN PARENT") with
// BRANTWELL_CHECK_STAND_IN set, answers as that variable says and ends before the tests run.
//   other-version  greets in protocol version 0
//   other-token    greets with a token it was not given
//   stale          serves, answers the first request with the number of the one before it, and ends

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engines/media/MediaCheck.h"

namespace {

void Write(const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + written, text.size() - written);
    if (n <= 0) return;
    written += size_t(n);
  }
}

[[noreturn]] void StandIn(const char* mode, const std::string& token) {
  using engines::media::kCheckRecordMagic;
  const std::string version = std::to_string(engines::media::kCheckProtocolVersion);
  const std::string prefix = std::string(kCheckRecordMagic) + " " + version + " " + token + " ";
  if (std::strcmp(mode, "other-version") == 0) {
    Write(std::string(kCheckRecordMagic) + " 0 " + token + " hello 1\n");
  } else if (std::strcmp(mode, "other-token") == 0) {
    Write(std::string(kCheckRecordMagic) + " " + version + " 0123456789abcdef hello 1\n");
  } else if (std::strcmp(mode, "stale") == 0) {
    Write(prefix + "hello 1\n");
    for (int i = 0; i < 6; ++i) Write(prefix + "loading " + std::to_string(i) + "\n" + prefix + "loaded " + std::to_string(i) + "\n");
    Write(prefix + "ready\n");
    std::string line;
    char c;
    while (read(STDIN_FILENO, &c, 1) == 1) {
      if (c != '\n') {
        line.push_back(c);
        continue;
      }
      const size_t start = line.find(' ') + 1;
      const long sequence = std::atol(line.c_str() + start);
      Write(prefix + "answer " + std::to_string(sequence - 1) + " done 0 0 5\nstale");
      // and ends, as a server that went away.
      _exit(0);
    }
  }
  // Waits for the program to close its end, as the check program does.
  char c;
  while (read(STDIN_FILENO, &c, 1) == 1) {
  }
  _exit(0);
}

// glibc hands a constructor the program's arguments.
__attribute__((constructor)) void ServeAsStandIn(int argc, char** argv, char**) {
  const char* mode = std::getenv("BRANTWELL_CHECK_STAND_IN");
  if (!mode || argc != 5 || std::strcmp(argv[1], "--serve") != 0) return;
  StandIn(mode, argv[3]);
}

}  // namespace
