#pragma once

// The frame of a developer tool's main(): running the tool with its failures reported, and
// the end of the command line of the tools that save a picture of one file.

#include <functional>
#include <string>

namespace tools {

// Runs `run` and returns its exit status. An exception it lets out (the program's Exception
// among them) is printed as "NAME: message" on stderr and gives 1.
int RunTool(const char* name, const std::function<int()>& run);

// `--shot OUT.png FILE`, taken after the tool's own options.
struct ShotOptions {
  std::string shot;
  std::string file;

  // Takes argv[i] when it is --shot with its value (moving i onto the value) or the file;
  // otherwise says what is wrong with it: an unknown option, or a second file.
  std::string Take(int argc, char** argv, int& i);
  // What is missing once every argument is taken: the --shot file, or the file (`noFile`
  // says so); empty when nothing is.
  std::string Missing(const std::string& noFile) const;
};

}  // namespace tools
