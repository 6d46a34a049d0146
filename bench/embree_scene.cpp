#include "bench/embree_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace photonsim {
namespace {

using Float3 = std::array<float, 3>;

// Embree hands the context given to rtcIntersect1 on to the filter, which
// finds the ray's direction and the sphere just left beside it.
struct WalkContext {
  RTCIntersectContext embree;  // first, so that a pointer to it is one to the whole
  Float3 direction{};
  unsigned left = RTC_INVALID_GEOMETRY_ID;
};

// Word `field` of item `item` of a hit Embree lays out `width` items to a
// field, read byte by byte as its documented layout places it.
template <typename Word>
Word HitWord(const RTCHitN* hit, unsigned width, unsigned field, unsigned item) {
  Word word;
  std::memcpy(&word, reinterpret_cast<const unsigned char*>(hit) + sizeof(Word) * (field * width + item), sizeof word);
  return word;
}
constexpr unsigned HitNormalX = 0, HitNormalY = 1, HitNormalZ = 2, HitPrimitive = 5;

// Keeps only a hit entering a sphere other than the one just left, as the
// engine's nearer root does: the sphere just left is met again leaving it at
// a distance of about 0, and a photon inside a sphere meets none of its surface.
void KeepEnteringHits(const RTCFilterFunctionNArguments* args) {
  const auto* context = reinterpret_cast<const WalkContext*>(args->context);
  const Float3& d = context->direction;
  for (unsigned i = 0; i < args->N; ++i) {
    if (args->valid[i] == 0) continue;
    const float along = HitWord<float>(args->hit, args->N, HitNormalX, i) * d[0] +
                        HitWord<float>(args->hit, args->N, HitNormalY, i) * d[1] +
                        HitWord<float>(args->hit, args->N, HitNormalZ, i) * d[2];
    if (!(along < 0) || HitWord<unsigned>(args->hit, args->N, HitPrimitive, i) == context->left) args->valid[i] = 0;
  }
}

void ThrowOnDeviceError(RTCDevice device, const char* doing) {
  const RTCError error = rtcGetDeviceError(device);
  if (error != RTC_ERROR_NONE)
    throw std::runtime_error(std::string("Embree failed ") + doing + ": error " +
                             std::to_string(static_cast<int>(error)));
}

RTCDevice NewDevice() {
  RTCDevice device = rtcNewDevice("threads=1");
  if (device == nullptr) ThrowOnDeviceError(nullptr, "to create its device");
  return device;
}

Float3 Normalised(const Float3& v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / length, v[1] / length, v[2] / length};
}

Float3 Along(const Float3& p, float t, const Float3& d) { return {p[0] + t * d[0], p[1] + t * d[1], p[2] + t * d[2]}; }

// Specular reflection at the unit normal `n`, brought back to unit length.
Float3 Reflected(const Float3& d, const Float3& n) {
  const float twice = 2 * (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]);
  return Normalised({d[0] - twice * n[0], d[1] - twice * n[1], d[2] - twice * n[2]});
}

// The nearest wall plane ahead and which axes' planes lie at that distance.
struct WallAhead {
  float distance;
  std::array<bool, 3> reached;
};

WallAhead NearestWall(const Float3& p, const Float3& d, const Float3& size) {
  Float3 distances;
  for (int axis = 0; axis < 3; ++axis) {
    const float plane = d[axis] > 0 ? size[axis] : 0.0f;
    // A photon rounded past its wall reaches it at once.
    distances[axis] =
        d[axis] == 0 ? std::numeric_limits<float>::infinity() : std::max((plane - p[axis]) / d[axis], 0.0f);
  }
  const float nearest = std::min({distances[0], distances[1], distances[2]});
  return {nearest, {distances[0] == nearest, distances[1] == nearest, distances[2] == nearest}};
}

RTCRayHit RayFrom(const Float3& p, const Float3& d, float reach) {
  RTCRayHit rayHit{};
  rayHit.ray = {p[0], p[1], p[2], 0.0f, d[0], d[1], d[2], 0.0f, reach, ~0u, 0, 0};
  rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  return rayHit;
}

}  // namespace

