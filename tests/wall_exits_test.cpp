// Where the shares leave through walls that reflect: on the face each leaves
// through, in the order of the six plane distances where several are reached
// at once, and never from outside the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "simulation/path/path_tracer.h"

namespace photonsim {
namespace {

// The axis of a face's plane and its place along it.
struct FacePlane {
  int axis;
  double at;
};

FacePlane PlaneOf(Face face, const Cavity& box) {
  switch (face) {
    case Face::X0:
      return {0, 0.0};
    case Face::XL:
      return {0, box.lx};
    case Face::Y0:
      return {1, 0.0};
    case Face::YL:
      return {1, box.ly};
    case Face::Incident:
      return {2, 0.0};
    case Face::Output:
      return {2, box.l};
    case Face::None:
      break;
  }
  return {-1, 0.0};
}

double Along(const Vec3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// How far `p` lies outside the box; 0 inside or on a face.
double Outside(const Vec3& p, const Cavity& box) {
  const double size[3] = {box.lx, box.ly, box.l};
  double worst = 0;
  for (int axis = 0; axis < 3; ++axis) worst = std::max({worst, -Along(p, axis), Along(p, axis) - size[axis]});
  return worst;
}

// An exit's point is the photon moved p + t d to the wall, a rounding or two
// of the box's size off its plane (at most 2 epsilon × 100 seen); the
// reflection then puts the photon on the plane itself.
double RoundingOf(const Cavity& box) {
  return 8 * std::numeric_limits<double>::epsilon() * std::max({box.lx, box.ly, box.l});
}

struct MediumCase {
  const char* name;
  ParameterTexts texts;
  int paths;
  int leastCutOff;  // paths that must end cut off at a wall, for the exact check of their end
};

// A photon left a rounding outside a wall that reflects would take the wall
// for one ahead and pass through it: its later exits and its end then lie
// far outside the box.
TEST(WallExits, EveryExitLiesOnItsFaceAndEveryPathEndsInsideTheBox) {
  const MediumCase cases[] = {
      {"500 spheres in 30 x 30 x 100, r_w = 0.9, r_o = 0.3",
       {.scatterers = "500", .lx = "30", .ly = "30", .wallReflection = "0.9", .outputReflection = "0.3"},
       1000,
       0},
      {"non-cubic box, slanted entry, r_w = 0.9, r_o = 0.3",
       {.scatterers = "2000",
        .radius = "1.5",
        .lx = "30",
        .ly = "70",
        .l = "50",
        .xd = "0.48",
        .yd = "0.36",
        .zd = "0.8",
        .wallReflection = "0.9",
        .outputReflection = "0.3"},
       300,
       0},
      {"narrow sparse column, most paths cut off",
       {.scatterers = "20", .radius = "0.5", .lx = "2", .ly = "2", .wallReflection = "0.5", .outputReflection = "0.9"},
       300,
       150},
  };
  for (const MediumCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Parameters parameters = ConvertParameters(c.texts);
    const Cavity& box = parameters.cavity;
    const double rounding = RoundingOf(box);
    PathTracer tracer(parameters, SearchMethod::Grid);
    int exits = 0, cutOffAtWall = 0;
    for (int path = 0; path < c.paths; ++path) {
      const PathRecord record = tracer.Trace(path);
      SCOPED_TRACE("path " + std::to_string(path));
      for (const PathExit& exit : record.exits) {
        const FacePlane plane = PlaneOf(exit.face, box);
        ASSERT_GE(plane.axis, 0) << "an exit through no face";
        ASSERT_LE(std::fabs(Along(exit.point, plane.axis) - plane.at), rounding)
            << "exit " << exits << " off its plane";
        ASSERT_LE(Outside(exit.point, box), rounding) << "exit " << exits << " outside the face";
        ++exits;
      }
      ASSERT_LE(Outside(record.end, box), rounding) << "the path ended outside the box";
      // Without absorption a path is cut off only at a wall, where the
      // reflection put the photon on the plane itself.
      if (record.outcome == PathOutcome::CutOff && !record.exits.empty()) {
        const FacePlane last = PlaneOf(record.exits.back().face, box);
        ASSERT_EQ(Along(record.end, last.axis), last.at) << "cut off beside its last wall";
        ++cutOffAtWall;
      }
    }
    EXPECT_GT(exits, c.paths);  // the walls reflect: more exits than paths
    EXPECT_GE(cutOffAtWall, c.leastCutOff);
  }
}

struct ExpectedExit {
  Face face;
  Vec3 point;
  double length;
  double share;
};

struct SimultaneousCase {
  std::string name;
  double l;
  Vec3 direction;
  std::vector<ExpectedExit> exits;
};

Face XFace(double sx) { return sx > 0 ? Face::XL : Face::X0; }
Face YFace(double sy) { return sy > 0 ? Face::YL : Face::Y0; }

// From (4, 4, 0) in an 8 x 8 x L box whose side walls reflect 1/2 and whose
// output surface reflects 1/4, along (sx, sy, 1) as entered, not made of unit
// length, with sx, sy in {-1, 0, 1}: every distance along it and every point
// is a whole number, every share a power of 2 or three quarters of one, so
// each is exact. Worked by hand, per kind of meeting.
std::vector<SimultaneousCase> SimultaneousCases() {
  std::vector<SimultaneousCase> cases;
  const std::string sign[3] = {"-", "0", "+"};
  for (const double sx : {-1.0, 1.0}) {
    for (const double sy : {-1.0, 1.0}) {
      const std::string corner = sign[static_cast<int>(sx) + 1] + sign[static_cast<int>(sy) + 1];
      // L = 4: x, y and z = L at t = 4, then straight back to the entry.
      cases.push_back({"corner x y z=L " + corner,
                       4,
                       {sx, sy, 1},
                       {{XFace(sx), {4 + 4 * sx, 4 + 4 * sy, 4}, 4, 0.5},
                        {YFace(sy), {4 + 4 * sx, 4 + 4 * sy, 4}, 4, 0.25},
                        {Face::Output, {4 + 4 * sx, 4 + 4 * sy, 4}, 4, 0.1875},
                        {Face::Incident, {4, 4, 0}, 8, 0.0625}}});
      // L = 2: z = L alone at t = 2, then x, y and z = 0 at t = 4.
      cases.push_back({"corner x y z=0 " + corner,
                       2,
                       {sx, sy, 1},
                       {{Face::Output, {4 + 2 * sx, 4 + 2 * sy, 2}, 2, 0.75},
                        {XFace(sx), {4 + 4 * sx, 4 + 4 * sy, 0}, 4, 0.125},
                        {YFace(sy), {4 + 4 * sx, 4 + 4 * sy, 0}, 4, 0.0625},
                        {Face::Incident, {4 + 4 * sx, 4 + 4 * sy, 0}, 4, 0.0625}}});
      // L = 5: x and y at t = 4, z = L one later, z = 0 five after that.
      cases.push_back({"edge x y " + corner,
                       5,
                       {sx, sy, 1},
                       {{XFace(sx), {4 + 4 * sx, 4 + 4 * sy, 4}, 4, 0.5},
                        {YFace(sy), {4 + 4 * sx, 4 + 4 * sy, 4}, 4, 0.25},
                        {Face::Output, {4 + 3 * sx, 4 + 3 * sy, 5}, 5, 0.1875},
                        {Face::Incident, {4 - 2 * sx, 4 - 2 * sy, 0}, 10, 0.0625}}});
    }
    for (const bool alongX : {true, false}) {
      const Vec3 d = alongX ? Vec3{sx, 0, 1} : Vec3{0, sx, 1};
      const Face side = alongX ? XFace(sx) : YFace(sx);
      const auto at = [&](double t, double z) { return alongX ? Vec3{4 + t * sx, 4, z} : Vec3{4, 4 + t * sx, z}; };
      const std::string edge = std::string(alongX ? "x" : "y") + " " + sign[static_cast<int>(sx) + 1];
      cases.push_back(
          {"edge " + edge + " z=L",
           4,
           d,
           {{side, at(4, 4), 4, 0.5}, {Face::Output, at(4, 4), 4, 0.375}, {Face::Incident, at(0, 0), 8, 0.125}}});
      cases.push_back(
          {"edge " + edge + " z=0",
           2,
           d,
           {{Face::Output, at(2, 2), 2, 0.75}, {side, at(4, 0), 4, 0.125}, {Face::Incident, at(4, 0), 4, 0.125}}});
    }
  }
  return cases;
}

TEST(WallExits, WallsReachedAtOnceLeaveInPlaneOrderAtEveryCornerAndEdge) {
  const std::vector<SimultaneousCase> cases = SimultaneousCases();
  ASSERT_EQ(cases.size(), 20u);
  for (const SimultaneousCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Parameters parameters{
        .scatterers = 0, .radius = 0, .cavity = {8, 8, c.l, 0.5, 0.25}, .direction = c.direction};
    PathTracer tracer(parameters, SearchMethod::BruteForce);
    // The entry point is the face's centre, (4, 4, 0).
    const PathRecord record = tracer.Trace(0);
    ASSERT_EQ(record.exits.size(), c.exits.size());
    for (std::size_t i = 0; i < c.exits.size(); ++i) {
      SCOPED_TRACE("exit " + std::to_string(i));
      const PathExit& got = record.exits[i];
      const ExpectedExit& want = c.exits[i];
      EXPECT_EQ(got.face, want.face);
      EXPECT_TRUE(got.point == want.point) << got.point.x << " " << got.point.y << " " << got.point.z;
      EXPECT_EQ(got.length, want.length);
      EXPECT_EQ(got.share, want.share);
    }
    EXPECT_EQ(record.outcome, PathOutcome::Wall);
  }
}

}  // namespace
}  // namespace photonsim
