#include "simulation/medium/lazy_medium.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "simulation/medium/binomial.h"
#include "simulation/medium/philox_medium.h"
#include "simulation/medium/philox_stream.h"
#include "simulation/medium/root_bounds.h"
#include "simulation/numbers/simulation_error.h"

namespace photonsim {
namespace {

constexpr double NeverReached = std::numeric_limits<double>::infinity();
// Up to this many trials, a fair split is the number of ones among as many
// random bits: exact, and one block.
constexpr std::int64_t BitSplitTrials = 64;

// Whether the ray's stretch up to `bound` stays within the margin of the box,
// as a step's does, bounded by the nearest wall: a sphere sticking out of the
// box is then hit within the list radius of a cell the ray crosses.
bool WithinBox(const LazyLayout& layout, const std::array<double, 3>& p, double bound, const std::array<double, 3>& d) {
  for (int axis = 0; axis < 3; ++axis) {
    const double end = p[axis] + bound * d[axis];
    const double low = -layout.margin, high = layout.size[axis] + layout.margin;
    if (!(p[axis] >= low && p[axis] <= high && end >= low && end <= high)) return false;
  }
  return true;
}

// How many of a node's `count` centres fall in its first half: binomial
// with p = 1/2, the halves' volumes being equal.
std::int64_t FirstHalf(std::int64_t count, std::uint64_t seed, std::uint64_t path, std::uint64_t node) {
  if (count == 0) return 0;
  if (count <= BitSplitTrials) {
    const std::array<std::uint32_t, 4> words = PhiloxBlock(seed, path, NodeBlock(node));
    const std::uint64_t bits = std::uint64_t{words[1]} << 32 | words[0];
    const std::uint64_t trials = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    return std::popcount(bits & trials);
  }
  PhiloxStream stream(seed, path, NodeBlock(node));
  return static_cast<std::int64_t>(DrawBinomial(static_cast<std::uint64_t>(count), 0.5, stream));
}

}  // namespace

// The ray and the bounds its search keeps, as the grid's search has them.
struct LazyMedium::Ray {
  std::array<double, 3> p;
  std::array<double, 3> d;
  Vec3 position;
  Vec3 direction;
  double rr;
  double length;    // |d|
  double rounding;  // of a root, for any centre of the box
  double reach;     // a centre hit up to the bound lies within this of the ray
  double slack;     // how far the cells the search visits may stray from the ray
  double allowance;  // the margin, as a distance along the ray
};

void LazyMedium::Nearest::Offer(double t, std::int32_t index, std::uint64_t candidateKey) {
  if (t < hit.distance || (hit.hit && t == hit.distance && candidateKey < key)) {
    hit.distance = t;
    hit.index = index;
    hit.hit = true;
    key = candidateKey;
  }
}

LazyMedium::LazyMedium(const Parameters& parameters, std::uint64_t seed, std::size_t memoryBudget)
    : layout_(ChooseLazyLayout(parameters)),
      cavity_(parameters.cavity),
      absorption_(parameters.absorption),
      seed_(seed),
      memoryBudget_(memoryBudget) {
  if (memoryBudget < LeastLazyMemory) {
    throw SimulationError("a lazy medium needs a memory budget of at least " + std::to_string(LeastLazyMemory) +
                          " bytes, not " + std::to_string(memoryBudget));
  }
}

void LazyMedium::Reset(std::int64_t path) {
  path_ = static_cast<std::uint64_t>(path);
  Forget();
  cellsDrawn_ = 0;
  forgettings_ = 0;
}

void LazyMedium::Forget() {
  nodeCounts_.Clear();
  nodeCounts_.Add(1, layout_.scatterers);
  cells_.Clear();
  x_.clear();
  y_.clear();
  z_.clear();
  keys_.clear();
}

std::size_t LazyMedium::Footprint() const {
  return (x_.capacity() + y_.capacity() + z_.capacity()) * sizeof(double) + keys_.capacity() * sizeof(std::uint64_t) +
         nodeCounts_.Bytes() + cells_.Bytes();
}

bool LazyMedium::NearlyFull() const {
  // The centres' four vectors grow together.
  const auto nearly = [](const auto& items) { return 4 * items.size() > 3 * items.capacity(); };
  return nodeCounts_.NearlyFull() || cells_.NearlyFull() || nearly(keys_);
}

// Below half the budget every table may still double once. Forgetting
// changes no result: a search finds what testing every sphere would.
void LazyMedium::KeepWithinBudget() {
  if (2 * Footprint() <= memoryBudget_ || !NearlyFull()) return;
  Forget();
  ++forgettings_;
}

MediumView LazyMedium::View() const {
  return {static_cast<std::int32_t>(x_.size()), layout_.radius, cavity_, x_.data(), y_.data(), z_.data(),
          absorption_};
}

// From the deepest node whose count is known, each split down to the leaf
// is drawn and both halves kept, up to an empty one.
std::int64_t LazyMedium::CountOf(std::uint64_t leafId) {
  int up = 0;
  const std::int64_t* known = nullptr;
  while ((known = nodeCounts_.Find(leafId >> up)) == nullptr) ++up;
  std::int64_t count = *known;
  // An empty node's leaves are all empty: nothing below it is drawn or kept.
  for (int level = up; level > 0 && count > 0; --level) {
    const std::uint64_t node = leafId >> level;
    const std::int64_t first = FirstHalf(count, seed_, path_, node);
    nodeCounts_.Add(2 * node, first);
    nodeCounts_.Add(2 * node + 1, count - first);
    count = (leafId >> (level - 1) & 1) != 0 ? count - first : first;
  }
  return count;
}

// Cells are found by their place, a few shifts; the leaf id, a walk down
// the tree's levels, is computed only for a cell not yet drawn.
std::uint64_t LazyMedium::PlaceOf(const CellIndex& cell) const {
  const auto i = static_cast<std::uint64_t>(cell[0]), j = static_cast<std::uint64_t>(cell[1]),
             k = static_cast<std::uint64_t>(cell[2]);
  return (i << (layout_.bits[1] + layout_.bits[2])) | (j << layout_.bits[2]) | k;
}

LazyMedium::Cell& LazyMedium::Drawn(const CellIndex& cell) {
  const std::uint64_t place = PlaceOf(cell);
  if (Cell* found = cells_.Find(place)) return *found;
  const std::uint64_t id = layout_.LeafId(cell);
  const std::int64_t count = CountOf(id);
  if (count > MostCentresInCell) {
    throw SimulationError("a cell of the lazy medium holds " + std::to_string(count) + " centres, more than " +
                          std::to_string(MostCentresInCell) + " it can draw");
  }
  if (count > std::numeric_limits<std::int32_t>::max() - static_cast<std::int64_t>(x_.size())) {
    throw SimulationError("a path drew more centres of the lazy medium than it can hold");
  }
  const auto first = static_cast<std::int32_t>(x_.size());
  PhiloxStream stream(seed_, path_, CellBlock(id));
  std::array<double, 3> low{};
  for (int axis = 0; axis < 3; ++axis) low[axis] = static_cast<double>(cell[axis]) * layout_.side[axis];
  for (std::int64_t k = 0; k < count; ++k) {
    x_.push_back(low[0] + stream() * layout_.side[0]);
    y_.push_back(low[1] + stream() * layout_.side[1]);
    z_.push_back(low[2] + stream() * layout_.side[2]);
    keys_.push_back(id << StretchBits | static_cast<std::uint64_t>(k));
  }
  ++cellsDrawn_;
  return cells_.Add(place, {first, static_cast<std::int32_t>(count)});
}

// Every centre within the list radius of the cell lies in it or in one of
// its neighbours, the cells being at least that wide.
void LazyMedium::NeighbourRange(const CellIndex& cell, CellIndex& from, CellIndex& to) const {
  for (int axis = 0; axis < 3; ++axis) {
    from[axis] = std::max<std::int64_t>(cell[axis] - 1, 0);
    to[axis] = std::min(cell[axis] + 1, layout_.CellsAlong(axis) - 1);
  }
}

// Of the cell and its neighbours, those whose box widened by `widening` the
// ray's line passes through: a centre within `widening` of the line lies
// in one of them. Each has its centres tested once a search. A cell
// reached by a step of `step` along axis `moved` shares all but its
// neighbours on that side with the cell before: only those are new.
void LazyMedium::OfferNear(const Ray& ray, const CellIndex& cell, double widening, std::uint64_t search,
                           const Move& move, Nearest& nearest) {
  CellIndex from{}, to{};
  NeighbourRange(cell, from, to);
  if (move.axis >= 0) {
    const auto axis = static_cast<std::size_t>(move.axis);
    from[axis] = to[axis] = cell[axis] + move.step;
    if (from[axis] < 0 || from[axis] >= layout_.CellsAlong(move.axis)) return;
  }
  // Where the line runs within each of the three slabs a neighbour may lie
  // in along an axis; an axis the ray keeps to bounds nothing.
  std::array<std::array<double, 3>, 3> enter{}, exit{};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    for (std::int64_t n = from[axis]; n <= to[axis]; ++n) {
      const auto slab = static_cast<std::size_t>(n - cell[axis] + 1);
      if (std::fabs(ray.d[axis]) < NegligibleComponent) {
        enter[axis][slab] = -NeverReached;
        exit[axis][slab] = NeverReached;
        continue;
      }
      const double low = static_cast<double>(n) * layout_.side[axis] - widening;
      const double high = static_cast<double>(n + 1) * layout_.side[axis] + widening;
      const double a = (low - ray.p[axis]) / ray.d[axis], b = (high - ray.p[axis]) / ray.d[axis];
      enter[axis][slab] = std::min(a, b);
      exit[axis][slab] = std::max(a, b);
    }
  }
  CellIndex n{};
  for (n[0] = from[0]; n[0] <= to[0]; ++n[0]) {
    const auto i = static_cast<std::size_t>(n[0] - cell[0] + 1);
    for (n[1] = from[1]; n[1] <= to[1]; ++n[1]) {
      const auto j = static_cast<std::size_t>(n[1] - cell[1] + 1);
      for (n[2] = from[2]; n[2] <= to[2]; ++n[2]) {
        const auto k = static_cast<std::size_t>(n[2] - cell[2] + 1);
        if (!(std::max({enter[0][i], enter[1][j], enter[2][k]}) <= std::min({exit[0][i], exit[1][j], exit[2][k]})))
          continue;
        Cell& near = Drawn(n);
        if (near.searched == search) continue;
        near.searched = search;
        OfferEach(ray, near.first, near.count, nearest);
      }
    }
  }
}

