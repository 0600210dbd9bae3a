// One owner for every kind of handle: frees it when it goes or is replaced.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace tandrel {

// Owns one resource and frees it with Free when it goes or is replaced. Invalid is the value
// that stands for "none": nullptr for most handles, or an integer such as -1 for handles
// whose "none" is INVALID_HANDLE_VALUE (a pointer constant cannot be a template argument).
// A handle whose release needs more than one value (a device context goes back to the window
// it came from) is a small struct of those values that compares with ==; its "none" is the
// struct with every member empty, and -> reaches its members.
// Free returns nothing, or a bool that tells whether the system freed the resource without
// an error: close() hands that on to a caller who must know, such as the writer of a file,
// whose delayed write error shows only when the file is closed.
template <typename Handle, auto Free, auto Invalid = nullptr>
class UniqueResource {
 public:
  UniqueResource() = default;
  explicit UniqueResource(Handle handle) noexcept : handle_(handle) {}
  ~UniqueResource() { reset(); }
  UniqueResource(UniqueResource&& other) noexcept : handle_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;

  Handle get() const noexcept { return handle_; }
  Handle operator->() const noexcept requires std::is_pointer_v<Handle> { return handle_; }
  const Handle* operator->() const noexcept requires std::is_class_v<Handle> { return &handle_; }
  explicit operator bool() const noexcept { return handle_ != None(); }
  Handle release() noexcept { return std::exchange(handle_, None()); }
  void reset(Handle handle = None()) noexcept {
    if (handle_ != None()) {
      Free(handle_);
    }
    handle_ = handle;
  }
  // Frees the resource at once; false when Free reports a failure. True when none was held.
  bool close() noexcept {
    if (handle_ == None()) {
      return true;
    }
    const Handle handle = release();
    using Result = std::invoke_result_t<decltype(Free), Handle>;
    if constexpr (std::is_void_v<Result>) {
      Free(handle);
      return true;
    } else {
      static_assert(std::is_same_v<Result, bool>, "Free reports its outcome as a bool");
      return Free(handle);
    }
  }
  // For functions that hand out a new resource through an out-parameter: frees the one held
  // and gives the place to write the new one to.
  Handle* put() noexcept {
    reset();
    return &handle_;
  }

 private:
  static Handle None() noexcept {
    if constexpr (std::is_class_v<Handle>) {
      return Handle{};
    } else if constexpr (std::is_pointer_v<Handle> && std::is_integral_v<decltype(Invalid)>) {
      return reinterpret_cast<Handle>(static_cast<std::intptr_t>(Invalid));
    } else {
      return static_cast<Handle>(Invalid);
    }
  }

  Handle handle_ = None();
};

}  // namespace tandrel
