// The built program folder can be copied or moved: every program and library in it finds the
// program's libraries relative to itself ($ORIGIN), never through the build folder, so a copy
// runs with its own libraries and not with the build's.

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct DynamicPaths {
  bool elf = false;
  std::vector<std::string> paths;  // the entries of DT_RUNPATH and DT_RPATH
};

// The run paths of a 64-bit ELF file's dynamic section, read through its section headers.
DynamicPaths RunPaths(const fs::path& file) {
  DynamicPaths result;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0 ||
      bytes[EI_CLASS] != ELFCLASS64)
    return result;
  result.elf = true;
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  const auto section = [&](size_t index) {
    Elf64_Shdr s{};
    const size_t at = header.e_shoff + index * header.e_shentsize;
    if (at + sizeof s <= bytes.size()) std::memcpy(&s, bytes.data() + at, sizeof s);
    return s;
  };
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr dynamic = section(i);
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    const Elf64_Shdr strings = section(dynamic.sh_link);
    for (size_t at = dynamic.sh_offset; at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, bytes.data() + at, sizeof entry);
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag != DT_RUNPATH && entry.d_tag != DT_RPATH) continue;
      const size_t text = strings.sh_offset + entry.d_un.d_val;
      if (text >= bytes.size()) continue;
      std::istringstream list(bytes.c_str() + text);
      for (std::string path; std::getline(list, path, ':');) result.paths.push_back(path);
    }
  }
  return result;
}

TEST(ProgramFolder, EveryProgramAndLibraryFindsItsLibrariesRelativeToItself) {
  int checked = 0;
  bool sawProgram = false;
  for (const auto& entry : fs::recursive_directory_iterator(BRANTWELL_BIN_DIR)) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    const DynamicPaths found = RunPaths(entry.path());
    if (!found.elf) continue;
    ++checked;
    if (entry.path().filename() == "brantwell") sawProgram = true;
    for (const std::string& path : found.paths)
      EXPECT_EQ(path.rfind("$ORIGIN", 0), 0u) << entry.path() << " finds libraries in " << path;
  }
  EXPECT_TRUE(sawProgram) << "no program in " << BRANTWELL_BIN_DIR;
  EXPECT_GT(checked, 10);
}

}  // namespace
