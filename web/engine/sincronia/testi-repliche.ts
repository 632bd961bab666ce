// The sentences with which the manager refuses a change of a Bunch's replicas.

export const TESTO_SENZA_BUNCH = "In questo luogo non c'è un Bunch morvel (manca morvel.json).";
export const TESTO_NON_CREA = "Qui non si possono creare Bunch.";
export const TESTO_NON_APERTO = "Il Bunch creato non si è aperto.";
export const TESTO_ALTRO_BUNCH = "In questo luogo c'è già un altro Bunch.";
export const TESTO_NESSUNA_DA_COPIARE = "Nessuna replica raggiungibile da cui copiare.";
export const TESTO_REPLICA_NON_TROVATA = "Replica non trovata.";
export const TESTO_GIA_FILE = "Questa replica è già un file.";
export const TESTO_NON_FILE = "Il luogo scelto non è un file.";
export const TESTO_SOLA_ATTIVA =
  "È la sola replica attiva del Bunch aperto: chiudilo prima di dissociarla.";
export const TESTO_PRIMA_DI_DISSOCIARE =
  "Prima di dissociarla il Bunch deve passare a un'altra replica allineata: sincronizza e riprova.";
export const TESTO_RIMUOVI_IN_USO =
  "Non puoi togliere dall'elenco la replica in uso: chiudi prima il Bunch.";
export const TESTO_SOLO_FILE_CONVERTI =
  "Solo per le repliche in un file: convertila prima con «Converti in file».";
export const TESTO_SOLO_FILE = "Solo per le repliche in un file.";
export const TESTO_IDENTITA_NON_SCRITTA = "Non riesco a scrivere l'identità nuova: riprova.";
export const TESTO_APRI_PER_MORTA = "Apri il Bunch per dichiarare morta una replica.";
export const TESTO_MORTA_IN_USO = "È la replica in uso: non può essere morta.";
export const TESTO_APRI_PER_CANCELLARE = "Apri il Bunch per cancellare una sua replica.";
export const TESTO_CANCELLA_IN_USO =
  "È la replica in uso: scegli «Apri da questa per prima» su un'altra, riapri il Bunch e riprova.";
export const TESTO_CARTELLA_VECCHIA =
  "È una replica-cartella del formato vecchio: convertila prima in file, oppure cancellala tu.";
export const TESTO_UNICA_REPLICA =
  "È l'unica replica oltre a quella in uso: senza di lei il Bunch resterebbe in un posto solo. Crea prima un'altra replica, poi cancella questa.";
export const TESTO_COPIA_DELLA_IN_USO =
  "Ha la stessa identità della replica in uso (è una sua copia fatta a mano): dalle prima un'identità nuova con il pulsante dell'avviso sulla scheda.";
export const TESTO_PRIMA_DI_CANCELLARE =
  "Prima di cancellarla, questa replica e almeno un'altra devono essere allineate (potrebbe avere modifiche che solo lei ha): sincronizza e riprova.";
export const TESTO_NON_CANCELLABILE = "Questa replica non si può cancellare da qui.";
