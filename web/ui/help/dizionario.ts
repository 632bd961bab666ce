// Italian-to-English dictionary of the interface, keyed by the exact Italian
// text that the code writes. Every English text keeps the placeholders of
// its key. Engine error messages are never looked up here.

export const dizionario: Readonly<Record<string, string>> = Object.freeze({
  Acceso: "On",
  Aiuto: "Help",
  "Allineamento in corso…": "Synchronisation in progress…",
  Allineata: "In sync",
  Allineate: "In sync",
  "Allineo…": "Syncing…",
  Annulla: "Cancel",
  Aperto: "Open",
  Attiva: "On",
  Automatico: "Automatic",
  "Blocca il Bunch": "Lock the Bunch",
  "Blocca il Bunch (Ctrl+L)": "Lock the Bunch (Ctrl+L)",
  "Blocco automatico": "Auto-lock",
  Bunch: "Bunch",
  "Bunch bloccato dopo {0} minuti senza attività.":
    "Bunch locked after {0} minutes without activity.",
  "Cerca nei login": "Search the logins",
  Chiaro: "Light",
  "Chiaro, scuro o come il sistema.": "Light, dark or as the system.",
  "Chiude il Bunch dopo un periodo senza attività.":
    "Closes the Bunch after a time without activity.",
  Chiudi: "Close",
  "Ci sono modifiche non salvate in un login.": "A login has unsaved changes.",
  "Codice usato nelle repliche per riconoscere le modifiche fatte qui: {0}":
    "Code used in the replicas to recognise the changes made here: {0}",
  "Come funziona: leggi l'introduzione del manuale": "How it works: read the manual's introduction",
  "Copiato.": "Copied.",
  "Copiato. Gli appunti si svuotano tra {0} secondi.":
    "Copied. The clipboard will be cleared in {0} seconds.",
  "Da sincronizzare": "To sync",
  "Dopo aver copiato un valore segreto.": "After copying a secret value.",
  "Esci comunque": "Quit anyway",
  "Esci senza salvare": "Leave without saving",
  "Il browser non permette di copiare negli appunti.":
    "The browser does not allow copying to the clipboard.",
  Impostazioni: "Settings",
  "Indietro / chiudi": "Back / close",
  Informazioni: "About",
  "Le copie di uno stesso Bunch sono repliche, tutte complete e alla pari: ogni modifica va subito a tutte quelle raggiungibili, e a ogni apertura l'app riallinea le repliche che questo dispositivo conosce e dice quali non è riuscita a raggiungere.":
    "The copies of one Bunch are replicas, all complete and equal: every change goes at once to every one that can be reached, and at each opening the app brings in line the replicas this device knows and says which ones it could not reach.",
  "Le modifiche a questo login andranno perse.": "The changes to this login will be lost.",
  Lingua: "Language",
  "Lingua dell'interfaccia e del manuale.": "Language of the interface and of the manual.",
  Login: "Logins",
  Mai: "Never",
  Menu: "Menu",
  "Modalità riservata": "Private mode",
  "Modalità riservata attiva: tocca per mostrare di nuovo i valori":
    "Private mode on: tap to show the values again",
  "Modalità riservata spenta: i valori non segreti sono di nuovo visibili.":
    "Private mode off: values that are not secret are visible again.",
  "Modalità riservata: nascondi tutti i valori": "Private mode: hide every value",
  "Modalità riservata: tutti i valori sono nascosti; tocca l'occhio per vederne uno.":
    "Private mode: every value is hidden; tap the eye to see one.",
  "Modifica il login aperto": "Edit the open login",
  "Nasconde il valore di tutti gli elementi, anche non segreti, finché non tocchi l'occhio. Utile se qualcuno guarda lo schermo. C'è anche il pulsante con l'occhio in alto.":
    "Hides the value of every item, secret or not, until you tap the eye. Useful when someone is looking at the screen. The eye button at the top does the same.",
  "Navigazione principale": "Main navigation",
  "Nel «Controllo dei login» (menu ⋮ del Bunch aperto) chiede a Have I Been Pwned se le tue password sono negli elenchi di password rubate. Esce solo l'inizio (5 caratteri) dell'impronta di ogni password: né la password né l'impronta intera lasciano il dispositivo.":
    "In the “Login check” (⋮ menu of the open Bunch) asks Have I Been Pwned whether your passwords are in the lists of stolen passwords. Only the beginning (5 characters) of each password's hash leaves the device: neither the password nor the whole hash does.",
  "Nessun Bunch su questo dispositivo": "No Bunch on this device",
  "Non sono riuscito a svuotare gli appunti: il valore copiato potrebbe esserci ancora. Ci riprovo appena torni sulla pagina.":
    "I could not clear the clipboard: the copied value may still be there. I will try again as soon as you are back on the page.",
  "Nuovo Bunch": "New Bunch",
  "Nuovo login": "New login",
  "Nuovo login (N)": "New login (N)",
  "Ogni quanto l'app allinea da sé tutte le repliche dei tuoi Bunch, anche quelli chiusi (non serve la password): così le modifiche fatte altrove arrivano anche se non apri il Bunch. Più spesso = repliche più fresche, un po' più di traffico.":
    "How often the app brings every replica of your Bunches in line by itself, closed ones too (no password needed): changes made elsewhere arrive even if you do not open the Bunch. More often = fresher replicas, a little more traffic.",
  "Questo dispositivo": "This device",
  "Questo elenco": "This list",
  "Riprova e poi esci": "Try again, then quit",
  "Riprova ora": "Try now",
  "Riprovo ad allineare; l'app si chiuderà appena tutte le repliche sono a posto.":
    "Trying to sync again; the app will close as soon as every replica is in line.",
  "Salta al contenuto": "Skip to content",
  Salva: "Save",
  "Scorciatoie da tastiera": "Keyboard shortcuts",
  "Scorri e apri i risultati": "Move through and open the results",
  Scuro: "Dark",
  "Se esci adesso, verranno allineate la prossima volta che apri il Bunch, qui o su un altro dispositivo.":
    "If you quit now, they will be brought in line the next time you open the Bunch, here or on another device.",
  "Sincronizza ogni": "Sync every",
  "Sincronizzazione non completata": "Synchronisation not complete",
  Spenta: "Off",
  Spento: "Off",
  "Stato della sincronizzazione: {0}": "Synchronisation state: {0}",
  "Svuota gli appunti": "Clear the clipboard",
  Tema: "Theme",
  "Tutte le repliche attive sono allineate.": "Every active replica is in sync.",
  "Un Bunch è il tuo mazzo di login, cifrato, in un solo file che puoi tenere dove vuoi — sul Mac, su Google Drive, su una chiavetta, nel telefono — e replicare in più posti. Le repliche restano allineate da sole.":
    "A Bunch is your set of logins, encrypted, in one file that you can keep wherever you like — on your computer, on Google Drive, on a USB stick, on your phone — and replicate in several places. The replicas stay in line by themselves.",
  "Una replica non ha ancora ricevuto le ultime modifiche.":
    "One replica has not received the latest changes yet.",
  "Uscire senza salvare?": "Leave without saving?",
  "Vai alla ricerca": "Go to the search",
  Versione: "Version",
  "Violazioni note": "Known breaches",
  "app desktop": "desktop app",
  "web app": "web app",
  "↑ ↓ Invio": "↑ ↓ Enter",
  "{0} da allineare": "{0} to sync",
  "{0} replica aspetta delle modifiche: riprovo da solo, o premi «Sincronizza ora» nel suo Bunch.":
    "{0} replica is waiting for changes: I retry by myself, or press “Sync now” in its Bunch.",
  "{0} replica attiva": "{0} active replica",
  "{0} replica da allineare": "{0} replica to sync",
  "{0} repliche aspettano delle modifiche: riprovo da solo, o premi «Sincronizza ora» nel loro Bunch.":
    "{0} replicas are waiting for changes: I retry by myself, or press “Sync now” in their Bunch.",
  "{0} repliche attive": "{0} active replicas",
  "{0} repliche da allineare": "{0} replicas to sync",
  "{0} repliche non hanno ancora ricevuto le ultime modifiche.":
    "{0} replicas have not received the latest changes yet.",
});
