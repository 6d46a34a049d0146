#pragma once

namespace photonsim::mpi {

// MPI for the life of the program: initialised first, finalised last.
class MpiSession {
 public:
  MpiSession(int& argc, char**& argv);
  MpiSession(const MpiSession&) = delete;
  MpiSession& operator=(const MpiSession&) = delete;
  ~MpiSession();

  int Rank() const { return rank_; }
  int Ranks() const { return ranks_; }
  bool IsLead() const;
  // Every rank gets rank 0's `value`.
  int FromLead(int value) const;

 private:
  int rank_ = 0;
  int ranks_ = 1;
};

}  // namespace photonsim::mpi
