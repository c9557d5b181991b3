// player-demo: plays a file through TMediaPlayer into a view on the headless display, pauses
// at a given time and saves the view as a PNG. See README.md.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/display/Display.h"
#include "platform/kernel/Unicode.h"
#include "platform/testing/Pictures.h"
#include "platform/testing/Synthetic.h"
#include "platform/user/WinUser.h"
#include "program/engine/EngineBinding.h"
#include "program/engine/MediaPlayer.h"
#include "tools/common/HeadlessLoop.h"
#include "tools/common/ToolMain.h"

namespace {

// The display mode that keeps the source's aspect inside the view.
constexpr int32_t kKeepSourceAspect = 1;

// Adds the view size (640x360 unless --size is given) and the pause time in seconds (1.0 unless
// --at is given) to the shared shot options, which supply the file and shot path used below.
struct Options : tools::ShotOptions {
  int width = 640;
  int height = 360;
  double at = 1.0;
};

// Prints the problem first, then the usage line, and returns 2 as the exit code for a bad command
// line.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "player-demo: %s\nusage: player-demo [--size WxH] [--at SECONDS] --shot OUT.png FILE\n",
               problem.c_str());
  return 2;
}

// The trailing %c makes any text after the height fill `rest`, so the match count becomes 4 and
// the size is refused. For example, "640x360" gives 3 and passes, "640x360p" gives 4, and "640"
// gives 1. Each side must be 16 to 8192.
bool ParseSize(const std::string& text, int& width, int& height) {
  char separator = 0;
  char rest = 0;
  return std::sscanf(text.c_str(), "%d%c%d%c", &width, &separator, &height, &rest) == 3 &&
         (separator == 'x' || separator == 'X') && width >= 16 && height >= 16 && width <= 8192 && height <= 8192;
}

// strtod must use up the whole text, so "1.5s" is refused. The explicit empty check is needed
// because on "" the end pointer lands on the terminator and would pass. "nan" fails both range
// comparisons.
bool ParseSeconds(const std::string& text, double& seconds) {
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && seconds >= 0.0 && seconds < 1e6;
}

// Binds the engines before the player exists. The player lives in the inner block, so its
// destructor runs before DestroyWindow, UnloadEngineLibraries and StopDisplay.
int Run(const Options& options) {
  if (!tools::StartHeadlessDisplay("player-demo")) return 1;
  BindStartupEngines();

  HWND host = tools::MakeHostWindow(u"player-demo", 0, 0, options.width, options.height);
  if (!host) {
    std::fprintf(stderr, "player-demo: cannot make a %dx%d window\n", options.width, options.height);
    return 1;
  }

  // Stays 1 unless the PNG is written.
  int status = 1;
  {
    TMediaPlayer player;
    bool ended = false;
    // Latches once a stopped state is seen, and later states never clear it.
    player.OnStateChange = [&](TObject*, TPlayerState state) { ended = ended || state == psStopped; };
    const RECT rect{0, 0, options.width, options.height};
    const TEngineHandle view = player.CreateView(host, rect, false, nullptr);
    if (!player.OpenFile(platform::Utf8ToUtf16(options.file), 0, nullptr, nullptr)) {
      std::fprintf(stderr, "player-demo: cannot open '%s'\n", options.file.c_str());
    } else if (view == 0) {
      std::fprintf(stderr, "player-demo: the player made no view\n");
    } else if (const double length = player.GetMovieLength(); length < options.at) {
      std::fprintf(stderr, "player-demo: '%s' is %.3f s long, shorter than %.3f s\n", options.file.c_str(), length,
                   options.at);
    } else {
      player.SetDisplayResizeMode(view, kKeepSourceAspect);
      player.Play();
      // Waits until the played time reaches the asked time or the player reports stopped, with a
      // limit of the asked time plus 30. The result is true in either of the first two cases.
      const bool reached =
          tools::PumpUntil([&] { return ended || player.GetPlayedTime() >= options.at; }, options.at + 30.0);
      player.Pause();
      // Settle on the asked frame and let the view paint it.
      player.Seek(kSeekExactFrame, options.at);
      tools::Pump(0.3);
      // The window is read even when the time was not reached, but it is saved only on success.
      const platform::testing::Image image = platform::testing::ReadWindow(host);
      std::string error;
      if (!reached) {
        std::fprintf(stderr, "player-demo: playback did not reach %.3f s\n", options.at);
      } else if (!platform::testing::SavePng(image, options.shot, &error)) {
        std::fprintf(stderr, "player-demo: cannot write '%s': %s\n", options.shot.c_str(), error.c_str());
      } else {
        std::printf("%s: %dx%d at %.3f s (played to %.3f s of %.3f s)\n", options.shot.c_str(), image.width,
                    image.height, options.at, player.GetPlayedTime(), player.GetMovieLength());
        status = 0;
      }
      player.Stop();
    }
  }
  DestroyWindow(host);
  UnloadEngineLibraries();
  platform::display::StopDisplay();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--size" && hasValue) {
      if (!ParseSize(argv[++i], options.width, options.height)) return Usage("bad size '" + std::string(argv[i]) + "'");
    } else if (argument == "--at" && hasValue) {
      if (!ParseSeconds(argv[++i], options.at)) return Usage("bad time '" + std::string(argv[i]) + "'");
    } else if (const std::string problem = options.Take(argc, argv, i); !problem.empty()) {
      return Usage(problem);
    }
  }
  // Refuses a command line that names no file to play.
  if (const std::string problem = options.Missing("no file to play"); !problem.empty()) return Usage(problem);
  return tools::RunTool("player-demo", [&] { return Run(options); });
}
