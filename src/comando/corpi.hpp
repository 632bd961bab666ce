#pragma once
// The body of every named command. Each reads its own arguments (in the
// table's order) and answers; the owning subsystem's file defines it.

#include "corpo.hpp"

namespace morvel {

#define MORVEL_CORPO(nome) Risposta corpo_##nome(const Argomenti &a, ContestoComando &c)

// Exit control and self-test stubs.
MORVEL_CORPO(esci);
MORVEL_CORPO(imposta_puo_uscire);
MORVEL_CORPO(google_rinnovo_disponibile);
MORVEL_CORPO(autoprova_cartella);
MORVEL_CORPO(autoprova_passo);
MORVEL_CORPO(autoprova_fine);

// File and place service.
MORVEL_CORPO(file_leggi);
MORVEL_CORPO(file_leggi_da);
MORVEL_CORPO(luogo_leggi);
MORVEL_CORPO(luogo_elenca);
MORVEL_CORPO(file_morvel_in);
MORVEL_CORPO(luogo_sottocartelle_morvel);
MORVEL_CORPO(cerca_bunch);
MORVEL_CORPO(in_cartella_google_drive);
MORVEL_CORPO(montaggio_di);
MORVEL_CORPO(cartelle_drive);
MORVEL_CORPO(cartella_telefono);
MORVEL_CORPO(file_accoda);
MORVEL_CORPO(file_sostituisci);
MORVEL_CORPO(luogo_scrivi_se_non_esiste);
MORVEL_CORPO(luogo_scrivi_molti);
MORVEL_CORPO(luogo_sostituisci);
MORVEL_CORPO(file_distruggi);

// Google sign-in and renewal.
MORVEL_CORPO(oauth_desktop);
MORVEL_CORPO(google_consenso);
MORVEL_CORPO(google_rinnova);
MORVEL_CORPO(google_dimentica);

// User verification and stored Bunch passwords.
MORVEL_CORPO(biometria_stato);
MORVEL_CORPO(biometria_salva);
MORVEL_CORPO(biometria_leggi);
MORVEL_CORPO(biometria_dimentica);

// Browser bridge.
MORVEL_CORPO(browser_risposta);
MORVEL_CORPO(browser_in_ascolto);
MORVEL_CORPO(browser_collega);
MORVEL_CORPO(browser_collegati);
MORVEL_CORPO(browser_scollega);

// Phone-only commands.
MORVEL_CORPO(drive_token);
MORVEL_CORPO(drive_dimentica);
MORVEL_CORPO(condividi_testo);
MORVEL_CORPO(autofill_stato);
MORVEL_CORPO(autofill_attiva);
MORVEL_CORPO(autofill_svuota);
MORVEL_CORPO(autofill_da_salvare);
MORVEL_CORPO(autofill_proroga);
MORVEL_CORPO(autofill_carica);

#undef MORVEL_CORPO

} // namespace morvel