CellIndex LazyMedium::CellAt(const std::array<double, 3>& point) const {
  CellIndex cell{};
  for (int axis = 0; axis < 3; ++axis) {
    const double at = std::floor(point[axis] / layout_.side[axis]);
    const auto last = static_cast<double>(layout_.CellsAlong(axis) - 1);
    cell[axis] = at > 0 ? static_cast<std::int64_t>(std::min(at, last)) : 0;
  }
  return cell;
}

void LazyMedium::OfferEach(const Ray& ray, std::int32_t first, std::int32_t count, Nearest& nearest) const {
  for (std::int32_t index = first; index < first + count; ++index) {
    const auto i = static_cast<std::size_t>(index);
    double t = 0.0;
    if (ScattererRoot(ray.position, ray.direction, x_[i], y_[i], z_[i], ray.rr, t)) nearest.Offer(t, index, keys_[i]);
  }
}

NearestHit LazyMedium::FindNearest(const Vec3& p, const Vec3& d, double bound) {
  Nearest nearest{NearestHit{bound}};
  // A step whose photon is not finite fails on its own arithmetic.
  if (layout_.scatterers == 0 || !IsFinite(p) || !IsFinite(d)) return nearest.hit;
  KeepWithinBudget();
  const double lengthSquared = d.x * d.x + d.y * d.y + d.z * d.z;
  Ray ray{{p.x, p.y, p.z}, {d.x, d.y, d.z}, p, d, layout_.radius * layout_.radius, std::sqrt(lengthSquared),
          0.0, 0.0, 0.0, 0.0};
  double farthest = 0.0;
  for (int axis = 0; axis < 3; ++axis)
    farthest += std::max(std::fabs(ray.p[axis]), std::fabs(ray.p[axis] - layout_.size[axis]));
  ray.rounding = RootRoundingWithin(farthest, ray.length, layout_.radius);
  ray.allowance = ray.length > 0 ? layout_.margin / ray.length : 0.0;
  ray.reach = HitRadiusAt(ray.rr, LengthExcess(lengthSquared), bound + ray.rounding, layout_.margin, ray.rounding);
  // The cells visited lie within the margin of the ray's points, which run
  // from the photon to a rounding and the allowance past the nearest hit,
  // and which the border cells take for their own up to the margin beyond
  // the box.
  ray.slack = 3 * layout_.margin + ray.length * ray.rounding;
  if (ray.reach + ray.slack <= layout_.listRadius && WithinBox(layout_, ray.p, bound, ray.d)) {
    FollowCells(ray, nearest);
  } else {
    SearchBoxes(ray, nearest);
  }
  return nearest.hit;
}

