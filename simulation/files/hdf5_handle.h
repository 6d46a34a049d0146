#pragma once

// What the files that read and write HDF5 share: the library's handles and its messages.

#include <hdf5.h>

#include <utility>

namespace photonsim {

// The library's messages go to standard error unless silenced; its failures
// are reported as SimulationErrors instead. The setting is a thread's own.
inline void SilenceLibraryMessages() { H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); }

// A library handle, closed by the function that matches its kind.
class Handle {
 public:
  Handle() = default;
  Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  Handle(Handle&& other) noexcept : id_(std::exchange(other.id_, H5I_INVALID_HID)), close_(other.close_) {}
  Handle& operator=(Handle&& other) noexcept {
    std::swap(id_, other.id_);
    std::swap(close_, other.close_);
    return *this;
  }
  ~Handle() {
    if (id_ >= 0) close_(id_);
  }
  hid_t get() const { return id_; }

 private:
  hid_t id_ = H5I_INVALID_HID;
  herr_t (*close_)(hid_t) = nullptr;
};

}  // namespace photonsim
