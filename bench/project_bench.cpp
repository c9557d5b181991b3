// Reading a large project file through the project engine: speed, and the memory the read
// takes beyond what the process held before, as a multiple of the file's size. A project of
// many small clips is the hard case (each clip record is 6000 bytes to the program, while a
// clip with empty texts takes about 550 bytes of file); the read must stay within a small
// multiple of the file whatever it holds.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "PeakMemory.h"
#include "engines/QM_ProjectDoc/ProjectDocApi.h"

namespace {

namespace fs = std::filesystem;

// A project of minimal clips (every text empty), 10,000 to a title, of about `megabytes` MB.
const std::string& ProjectFile(int megabytes) {
  static std::string path;
  if (!path.empty()) return path;
  path = (fs::temp_directory_path() / ("project_bench_" + std::to_string(::getpid()) + ".kzm")).string();
  const std::string encoding =
      "<Encoding size=\"0\" width=\"0\" height=\"0\" reserved12=\"0\" frameRate=\"0\" videoBitrate=\"0\" "
      "rateControl=\"0\" maxBitrate=\"0\" minBitrate=\"0\" bufferSize=\"0\" gopSize=\"0\" bFrames=\"0\" "
      "reserved52=\"0\" reserved56=\"0\" aspect=\"0\" audioCodec=\"0\" audioBitrate=\"0\" reserved72=\"0\" "
      "sampleRate=\"0\" channels=\"0\" previewEvery=\"0\" menuSeconds=\"0\" reserved92=\"0\" reserved96=\"0\" "
      "reserved100=\"0\" reserved104=\"0\" reserved108=\"0\"/>";
  const std::string clip =
      "<Clip type=\"1\" begin=\"0\" length=\"0\" physicalBegin=\"0\" file=\"\" fadeIn=\"0\" fadeOut=\"0\" "
      "volume=\"0\" mute=\"0\" brightness=\"0\" contrast=\"0\" saturation=\"0\" effects=\"0\" deinterlace=\"0\" "
      "flip=\"0\" resize=\"0\"><Crop present=\"0\" left=\"0\" top=\"0\" right=\"0\" bottom=\"0\"/>"
      "<Transition id=\"\" seconds=\"0\"/><Watermark enabled=\"0\" kind=\"0\" image=\"\" text=\"\" colour=\"0\" "
      "font=\"\" fontSize=\"0\" style=\"0\" transparency=\"0\" left=\"0\" top=\"0\" width=\"0\" height=\"0\"/>"
      "<Subtitle shown=\"0\" stream=\"0\" ownStyle=\"0\" font=\"\" fontSize=\"0\" style=\"0\" colour=\"0\" x=\"0\" "
      "y=\"0\" transparency=\"0\"/></Clip>";
  std::string title = "<Title>" + encoding;
  for (int i = 0; i < PD_MAX_CLIPS; ++i) title += clip;
  title += "</Title>";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "<BrantwellProject format=\"1\">";
  for (size_t written = 0; written < static_cast<size_t>(megabytes) << 20; written += title.size()) out << title;
  out << "<Burner tempFolder=\"\" dvdFolder=\"\" isoFile=\"\" volumeLabel=\"\" iso=\"0\" dvdFolderOutput=\"0\" "
         "tvStandard=\"0\" aspect=\"0\" discType=\"0\" quality=\"0\"/><Menu></Menu></BrantwellProject>";
  return path;
}

void BM_LoadProjectOfSmallClips(benchmark::State& state) {
  const std::string& path = ProjectFile(static_cast<int>(state.range(0)));
  const std::u16string name(path.begin(), path.end());
  const double fileKb = static_cast<double>(fs::file_size(path)) / 1024.0;
  double worst = 0;
  for (auto _ : state) {
    const long before = bench_memory::StartPeak();
    const uintptr_t document = PDCreateProjDoc();
    if (PDLoadFromFile(document, name.c_str()) != 1) state.SkipWithError("the project did not load");
    const long peak = bench_memory::PeakKb();
    PDDestroyProjDoc(document);
    worst = std::max(worst, static_cast<double>(peak - before) / fileKb);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(path)));
  // The memory the read took at its peak, per byte of file.
  state.counters["peak_per_file_byte"] = worst;
}
BENCHMARK(BM_LoadProjectOfSmallClips)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

struct RemoveFile {
  ~RemoveFile() {
    std::error_code ignored;
    fs::remove(fs::temp_directory_path() / ("project_bench_" + std::to_string(::getpid()) + ".kzm"), ignored);
  }
} removeFile;

}  // namespace
