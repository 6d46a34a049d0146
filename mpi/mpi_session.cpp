#include "mpi/mpi_session.h"

#include <mpi.h>

#include "mpi/messages.h"

namespace photonsim::mpi {

MpiSession::MpiSession(int& argc, char**& argv) {
  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks_);
}

MpiSession::~MpiSession() { MPI_Finalize(); }

bool MpiSession::IsLead() const { return rank_ == LeadRank; }

int MpiSession::FromLead(int value) const {
  MPI_Bcast(&value, 1, MPI_INT, LeadRank, MPI_COMM_WORLD);
  return value;
}

}  // namespace photonsim::mpi
