#pragma once

#include <iostream>
#include <streambuf>

namespace photonsim::mpi {

// Standard output and error discarded while it lives: the ranks other than 0
// parse the same command line, and only rank 0 reports on it.
class SilencedOutput {
 public:
  SilencedOutput() : out_(std::cout.rdbuf(nullptr)), err_(std::cerr.rdbuf(nullptr)) {}
  SilencedOutput(const SilencedOutput&) = delete;
  SilencedOutput& operator=(const SilencedOutput&) = delete;
  ~SilencedOutput() {
    std::cout.rdbuf(out_);  // also clears the failure a discarded write set
    std::cerr.rdbuf(err_);
  }

 private:
  std::streambuf* out_;
  std::streambuf* err_;
};

}  // namespace photonsim::mpi
