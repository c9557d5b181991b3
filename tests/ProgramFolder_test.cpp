// The built program folder can be copied or moved: every program and library in it finds the
// program's libraries relative to itself ($ORIGIN), never through the build folder, so a copy
// runs with its own libraries and not with the build's.

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct DynamicPaths {
  bool elf = false;
  std::vector<std::string> paths;  // the entries of DT_RUNPATH and DT_RPATH
};

// The run paths of a 64-bit ELF file's dynamic section, found through its section headers;
// only the parts needed are read (the libraries are large).
DynamicPaths RunPaths(const fs::path& file) {
  DynamicPaths result;
  std::ifstream in(file, std::ios::binary);
  const auto read = [&](uint64_t at, void* into, size_t size) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    return static_cast<bool>(in.read(static_cast<char*>(into), static_cast<std::streamsize>(size)));
  };
  Elf64_Ehdr header{};
  if (!read(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return result;
  result.elf = true;
  const auto section = [&](size_t index) {
    Elf64_Shdr s{};
    read(header.e_shoff + index * header.e_shentsize, &s, sizeof s);
    return s;
  };
  for (size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr dynamic = section(i);
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    const Elf64_Shdr strings = section(dynamic.sh_link);
    std::string table(strings.sh_size, '\0');
    if (!read(strings.sh_offset, table.data(), table.size())) continue;
    std::vector<Elf64_Dyn> entries(dynamic.sh_size / sizeof(Elf64_Dyn));
    if (!read(dynamic.sh_offset, entries.data(), entries.size() * sizeof(Elf64_Dyn))) continue;
    for (const Elf64_Dyn& entry : entries) {
      if (entry.d_tag == DT_NULL) break;
      if ((entry.d_tag != DT_RUNPATH && entry.d_tag != DT_RPATH) || entry.d_un.d_val >= table.size()) continue;
      std::istringstream list(table.c_str() + entry.d_un.d_val);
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