// Cell after cell as the ray crosses them, each crossing's distance computed
// afresh from the photon, so that no error adds up; a sphere the formula
// hits has its centre within its reach of the ray's line, and within the
// list radius of the cell of the ray where it is hit, or of one the walk
// takes for it within the slack. Stops once the next cell lies beyond the
// nearest hit found and its rounding.
void LazyMedium::FollowCells(const Ray& ray, Nearest& nearest) {
  CellIndex cell = CellAt(ray.p);
  std::array<std::int64_t, 3> step{};
  std::array<double, 3> next{};
  const auto crossing = [&](int axis) {
    const std::int64_t face = step[axis] > 0 ? cell[axis] + 1 : cell[axis];
    return (static_cast<double>(face) * layout_.side[axis] - ray.p[axis]) / ray.d[axis];
  };
  for (int axis = 0; axis < 3; ++axis) {
    if (std::fabs(ray.d[axis]) < NegligibleComponent) {
      next[axis] = NeverReached;
      continue;
    }
    step[axis] = ray.d[axis] > 0 ? 1 : -1;
    next[axis] = crossing(axis);
  }
  const std::uint64_t search = ++searches_;
  const double widening = ray.reach + ray.slack;
  Move move;
  for (;;) {
    OfferNear(ray, cell, widening, search, move, nearest);
    const double limit = nearest.hit.distance + ray.rounding + ray.allowance;
    const auto axis = static_cast<int>(std::min_element(next.begin(), next.end()) - next.begin());
    if (!(next[axis] <= limit)) return;
    cell[axis] += step[axis];
    if (cell[axis] < 0 || cell[axis] >= layout_.CellsAlong(axis)) return;
    move = {axis, step[axis]};
    next[axis] = crossing(axis);
  }
}

