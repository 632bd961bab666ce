// Process entry: the browser bridge host or the desktop application.

#include "ospite/avvio.hpp"
#include "ospite/modalita.hpp"
#include "ponte_browser/ospite_nativo.hpp"

int main(int argc, char **argv) {
  // Decided before any GTK call: the bridge host must never open a display.
  if (morvel::scegli_modalita(argc, argv) == morvel::Modalita::ponte_browser) {
    return morvel::esegui_ospite_nativo();
  }
  morvel::avvia_app(argc, argv);
}
