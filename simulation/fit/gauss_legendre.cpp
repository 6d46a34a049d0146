#include "simulation/fit/gauss_legendre.h"

#include <gsl/gsl_integration.h>

#include <cstddef>
#include <memory>

#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

constexpr std::size_t Points = 32;  // among GSL's precomputed tables: no nodes computed at run time

struct TableDeleter {
  void operator()(gsl_integration_glfixed_table* table) const { gsl_integration_glfixed_table_free(table); }
};

const gsl_integration_glfixed_table& Table() {
  static const std::unique_ptr<gsl_integration_glfixed_table, TableDeleter> table(
      gsl_integration_glfixed_table_alloc(Points));
  if (table == nullptr || table->precomputed == 0)
    throw SimulationError("GSL has no Gauss-Legendre table of 32 points");
  return *table;
}

}  // namespace

double GaussLegendre32(double (*integrand)(double, const void*), const void* context, double lower, double upper) {
  const gsl_integration_glfixed_table& table = Table();
  const double centre = (lower + upper) / 2;
  const double halfWidth = (upper - lower) / 2;
  // The table holds the nodes in (0, 1) and their mirror images' weights once.
  double sum = 0;
  for (std::size_t i = 0; i < Points / 2; ++i) {
    const double offset = halfWidth * table.x[i];
    sum += table.w[i] * (integrand(centre - offset, context) + integrand(centre + offset, context));
  }
  return halfWidth * sum;
}

}  // namespace photonsim
