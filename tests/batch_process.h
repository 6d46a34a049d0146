#pragma once

// The photonsim-batch executable run as a user runs it, for the tests that
// read its output.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace photonsim {

struct BatchRun {
  int status;
  std::string out;
  std::string err;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A folder of this process's own, named by the build folder (the batch
// runner's path hashed) and the process id, so that two builds testing side
// by side, and tests running in parallel, never share a file; removed as the
// process ends.
class ScratchFolder {
 public:
  ScratchFolder()
      : path_(testing::TempDir() + "photonsim-" + std::to_string(std::hash<std::string_view>{}(PHOTONSIM_BATCH_EXE)) +
              "-" + std::to_string(getpid())) {
    std::filesystem::create_directories(path_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// In the folder, named by the test too.
inline std::string Scratch(const std::string& name) {
  static const ScratchFolder folder;
  const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
  return folder.Path() + "/" + test.test_suite_name() + "." + test.name() + "_" + name;
}

// Ends the process group led by `leader`: SIGTERM, which mpirun
// passes on to its ranks, and SIGKILL to what is left a second later.
inline void EndProcessGroup(pid_t leader) {
  kill(-leader, SIGTERM);
  int status = 0;
  for (int wait = 0; wait < 100 && waitpid(leader, &status, WNOHANG) == 0; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(-leader, SIGKILL);
  waitpid(leader, &status, 0);
}

// Thrown when a command hangs: it ends the test, whose later runs would hang too.
struct CommandHung : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `command` run by /bin/sh as std::system runs it, in a process group of its
// own, for at most `limit`: still running then, it is ended and CommandHung
// says that `what` hung. The exit status, or -1.
inline int RunWithin(const std::string& command, std::chrono::seconds limit, const std::string& what) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::string shell = "sh", option = "-c", text = command;
  char* arguments[] = {shell.data(), option.data(), text.data(), nullptr};
  pid_t child = 0;
  const int failed = posix_spawn(&child, "/bin/sh", nullptr, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    ADD_FAILURE() << "cannot start /bin/sh: " << std::strerror(failed);
    return -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (ended < 0 && errno != EINTR) {
      ADD_FAILURE() << "cannot wait for " << what << ": " << std::strerror(errno);
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      EndProcessGroup(child);
      throw CommandHung(what + " did not end within " + std::to_string(limit.count()) + " s: " + command);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The arguments of a run that should be refused, with few paths where they
// name none: were the refusal gone, the default 100001 paths would take
// minutes in the sanitizer build before the test failed.
inline std::string WithFewPaths(const std::string& arguments) {
  return arguments.find("--paths") == std::string::npos ? arguments + " --paths 3" : arguments;
}

inline BatchRun RunBatch(const std::string& arguments) {
  const std::string out = Scratch("stdout"), err = Scratch("stderr");
  const std::string command = std::string(PHOTONSIM_BATCH_EXE) + " " + arguments + " >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

}  // namespace photonsim