EmbreeScene::EmbreeScene()
    : device_(NewDevice(), rtcReleaseDevice),
      scene_(rtcNewScene(device_.get()), rtcReleaseScene),
      geometry_(rtcNewGeometry(device_.get(), RTC_GEOMETRY_TYPE_SPHERE_POINT), rtcReleaseGeometry) {
  if (rtcGetDeviceProperty(device_.get(), RTC_DEVICE_PROPERTY_FILTER_FUNCTION_SUPPORTED) == 0) {
    throw std::runtime_error("this Embree was built without filter functions");
  }
  rtcSetGeometryIntersectFilterFunction(geometry_.get(), KeepEnteringHits);
  rtcAttachGeometry(scene_.get(), geometry_.get());
  ThrowOnDeviceError(device_.get(), "to set up the scene");
}

void EmbreeScene::Place(const MediumView& medium) {
  if (vertices_ == nullptr || medium.scatterers != spheres_) {
    vertices_ =
        static_cast<float*>(rtcSetNewGeometryBuffer(geometry_.get(), RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4,
                                                    4 * sizeof(float), static_cast<std::size_t>(medium.scatterers)));
    ThrowOnDeviceError(device_.get(), "to allocate the spheres");
    spheres_ = medium.scatterers;
  }
  const auto radius = static_cast<float>(medium.radius);
  for (std::int32_t i = 0; i < spheres_; ++i) {
    float* vertex = vertices_ + 4 * static_cast<std::size_t>(i);
    vertex[0] = static_cast<float>(medium.x[i]);
    vertex[1] = static_cast<float>(medium.y[i]);
    vertex[2] = static_cast<float>(medium.z[i]);
    vertex[3] = radius;
  }
}

void EmbreeScene::Build() {
  rtcUpdateGeometryBuffer(geometry_.get(), RTC_BUFFER_TYPE_VERTEX, 0);
  rtcCommitGeometry(geometry_.get());
  rtcCommitScene(scene_.get());
  ThrowOnDeviceError(device_.get(), "to build the BVH");
}

EmbreeWalk EmbreeScene::Walk(const Cavity& cavity, const Vec3& direction, std::int64_t maxReflections) const {
  // Walls reflecting a share between 0 and 1 would need the photon's weight.
  if (cavity.wallReflection != 0 && cavity.wallReflection != 1) {
    throw std::invalid_argument("the side walls must reflect nothing or everything");
  }
  const bool mirrorSides = cavity.wallReflection == 1;
  const Float3 size{static_cast<float>(cavity.lx), static_cast<float>(cavity.ly), static_cast<float>(cavity.l)};
  Float3 p{size[0] / 2, size[1] / 2, 0.0f};
  Float3 d =
      Normalised({static_cast<float>(direction.x), static_cast<float>(direction.y), static_cast<float>(direction.z)});
  WalkContext context;
  rtcInitIntersectContext(&context.embree);
  EmbreeWalk walk;
  std::int64_t wallReflections = 0;
  for (;;) {
    const WallAhead wall = NearestWall(p, d, size);
    context.direction = d;
    RTCRayHit rayHit = RayFrom(p, d, wall.distance);
    rtcIntersect1(scene_.get(), &context.embree, &rayHit);
    ++walk.steps;
    if (rayHit.hit.geomID != RTC_INVALID_GEOMETRY_ID) {
      const float t = rayHit.ray.tfar;
      p = Along(p, t, d);
      walk.length += t;
      d = Reflected(d, Normalised({rayHit.hit.Ng_x, rayHit.hit.Ng_y, rayHit.hit.Ng_z}));
      context.left = rayHit.hit.primID;
      ++walk.scatterings;
    } else {
      p = Along(p, wall.distance, d);
      walk.length += wall.distance;
      if (wall.reached[2] || !mirrorSides) return walk;
      for (int axis = 0; axis < 2; ++axis) {
        if (!wall.reached[axis]) continue;
        p[axis] = d[axis] > 0 ? size[axis] : 0.0f;
        d[axis] = -d[axis];
      }
      context.left = RTC_INVALID_GEOMETRY_ID;
      ++wallReflections;
    }
    if (walk.scatterings + wallReflections >= maxReflections) {
      walk.trapped = true;
      return walk;
    }
  }
}

}  // namespace photonsim
