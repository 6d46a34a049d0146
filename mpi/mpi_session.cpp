#include "mpi/mpi_session.h"

#include <mpi.h>

#include <iostream>

#include "mpi/messages.h"

namespace photonsim::mpi {

// A rank traces on threads of its own while its first thread alone makes
// the MPI calls.
MpiSession::MpiSession(int& argc, char**& argv) {
  int provided = MPI_THREAD_SINGLE;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks_);
  if (provided < MPI_THREAD_FUNNELED) {
    if (IsLead()) std::cerr << "photonsim-mpi: this MPI library cannot run threads beside its calls\n";
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
}

MpiSession::~MpiSession() { MPI_Finalize(); }

bool MpiSession::IsLead() const { return rank_ == LeadRank; }

int MpiSession::FromLead(int value) const {
  MPI_Bcast(&value, 1, MPI_INT, LeadRank, MPI_COMM_WORLD);
  return value;
}

}  // namespace photonsim::mpi
