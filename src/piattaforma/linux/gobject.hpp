#pragma once
// Ownership of GLib and GObject references: one holder per reference, released
// on every path.

#include <glib-object.h>
#include <utility>

namespace morvel {

template <typename T> class Rif {
public:
  Rif() = default;
  // Takes over a reference the caller owns (a "transfer full" return).
  explicit Rif(T *p) : p_(p) {}
  // Adds a reference of its own to `p`.
  static Rif aggiungi(T *p) {
    if (p != nullptr) g_object_ref(p);
    return Rif(p);
  }
  Rif(Rif &&altro) noexcept : p_(std::exchange(altro.p_, nullptr)) {}
  Rif &operator=(Rif &&altro) noexcept {
    if (this != &altro) {
      reset();
      p_ = std::exchange(altro.p_, nullptr);
    }
    return *this;
  }
  Rif(const Rif &) = delete;
  Rif &operator=(const Rif &) = delete;
  ~Rif() { reset(); }

  T *get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() {
    if (p_ != nullptr) g_object_unref(p_);
    p_ = nullptr;
  }

private:
  T *p_ = nullptr;
};

// A string that GLib allocated.
class TestoG {
public:
  explicit TestoG(gchar *p) : p_(p) {}
  TestoG(const TestoG &) = delete;
  TestoG &operator=(const TestoG &) = delete;
  ~TestoG() { g_free(p_); }
  const gchar *get() const { return p_; }

private:
  gchar *p_;
};

} // namespace morvel
