// Process entry: the browser bridge host or the desktop application.

#include "ospite/avvio.hpp"
#include "ospite/modalita.hpp"
#include "ponte_browser/ospite_nativo.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char **argv) {
#if defined(__GLIBC__)
  // A file command's buffers are as large as the file (tens of MiB for a
  // big Bunch) and are made on the pool's threads. With the allocator's
  // moving threshold, once the first such buffer is freed later ones come
  // from the threads' own heaps, which keep the freed pages resident for
  // good: one file's size per thread. A fixed threshold keeps every large
  // buffer in a mapping of its own, given back to the system when freed.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
  // Decided before any GTK call: the bridge host must never open a display.
  if (morvel::scegli_modalita(argc, argv) == morvel::Modalita::ponte_browser) {
    return morvel::esegui_ospite_nativo();
  }
  morvel::avvia_app(argc, argv);
}
