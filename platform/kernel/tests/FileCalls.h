#pragma once

// For the tests of the writers that replace files: every fsync and rename of the process is
// seen here on its way to the system (the test program's own fsync and rename stand in front
// of the C library's), and those made while a FileCallLog lives are kept in order, with the
// paths they were made on.

#include <string>
#include <vector>

namespace kernel_test {

struct FileCall {
  std::string call;  // "fsync" or "rename"
  std::string path;  // what was flushed (the file or folder the descriptor names) or renamed
  std::string to;    // the new name of a rename
  bool operator==(const FileCall&) const = default;
};

// Keeps the calls made from its creation to its end; one at a time.
class FileCallLog {
 public:
  FileCallLog();
  ~FileCallLog();
  FileCallLog(const FileCallLog&) = delete;
  FileCallLog& operator=(const FileCallLog&) = delete;

  // The calls so far whose path lies in `folder` (the folder itself included).
  std::vector<FileCall> In(const std::string& folder) const;
};

}  // namespace kernel_test
