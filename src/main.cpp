// Process entry: the browser bridge host or the desktop application.

#include "lib/avvio.hpp"
#include "lib/modalita.hpp"
#include "ponte_browser/ospite_nativo.hpp"

int main(int argc, char **argv) {
  // Decided before any GTK call: the bridge host must never open a display.
  if (morvel::scegli_modalita(argc, argv) == morvel::Modalita::ponte_browser) {
    return morvel::esegui_ospite_nativo();
  }
  morvel::avvia_app(argc, argv);
}
