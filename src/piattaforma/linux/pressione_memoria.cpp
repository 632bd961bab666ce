// How hard the page's web process works to give memory back. Each unlock of
// a large Bunch builds many objects that the lock leaves unreachable, and
// each key-derivation worker that was closed leaves its library heap; both
// wait for the collector, and with WebKit's default thresholds (a fraction
// of the machine's memory, read every 30 s) the process could grow by
// gigabytes over a few dozen lock/unlock cycles before a collection gave
// them back. Here the thresholds sit a little above what the page holds with
// thousands of logins open and are read every few seconds, so what a cycle
// leaves behind is collected within a cycle or two.

#include "ospite_gtk.hpp"

namespace morvel {

namespace {

// The process's memory that the thresholds are fractions of, in MiB.
constexpr guint limite_mib = 1536;
// Above 768 MiB: caches dropped and a collection soon.
constexpr double soglia_prudente = 0.5;
// Above 1,152 MiB: a collection and compiled code dropped as well.
constexpr double soglia_severa = 0.75;
// How often the process reads its own memory.
constexpr double intervallo_s = 5.0;

} // namespace

WebKitMemoryPressureSettings *pressione_memoria_pagina() {
  auto *impostazioni = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(impostazioni, limite_mib);
  // Strict before conservative: each setter refuses a value that would put
  // the two out of order with the other's current one.
  webkit_memory_pressure_settings_set_strict_threshold(impostazioni, soglia_severa);
  webkit_memory_pressure_settings_set_conservative_threshold(impostazioni, soglia_prudente);
  // Never killed for its size: the page may hold work not yet saved.
  webkit_memory_pressure_settings_set_kill_threshold(impostazioni, 0);
  webkit_memory_pressure_settings_set_poll_interval(impostazioni, intervallo_s);
  return impostazioni;
}

} // namespace morvel