// For rays the neighbourhoods do not cover (a direction far from unit length, a
// stretch beyond the box): along
// the ray in stretches of about a cell, every cell within the reach of the
// stretch, each cell's own centres, until the nearest hit lies before the
// next stretch.
void LazyMedium::SearchBoxes(const Ray& ray, Nearest& nearest) {
  const std::uint64_t search = ++searches_;
  const double narrowest = *std::min_element(layout_.side.begin(), layout_.side.end());
  const double stretch = ray.length > 0 ? narrowest / ray.length : NeverReached;
  const double widened = ray.reach + ray.slack;
  // Only where the ray is within the reach of the box, whose cells hold every centre.
  double from = -ray.rounding;
  double limit = nearest.hit.distance + ray.rounding + ray.allowance;
  for (int axis = 0; axis < 3; ++axis) {
    const double low = -widened, high = layout_.size[axis] + widened;
    if (std::fabs(ray.d[axis]) < NegligibleComponent) {
      if (ray.p[axis] < low || ray.p[axis] > high) return;
      continue;
    }
    const double enter = (low - ray.p[axis]) / ray.d[axis], exit = (high - ray.p[axis]) / ray.d[axis];
    from = std::max(from, std::min(enter, exit));
    limit = std::min(limit, std::max(enter, exit));
  }
  if (!(from <= limit)) return;
  for (;;) {
    double to = std::min(from + stretch, limit);
    if (!(to > from)) to = limit;
    std::array<double, 3> low{}, high{};
    for (int axis = 0; axis < 3; ++axis) {
      const double a = ray.p[axis] + from * ray.d[axis], b = ray.p[axis] + to * ray.d[axis];
      low[axis] = std::min(a, b) - widened;
      high[axis] = std::max(a, b) + widened;
    }
    const CellIndex first = CellAt(low), last = CellAt(high);
    for (CellIndex c = first; c[0] <= last[0]; ++c[0])
      for (c[1] = first[1]; c[1] <= last[1]; ++c[1])
        for (c[2] = first[2]; c[2] <= last[2]; ++c[2]) {
          Cell& cell = Drawn(c);
          if (cell.searched == search) continue;
          cell.searched = search;
          OfferEach(ray, cell.first, cell.count, nearest);
        }
    limit = std::min(limit, nearest.hit.distance + ray.rounding + ray.allowance);
    if (!(to < limit)) return;
    from = to;
  }
}

