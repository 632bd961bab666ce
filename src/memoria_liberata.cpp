// Every block the host's C++ code frees is wiped first. Passwords cross the
// host in many buffers it does not name: the command channel's argument and
// answer texts, the JSON reader's token buffer and the writer's output while
// they grow, the strings a body copies. Each is a std::string, a vector or a
// JSON node, and each ends in `operator delete`; wiping there leaves no copy
// of a secret in memory the allocator keeps for later, whoever forgot to.
//
// Only `delete` is replaced: `new` stays the library's, which takes its
// blocks from malloc (so does the aligned form), and the usable size of a
// malloc block is known for every form, sized or not.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace {

void azzera_e_libera(void *p) noexcept {
  if (p == nullptr) return;
  explicit_bzero(p, malloc_usable_size(p));
  std::free(p);
}

} // namespace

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
