/*
 * Defines fsync and rename in front of the C library's and passes each to the system. While a
 * FileCallLog lives, each call is also appended to one vector, which the log creates and deletes
 * under a shared mutex; In then filters that vector by folder.
 */
#include "FileCalls.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>

namespace {

std::mutex& FileCallsLock() {
  static std::mutex lock;
  return lock;
}

std::vector<kernel_test::FileCall>*& KeptFileCalls() {
  static std::vector<kernel_test::FileCall>* calls = nullptr;
  return calls;
}

void KeepFileCall(kernel_test::FileCall call) {
  std::lock_guard guard(FileCallsLock());
  // With no log alive, the call goes through unrecorded.
  if (KeptFileCalls()) KeptFileCalls()->push_back(std::move(call));
}

std::string PathOfDescriptor(int descriptor) {
  char path[PATH_MAX];
  const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), path, sizeof path);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

}  // namespace

extern "C" int fsync(int descriptor) {
  KeepFileCall({"fsync", PathOfDescriptor(descriptor), {}});
  // Goes to the kernel directly, since calling fsync here would reach this function again.
  return static_cast<int>(::syscall(SYS_fsync, descriptor));
}

extern "C" int rename(const char* from, const char* to) noexcept {
  KeepFileCall({"rename", from ? from : "", to ? to : ""});
  // renameat with AT_FDCWD acts as rename without calling back into this function.
  return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace kernel_test {

FileCallLog::FileCallLog() {
  std::lock_guard guard(FileCallsLock());
  KeptFileCalls() = new std::vector<FileCall>();
}

FileCallLog::~FileCallLog() {
  std::lock_guard guard(FileCallsLock());
  delete KeptFileCalls();
  KeptFileCalls() = nullptr;
}

std::vector<FileCall> FileCallLog::In(const std::string& folder) const {
  std::lock_guard guard(FileCallsLock());
  std::vector<FileCall> calls;
  for (const FileCall& call : *KeptFileCalls())
    if (call.path == folder || call.path.rfind(folder + "/", 0) == 0) calls.push_back(call);
  return calls;
}

}  // namespace kernel_test
