// Every block this process frees is wiped first. Passwords cross the host in
// many buffers it does not name: the command channel's argument and answer
// texts, the JSON reader's token buffer and the writer's output while they
// grow, the strings a body copies, and inside GLib and WebKit the bodies of
// the channel's requests and the arguments of the events to the page. Each
// ends in `operator delete`, `free` or a `realloc` that moves it; wiping
// there leaves no copy of a secret in memory the allocator keeps for later,
// whoever forgot to.
//
// Only the freeing side is replaced: blocks still come from the C library's
// allocator, whose usable size is known for every block it made. Under a
// sanitizer, which brings an allocator of its own, only `delete` is wiped.

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MORVEL_SANITIZZATO 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) ||                         \
    __has_feature(thread_sanitizer)
#define MORVEL_SANITIZZATO 1
#endif
#endif

#if defined(__GLIBC__) && !defined(MORVEL_SANITIZZATO)
#define MORVEL_LIBERA_IN_C 1
#endif

#if defined(MORVEL_LIBERA_IN_C)
// The C library's own entry points, which these replacements hand on to.
extern "C" {
void __libc_free(void *p);
void *__libc_malloc(std::size_t n);
void *__libc_realloc(void *p, std::size_t n);
}
#endif

namespace {

void azzera_e_libera(void *p) noexcept {
  if (p == nullptr) return;
  explicit_bzero(p, malloc_usable_size(p));
#if defined(MORVEL_LIBERA_IN_C)
  __libc_free(p);
#else
  std::free(p);
#endif
}

} // namespace

#if defined(MORVEL_LIBERA_IN_C)
extern "C" {

void free(void *p) noexcept { azzera_e_libera(p); }

// The C library's `realloc` frees the old block itself when it moves it, and
// a shrink in place hands the tail back: neither passes through `free`.
void *realloc(void *p, std::size_t n) noexcept {
  if (p == nullptr) return __libc_malloc(n);
  if (n == 0) {
    azzera_e_libera(p);
    return nullptr;
  }
  std::size_t vecchia = malloc_usable_size(p);
  if (n <= vecchia) {
    explicit_bzero(static_cast<char *>(p) + n, vecchia - n);
    return __libc_realloc(p, n);
  }
  void *nuovo = __libc_malloc(n);
  if (nuovo == nullptr) return nullptr;
  std::memcpy(nuovo, p, vecchia);
  azzera_e_libera(p);
  return nuovo;
}

void *reallocarray(void *p, std::size_t quanti, std::size_t misura) noexcept {
  std::size_t n = 0;
  if (__builtin_mul_overflow(quanti, misura, &n)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(p, n);
}

} // extern "C"
#endif

void operator delete(void *p) noexcept { azzera_e_libera(p); }
void operator delete[](void *p) noexcept { azzera_e_libera(p); }
void operator delete(void *p, std::size_t) noexcept { azzera_e_libera(p); }
void operator delete[](void *p, std::size_t) noexcept { azzera_e_libera(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { azzera_e_libera(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { azzera_e_libera(p); }
void operator delete(void *p, std::align_val_t) noexcept { azzera_e_libera(p); }
void operator delete[](void *p, std::align_val_t) noexcept { azzera_e_libera(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { azzera_e_libera(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { azzera_e_libera(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept {
  azzera_e_libera(p);
}
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept {
  azzera_e_libera(p);
}
