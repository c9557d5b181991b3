#pragma once

// What the tools' tests share: where they write (a folder of the test build per tool and test
// process, removed when the tests end), an input no tool can read, and the check of the command
// lines a tool refuses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ToolRun.h"

namespace tools_test {

// The folder of `tool`'s outputs in this run; made when it is missing.
inline std::filesystem::path OutputFolder(const std::string& tool) {
  std::filesystem::path folder =
      std::filesystem::path(BRANTWELL_TEST_BIN_DIR) / (tool + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  return folder;
}

// Removes `tool`'s output folder when the tests end; each tool's test file registers one.
class RemoveOutputFolder : public ::testing::Environment {
 public:
  explicit RemoveOutputFolder(std::string tool) : m_tool(std::move(tool)) {}
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(OutputFolder(m_tool), ignored);
  }

 private:
  std::string m_tool;
};

// A line of text under a film's name, which no decoder reads; false when it cannot be written.
inline bool WriteNotAFilm(const std::string& file) {
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (!out) return false;
  std::fputs("not a film\n", out);
  return std::fclose(out) == 0;
}

// A command line the tool refuses, and part of what it says then.
struct Refusal {
  std::vector<std::string> arguments;
  const char* said;
};

// Each command line ends the tool with status 2 and its words on stderr, and leaves no `output`.
inline void ExpectRefused(const std::string& tool, const std::vector<Refusal>& refusals, const std::string& output) {
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.arguments.front() + " " + refusal.said);
    ToolRun run(tool, refusal.arguments);
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(), 2);
    EXPECT_NE(run.Errors().find(refusal.said), std::string::npos) << run.Errors();
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

}  // namespace tools_test