bool LazyMedium::Inside(const Vec3& point) {
  if (layout_.scatterers == 0 || !IsFinite(point)) return false;
  KeepWithinBudget();
  CellIndex from{}, to{};
  NeighbourRange(CellAt({point.x, point.y, point.z}), from, to);
  const double squaredRadius = layout_.radius * layout_.radius;
  bool inside = false;
  for (CellIndex n = from; n[0] <= to[0]; ++n[0])
    for (n[1] = from[1]; n[1] <= to[1]; ++n[1])
      for (n[2] = from[2]; n[2] <= to[2]; ++n[2]) {
        const Cell& near = Drawn(n);
        const auto end = static_cast<std::size_t>(near.first + near.count);
        for (auto i = static_cast<std::size_t>(near.first); i < end; ++i) {
          const double dx = point.x - x_[i], dy = point.y - y_[i], dz = point.z - z_[i];
          if ((dx * dx + dy * dy) + dz * dz < squaredRadius) inside = true;
        }
      }
  return inside;
}

// The centres of every cell before its own in id order: up from its leaf,
// the first half's count wherever the way runs through a second half. Both
// halves of every node above a drawn cell are kept.
std::int64_t LazyMedium::OrderOf(std::int32_t index) {
  const std::uint64_t key = keys_[static_cast<std::size_t>(index)];
  auto before = static_cast<std::int64_t>(key & ((std::uint64_t{1} << StretchBits) - 1));
  for (std::uint64_t node = key >> StretchBits; node > 1; node >>= 1) {
    if ((node & 1) != 0) before += *nodeCounts_.Find(node - 1);
  }
  return before;
}

void LazyMedium::DrawAll() {
  const std::uint64_t end = 2 * layout_.FirstLeaf();
  for (std::uint64_t id = layout_.FirstLeaf(); id < end; ++id) Drawn(layout_.CellOf(id));
}

void PlaceLazyMedium(Medium& medium, const Parameters& parameters, std::uint64_t seed, std::int64_t path) {
  if (parameters.scatterers > MaxScatterers) {
    throw SimulationError("a lazy medium of more than " + std::to_string(MaxScatterers) +
                          " spheres is not placed whole");
  }
  LazyMedium lazy(parameters, seed);
  lazy.Reset(path);
  lazy.DrawAll();
  const MediumView all = lazy.View();
  medium.scatterers = all.scatterers;
  medium.radius = all.radius;
  medium.cavity = all.cavity;
  medium.absorption = all.absorption;
  medium.x.assign(all.x, all.x + all.scatterers);
  medium.y.assign(all.y, all.y + all.scatterers);
  medium.z.assign(all.z, all.z + all.scatterers);
}

}  // namespace photonsim
