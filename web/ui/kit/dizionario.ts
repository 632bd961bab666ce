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
  Aperto: "Unlocked",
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
    "In the “Login check” (⋮ menu of the open Bunch) it asks Have I Been Pwned whether your passwords are in the lists of stolen passwords. Only the beginning (5 characters) of each password's hash leaves the device: neither the password nor the whole hash does.",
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
  "Il motore non è pronto.": "The engine is not ready.",
  "Impronta del Bunch: se è uguale su due dispositivi, è lo stesso Bunch. Non è segreta.":
    "Bunch fingerprint: if it is the same on two devices, it is the same Bunch. It is not secret.",
  "Apri «{0}»": "Open “{0}”",
  "Password del Bunch": "Bunch password",
  Personale: "Personal",
  Apri: "Open",
  "Usa l'impronta": "Use the fingerprint",
  "Verifico la password…": "Checking the password…",
  "Prova tutti": "Try them all",
  "Primo ingresso: controlla il fondatore": "First entry: check the founder",
  "Chiedi a chi ti ha invitato di leggerti a voce l'impronta del fondatore (la vede fra gli utenti del Bunch). Deve essere IDENTICA a questa: {0}. Se è diversa non aprire: qualcuno potrebbe aver sostituito il tuo accesso.":
    "Ask who invited you to read you the founder's fingerprint aloud (they see it among the Bunch's users). It must be IDENTICAL to this one: “{0}”. If it differs, do not open: someone may have replaced your access.",
  "È identica: apri": "It is identical: open",
  "Errore: {0}": "Error: {0}",
  "La password conservata per l'impronta non apre più il Bunch (cambiata altrove?): scrivi quella attuale.":
    "The password kept for the fingerprint no longer opens the Bunch (changed elsewhere?): type the current one.",
  "Attenzione: il blocco maiuscole è attivo.": "Careful: Caps Lock is on.",
  "La password conservata per l'impronta non c'è più: scrivila; la riconservo.":
    "The password kept for the fingerprint is gone: type it; I will keep it again.",
  "Impronta non disponibile: {0}": "Fingerprint not available: {0}",
  "Usa {0}": "Use {0}",
  "Ho dimenticato la password: chiave di recupero": "I forgot the password: recovery key",
  "Conferma per aprire «{0}» con l'impronta": "Confirm to open “{0}” with the fingerprint",
  "Da ora «{0}» si apre con l'impronta.": "From now on “{0}” opens with the fingerprint.",
  "Da ora «{0}» si apre con {1}.": "From now on “{0}” opens with {1}.",
  "Password non conservata per l'impronta: {0}": "Password not kept for the fingerprint: {0}",
  "verifica del sistema": "system verification",
  "Compilazione automatica": "Autofill",
  "Propone i login del Bunch aperto nelle altre app e nei siti, e salva quelli nuovi.":
    "Offers the open Bunch's logins in other apps and sites, and saves new ones.",
  "Scegli morvel in Android": "Choose morvel in Android",
  "Attiva: morvel propone i login nelle app e nei siti.":
    "On: morvel offers the logins in apps and sites.",
  "Non attiva.": "Not on.",
  "Serve Android 8 o più recente.": "Needs Android 8 or newer.",
  "l'impronta": "the fingerprint",
  "Sblocco con l'impronta": "Fingerprint unlock",
  "Apre i Bunch con {0} invece di scrivere la password. La password si conserva nel deposito sicuro del sistema dopo la prima apertura con la password; spegnendo, si cancella. La password del Bunch resta necessaria: tienila a mente.":
    "Opens Bunches with {0} instead of typing the password. The password is kept in the system's secure store after the first opening with the password; switching this off deletes it. The Bunch password is still needed: keep it in mind.",
  "Acceso: alla prossima apertura di un Bunch con la password, la conservo e le volte dopo basta {0}.":
    "On: the next time you open a Bunch with its password I keep it, and after that {0} is enough.",
  "Sblocco con l'impronta spento: le password conservate sono state cancellate.":
    "Fingerprint unlock off: the kept passwords have been deleted.",
  "{0} depositi aspettano la tua conferma: cambierebbero login che ci sono già.":
    "{0} deposits wait for your confirmation: they would change logins that are already there.",
  "Un altro deposito aspetta nella cartella.": "One more deposit waits in the folder.",
  "Altri {0} depositi aspettano nella cartella.": "{0} more deposits wait in the folder.",
  "Dopo l'apertura": "After opening",
  "Dopo l'apertura un passo non è riuscito: {1}.": "After opening, one step failed: {1}.",
  "Dopo l'apertura {0} passi non sono riusciti: {1}.": "After opening, {0} steps failed: {1}.",
  "Sincronizzazione delle repliche": "Synchronisation of the replicas",
  "Controllo degli utenti": "Check of the users",
  "Collegamento delle repliche sorelle": "Linking of the sister replicas",
  "Chiave di deposito": "Deposit key",
  "Applicazione dei depositi": "Applying the deposits",
  "Lavoro dopo l'apertura": "Work after opening",
  "Aperto. Alcune repliche non sono raggiungibili: riproverò da solo.":
    "Open. Some replicas cannot be reached: I will try again by myself.",
  "Almeno 12 caratteri. Una frase lunga e insolita è facile da ricordare e difficile da indovinare.":
    "At least 12 characters. A long, unusual phrase is easy to remember and hard to guess.",
  Avanti: "Next",
  Nome: "Name",
  "Il nome si vede anche senza password (è scritto in chiaro nel file morvel.json).":
    "The name shows even without the password (it is written in clear in the morvel.json file).",
  "Suggerisci una password": "Suggest a password",
  "Proposta: {0} bit. Scrivila subito su carta e conservala in un posto sicuro.":
    "Suggestion: {0} bits. Write it on paper now and keep it somewhere safe.",
  "Ripeti la password": "Repeat the password",
  "Robusta ({0} bit stimati).": "Strong ({0} bits estimated).",
  "Ancora debole ({0} bit): {1}": "Still weak ({0} bits): {1}",
  "Ancora debole (1 bit): {1}": "Still weak (1 bit): {1}",
  "Evita parole o sequenze comuni come «{0}».": "Avoid common words or sequences such as “{0}”.",
  "Le due password non coincidono.": "The two passwords do not match.",
  "Ho capito: se dimentico questa password nessuno — neanche l'app — potrà recuperare i dati.":
    "I understand: if I forget this password nobody — not even the app — can recover the data.",
  "Creo il Bunch «{0}»…": "Creating the Bunch “{0}”…",
  "Cifro e scrivo il Bunch su Google Drive: può volerci qualche secondo.":
    "Encrypting and writing the Bunch to Google Drive: it may take a few seconds.",
  "Cifro e scrivo il Bunch.": "Encrypting and writing the Bunch.",
  "Bunch «{0}» creato e aperto.": "Bunch “{0}” created and open.",
  "Nuova replica": "New replica",
  "Creazione non riuscita: {0}": "Creation failed: {0}",
  "Questa replica di «{0}» è già nota qui e contiene la lapide del Bunch: è stato cancellato, non la riaggiungo.":
    "This replica of “{0}” is already known here and holds the Bunch's tombstone: it was deleted, so it is not added again.",
  "Creazione non riuscita: non ho il permesso di scrivere in «{0}».":
    "Creation failed: no permission to write in “{0}”.",
  "Creazione non riuscita: non c'è più spazio in «{0}».":
    "Creation failed: no space left in “{0}”.",
  "Creazione non riuscita in «{0}»: {1}": "Creation failed in “{0}”: {1}",
  "Il file ha un altro nome": "The file gets another name",
  "In questa cartella c'è già «{0}»: il Bunch sarà creato nel file «{1}».":
    "This folder already holds “{0}”: the Bunch will be created in the file “{1}”.",
  "Crea «{0}»": "Create “{0}”",
  "Questa replica di «{0}» è già nota qui, ma dissociata: riassociala dal suo Bunch.":
    "This replica of “{0}” is already known here, but dissociated: associate it again from its Bunch.",
  "Questo luogo è già una replica di «{0}»: non c'è nulla da aggiungere.":
    "This place is already a replica of “{0}”: there is nothing to add.",
  "Aggiunta come replica di «{0}» e allineata.": "Added as a replica of “{0}” and brought in line.",
  "Bunch «{0}» aggiunto (impronta {1}): aprilo con la sua password.":
    "Bunch “{0}” added (fingerprint {1}): open it with its password.",
  "Non riuscito: {0}": "Failed: {0}",
  "Mostra la password": "Show the password",
  "Nascondi la password": "Hide the password",
  "Non salvare mai questa password": "Never save this password",
  "nel browser, nel portachiavi o in un altro gestore di password: chi usa questo dispositivo aprirebbe il Bunch senza saperla. Se il browser propone «Salvare la password?», rispondi «Mai per questo sito».":
    "in the browser, the keychain or another password manager: whoever uses this device would open the Bunch without knowing it. If the browser offers “Save password?”, answer “Never for this site”.",
  "Togli «{0}» dai preferiti": "Remove “{0}” from the favourites",
  "Aggiungi «{0}» ai preferiti": "Add “{0}” to the favourites",
  "Togli dai preferiti": "Remove from the favourites",
  "Aggiungi ai preferiti": "Add to the favourites",
  Mostra: "Show",
  Copia: "Copy",
  "Login non trovato.": "Login not found.",
  "Questo login non si riesce a decifrare: {0}": "This login cannot be decrypted: {0}",
  "Versione non disponibile.": "Version not available.",
  "Torna all'elenco": "Back to the list",
  codice: "code",
  Modifica: "Edit",
  "Questo login è stato eliminato.": "This login has been deleted.",
  elementi: "items",
  "Nessun elemento.": "No items.",
  "codice 2FA": "2FA code",
  "Mostra il codice": "Show the code",
  "Copia il codice 2FA": "Copy the 2FA code",
  "{0} s": "{0} s",
  "Altre azioni": "More actions",
  Cronologia: "History",
  "Ogni salvataggio è una versione. Le versioni «in conflitto» sono state scritte in contemporanea su un'altra replica.":
    "Every save is a version. Versions “in conflict” were written at the same time on another replica.",
  eliminazione: "deletion",
  "versione corrente": "current version",
  "in conflitto": "in conflict",
  "versione precedente": "earlier version",
  "cambiati: {0}": "changed: {0}",
  "Ripristinato.": "Restored.",
  "Stai guardando una versione passata ({0}).": "You are looking at a past version ({0}).",
  "Ripristina questa versione": "Restore this version",
  "Torna alla corrente": "Back to the current one",
  "C'è {0} versione scritta in contemporanea da un altro dispositivo.":
    "There is {0} version written at the same time by another device.",
  "Ci sono {0} versioni scritte in contemporanea da altri dispositivi.":
    "There are {0} versions written at the same time by other devices.",
  "Confronta le versioni": "Compare the versions",
  "Questo valore è un promemoria, non il valore vero.":
    "This value is a reminder, not the real value.",
  "Copia {0}": "Copy {0}",
  "inserito {0}": "added {0}",
  "Nessun elemento in uso.": "No items in use.",
  "Apri il sito": "Open the site",
  "Nessun attributo compilato.": "No attribute filled in.",
  "data di creazione: {0}": "created: {0}",
  "ultima variazione: {0}": "last change: {0}",
  "origine: {0}": "origin: {0}",
  Duplica: "Duplicate",
  "Di nuovo in uso (non più obsoleto)": "In use again (no longer obsolete)",
  "Elimina il login": "Delete the login",
  "«{0}» è di nuovo in uso.": "“{0}” is in use again.",
  "«{0}» eliminato.": "“{0}” deleted.",
  "Un altro login, scritto in contemporanea su un'altra replica, ha lo stesso codice «{0}». Cambia il codice di uno dei due.":
    "Another login, written at the same time on another replica, has the same code “{0}”. Change the code of one of the two.",
  "attributi del login": "login attributes",
  "Creato {0} · ultima variazione {1}": "Created {0} · last change {1}",
  "Genera una password": "Generate a password",
  "Robustezza stimata: {0} bit": "Estimated strength: {0} bits",
  Lunghezza: "Length",
  Rigenera: "Generate again",
  Minuscole: "Lower case",
  Maiuscole: "Upper case",
  Cifre: "Digits",
  Simboli: "Symbols",
  "Senza caratteri ambigui (l, 1, O, 0)": "No ambiguous characters (l, 1, O, 0)",
  "Usa questa": "Use this one",
  "«{0}» c'è già": "“{0}” is already there",
  "C'è già un elemento «{0}» in uso. Renderlo obsoleto e scriverne uno nuovo? Il vecchio resta fra gli elementi obsoleti, con la sua data, e si può rimettere in uso.":
    "An item “{0}” is already in use. Make it obsolete and write a new one? The old one stays among the obsolete items, with its date, and can be put back in use.",
  "Sì, sostituisci": "Yes, replace",
  "«{0}» c'era già: il valore precedente è ora obsoleto.":
    "“{0}” was already there: the previous value is now obsolete.",
  "Non è un segreto": "It is not a secret",
  "È un segreto (nascondilo)": "It is a secret (hide it)",
  "È il valore vero": "It is the real value",
  "È solo un mnemonico": "It is only a reminder",
  "Aggiungi una nota": "Add a note",
  "Sostituisci (il valore attuale diventa obsoleto)":
    "Replace (the current value becomes obsolete)",
  "Dichiara obsoleto…": "Declare obsolete…",
  "Togli (non ancora salvato)": "Remove (not saved yet)",
  "«{0}» obsoleto": "“{0}” obsolete",
  "obsoleto dal": "obsolete since",
  "Dichiara obsoleto": "Declare obsolete",
  etichetta: "label",
  "Etichetta dell'elemento": "Item label",
  "Valore di «{0}»": "Value of “{0}”",
  "Elemento nuovo": "New item",
  "Gli elementi salvati non si modificano: per un valore nuovo usa Sostituisci (menu ⋮)":
    "Saved items are not edited: for a new value use Replace (⋮ menu)",
  "C'è già un elemento «{0}» in uso.": "An item “{0}” is already in use.",
  "Rendi obsoleto quello vecchio": "Make the old one obsolete",
  nota: "note",
  "Nota dell'elemento": "Item note",
  "Opzioni dell'elemento {0}": "Options of the item {0}",
  segreto: "secret",
  mnemonico: "reminder",
  "Immutabile: la data d'obsolescenza salvata non si cambia":
    "Immutable: a saved obsolescence date does not change",
  "Rimetti in uso": "Put back in use",
  "Annulla l'obsolescenza": "Undo the obsolescence",
  "Crea un elemento nuovo, in uso, con lo stesso valore; questo resta obsoleto":
    "Creates a new item in use with the same value; this one stays obsolete",
  "Non ancora salvato: torna in uso com'era": "Not saved yet: back in use as it was",
  "Etichette preferite": "Favourite labels",
  "Spunta la stellina nel menu delle etichette per averle qui.":
    "Tick the star in the labels menu to have them here.",
  "Aggiungi un elemento": "Add an item",
  "inserito il {0}": "entered on {0}",
  "codice (unico)": "code (unique)",
  "Scrivi la descrizione del login.": "Write the login's description.",
  "Due elementi in uso hanno la stessa etichetta: rendi obsoleto quello vecchio.":
    "Two items in use have the same label: make the old one obsolete.",
  "Login creato.": "Login created.",
  "Salvato.": "Saved.",
  "Salvataggio non riuscito: {0}": "Saving failed: {0}",
  Indietro: "Back",
  "Modifica login": "Edit login",
  "login obsoleto (non più in uso, resta per memoria)":
    "obsolete login (no longer in use, kept for the record)",
  "{0} elemento obsoleto": "{0} obsolete item",
  "{0} elementi obsoleti": "{0} obsolete items",
  "Google Drive (online)": "Google Drive (online)",
  "Incolla l'ID o il link della replica su Drive che ti hanno mandato (o che hai copiato da un altro dispositivo).":
    "Paste the ID or the link of the Drive replica you were sent (or copied from another device).",
  "La replica ponte consigliata: si raggiunge da tutti i dispositivi, anche dal telefono. morvel vede solo i file che crea lui.":
    "The recommended bridge replica: reachable from every device, the phone too. morvel only sees the files it creates.",
  "Memoria di questo telefono": "This phone's storage",
  "Privata dell'app: nessun'altra app la legge e funziona senza rete. Per vederla anche dagli altri dispositivi serve una replica ponte, per esempio su Google Drive.":
    "Private to the app: no other app reads it and it works offline. To see it from the other devices too you need a bridge replica, for example on Google Drive.",
  "Replica-cartella (formato vecchio)…": "Folder replica (old format)…",
  "Una cartella con dentro morvel.json, creata prima che il Bunch diventasse un solo file.":
    "A folder holding morvel.json, made before the Bunch became a single file.",
  "File sul disco…": "File on the disk…",
  "Cartella sul disco…": "Folder on the disk…",
  "Il file .morvel, su questo computer, su una chiavetta o in rete.":
    "The .morvel file, on this computer, on a USB stick or on the network.",
  "Una cartella qualsiasi di questo computer, di una chiavetta o della rete: lì nasce il file.":
    "Any folder of this computer, of a USB stick or of the network: the file is made there.",
  "Dove metto il Bunch?": "Where do I put the Bunch?",
  "Dove metto la replica?": "Where do I put the replica?",
  "Dove si trova la replica?": "Where is the replica?",
  "Scegli il file del Bunch (.morvel).": "Choose the Bunch file (.morvel).",
  "Scegli il file del Bunch (.morvel). Le repliche-cartella di prima si aggiungono ancora con «Replica-cartella (formato vecchio)».":
    "Choose the Bunch file (.morvel). Earlier folder replicas are still added with “Folder replica (old format)”.",
  "L'app crea il file «{0}»: tutto il Bunch, cifrato, in un solo file.":
    "The app creates the file “{0}”: the whole Bunch, encrypted, in a single file.",
  "Questo Bunch è nella cartella di Google Drive per il desktop: morvel lo usa solo via Google Drive online, che su questo dispositivo non è disponibile.":
    "This Bunch is in the Google Drive for desktop folder: morvel uses it only through Google Drive online, which is not available on this device.",
  "File del Bunch": "Bunch file",
  "Questo file non contiene un Bunch morvel.": "This file does not hold a morvel Bunch.",
  "Dove creare il Bunch": "Where to create the Bunch",
  "Questa è una cartella di Google Drive per il desktop: qui morvel crea i Bunch solo su Google Drive online, che su questo dispositivo non è disponibile.":
    "This is a Google Drive for desktop folder: here morvel creates Bunches only on Google Drive online, which is not available on this device.",
  "Cartella del Bunch": "Bunch folder",
  "Bunch trovati in questa cartella": "Bunches found in this folder",
  "Nessun Bunch morvel in questa cartella.": "No morvel Bunch in this folder.",
  "Questo browser non può salvare file: usa Chrome, Edge o l'app desktop.":
    "This browser cannot save files: use Chrome, Edge or the desktop app.",
  "Questo tipo di luogo non è disponibile in questa versione.":
    "This kind of place is not available in this version.",
  "aperto {0}": "opened {0}",
  "Vai ai login": "Go to the logins",
  Blocca: "Lock",
  "Crea un Bunch": "Create a Bunch",
  "Aggiungi una replica esistente": "Add an existing replica",
  "Ordina dalla A alla Z": "Sort from A to Z",
  "Ordina dalla Z alla A": "Sort from Z to A",
  "Sposta a destra": "Move right",
  "Sposta a sinistra": "Move left",
  "Nascondi la colonna": "Hide the column",
  "Colonne…": "Columns…",
  "Ordina (Maiuscolo+clic: ordine secondario)": "Sort (Shift+click: secondary order)",
  "Filtra: {0} vuoto": "Filter: {0} empty",
  "Filtra per «{0}»": "Filter by “{0}”",
  "Escludi: {0} vuoto": "Exclude: {0} empty",
  "Escludi «{0}»": "Exclude “{0}”",
  Colonne: "Columns",
  "Sposta prima: {0}": "Move earlier: {0}",
  "Sposta dopo: {0}": "Move later: {0}",
  "Scegli le colonne e il loro ordine. Puoi anche trascinare le intestazioni.":
    "Choose the columns and their order. You can also drag the headers.",
  Ripristina: "Restore",
  Fatto: "Done",
  "Nell'ordine dell'elenco": "In the list's order",
  "Ordinata per: {0}": "Sorted by: {0}",
  "{0} di {1}": "{0} of {1}",
  "{0} login": "{0} logins",
  "1 login": "1 login",
  "Ricerca ovunque (/regex/)": "Search everywhere (/regex/)",
  "Ricerca ovunque": "Search everywhere",
  "Filtri rapidi": "Quick filters",
  "Mostra anche i login obsoleti (non più in uso)": "Show obsolete logins too (no longer in use)",
  "Anche obsoleti": "Obsolete too",
  Scorciatoia: "Shortcut",
  "Scrivi parole libere oppure campo:valore; premi il punto interrogativo per la guida.":
    "Type free words or field:value; press the question mark for the guide.",
  Vista: "View",
  Elenco: "List",
  Tabella: "Table",
  "trovato in {0}": "found in {0}",
  obsoleto: "obsolete",
  "Espressione non valida (ignorata): {0}": "Invalid expression (ignored): {0}",
  "Come si cerca": "How to search",
  "cerco anche nei valori: {0} di {1}": "also searching the values: {0} of {1}",
  "Ricerca per campo": "Search by field",
  "Aggiunge alla ricerca: {0}": "Adds to the search: {0}",
  "Modifica la ricerca per campo": "Edit the search by field",
  "Togli la ricerca per campo": "Remove the search by field",
  "In conflitto": "In conflict",
  Depositati: "Deposited",
  Eliminati: "Deleted",
  attributi: "attributes",
  coppie: "pairs",
  tutti: "all",
  "almeno uno": "at least one",
  tutte: "all",
  "almeno una": "at least one",
  "per campo: {0} condizione": "by field: {0} condition",
  "per campo: {0} condizioni": "by field: {0} conditions",
  "In ogni campo: testo (contiene), /regex/, = (vuoto), * (pieno), ==testo (esattamente). Date: 2024, >2024-06, <=2025. Attributi ed elementi devono valere entrambi; dentro ciascun gruppo scegli tu se tutti o almeno uno.":
    "In each field: text (contains), /regex/, = (empty), * (filled), ==text (exactly). Dates: 2024, >2024-06, <=2025. Attributes and elements must both hold; within each group you choose whether all or at least one.",
  "i campi compilati devono valere:": "the filled fields must hold:",
  "I campi degli attributi devono valere": "The attribute fields must hold",
  "tutti (E)": "all (AND)",
  "Trova i login in cui valgono TUTTI i campi compilati":
    "Finds the logins where ALL the filled fields hold",
  "almeno uno (O)": "at least one (OR)",
  "Trova i login in cui vale ALMENO UNO dei campi compilati":
    "Finds the logins where AT LEAST ONE of the filled fields holds",
  "elementi: etichetta e valore": "elements: label and value",
  "etichetta dell'elemento {0}": "label of element {0}",
  "valore o /regex/": "value or /regex/",
  "valore dell'elemento {0}": "value of element {0}",
  "Togli questa coppia": "Remove this pair",
  "Aggiungi una coppia": "Add a pair",
  "le coppie devono valere:": "the pairs must hold:",
  "Le coppie devono corrispondere": "The pairs must match",
  "tutte (E)": "all (AND)",
  "Trova i login che hanno TUTTE le coppie": "Finds the logins that have ALL the pairs",
  "almeno una (O)": "at least one (OR)",
  "Trova i login che hanno ALMENO UNA delle coppie":
    "Finds the logins that have AT LEAST ONE of the pairs",
  "cerca anche fra gli elementi obsoleti": "search obsolete elements too",
  Azzera: "Clear",
  Trova: "Find",
  "Espressione non valida: {0}": "Invalid expression: {0}",
  "ricerca ovunque: tutte le parole, in qualunque valore del login (attributi, codice, valori e note degli elementi); non nelle etichette":
    "search everywhere: all the words, in any value of the login (attributes, code, values and notes of the elements); not in the labels",
  "espressione regolare su ogni valore (senza flag non distingue le maiuscole; /Abc/u sì)":
    "regular expression on every value (without flags it ignores case; /Abc/u does not)",
  "la frase esatta": "the exact phrase",
  "esclude chi contiene «test»": "excludes those that contain “test”",
  "organizzazione che contiene «banca» (anche: utente, entita, tipo, url, doc, livello, note, codice, etichetta)":
    "organisation that contains “banca” (also: utente, entita, tipo, url, doc, livello, note, codice, etichetta)",
  "esattamente quel valore": "exactly that value",
  "attributo pieno / vuoto": "attribute filled / empty",
  "ha un elemento in uso con quell'etichetta": "has an element in use with that label",
  "fra le parole chiave c'è proprio quella parola": "that very word is among the keywords",
  "date (anno, anno-mese o giorno; anche >= e <=)":
    "dates (year, year-month or day; also >= and <=)",
  "attivo, obsoleto, conflitto, eliminato, depositato":
    "attivo, obsoleto, conflitto, eliminato, depositato (active, obsolete, conflict, deleted, deposited)",
  "Nella tabella, il tasto destro su una cella aggiunge «filtra per questo valore» o «escludi».":
    "In the table, right-clicking a cell adds “filter by this value” or “exclude”.",
  "Codice doppio: due login con lo stesso codice": "Duplicate code: two logins with the same code",
  "Versioni in conflitto": "Conflicting versions",
  eliminato: "deleted",
  "Il Bunch è vuoto: crea il primo login o importa un file.":
    "The Bunch is empty: create the first login or import a file.",
  "Nessun login corrisponde.": "No login matches.",
  "Elenco dei login": "List of logins",
  "data di creazione": "creation date",
  "ultima variazione": "last change",
  stato: "state",
  "obsoleto dal {0}": "obsolete since {0}",
  "obsoleto (data d'inizio non nota)": "obsolete (start date unknown)",
  attivo: "active",
  conflitto: "conflict",
  "Tabella dei login": "Table of logins",
  "Scegli un login dall'elenco, oppure creane uno nuovo.":
    "Choose a login from the list, or create a new one.",
  Dettaglio: "Detail",
  "{0} login obsoleto nascosto: premi «Anche obsoleti» per vederlo.":
    "{0} obsolete login hidden: press “Obsolete too” to see it.",
  "{0} login obsoleti nascosti: premi «Anche obsoleti» per vederli.":
    "{0} obsolete logins hidden: press “Obsolete too” to see them.",
  descrizione: "description",
  organizzazione: "organisation",
  "utente (persona)": "user (person)",
  "entità soggetto": "subject entity",
  "tipo istanza": "instance type",
  "url di accesso": "sign-in URL",
  "url documentazione": "documentation URL",
  "secondo livello di sicurezza": "second security level",
  "istruzioni di apertura": "opening instructions",
  "parole chiave": "keywords",
  note: "notes",
  "Serve un codice: lo usano i depositi e le importazioni per ritrovare il login.":
    "A code is needed: deposits and imports use it to find the login again.",
  "Solo lettere minuscole, cifre e . _ - @ + (al massimo 80).":
    "Only lower-case letters, digits and . _ - @ + (80 at most).",
  "Esiste già un login con il codice «{0}».": "A login with the code “{0}” already exists.",
  "Libero.": "Free.",
  "Sarà salvato come «{0}».": "It will be saved as “{0}”.",
  "Usa almeno 12 caratteri.": "Use at least 12 characters.",
  "Mescola minuscole, maiuscole, cifre e simboli, oppure usa una frase lunga di parole a caso.":
    "Mix lower case, upper case, digits and symbols, or use a long phrase of random words.",
  // Google Drive in the place choice.
  "Google Drive ({0}) · {1}": "Google Drive ({0}) · {1}",
  "Google Drive · {0}": "Google Drive · {0}",
  "In quale account Google?": "Which Google account?",
  "Ogni replica su Google Drive sta nel Drive di un account. morvel ricorda l'account di ogni replica e, quando serve, chiede l'accesso proprio a quello.":
    "Every replica on Google Drive lives in one account's Drive. morvel remembers the account of each replica and, when needed, asks for access to that very one.",
  "Un altro account Google…": "Another Google account…",
  "Replica su Google Drive": "Replica on Google Drive",
  "ID o link del file su Drive": "ID or link of the file on Drive",
  "ID o link": "ID or link",
  "Incolla l'ID della replica (lo mostra il pannello Bunch dell'altro dispositivo, con «Copia ID» o «Condividi») oppure il link del file.":
    "Paste the replica's ID (the other device's Bunch panel shows it, with “Copy ID” or “Share”) or the file's link.",
  "Questo non sembra un ID o un link di Google Drive.":
    "This does not look like a Google Drive ID or link.",
  "Con quell'ID su Drive non c'è un Bunch morvel (o morvel non ha accesso a quel file).":
    "There is no morvel Bunch on Drive with that ID (or morvel has no access to that file).",
  "Creo il file su Google Drive…": "Creating the file on Google Drive…",
  "Preparo «{0}» su Google Drive.": "Preparing “{0}” on Google Drive.",
  "Collego via Google Drive online…": "Linking through Google Drive online…",
  "Cerco lo stesso file su Google Drive.": "Looking for the same file on Google Drive.",
  "È lo stesso file di una replica su Google Drive online: morvel lo usa via API, non attraverso la cartella.":
    "It is the same file as a replica on Google Drive online: morvel uses it through the API, not through the folder.",
  "Il file è nato fuori da morvel: ne faccio una copia su Google Drive online.":
    "The file was made outside morvel: I am making a copy of it on Google Drive online.",
  "Il Bunch era nella cartella di Google Drive per il desktop, in un file non creato da morvel: ne ho fatto una copia su Google Drive online («{0}») e uso quella. Il file nella cartella non l'ho toccato: cancellalo tu quando non serve più.":
    "The Bunch was in the Google Drive for desktop folder, in a file not made by morvel: I made a copy of it on Google Drive online (“{0}”) and use that. I did not touch the file in the folder: delete it yourself when it is no longer needed.",
  "Cartella di Google Drive per il desktop: creo il file su Google Drive online (via API), così nessuna modifica si perde. Con lo stesso account comparirà comunque in quella cartella.":
    "A Google Drive for desktop folder: I create the file on Google Drive online (through the API), so no change is lost. With the same account it will show up in that folder anyway.",
  "Il file è troppo grande una volta decompresso (oltre 64 MiB): non lo leggo.":
    "The file is too large once decompressed (over 64 MiB): I will not read it.",
  "L'archivio contiene troppi file (oltre 1000): non lo leggo.":
    "The archive holds too many files (over 1000): I will not read it.",
  "Password dello ZIP sbagliata, o archivio rovinato.": "Wrong ZIP password, or damaged archive.",
  "Il file gzip è rovinato o incompleto.": "The gzip file is damaged or incomplete.",
  "L'archivio ZIP è rovinato o non si legge.": "The ZIP archive is damaged or cannot be read.",
  "{0} righe lette con correzioni automatiche.": "{0} lines read with automatic corrections.",
  "{0} righe illeggibili (righe {1}).": "{0} unreadable lines (lines {1}).",
  "Campi sconosciuti, non importati: {0}.": "Unknown fields, not imported: {0}.",
  "I login con lo stesso codice si aggiornano invece di duplicarsi.":
    "Logins with the same code are updated instead of duplicated.",
  "Esporta {0}": "Export {0}",
  Esporta: "Export",
  "ZIP con password": "Password-protected ZIP",
  "cifrato, consigliato": "encrypted, recommended",
  "Compresso gzip": "gzip-compressed",
  "più piccolo, ma leggibile da chiunque": "smaller, but readable by anyone",
  "In chiaro": "Plain",
  "leggibile da chiunque": "readable by anyone",
  "Lo ZIP è cifrato con AES-256: senza la sua password non si legge. Si apre con 7-Zip, Keka, The Unarchiver, WinRAR o Windows 11 (NON con «Utility Archivio» di macOS). Usa una password diversa da quella del Bunch.":
    "The ZIP is encrypted with AES-256: without its password it cannot be read. It opens with 7-Zip, Keka, The Unarchiver, WinRAR or Windows 11 (NOT with macOS “Archive Utility”). Use a password different from the Bunch’s.",
  "Password dello ZIP (almeno {0} caratteri)": "ZIP password (at least {0} characters)",
  "Ripeti la password dello ZIP": "Repeat the ZIP password",
  "Il file conterrà TUTTE le password di «{0}» in chiaro{1}: chiunque lo legga (un programma di backup, la sincronizzazione del cloud, chi usa questo computer) vede tutto. Salvalo in un posto sicuro, usalo e cancellalo appena puoi.":
    "The file will hold ALL the passwords of “{0}” in plain text{1}: anyone who reads it (a backup program, cloud synchronisation, whoever uses this computer) sees everything. Save it somewhere safe, use it and delete it as soon as you can.",
  " (compresso con gzip, che NON ha password)": " (compressed with gzip, which has NO password)",
  "Come salvo il file": "How to save the file",
  "Password del Bunch (di nuovo)": "Bunch password (again)",
  "Ho capito che cosa contiene il file e chi lo può leggere.":
    "I understand what the file holds and who can read it.",
  "L'esportazione in chiaro si fa dal computer (app desktop o browser): sul telefono il file finirebbe fra i file condivisi.":
    "Plain exports are made from a computer (desktop app or browser): on a phone the file would end up among shared files.",
  "Apri il Bunch per esportarne i login.": "Open the Bunch to export its logins.",
  "Preparo l'esportazione…": "Preparing the export…",
  "Verifico la password.": "Checking the password.",
  "Il file è cifrato: tieni da parte la password dello ZIP.":
    "The file is encrypted: keep the ZIP password safe.",
  "Il file NON è protetto: cancellalo appena puoi.":
    "The file is NOT protected: delete it as soon as you can.",
  "Dove salvo l'esportazione?": "Where should I save the export?",
  "Esportati {0} login in {1}. {2}": "Exported {0} logins to {1}. {2}",
  "Esportati {0} login in {1} (Download). {2}": "Exported {0} logins to {1} (Downloads). {2}",
  "Esporta «{0}»": "Export “{0}”",
  "File morvel cifrato": "Encrypted morvel file",
  "Il Bunch intero, cifrato: si apre solo con la password. Per un altro dispositivo o una copia di sicurezza.":
    "The whole Bunch, encrypted: it opens only with the password. For another device or a backup.",
  "Tutti i login, per reimportarli con «Importa»: in un ZIP con password, compresso o in chiaro.":
    "All the logins, to import again with “Import”: in a password-protected ZIP, compressed or plain.",
  "Come il JSON, in XML, per altri programmi: in un ZIP con password, compresso o in chiaro.":
    "Like the JSON, in XML, for other programs: in a password-protected ZIP, compressed or plain.",
  "Esporta i login": "Export the logins",
  "Importa un foglio Excel o Google…": "Import an Excel or Google sheet…",
  "Scarica il foglio per importare…": "Download the sheet for importing…",
  "morvel-foglio-importazione.xlsx": "morvel-import-sheet.xlsx",
  "Dove salvo il foglio per importare?": "Where shall I save the sheet for importing?",
  "Foglio salvato in {0}: leggi «info», compila «data» e importalo.":
    "Sheet saved in {0}: read “info”, fill in “data” and import it.",
  "Foglio scaricato ({0}, Download): leggi «info», compila «data» e importalo.":
    "Sheet downloaded ({0}, Downloads): read “info”, fill in “data” and import it.",
  "Foglio non leggibile: {0}": "Sheet not readable: {0}",
  "Nella riga 1 del foglio «data» manca la colonna «descrizione».":
    "Row 1 of the “data” sheet lacks the “description” column.",
  "Nessun login da importare: righe saltate {0} (senza descrizione, codice non valido o ripetuto).":
    "No login to import: rows skipped {0} (no description, invalid or repeated code).",
  "Nessun login da importare: il foglio «data» è vuoto.":
    "No login to import: the “data” sheet is empty.",
  "{0} righe saltate (righe {1}): senza descrizione, codice non valido o ripetuto.":
    "{0} rows skipped (rows {1}): no description, invalid or repeated code.",
  "{0} login senza codice: se reimporti lo stesso foglio nascono di nuovo.":
    "{0} logins without a code: if you import the same sheet again they are created again.",
  "{0} celle erano numeri: controlla che PIN e codici non abbiano perso gli zeri iniziali.":
    "{0} cells were numbers: check that PINs and codes have not lost their leading zeros.",
  "I login vengono cifrati subito nel Bunch e portati alle altre repliche.":
    "The logins are encrypted in the Bunch at once and carried to the other replicas.",
  "Ho capito": "I understand",
  "Distruggi il foglio o mettilo al sicuro": "Destroy the sheet or put it somewhere safe",
  "«{0}» contiene i tuoi login in chiaro: chi lo trova li può leggere. Controlla che siano in morvel, poi distruggilo: cancellalo e svuota il cestino; se è passato da Google Drive cancellalo anche lì e svuota il cestino di Drive; attento ai salvataggi automatici di Excel, ai download del browser e agli allegati di posta.":
    "“{0}” holds your logins in clear: whoever finds it can read them. Check that they are in morvel, then destroy it: delete it and empty the bin; if it went through Google Drive delete it there too and empty Drive's bin; mind Excel's automatic saves, the browser's downloads and mail attachments.",
  "Se preferisci conservarlo, tienilo solo in un luogo sicuro: un archivio cifrato (per esempio uno ZIP con AES-256) o un disco cifrato, mai in chiaro su un disco sincronizzato, nella posta o in un foglio condiviso.":
    "If you would rather keep it, keep it only somewhere safe: an encrypted archive (for example an AES-256 ZIP) or an encrypted disk, never in clear on a synchronised disk, in mail or in a shared sheet.",
  "Importa un file esportato…": "Import an exported file…",
  "Scegli il file da importare": "Choose the file to import",
  "File da importare": "Files to import",
  "Il file non c'è più.": "The file is no longer there.",
  "Importazione non riuscita: {0}": "Import failed: {0}",
  "Importo i login…": "Importing the logins…",
  "Leggo il file…": "Reading the file…",
  "Importare {0} login?": "Import {0} logins?",
  "I login vengono cifrati subito nel Bunch e portati alle altre repliche. Il file originale resta dov'è: cancellalo tu quando hai controllato.":
    "The logins are encrypted in the Bunch at once and carried to the other replicas. The original file stays where it is: delete it yourself once you have checked.",
  Importa: "Import",
  "Password dello ZIP": "ZIP password",
  "«{0}» è un archivio ZIP cifrato: scrivi la password scelta quando l'hai esportato.":
    "“{0}” is an encrypted ZIP archive: type the password chosen when you exported it.",
  "questo dispositivo": "this device",
  "mai vista": "never seen",
  oggi: "today",
  "{0} giorno fa": "{0} day ago",
  "{0} giorni fa": "{0} days ago",
  "Isolata: nessun ponte da qui": "Isolated: no bridge from here",
  "via {0}": "via {0}",
  "In uso": "In use",
  "{0} dispositivo": "{0} device",
  "{0} dispositivi": "{0} devices",
  "Percorso: {0}": "Path: {0}",
  "La vede {0} dispositivo": "Seen by {0} device",
  "La vedono {0} dispositivi": "Seen by {0} devices",
  "Replica ponte: la vedono più dispositivi": "Bridge replica: seen by several devices",
  Preferita: "Preferred",
  Rimovibile: "Removable",
  "ultima volta {0}": "last time {0}",
  "Mappa delle repliche": "Replica map",
  "vista il {0}": "seen on {0}",
  ora: "now",
  "{0} replica": "{0} replica",
  "{0} repliche": "{0} replicas",
  "{0} luogo": "{0} place",
  "{0} luoghi": "{0} places",
  "{0} ponte": "{0} bridge",
  "{0} ponti": "{0} bridges",
  "{0} isolata": "{0} isolated",
  "{0} isolate": "{0} isolated",
  "Bunch chiuso: vedi solo questo dispositivo e le sue repliche. Aprilo per vedere anche gli altri dispositivi e le repliche che conoscono.":
    "Locked Bunch: you see only this device and its replicas. Unlock it to see the other devices and the replicas they know too.",
  "ponte: la vedono più dispositivi": "bridge: seen by several devices",
  preferita: "preferred",
  "tocca una replica non collegata qui: si accende il percorso dei ponti":
    "touch a replica not linked here: the path through the bridges lights up",
  "Da allineare": "Waiting for changes",
  "Mai allineata": "Never synced",
  Dissociata: "Dissociated",
  "Dichiarata morta": "Declared dead",
  "Lapide: Bunch cancellato altrove": "Tombstone: Bunch deleted elsewhere",
  "Non collegata qui": "Not linked here",
  "Google Drive online": "Google Drive online",
  "Cartelle sincronizzate": "Synced folders",
  Dischi: "Disks",
  "Chiavette e dischi rimovibili": "USB sticks and removable disks",
  "Browser e memoria dell'app": "Browser and app storage",
  "vista negli ultimi 7 giorni": "seen in the last 7 days",
  "da 7 a 14 giorni": "7 to 14 days",
  "oltre 14 giorni": "over 14 days",
  "Repliche di «{0}»": "Replicas of “{0}”",
  Rinomina: "Rename",
  "Nome su questo dispositivo": "Name on this device",
  "Cambia solo il nome mostrato qui; i file non cambiano.":
    "Changes only the name shown here; the files do not change.",
  "Tutte le repliche sono allineate ({0} file copiati).":
    "All replicas are in sync ({0} files copied).",
  "Allineamento parziale: alcune repliche non rispondono.":
    "Partial sync: some replicas do not answer.",
  "Sincronizza ora": "Sync now",
  "morta dal {0}": "dead since {0}",
  "vista {0} giorno fa": "seen {0} day ago",
  "vista {0} giorni fa": "seen {0} days ago",
  "da {0}, {1}": "by {0}, {1}",
  "Altre azioni per {0}": "More actions for {0}",
  Repliche: "Replicas",
  "Il Bunch ricorda anche le repliche che questo dispositivo non raggiunge: ecco dove sono state viste.":
    "The Bunch also remembers the replicas this device does not reach: here is where they were seen.",
  "Replica riassociata; la allineo appena è raggiungibile.":
    "Replica associated again; I sync it as soon as it can be reached.",
  "Dissociare questa replica?": "Dissociate this replica?",
  "Da questo dispositivo smetterà di ricevere e dare modifiche. I file restano dove sono e puoi riassociarla quando vuoi: si riallineerà da sola.":
    "From this device it will stop receiving and giving changes. The files stay where they are and you can associate it again whenever you like: it will catch up by itself.",
  Dissocia: "Dissociate",
  "Replica dissociata.": "Replica dissociated.",
  "Non è un disco rimovibile": "It is not a removable disk",
  "È su chiavetta o disco rimovibile": "It is on a USB stick or removable disk",
  "Apri da questa per prima": "Open from this one first",
  "Riassocia (torna replica)": "Associate again (back to replica)",
  "Dissocia (smetti di sincronizzare)": "Dissociate (stop syncing)",
  "Azioni per la replica {0}": "Actions for the replica {0}",
  "{0} replica conosciuta altrove": "{0} replica known elsewhere",
  "{0} repliche conosciute altrove": "{0} replicas known elsewhere",
  "Allineata {0}": "In sync {0}",
  "Cancellato altrove": "Deleted elsewhere",
  "Unica replica": "Only replica",
  "non vista da {0} giorno": "not seen for {0} day",
  "non vista da {0} giorni": "not seen for {0} days",
  "Non trattiene l'uscita: si allinea quando torna collegata.":
    "It does not hold the exit back: it syncs when it is connected again.",
  "C'è una sola replica, su Google Drive: se perdi l'accesso all'account o il file viene cancellato, si perdono i login. Crea una seconda replica fuori da Drive (un file su questo dispositivo o su una chiavetta).":
    "There is a single replica, on Google Drive: if you lose access to the account or the file is deleted, the logins are lost. Create a second replica outside Drive (a file on this device or on a USB stick).",
  "C'è una sola replica, nell'archivio di questo browser: se cancelli i dati del sito, si perdono i login. Crea una replica su Google Drive o in un file.":
    "There is a single replica, in this browser's storage: if you clear the site's data, the logins are lost. Create a replica on Google Drive or in a file.",
  "C'è una sola replica, in una cartella sincronizzata: se il servizio la perde o la cancella, si perdono i login. Crea una seconda replica su un altro disco o su una chiavetta.":
    "There is a single replica, in a synced folder: if the service loses or deletes it, the logins are lost. Create a second replica on another disk or on a USB stick.",
  "C'è una sola replica: se quel disco o quella cartella si perde, si perdono i login. Crea una replica in un altro posto (per esempio su Google Drive).":
    "There is a single replica: if that disk or folder is lost, the logins are lost. Create a replica in another place (for example on Google Drive).",
  "«{0}» salvato.": "“{0}” saved.",
  "Modifica {0}": "Edit {0}",
  "Storia di {0}": "History of {0}",
  "Storia dei valori": "History of the values",
  "Aggiungi attributo": "Add attribute",
  "Storia di «{0}»": "History of “{0}”",
  "Ogni valore che il campo ha avuto, dal più recente. «Ripristina» lo rimette con un salvataggio nuovo: la storia resta intera.":
    "Every value the field has had, newest first. “Restore” puts it back with a new save: the history stays whole.",
  "Nessun valore registrato.": "No value recorded.",
  "Apri la versione del login in cui compare": "Open the version of the login where it appears",
  "(vuoto)": "(empty)",
  "valore attuale": "current value",
  "Login obsoleto": "Obsolete login",
  "Il login non è più in uso ma resta nel Bunch, per memoria: si nasconde dall'elenco (lo rivedi con «Anche obsoleti») e si può rimettere in uso quando vuoi.":
    "The login is no longer in use but stays in the Bunch, as a record: it is hidden from the list (see it again with “Obsolete too”) and can be put back in use whenever you like.",
  "«{0}» è ora obsoleto (nascosto dall'elenco; «Anche obsoleti» per vederlo).":
    "“{0}” is now obsolete (hidden from the list; “Obsolete too” to see it).",
  "Quando ha smesso di valere: non per forza adesso. Vuoto = data non nota.":
    "When it stopped being valid: not necessarily now. Empty = date not known.",
  "Quando il valore ha smesso di valere: non per forza adesso.":
    "When the value stopped being valid: not necessarily now.",
  "Azioni su {0}": "Actions on {0}",
  "Dichiara il login obsoleto…": "Declare the login obsolete…",
  "Sostituisci «{0}»": "Replace “{0}”",
  "Il valore attuale resta nella scheda come obsoleto; quello nuovo prende la stessa etichetta.":
    "The current value stays in the login as obsolete; the new one takes the same label.",
  "nuovo valore": "new value",
  "nota (facoltativa)": "note (optional)",
  Sostituisci: "Replace",
  "«{0}» sostituito.": "“{0}” replaced.",
  "Gli elementi non si cancellano: restano nella scheda, fra gli obsoleti, con la data che scegli.":
    "Items are never erased: they stay in the login, among the obsolete ones, with the date you choose.",
  "«{0}» è ora obsoleto.": "“{0}” is now obsolete.",
  "«{0}» di nuovo in uso: è un elemento nuovo con lo stesso valore; quello obsoleto resta.":
    "“{0}” in use again: it is a new item with the same value; the obsolete one stays.",
  "Tieni questa": "Keep this one",
  "Conflitto risolto: tenuta la versione corrente.":
    "Conflict resolved: the current version was kept.",
  "Bunch chiuso: verificati solo i file. Aprilo con la password per controllare anche decifratura e firme.":
    "Bunch closed: only the files were checked. Open it with the password to check decryption and signatures too.",
  "In questa cartella c'è una replica di «{0}»: una copia qui passerebbe per una copia in conflitto. Scegli un'altra cartella.":
    "This folder holds a replica of “{0}”: a copy here would pass for a conflict copy. Choose another folder.",
  "Questo Bunch NON è fra i tuoi: forse dimenticato. Puoi aggiungerlo con «Aggiungi una replica esistente».":
    "This Bunch is NOT among yours: perhaps forgotten. You can add it with “Add an existing replica”.",
  "Cerca i Bunch": "Find Bunches",
  "Cerca i Bunch…": "Find Bunches…",
  "Cerco i Bunch in {0}…": "Looking for Bunches in {0}…",
  "Copia il registro": "Copy the log",
  "Copie «prima» della riparazione disponibili: {0}.":
    "Copies from before the repair available: {0}.",
  "Dove cerco i Bunch?": "Where should I look for Bunches?",
  "Dove salvo le copie di prima della riparazione?":
    "Where should I save the copies from before the repair?",
  "Esamino i file.": "Examining the files.",
  "Guardo l'inizio di ogni file (la firma di morvel).":
    "Looking at the start of every file (the morvel signature).",
  "Il file «{0}» non c'è più.": "The file “{0}” is no longer there.",
  "Lettura non riuscita: {0}": "Reading failed: {0}",
  "Nessun Bunch in {0}": "No Bunch in {0}",
  "Non leggo «{0}»: file troppo grande (oltre 1 GiB).":
    "Not reading “{0}”: file too large (over 1 GiB).",
  "Raggiungo le repliche.": "Reaching the replicas.",
  "Registro della verifica": "Check log",
  "Registro dettagliato": "Detailed log",
  "Ricerca non riuscita: {0}": "Search failed: {0}",
  "morvel non funziona dentro la pagina di un altro sito: aprilo da solo, nella sua finestra.":
    "morvel does not run inside another site's page: open it on its own, in its own window.",
  "Lasciati fuori perché il nome non è testo UTF-8 (rinominali per usarli): {0}.":
    "Left out because the name is not UTF-8 text (rename them to use them): {0}.",
  Ripara: "Repair",
  "Riparato: «{0}» è in salute.": "Repaired: “{0}” is healthy.",
  "Riparazione non riuscita: {0}": "Repair failed: {0}",
  "Riparazione parziale: vedi il registro.": "Partial repair: see the log.",
  "Riparo «{0}»…": "Repairing “{0}”…",
  "Riscrivo le repliche.": "Rewriting the replicas.",
  "Salva il registro": "Save the log",
  "Verifica e ripara": "Check and repair",
  "Verifica non riuscita: {0}": "Check failed: {0}",
  "Verifico «{0}»…": "Checking “{0}”…",
  "{0} file di morvel in {1}": "{0} morvel files in {1}",
  "«{0}» è in salute": "“{0}” is healthy",
  "È un Bunch?": "Is it a Bunch?",
  "Dice se un file (anche dimenticato) è un Bunch, senza password":
    "Tells whether a file (even a forgotten one) is a Bunch, without a password",
  "Cerca in una cartella i Bunch, anche rinominati o dimenticati":
    "Looks in a folder for Bunches, even renamed or forgotten ones",
  "Elenca i Bunch che morvel vede su Google Drive, anche dimenticati":
    "Lists the Bunches morvel sees on Google Drive, even forgotten ones",
  "Prepara il codice da mandare a chi ti invita nel suo Bunch":
    "Prepares the code to send to whoever invites you into their Bunch",
  "Collegare l'estensione di {0}?": "Connect the {0} extension?",
  "L'estensione di morvel nel browser chiede di collegarsi a questa app. Collega solo se l'hai chiesto tu e se il codice è lo stesso che vedi nell'estensione:":
    "The morvel extension in the browser asks to connect to this app. Connect only if you asked for it and the code is the same one you see in the extension:",
  "Collegata, l'estensione potrà proporre i login dei siti che visiti e riempirli quando li scegli, finché il Bunch è aperto. Si scollega dalle Impostazioni.":
    "Once connected, the extension can offer the logins of the sites you visit and fill them when you choose them, while the Bunch is open. Disconnect it in Settings.",
  "Non collegare": "Don't connect",
  Collega: "Connect",
  "Estensione di {0} collegata.": "{0} extension connected.",
  "Estensione di {0} scollegata.": "{0} extension disconnected.",
  Scollega: "Disconnect",
  "Collegamento installato in: {0}.": "Connection installed in: {0}.",
  "Collegamento non ancora installato.": "Connection not installed yet.",
  "Nessun browser compatibile trovato (Chrome, Chromium, Edge, Brave).":
    "No compatible browser found (Chrome, Chromium, Edge, Brave).",
  "Collega i browser": "Connect the browsers",
  "Scollega tutto": "Disconnect all",
  "Browser scollegati.": "Browsers disconnected.",
  "Estensione del browser": "Browser extension",
  "Password di «{0}» aggiornata dal browser (la vecchia resta fra gli obsoleti).":
    "Password of “{0}” updated from the browser (the old one stays among the obsolete ones).",
  "Password di «{0}» aggiornata da Android (la vecchia resta fra gli obsoleti).":
    "Password of “{0}” updated from Android (the old one stays among the obsolete ones).",
  "Login «{0}» salvato dal browser.": "Login “{0}” saved from the browser.",
  "Login «{0}» salvato da Android.": "Login “{0}” saved from Android.",
  "Cerco le repliche…": "Looking for the replicas…",
  "Controllo e annoto le repliche…": "Checking and noting the replicas…",
  "Copio i file mancanti: {0} di {1}.": "Copying the missing files: {0} of {1}.",
  "Nessun file da copiare.": "No file to copy.",
  "Finito alle {0}, in meno di un secondo.": "Finished at {0}, in less than a second.",
  "Finito alle {0}, in {1} s.": "Finished at {0}, in {1} s.",
  "{0} file copiato.": "{0} file copied.",
  "{0} file copiati.": "{0} files copied.",
  "Nessun file da copiare: erano già allineate.": "No file to copy: they were already in sync.",
  "allineata, {0} file ricevuto": "in sync, {0} file received",
  "allineata, {0} file ricevuti": "in sync, {0} files received",
  allineata: "in sync",
  "non controllata": "not checked",
  "in attesa…": "waiting…",
  "Come rimediare: ": "How to fix it: ",
  "Sincronizzo «{0}»": "Syncing “{0}”",
  "«{0}»: tutte le repliche sono allineate": "“{0}”: all replicas are in sync",
  "«{0}»: allineamento parziale": "“{0}”: partial sync",
  "«{0}»: allineamento non riuscito": "“{0}”: sync failed",
  Avanzamento: "Progress",
  "Le modifiche non si perdono: restano nelle repliche raggiunte e arrivano alle altre appena si possono raggiungere.":
    "No change is lost: they stay in the replicas reached and reach the others as soon as they can be reached.",
  "Vai alle repliche": "Go to the replicas",
  "non collegata (disco rimovibile)": "not connected (removable disk)",
  "collega il disco o la chiavetta e premi «Riprova ora»; altrimenti non serve fare nulla: si allineerà quando torna.":
    "connect the disk or USB stick and press “Retry now”; otherwise there is nothing to do: it will sync when it is back.",
  "la cartella non si trova": "the folder cannot be found",
  "se è su un disco esterno o di rete, collegalo e premi «Riprova ora». Se hai spostato la cartella, togli questa replica dall'elenco (pannello Bunch) e aggiungila dal posto nuovo con «Aggiungi una replica esistente».":
    "if it is on an external or network disk, connect it and press “Retry now”. If you moved the folder, remove this replica from the list (Bunch panel) and add it from its new place with “Add an existing replica”.",
  "accesso alla cartella non concesso": "access to the folder not granted",
  "premi «Riprova ora» e, quando il browser lo chiede, consenti di nuovo l'accesso alla cartella.":
    "press “Retry now” and, when the browser asks, allow access to the folder again.",
  "controlla i permessi della cartella (su macOS: Impostazioni di Sistema → Privacy e sicurezza → File e cartelle) e premi «Riprova ora».":
    "check the folder's permissions (on macOS: System Settings → Privacy & Security → Files and Folders) and press “Retry now”.",
  "in quella cartella c'è un altro Bunch": "that folder holds another Bunch",
  "nel pannello Bunch togli questa replica dall'elenco e aggiungi la cartella giusta con «Aggiungi una replica esistente».":
    "in the Bunch panel remove this replica from the list and add the right folder with “Add an existing replica”.",
  "stesso Bunch, ma la testata è diversa: non la tocco":
    "same Bunch, but the header differs: I leave it alone",
  "apri quella replica da sola per controllarla; se non serve più, dichiarala morta dal pannello Bunch.":
    "open that replica alone to check it; if it is no longer needed, declare it dead from the Bunch panel.",
  "alcuni file sono guasti in tutte le repliche raggiunte":
    "some files are damaged in every replica reached",
  "collega anche le altre repliche e premi «Riprova ora»: i file sani verranno ripresi da lì. Ciò che si legge già resta intatto.":
    "connect the other replicas too and press “Retry now”: the sound files will be taken from there. What can already be read stays intact.",
  "il servizio o la rete non rispondono": "the service or the network does not answer",
  "controlla la connessione a Internet e premi «Riprova ora». L'app riprova anche da sola.":
    "check the Internet connection and press “Retry now”. The app also retries by itself.",
  "il disco è pieno": "the disk is full",
  "libera spazio su quel disco e premi «Riprova ora».":
    "free some space on that disk and press “Retry now”.",
  "al posto della replica c'è una lapide, da verificare":
    "a tombstone stands in place of the replica, to be checked",
  "apri il Bunch con la password: la lapide si verifica solo a Bunch aperto, e il pannello Bunch dice poi se il Bunch è stato cancellato altrove.":
    "open the Bunch with its password: the tombstone can only be checked while the Bunch is open, and the Bunch panel then says whether the Bunch was deleted elsewhere.",
  "al posto della replica c'è una lapide non valida, ignorata":
    "in place of the replica there is a tombstone that is not valid, ignored",
  "il Bunch continua nelle altre repliche. Quel file non ha più i dati: toglilo dall'elenco (pannello Bunch) e, se ti serve una replica lì, creane una nuova in un'altra cartella.":
    "the Bunch goes on in the other replicas. That file no longer holds the data: remove it from the list (Bunch panel) and, if you need a replica there, create a new one in another folder.",
  "nel pannello Bunch verifica la lapide con la password («Verifica e cancella qui…»); se su questo dispositivo restano solo lapidi, togli il Bunch dall'elenco.":
    "in the Bunch panel check the tombstone with the password (“Verify and delete here…”); if only tombstones are left on this device, remove the Bunch from the list.",
  "problema non riconosciuto": "unrecognised problem",
  "premi «Riprova ora»; se il problema resta, guarda il dettaglio qui sotto e lo stato delle repliche nel pannello Bunch.":
    "press “Retry now”; if the problem persists, look at the detail below and at the replicas' state in the Bunch panel.",
  "Importa un file": "Import a file",
  "Importa un foglio": "Import a sheet",
  "Scarica il foglio vuoto": "Download the empty sheet",
  "Controllo dei login…": "Login check…",
  "Controllo dei login": "Login check",
  "Controllo i login…": "Checking the logins…",
  "Leggo i login.": "Reading the logins.",
  "Chiedo a Have I Been Pwned (solo l'inizio delle impronte)…":
    "Asking Have I Been Pwned (only the start of the hashes)…",
  "Have I Been Pwned: {0} di {1}": "Have I Been Pwned: {0} of {1}",
  "Nessun problema trovato": "No problems found",
  "{0} cosa da sistemare": "{0} thing to fix",
  "{0} cose da sistemare": "{0} things to fix",
  "Controllo delle violazioni note non riuscito: {0}": "The check of known breaches failed: {0}",
  "Il controllo delle violazioni note (Have I Been Pwned) è spento: si accende in Impostazioni.":
    "The check of known breaches (Have I Been Pwned) is off: turn it on in Settings.",
  "Comparse in violazioni note": "Seen in known breaches",
  "Queste password sono negli elenchi di password rubate: chi attacca le prova per prime. Cambiale subito, anche se il sito non è stato violato.":
    "These passwords are in lists of stolen passwords: attackers try them first. Change them now, even if the site was not breached.",
  Ripetute: "Repeated",
  "La stessa password in più login: se un sito la perde, gli altri sono esposti. Ogni gruppo è una password.":
    "The same password in several logins: if one site leaks it, the others are exposed. Each group is one password.",
  Deboli: "Weak",
  "Corte o prevedibili: si indovinano in fretta. Usa il dado per generarne una robusta quando la cambi.":
    "Short or predictable: they are guessed quickly. Use the die to generate a strong one when you change it.",
  Vecchie: "Old",
  "Inserite più di un anno fa: se il sito lo permette, cambiale ogni tanto, partendo dagli account importanti.":
    "Entered more than a year ago: if the site allows it, change them now and then, starting with the important accounts.",
  "Senza verifica in due passaggi": "Without two-step verification",
  "vista 1 volta": "seen once",
  "vista {0} volte": "seen {0} times",
  debolissima: "very weak",
  debole: "weak",
  discreta: "fair",
  "{0} anno": "{0} year",
  "{0} anni": "{0} years",
  "Chiave di recupero…": "Recovery key…",
  "Chiave di recupero": "Recovery key",
  "Chiave di recupero di «{0}»": "Recovery key of “{0}”",
  "1. Stampa il foglio (o scrivi il codice a mano). 2. Riscrivi qui l'ULTIMO gruppo per confermare che l'hai. 3. Scrivi la password del Bunch. La chiave vale da quel momento; le chiavi vecchie smettono di funzionare.":
    "1. Print the sheet (or write the code down by hand). 2. Type its LAST group here to confirm you have it. 3. Type the Bunch password. The key works from then on; the old keys stop working.",
  "Stampa il foglio": "Print the sheet",
  "Ultimo gruppo del codice (conferma)": "Last group of the code (confirmation)",
  "Attiva questa chiave": "Activate this key",
  "Attivo la chiave di recupero…": "Activating the recovery key…",
  "Scrivo il blocco di recupero e tolgo quelli vecchi.":
    "Writing the recovery block and removing the old ones.",
  "Chiave di recupero attiva. Attenzione: {0}": "Recovery key active. Warning: {0}",
  "Chiave di recupero n. {0} attiva. Conserva il foglio in un posto sicuro.":
    "Recovery key no. {0} active. Keep the sheet in a safe place.",
  "Apri il Bunch per crearne la chiave di recupero.": "Open the Bunch to create its recovery key.",
  "Hai aperto con la chiave di recupero: la password di prima non serve.":
    "You opened with the recovery key: the previous password is not needed.",
  "QR della chiave di recupero": "QR code of the recovery key",
  "morvel — chiave di recupero": "morvel — recovery key",
  "Bunch: «{0}»": "Bunch: “{0}”",
  "impronta {0}": "fingerprint {0}",
  "Creata il {0} · chiave n. {1}": "Created on {0} · key no. {1}",
  "Questo foglio APRE il Bunch al posto della password: conservalo come un documento importante (cassaforte, busta sigillata), MAI in foto, nel cloud o nella posta.":
    "This sheet OPENS the Bunch in place of the password: keep it like an important document (a safe, a sealed envelope), NEVER in a photo, in the cloud or in email.",
  "Se dimentichi la password: «Apri» → «Ho dimenticato la password» → scrivi il codice (il QR serve a leggerlo senza errori con un lettore di QR). Poi morvel ti fa scegliere una password nuova.":
    "If you forget the password: “Open” → “I forgot the password” → type the code (the QR code lets a QR reader read it without mistakes). Then morvel has you choose a new password.",
  "Vale solo l'ultima chiave creata: se ne crei una nuova, questa smette di funzionare. Cambiando la password serve una chiave nuova.":
    "Only the last key created works: if you create a new one, this one stops working. After a change of password a new key is needed.",
  "Le lettere I, L, O, U non ci sono: se le vedi, sono 1, 1, 0, V.":
    "The letters I, L, O, U are not used: if you see them, they are 1, 1, 0, V.",
  "Cambia la password…": "Change the password…",
  "Cambia la password": "Change the password",
  "Robustezza: {0} bit{1}": "Strength: {0} bits{1}",
  " — troppo debole (almeno 12 caratteri e 60 bit)":
    " — too weak (at least 12 characters and 60 bits)",
  "riscritta con il Bunch nuovo": "rewritten with the new Bunch",
  "non raggiungibile ora: diventerà lapide appena raggiungibile ({0})":
    "not reachable now: it will become a tombstone once reachable ({0})",
  "non in uso qui: il Bunch nuovo ha già tutto il suo contenuto, ora è una lapide":
    "not in use here: the new Bunch already has all of its content, it is now a tombstone",
  "lasciata com'è: {0}": "left as it is: {0}",
  "Cambiare la password di «{0}»?": "Change the password of “{0}”?",
  "morvel riscrive tutto il Bunch con una chiave nuova e la password nuova, e lo mette al posto del vecchio in ogni replica raggiungibile (stesso file, stesso link di Drive; su Drive cancella anche le versioni vecchie). La storia delle versioni dei login non passa nel Bunch nuovo. Le repliche che ora non si raggiungono diventano lapidi appena tornano raggiungibili: aggiungile di nuovo al Bunch nuovo da lì. Gli altri dispositivi dovranno aggiungere una replica del Bunch nuovo («Aggiungi una replica esistente») e aprirlo con la password nuova.":
    "morvel rewrites the whole Bunch with a new key and the new password, and puts it in place of the old one in every reachable replica (same file, same Drive link; on Drive it also deletes the old versions). The history of the logins' versions does not move to the new Bunch. The replicas that cannot be reached now become tombstones as soon as they are reachable again: add them again to the new Bunch from there. The other devices will have to add a replica of the new Bunch (“Add an existing replica”) and open it with the new password.",
  "Password di adesso": "Current password",
  "Password nuova": "New password",
  "Ripeti la password nuova": "Repeat the new password",
  "Temo che qualcuno conosca la password di adesso": "I fear someone knows the current password",
  "Ho capito: se dimentico la password nuova nessuno potrà recuperare i dati.":
    "I understand: if I forget the new password nobody can recover the data.",
  "Password cambiata": "Password changed",
  "Il Bunch nuovo non ha ancora una chiave di recupero: creala dal menu ⋮ → «Chiave di recupero…» e stampala.":
    "The new Bunch has no recovery key yet: create it from the menu ⋮ → “Recovery key…” and print it.",
  "Se qualcuno conosce la password vecchia, può ancora aprire le COPIE vecchie del Bunch che ha già preso (esportazioni, backup, repliche non raggiungibili): cambia le password dei login più importanti nei loro siti, e dai la nuova chiave dei depositi a chi deposita.":
    "If someone knows the old password, they can still open the old COPIES of the Bunch they already took (exports, backups, unreachable replicas): change the passwords of the most important logins on their sites, and give the new deposit key to those who deposit.",
  "Apri il Bunch per cambiarne la password.": "Open the Bunch to change its password.",
  "Cambio la password di «{0}»…": "Changing the password of “{0}”…",
  "Ricifro tutti i login con la chiave nuova e riscrivo le repliche.":
    "Re-encrypting every login with the new key and rewriting the replicas.",
  "Codice ben scritto.": "Code well written.",
  "C'è un errore di battitura: controlla le lettere.":
    "There is a typing mistake: check the letters.",
  "{0} caratteri su 36": "{0} characters of 36",
  "Codice di recupero": "Recovery code",
  "Apri «{0}» con la chiave di recupero": "Open “{0}” with the recovery key",
  "Scrivi il codice del foglio di recupero (i trattini e gli spazi non contano). Dopo l'apertura sceglierai una password nuova.":
    "Type the code of the recovery sheet (dashes and spaces do not count). After opening you will choose a new password.",
  "Apro con la chiave di recupero…": "Opening with the recovery key…",
  "Aperto con la chiave di recupero. Questo Bunch ha più utenti: il cambio password non c'è ancora; conserva il foglio, continua a valere.":
    "Opened with the recovery key. This Bunch has several users: the change of password is not available yet; keep the sheet, it still works.",
  "Aperto con la chiave di recupero: scegli ora una password nuova.":
    "Opened with the recovery key: choose a new password now.",
  "File del computer…": "File on the computer…",
  "File sul computer…": "File on the computer…",
  "Scegli tu dove, ma NON nella cartella di Google Drive per il desktop (il browser non sa riconoscerla): per Google Drive usa «Google Drive (online)».":
    "You choose where, but NOT in the Google Drive for desktop folder (the browser cannot recognise it): for Google Drive use “Google Drive (online)”.",
  "Archivio di questo browser": "This browser's storage",
  "Attenzione: questo browser (Safari, o qualunque browser su iPhone e iPad) cancella da solo i dati di un sito non aperto per qualche giorno. Non tenerci una replica.":
    "Warning: this browser (Safari, or any browser on iPhone and iPad) deletes on its own the data of a site not opened for a few days. Do not keep a replica here.",
  "Una replica dentro questo browser: funziona anche senza rete. Si perde se cancelli i dati del sito; tienine sempre un'altra altrove.":
    "A replica inside this browser: it works without a network too. It is lost if you clear the site's data; always keep another one elsewhere.",
  "Apri un file (apri e salva)…": "Open a file (open and save)…",
  "File sul computer (apri e salva)": "File on the computer (open and save)",
  "Questo browser non sa riscrivere un file del computer: morvel lo apre, ne tiene una copia di lavoro e, quando cambi qualcosa, ti fa scaricare il file aggiornato da mettere al posto del vecchio.":
    "This browser cannot write back to a file on the computer: morvel opens it, keeps a working copy and, when you change something, lets you download the updated file to put in place of the old one.",
  "Questo browser non sa scrivere sul computer: il file nasce qui e lo salvi scaricandolo («Scarica il file aggiornato»), poi lo tieni dove vuoi.":
    "This browser cannot write to the computer: the file is born here and you save it by downloading it (“Download the updated file”), then keep it wherever you like.",
  "File sul computer (apri e salva) · {0}": "File on the computer (open and save) · {0}",
  "Archivio del browser · {0}": "Browser storage · {0}",
  "Nell'archivio del browser non ci sono altri Bunch.":
    "There are no other Bunches in the browser's storage.",
  "Bunch nell'archivio del browser": "Bunches in the browser's storage",
  "Questo browser può cancellare la replica": "This browser may delete the replica",
  "Safari, e ogni browser su iPhone e iPad, cancella da solo i dati di un sito che non apri per circa 7 giorni. Una replica qui può sparire senza avviso: usala solo se hai altre repliche, e preferisci Chrome o l'app desktop.":
    "Safari, and every browser on iPhone and iPad, deletes on its own the data of a site you do not open for about 7 days. A replica here may vanish without warning: use it only if you have other replicas, and prefer Chrome or the desktop app.",
  "Crea lo stesso": "Create anyway",
  "Il browser non ha reso persistente questo archivio: se il disco si riempie potrebbe cancellarlo. Tieni sempre un'altra replica.":
    "The browser did not make this storage persistent: if the disk fills up it may delete it. Always keep another replica.",
  "Il file «{0}» nasce in questo browser: quando cambi qualcosa premi «Scarica il file aggiornato» e tienilo sul computer.":
    "The file “{0}” is born in this browser: when you change something press “Download the updated file” and keep it on the computer.",
  "In quel file c'è già un Bunch: per usarlo scegli «Aggiungi una replica esistente».":
    "That file already holds a Bunch: to use it choose “Add an existing replica”.",
  "Scarica il file aggiornato": "Download the updated file",
  "Scarica di nuovo": "Download again",
  "«{0}» ha modifiche non ancora salvate sul computer (lo tieni in «{1}»).":
    "“{0}” has changes not yet saved on the computer (you keep it in “{1}”).",
  "«{0}» ha modifiche non ancora salvate sul computer.":
    "“{0}” has changes not yet saved on the computer.",
  "«{0}» scaricato dove il browser salva i download (di solito la cartella Download). Puoi metterlo dove vuoi: poi premi «L'ho spostato…» e indicalo, così morvel lo ritrova e te lo ricorda. Per far chiedere ogni volta dove salvarlo: nelle impostazioni del browser, «Chiedi sempre dove salvare i file».":
    "“{0}” downloaded where the browser saves downloads (usually the Downloads folder). You can put it wherever you like: then press “I've moved it…” and point to it, so morvel finds it and reminds you. To be asked each time where to save it: in the browser's settings, “Always ask where to save files”.",
  "«{0}» scaricato fra i download: spostalo in «{1}» al posto del vecchio (o dove vuoi, e poi dimmelo con «L'ho spostato…»).":
    "“{0}” downloaded among your downloads: move it to “{1}” in place of the old one (or wherever you like, and then tell me with “I've moved it…”).",
  "L'ho spostato…": "I've moved it…",
  "Dove l'hai messo?": "Where did you put it?",
  "Il browser non dice a morvel in che cartella sta «{0}»: scrivila tu (facoltativo), così te la ricordo quando scarichi la versione aggiornata.":
    "The browser does not tell morvel which folder “{0}” is in: type it yourself (optional), so I can remind you when you download the updated version.",
  Cartella: "Folder",
  "es. Documenti/morvel": "e.g. Documents/morvel",
  Salta: "Skip",
  Ricorda: "Remember",
  "Fatto: «{0}» sta in «{1}». I dati sono stati uniti; te lo ricorderò ai prossimi salvataggi.":
    "Done: “{0}” is in “{1}”. The data were merged; I will remind you at the next saves.",
  "Fatto: «{0}» ritrovato e dati uniti.": "Done: “{0}” found and data merged.",
  "«{0}» non è lo stesso Bunch di «{1}»: non l'ho collegato.":
    "“{0}” is not the same Bunch as “{1}”: I did not link it.",
  "Le modifiche restano solo finché la pagina è aperta: scaricale prima di chiuderla.":
    "The changes last only while the page is open: download them before closing it.",
  "Verifica e ripara…": "Check and repair…",
  "Crea una replica": "Create a replica",
  "Replica creata e allineata.": "Replica created and in line.",
  "Replica creata; alcune repliche non sono raggiungibili.":
    "Replica created; some replicas cannot be reached.",
  "Replica riassociata e allineata.": "Replica associated again and in line.",
  "Dichiarare morta questa replica?": "Declare this replica dead?",
  "Su tutti i dispositivi smetterà di essere aspettata: non trattiene più l'uscita e non risulta più «da allineare». I suoi file, se esistono ancora, non si toccano; se ricompare potrai dire che è di nuovo viva.":
    "No device will wait for it any more: it no longer holds up quitting and is no longer shown as “to be brought in line”. Its files, if they still exist, are not touched; if it turns up again you can say it is alive again.",
  "Dichiara morta": "Declare dead",
  "Replica dichiarata morta.": "Replica declared dead.",
  "Replica di nuovo attiva.": "Replica active again.",
  "È di nuovo viva: torna replica": "It is alive again: back to a replica",
  "Dichiara morta…": "Declare dead…",
  "Dichiara morta… (apri prima il Bunch)": "Declare dead… (open the Bunch first)",
  "Apri il Bunch: la decisione si scrive dentro, così vale su tutti i dispositivi.":
    "Open the Bunch: the decision is written inside it, so that it holds on every device.",
  "Togliere la replica dall'elenco?": "Remove the replica from the list?",
  "È l'ultima replica nota: il Bunch sparirà da questo pannello. I file NON vengono cancellati e puoi riaggiungerlo.":
    "It is the last known replica: the Bunch will disappear from this panel. The files are NOT deleted and you can add it again.",
  "Questo dispositivo la dimentica. I file NON vengono cancellati.":
    "This device forgets it. The files are NOT deleted.",
  Togli: "Remove",
  "Togli dall'elenco": "Remove from the list",
  "«{0}» e «{1}» sono lo stesso file, raggiunto in due modi (Google Drive online e la cartella di Google Drive per il desktop). Basta una delle due.":
    "“{0}” and “{1}” are the same file, reached in two ways (Google Drive online and the Google Drive for desktop folder). One of the two is enough.",
  "Togli la cartella dall'elenco": "Remove the folder from the list",
  "Le repliche {0} hanno la stessa identità: una è stata probabilmente copiata a mano (Finder, Esplora risorse). Due repliche diverse che si credono la stessa confondono «chi l'ha vista e quando». I dati sono al sicuro: basta dare a una delle due un'identità nuova.":
    "The replicas {0} have the same identity: one was probably copied by hand (Finder, File Explorer). Two different replicas that believe they are the same confuse “who saw it and when”. The data are safe: just give one of the two a new identity.",
  "Identità nuova per «{0}»": "New identity for “{0}”",
  "«{0}»": "“{0}”",
  "«{0}» è ora una replica a sé, con identità nuova.":
    "“{0}” is now a replica of its own, with a new identity.",
  "Su Google Drive una modifica era stata sovrascritta da un altro dispositivo (Google tiene solo l'ultima versione). morvel l'ha ritrovata fra le revisioni e l'ha ripresa ({0} blocco): non manca nulla.":
    "On Google Drive a change had been overwritten by another device (Google keeps only the last version). morvel found it among the revisions and took it back ({0} block): nothing is missing.",
  "Su Google Drive una modifica era stata sovrascritta da un altro dispositivo (Google tiene solo l'ultima versione). morvel l'ha ritrovata fra le revisioni e l'ha ripresa ({0} blocchi): non manca nulla.":
    "On Google Drive a change had been overwritten by another device (Google keeps only the last version). morvel found it among the revisions and took it back ({0} blocks): nothing is missing.",
  "Trovata una copia in conflitto accanto alla replica: «{0}» (la crea il servizio di sincronizzazione quando riceve due versioni insieme). Il suo contenuto è stato ripreso ({1} blocchi): il Bunch è completo anche senza, puoi cancellarla tu.":
    "A conflicted copy was found beside the replica: “{0}” (the sync service makes one when it receives two versions at once). Its content was taken back ({1} blocks): the Bunch is complete without it, you may delete it yourself.",
  "«{0}» è nella cartella di Google Drive per il desktop: se due computer scrivono quasi insieme, Google tiene solo l'ultima versione. Conviene una replica su Google Drive online, che morvel scrive con il segnale di occupato e la verifica.":
    "“{0}” is in the Google Drive for desktop folder: if two computers write almost together, Google keeps only the last version. A replica on Google Drive online is better: morvel writes it with the busy signal and the check.",
  "Passa a Drive online…": "Switch to Drive online…",
  "Passare a Google Drive online?": "Switch to Google Drive online?",
  "Creo una replica nuova su Google Drive online («{0}»), la allineo, e solo se è allineata smetto di usare su questo computer la replica nella cartella. Il file nella cartella resta: quando anche gli altri computer useranno quella online, cancellalo con «Cancella questa replica…».":
    "I create a new replica on Google Drive online (“{0}”), bring it in line, and only once it is in line do I stop using the replica in the folder on this computer. The file in the folder stays: when the other computers use the online one too, delete it with “Delete this replica…”.",
  "Passa a Drive online": "Switch to Drive online",
  "Passo a Google Drive online…": "Switching to Google Drive online…",
  "Creo il file su Google Drive.": "Creating the file on Google Drive.",
  "Allineo le repliche.": "Bringing the replicas in line.",
  "Fatto: il Bunch è ora anche su Google Drive online; la replica nella cartella è dissociata qui (non cancellata).":
    "Done: the Bunch is now on Google Drive online too; the replica in the folder is dissociated here (not deleted).",
  "La replica online è stata creata ma non risulta ancora allineata: la cartella resta in uso. Riprova con «Sincronizza ora».":
    "The online replica was created but is not in line yet: the folder stays in use. Try again with “Sync now”.",
  "Per confermare scrivi il nome: {0}": "To confirm, type the name: {0}",
  "Esattamente come è scritto, maiuscole comprese.": "Exactly as written, capitals included.",
  "Ultima conferma": "Last confirmation",
  "Apri il Bunch: prima di cancellare una replica la allineo con le altre e scrivo la decisione dentro il Bunch.":
    "Open the Bunch: before deleting a replica I bring it in line with the others and write the decision inside the Bunch.",
  "«{0}» usa soltanto questa replica: collegalo prima a un'altra, altrimenti resta senza dati.":
    "“{0}” uses only this replica: link it to another one first, or it is left without data.",
  "Cancellare la replica «{0}»?": "Delete the replica “{0}”?",
  "Il file di questa replica viene cancellato davvero (su Google Drive senza passare dal cestino). Il Bunch resta nelle altre repliche: prima le allineo, così nulla va perso, e scrivo nel Bunch che questa replica è morta, perché nessun dispositivo la ricrei.":
    "This replica's file is really deleted (on Google Drive without going through the bin). The Bunch stays in the other replicas: I bring them in line first, so nothing is lost, and I write in the Bunch that this replica is dead, so that no device creates it again.",
  "Cancella la replica": "Delete the replica",
  "Ho capito: il file di questa replica sparisce e non si recupera.":
    "I understand: this replica's file disappears and cannot be recovered.",
  "Cancellare adesso il file «{0}»?": "Delete the file “{0}” now?",
  "Cancello la replica…": "Deleting the replica…",
  "Allineo le repliche, poi cancello il file.":
    "Bringing the replicas in line, then deleting the file.",
  "Replica «{0}» cancellata.": "Replica “{0}” deleted.",
  "Cancella questa replica…": "Delete this replica…",
  "Chiedi di entrare in un Bunch": "Ask to join a Bunch",
  "Permessi sul Bunch": "Permissions in the Bunch",
  "Invita: può far entrare altri, con permessi non superiori ai suoi":
    "Invite: can let others in, with permissions no higher than their own",
  "Amministra: può togliere utenti, cambiare permessi, cancellare il Bunch":
    "Administer: can remove users, change permissions, delete the Bunch",
  "Senza permessi può comunque creare i suoi login privati e usare quelli condivisi con lui.":
    "Without permissions they can still create their own private logins and use those shared with them.",
  "Chi lo vede": "Who sees it",
  "Condividi…": "Share…",
  "(senza nome)": "(no name)",
  "Accesso di {0}": "Access of {0}",
  "non lo vede": "does not see it",
  lettura: "read",
  modifica: "edit",
  "«Lettura»: lo vede e lo copia. «Modifica»: può anche cambiarlo (non chi lo vede). Se togli qualcuno, il login riceve una chiave nuova: le versioni future non le vedrà più.":
    "“Read”: sees and copies it. “Edit”: can also change it (not who sees it). If you take someone away, the login gets a new key: they will not see its future versions.",
  "Nel Bunch non c'è ancora nessun altro: invita qualcuno dal menu del Bunch.":
    "Nobody else is in the Bunch yet: invite someone from the Bunch's menu.",
  "Fatto: chi lo vede è aggiornato.": "Done: who sees it is updated.",
  "Può essere la stessa password che usi in questo Bunch.":
    "It may be the same password you use in this Bunch.",
  "I miei login": "My logins",
  "Password del Bunch nuovo": "Password of the new Bunch",
  "Esci e porta via i login": "Leave and take the logins",
  "Uscire da «{0}»?": "Leave “{0}”?",
  "Nome del Bunch nuovo": "Name of the new Bunch",
  "Esci dal Bunch": "Leave the Bunch",
  "Esco da «{0}»…": "Leaving “{0}”…",
  "Creo il Bunch nuovo con i tuoi login e lo verifico; solo dopo esco dal vecchio.":
    "Creating the new Bunch with your logins and checking it; only then leaving the old one.",
  "Il login di cui sei il proprietario va in un Bunch nuovo, tutto tuo; poi esci da questo, dove viene cancellato. I login condivisi con te dagli altri restano a loro. L'uscita non si annulla: per rientrare serve un nuovo invito.":
    "The login you own goes into a new Bunch, all yours; then you leave this one, where it is deleted. The logins others shared with you stay theirs. Leaving cannot be undone: coming back needs a new invitation.",
  "I {0} login di cui sei il proprietario vanno in un Bunch nuovo, tutto tuo; poi esci da questo, dove vengono cancellati. I login condivisi con te dagli altri restano a loro. L'uscita non si annulla: per rientrare serve un nuovo invito.":
    "The {0} logins you own go into a new Bunch, all yours; then you leave this one, where they are deleted. The logins others shared with you stay theirs. Leaving cannot be undone: coming back needs a new invitation.",
  "Incolla il codice che ti ha mandato la persona (per posta o in chat: non contiene segreti).":
    "Paste the code the person sent you (by mail or chat: it holds no secrets).",
  "Codice di richiesta": "Request code",
  Approva: "Approve",
  "Richiesta di «{0}». Chiedile ora, a voce o al telefono, di leggerti l'impronta che vede sul suo schermo: deve essere identica a questa.":
    "Request from “{0}”. Ask them now, in person or on the phone, to read you the fingerprint on their screen: it must be identical to this one.",
  "Invita in «{0}»": "Invite into “{0}”",
  "L'impronta che mi ha detto è IDENTICA a questa":
    "The fingerprint they told me is IDENTICAL to this one",
  Invita: "Invite",
  "Approvo la richiesta…": "Approving the request…",
  "Scrivo il blocco d'accesso e la voce firmata, poi li porto alle repliche.":
    "Writing the access block and the signed entry, then taking them to the replicas.",
  "Fatto. Ora condividi con lei il file del Bunch (per esempio su Google Drive): lo aggiunge con «Aggiungi una replica esistente» e lo apre con la SUA password. Al primo ingresso le sarà chiesta l'impronta del fondatore: leggigliela a voce, {0}.":
    "Done. Now share the Bunch's file with them (for example on Google Drive): they add it with “Add an existing replica” and open it with THEIR password. On the first opening they will be asked for the founder's fingerprint: read it to them aloud, {0}.",
  "Permessi di «{0}»": "Permissions of “{0}”",
  Permessi: "Permissions",
  "Permessi aggiornati.": "Permissions updated.",
  "Rendere privati i login di tutto il Bunch?": "Make the logins of the whole Bunch private?",
  "I login creati prima degli utenti li vedono tutti quelli del Bunch. Diventano privati tuoi (poi puoi condividerli uno per uno). Le loro versioni passate restano leggibili da chi le ha già.":
    "Everyone in the Bunch sees the logins created before the users. They become private to you (you can then share them one by one). Their past versions stay readable by whoever already has them.",
  "Rendi privati": "Make private",
  "Fatto: {0} login reso privato.": "Done: {0} login made private.",
  "Fatto: {0} login resi privati.": "Done: {0} logins made private.",
  "Chiudere la porta a «{0}»?": "Close the door on “{0}”?",
  "Togliere «{0}» dal Bunch?": "Remove “{0}” from the Bunch?",
  "Da ora non potrà più leggere né scrivere le modifiche nuove: il Bunch riceve una chiave nuova (solo chi resta ce l'ha) e i login che vedeva ricevono una chiave nuova. Quello che ha già visto, però, può averlo copiato: cambia le password dei login che conosceva.":
    "From now on they can neither read nor write new changes: the Bunch gets a new key (only those who stay have it) and the logins they saw get a new key. What they already saw, though, they may have copied: change the passwords of the logins they knew.",
  Revoca: "Revoke",
  "Tolgo «{0}» dal Bunch…": "Removing “{0}” from the Bunch…",
  "Nuova chiave del Bunch per chi resta, rotazione delle chiavi dei login.":
    "New Bunch key for those who stay, rotation of the logins' keys.",
  "«{0}» non fa più parte del Bunch. Consiglio: cambia le password dei login che vedeva.":
    "“{0}” is no longer part of the Bunch. Advice: change the passwords of the logins they saw.",
  "tolto dal Bunch": "removed from the Bunch",
  "uscito dal Bunch": "left the Bunch",
  "Le repliche di questo Bunch sono tornate indietro nel tempo (per esempio un servizio cloud ha rimesso una copia vecchia).":
    "The replicas of this Bunch went back in time (for example a cloud service put back an old copy).",
  "La replica «{0}» è tornata indietro nel tempo (per esempio un servizio cloud ha rimesso una copia vecchia).":
    "The replica «{0}» went back in time (for example a cloud service put back an old copy).",
  "Questo dispositivo vi ha rimesso ciò che ricordava: chi è stato tolto resta fuori.":
    "This device put back what it remembered: whoever was taken out stays out.",
  "Manca almeno {0} salvataggio: torna da un dispositivo che lo ha ancora.":
    "At least {0} save is missing: it comes back from a device that still holds it.",
  "Mancano almeno {0} salvataggi: tornano da un dispositivo che li ha ancora.":
    "At least {0} saves are missing: they come back from a device that still holds them.",
  "Nessun salvataggio è andato perso.": "No save was lost.",
  "Legge ancora quello che si scrive nel Bunch, finché chi amministra non lo riapre o non sceglie «Revoca…».":
    "Still reads what is written in the Bunch, until someone who administers opens it again or chooses «Revoke…».",
  tu: "you",
  "Impronta della chiave di firma: confrontala a voce con la persona.":
    "Fingerprint of the signing key: compare it aloud with the person.",
  "Permessi…": "Permissions…",
  "Revoca…": "Revoke…",
  "Utenti di «{0}»": "Users of “{0}”",
  "Ognuno entra con la SUA password e firma le sue modifiche. I login nuovi sono privati di chi li crea; il proprietario decide con chi condividerli. Epoca della chiave del Bunch: {0}.":
    "Everyone enters with THEIR OWN password and signs their changes. New logins are private to whoever creates them; the owner decides whom to share them with. Epoch of the Bunch key: {0}.",
  "Esci dal Bunch…": "Leave the Bunch…",
  "Invita…": "Invite…",
  Utenti: "Users",
  "{0} modifica firmata da una chiave non (ancora) riconosciuta: in sospeso, non applicata e non persa.":
    "{0} change signed by a key not (yet) recognised: held, not applied and not lost.",
  "{0} modifiche firmate da chiavi non (ancora) riconosciute: in sospeso, non applicate e non perse.":
    "{0} changes signed by keys not (yet) recognised: held, not applied and not lost.",
  "{0} login privato di altri utenti (non lo puoi leggere).":
    "{0} private login of other users (you cannot read it).",
  "{0} login privati di altri utenti (non li puoi leggere).":
    "{0} private logins of other users (you cannot read them).",
  "Utenti del Bunch. L'impronta della chiave di firma si confronta a voce quando inviti qualcuno.":
    "Users of the Bunch. The signing key's fingerprint is compared aloud when you invite someone.",
  "Utenti…": "Users…",
  "Rendi privati i login di tutti…": "Make everyone's logins private…",
  "{0} utente": "{0} user",
  "{0} utenti": "{0} users",
  "fondatore: tutti i permessi": "founder: every permission",
  invita: "invites",
  amministra: "administers",
  "nessun permesso sul Bunch": "no permission in the Bunch",
  "Codice troppo lungo: non è un codice di richiesta.": "Code too long: not a request code.",
  "Di tutto il Bunch: lo vedono tutti gli utenti (login di prima degli utenti).":
    "The whole Bunch's: every user sees it (a login from before the users).",
  "Di {0}, condiviso con: {1}.": "Owned by {0}, shared with: {1}.",
  te: "you",
  "Privato: lo vedi solo tu.": "Private: only you see it.",
  "Privato di {0}.": "Private to {0}.",
  "Tu puoi solo leggerlo.": "You can only read it.",
  "«{0}»: puoi solo leggerlo (chiedi il permesso di modifica a chi l'ha creato).":
    "“{0}”: you can only read it (ask whoever created it for permission to edit).",
  "La tua password per quel Bunch": "Your password for that Bunch",
  "Prepara il codice": "Prepare the code",
  "Qualcuno ti vuole nel suo Bunch? Scegli il nome con cui ti vedrà e una password TUA (non la sua). Ti preparo un codice da mandargli e un'impronta da leggergli a voce.":
    "Someone wants you in their Bunch? Choose the name they will see you by and a password of YOUR OWN (not theirs). I prepare a code to send them and a fingerprint to read to them aloud.",
  "Il tuo nome nel Bunch": "Your name in the Bunch",
  "La tua richiesta": "Your request",
  "1. Manda questo codice a chi ti invita (posta, chat): non contiene segreti.":
    "1. Send this code to whoever invites you (mail, chat): it holds no secrets.",
  "Copia il codice": "Copy the code",
  "2. Quando te lo chiede, leggigli a voce questa impronta: deve vedere la stessa.":
    "2. When they ask, read this fingerprint to them aloud: they must see the same one.",
  "3. Quando ha approvato, aggiungi il file del Bunch che ti condivide («Aggiungi una replica esistente») e aprilo con la password che hai appena scelto.":
    "3. Once they have approved, add the Bunch file they share with you (“Add an existing replica”) and open it with the password you just chose.",
  "4. Alla prima apertura ti mostro l'impronta del fondatore del Bunch: fattela leggere a voce da chi ti ha invitato e apri solo se è identica.":
    "4. At the first opening I show you the fingerprint of the Bunch's founder: have whoever invited you read it to you aloud, and open only if it is identical.",
  "Preparo la richiesta…": "Preparing the request…",
  "Ricavo le tue chiavi dalla password (qualche secondo).":
    "Deriving your keys from the password (a few seconds).",
  "Cancellare il Bunch «{0}»?": "Delete the Bunch “{0}”?",
  "Tutti i login di questo Bunch spariscono. Questo dispositivo può cancellare SOLO le repliche che raggiunge; per le altre lascia una lapide nelle repliche condivise (Google Drive, cartelle sincronizzate), e ogni altro dispositivo cancellerà le sue quando la vede e confermi lì con la password. Non si torna indietro: se ti serve una copia, annulla e usa prima «Esporta…».":
    "Every login of this Bunch disappears. This device can delete ONLY the replicas it reaches; for the others it leaves a tombstone in the shared replicas (Google Drive, synced folders), and every other device deletes its own when it sees it and you confirm there with the password. There is no going back: if you need a copy, cancel and use “Export…” first.",
  "Cancella per sempre": "Delete forever",
  "Ho capito: i login spariranno da tutti i dispositivi e nessuno potrà recuperarli.":
    "I understand: the logins will disappear from every device and nobody will be able to recover them.",
  "Cancellare adesso «{0}» e tutte le sue repliche raggiungibili? È l'ultima domanda.":
    "Delete “{0}” and all its reachable replicas now? This is the last question.",
  "Cancello «{0}»…": "Deleting “{0}”…",
  "Verifico la password e preparo la lapide.": "Checking the password and preparing the tombstone.",
  "«{0}» cancellato": "“{0}” deleted",
  "Cancella il Bunch…": "Delete the Bunch…",
  "«{0}»: diventa una lapide, così gli altri dispositivi cancellano le loro repliche quando la vedono.":
    "“{0}”: becomes a tombstone, so the other devices delete their replicas when they see it.",
  "«{0}»: cancellata subito.": "“{0}”: deleted at once.",
  "Il Bunch non è aperto: le repliche note solo agli altri dispositivi non sono elencate.":
    "The Bunch is not open: the replicas known only to other devices are not listed.",
  "«{0}» (vista da {1}): da qui non si raggiunge; quel dispositivo la cancella quando vede una lapide.":
    "“{0}” (seen by {1}): not reachable from here; that device deletes it when it sees a tombstone.",
  cancellata: "deleted",
  "sostituita da una lapide (gli altri dispositivi la vedranno)":
    "replaced by a tombstone (the other devices will see it)",
  "replica-cartella del formato vecchio: cancellala tu":
    "folder replica of the old format: delete it yourself",
  "non raggiungibile ora: ci riprovo da solo": "not reachable now: I will try again by myself",
  "Convertire in un file?": "Convert into a file?",
  "Scegli dove mettere il file nuovo: l'app ci copia tutto il Bunch, cifrato, e controlla che sia allineato. Solo allora smette di usare la cartella su questo dispositivo. La cartella NON viene cancellata: gli altri dispositivi possono continuare a usarla finché non la convertono, poi la cancelli tu.":
    "Choose where to put the new file: the app copies the whole Bunch into it, encrypted, and checks that it is in sync. Only then does it stop using the folder on this device. The folder is NOT deleted: the other devices can keep using it until they convert it, then you delete it yourself.",
  "Scegli il luogo": "Choose the place",
  "Convertita: il Bunch ora è anche in un file; la cartella è dissociata (non cancellata).":
    "Converted: the Bunch is now also in a file; the folder is dissociated (not deleted).",
  "Il file è stato creato ma non è ancora allineato: la cartella resta in uso. Riprova più tardi.":
    "The file was created but is not in sync yet: the folder stays in use. Try again later.",
  "Collegala da questo dispositivo…": "Link it from this device…",
  "Raggiungibile da qui (togli la scelta)": "Reachable from here (undo the choice)",
  "Non raggiungibile da qui": "Not reachable from here",
  "È di nuovo viva": "It is alive again",
  "Converti in file…": "Convert into a file…",
  "Togli dall'elenco…": "Remove from the list…",
  "Verifica e cancella qui…": "Verify and delete here…",
  "Al posto della replica «{0}» c'è una lapide: il Bunch risulta cancellato da «{1}» il {2}. Su questo dispositivo non resta nessun'altra replica, quindi nessun dato da cancellare.":
    "In place of the replica “{0}” there is a tombstone: the Bunch was deleted by “{1}” on {2}. No other replica is left on this device, so there is no data to delete.",
  "Al posto della replica «{0}» c'è una lapide: il Bunch risulta cancellato da «{1}» il {2}. Quella replica non si usa più; le altre continuano. Se l'hai cancellato davvero tu, conferma con la password e cancello anche le repliche di questo dispositivo.":
    "In place of the replica “{0}” there is a tombstone: the Bunch was deleted by “{1}” on {2}. That replica is no longer used; the others go on. If you really deleted it, confirm with the password and I will delete this device's replicas too.",
  "Togliere «{0}» dall'elenco?": "Remove “{0}” from the list?",
  "Su questo dispositivo restano solo lapidi: qui non c'è nessun dato da cancellare. Il Bunch esce dall'elenco e il dispositivo ricorda che è stato cancellato.":
    "Only tombstones are left on this device: there is no data to delete here. The Bunch leaves the list and the device remembers that it was deleted.",
  "Verifica la lapide": "Verify the tombstone",
  "Con la password controllo che la lapide sia stata scritta davvero da chi conosce la password di «{0}», e non da qualcun altro.":
    "With the password I check that the tombstone was really written by someone who knows the password of “{0}”, and not by anyone else.",
  Verifica: "Verify",
  "Verifico la lapide…": "Verifying the tombstone…",
  "La lapide NON è autentica (non è stata scritta con la chiave di questo Bunch da chi lo amministra): la ignoro. Quella replica resta esclusa; le altre continuano normalmente.":
    "The tombstone is NOT genuine (it was not written with this Bunch's key by someone who administers it): I ignore it. That replica stays excluded; the others go on as usual.",
  "Lapide autentica": "Genuine tombstone",
  "«{0}» l'ha cancellato il {1}. Cancello anche {2} di questo dispositivo? Se qui hai fatto modifiche dopo quella data e ti servono, annulla e usa prima «Esporta…».":
    "“{0}” deleted it on {1}. Shall I also delete {2} of this device? If you made changes here after that date and need them, cancel and use “Export…” first.",
  "Cancella anche qui": "Delete here too",
  "«{0}» cancellato anche qui": "“{0}” deleted here too",
  "«{0}»: cancellazione ripresa": "“{0}”: deletion resumed",
  "Togliere le lapidi di «{0}»?": "Remove the tombstones of “{0}”?",
  "Fallo solo quando TUTTI i dispositivi che usavano questo Bunch hanno confermato la cancellazione. Un dispositivo che non ha ancora visto la lapide tiene le sue repliche e non saprà più che il Bunch è stato cancellato.":
    "Do it only when ALL the devices that used this Bunch have confirmed the deletion. A device that has not yet seen the tombstone keeps its replicas and will never learn that the Bunch was deleted.",
  "Togli le lapidi": "Remove the tombstones",
  "Lapidi di «{0}»": "Tombstones of “{0}”",
  "Questo dispositivo dimentica che quei Bunch sono stati cancellati: spariscono da qui. I dati erano già cancellati; le lapidi scritte nelle repliche restano e continuano ad avvisare gli altri dispositivi. Se trovassi ancora una replica o un file di trasferimento, potresti riaggiungerlo.":
    "This device forgets that those Bunches were deleted: they disappear from here. The data was already deleted; the tombstones written in the replicas stay and keep warning the other devices. Should you still find a replica or a transfer file, you could add it again.",
  "Togliere {0} Bunch cancellati dall'elenco?": "Remove {0} deleted Bunches from the list?",
  "Attenzione: {0} hanno ancora lapidi da togliere; togliendoli dall'elenco non potrai più farlo da qui.":
    "Warning: {0} still have tombstones to remove; once removed from the list you can no longer do it from here.",
  "cancellato il {0}": "deleted on {0}",
  "Togli le lapidi…": "Remove the tombstones…",
  "Togli tutti dall'elenco…": "Remove all from the list…",
  "{0} Bunch tolto dall'elenco.": "{0} Bunch removed from the list.",
  "{0} Bunch tolti dall'elenco.": "{0} Bunches removed from the list.",
  "{0} Bunch cancellato da qui": "{0} Bunch deleted from here",
  "{0} Bunch cancellati da qui": "{0} Bunches deleted from here",
  "{0} lapide da togliere": "{0} tombstone to remove",
  "{0} lapidi da togliere": "{0} tombstones to remove",
  "vecchia versione (password cambiata)": "old version (password changed)",
  "password cambiata il {0}": "password changed on {0}",
  "{0} vecchia versione (password cambiata)": "{0} old version (password changed)",
  "{0} vecchie versioni (password cambiata)": "{0} old versions (password changed)",
  "Questo dispositivo dimentica la vecchia versione: i suoi login sono nel Bunch nuovo, con la password nuova. Le lapidi scritte nelle repliche restano e continuano ad avvisare gli altri dispositivi. Se ritrovassi una replica della vecchia versione, potresti riaggiungerla e aprirla con la password di prima.":
    "This device forgets the old version: its logins are in the new Bunch, with the new password. The tombstones written in the replicas stay and keep warning the other devices. Should you find a replica of the old version, you could add it again and open it with the previous password.",
  "{0} di questi sono vecchie versioni lasciate da un cambio di password: i loro login sono nel Bunch nuovo.":
    "{0} of these are old versions left by a change of password: their logins are in the new Bunch.",
  "La vecchia versione di «{1}» (password cambiata) aspetta ancora {0} replica che da qui non si raggiunge: diventerà una lapide appena raggiungibile; ci riprovo da solo.":
    "The old version of “{1}” (password changed) still waits for {0} replica that cannot be reached from here: it will become a tombstone once reachable; I will try again by myself.",
  "La vecchia versione di «{1}» (password cambiata) aspetta ancora {0} repliche che da qui non si raggiungono: diventeranno lapidi appena raggiungibili; ci riprovo da solo.":
    "The old version of “{1}” (password changed) still waits for {0} replicas that cannot be reached from here: they will become tombstones once reachable; I will try again by myself.",
  Dettagli: "Details",
  "Depositi ricevuti": "Received deposits",
  "Nessun deposito finora.": "No deposits so far.",
  "Cambierebbe: {0}": "Would change: {0}",
  "Creerebbe: {0}": "Would create: {0}",
  Scarta: "Discard",
  Conferma: "Confirm",
  "Deposito applicato.": "Deposit applied.",
  "Deposito non applicato: {0}": "Deposit not applied: {0}",
  "Scartare questo deposito?": "Discard this deposit?",
  "Non sarà più proposto: i login che porta non entrano nel Bunch.":
    "It will not be offered again: the logins it carries do not enter the Bunch.",
  "Deposito scartato: non sarà più proposto.": "Deposit discarded: it will not be offered again.",
  "Da confermare": "To confirm",
  Ricevuti: "Received",
  "Questi depositi cambierebbero login che ci sono già: confermali per applicarli, o scartali. Qui si vedono solo i codici e i nomi dei campi, non i valori.":
    "These deposits would change logins that are already there: confirm them to apply them, or discard them. Only the codes and the field names are shown here, not the values.",
  "Un altro deposito aspetta nella cartella: arriverà qui man mano che decidi su questi.":
    "One more deposit waits in the folder: it will come here as you decide on these.",
  "Altri {0} depositi aspettano nella cartella: arriveranno qui man mano che decidi su questi.":
    "{0} more deposits wait in the folder: they will come here as you decide on these.",
  "Un altro deposito aspetta nella cartella: arriverà alle prossime aperture.":
    "One more deposit waits in the folder: it will come at the next openings.",
  "Altri {0} depositi aspettano nella cartella: arriveranno alle prossime aperture.":
    "{0} more deposits wait in the folder: they will come at the next openings.",
  "Codice di deposito": "Deposit code",
  "Chi deposita in questo Bunch senza aprirlo vede il codice a cui sigilla il deposito: deve essere questo.":
    "Whoever deposits into this Bunch without opening it sees the code the deposit is sealed to: it must be this one.",
  "Questo dispositivo lo conosce dalle aperture del Bunch: chi lo amministra vede lo stesso codice in «Depositi ricevuti».":
    "This device knows it from the Bunch's openings: whoever administers the Bunch sees the same code in “Received deposits”.",
  "Letto dalla cartella: prima di depositare, confrontalo con quello che chi amministra il Bunch vede in «Depositi ricevuti».":
    "Read from the folder: before depositing, compare it with the one whoever administers the Bunch sees in “Received deposits”.",
  "La cartella ha {0} chiavi di deposito: una potrebbe essere di un estraneo. Chiedi a chi amministra il Bunch il codice di deposito (lo vede in «Depositi ricevuti») e incollalo qui.":
    "The folder holds {0} deposit keys: one may be a stranger's. Ask whoever administers the Bunch for the deposit code (they see it in “Received deposits”) and paste it here.",
  "Deposita un file senza aprire…": "Deposit a file without opening…",
  "Depositare {0} login?": "Deposit {0} logins?",
  "Il deposito si cifra con la chiave pubblica del Bunch: da qui non si potrà più leggerlo. Verrà applicato alla prossima apertura, su qualunque dispositivo.":
    "The deposit is encrypted with the Bunch's public key: it can no longer be read from here. It will be applied at the next opening, on any device.",
  Deposita: "Deposit",
  "Deposito non riuscito: {0}": "Deposit failed: {0}",
  "Deposito scritto in «{0}»: lo porto anche alle altre repliche.":
    "Deposit written to “{0}”: I am taking it to the other replicas too.",
  "Nessuna replica raggiungibile per depositare.": "No replica reachable to deposit into.",
  "Il file è troppo grande per un deposito: importalo aprendo il Bunch.":
    "The file is too big for a deposit: import it by opening the Bunch.",
  "ID Google": "Google ID",
  "Copia ID": "Copy ID",
  Condividi: "Share",
  "Apri in Drive": "Open in Drive",
  "L'ID dice solo dove sta il Bunch: per aprirlo serve comunque la password, che non va mai mandata insieme all'ID.":
    "The ID only tells where the Bunch is: opening it still takes the password, which must never be sent along with the ID.",
  "Bunch «{0}» su Google Drive": "Bunch “{0}” on Google Drive",
  "Replica su Google Drive del Bunch «{0}». In morvel: Aggiungi una replica esistente → Google Drive, e incolla questo ID: {1}":
    "Google Drive replica of the Bunch “{0}”. In morvel: Add an existing replica → Google Drive, and paste this ID: {1}",
  "Bunch su Drive…": "Bunches on Drive…",
  "Google Drive non è disponibile qui.": "Google Drive is not available here.",
  "Cerco i Bunch su Google Drive…": "Looking for Bunches on Google Drive…",
  "Elenco i file che morvel può vedere.": "Listing the files morvel can see.",
  "{0} file su Google Drive": "{0} files on Google Drive",
  "morvel vede solo i file che ha creato o che gli hai fatto scegliere: gli altri file del tuo Drive restano invisibili.":
    "morvel only sees the files it created or that you let it pick: the other files on your Drive stay invisible.",
  "Attiva gli utenti (prova)…": "Turn users on (trial)…",
  "pulsante\u0004Attiva": "Turn on",
  "Attiva gli utenti": "Turn users on",
  "Attivare gli utenti in «{0}»?": "Turn users on in “{0}”?",
  Proprietario: "Owner",
  "Utenti attivi: da ora le modifiche di «{0}» sono firmate.":
    "Users on: from now on the changes to “{0}” are signed.",
  "Esporta…": "Export…",
  "Sistema le repliche…": "Sort out the replicas…",
  "Sistema le repliche": "Sort out the replicas",
  "Sistema le repliche di «{0}»": "Sort out the replicas of “{0}”",
  "Apri il Bunch: le repliche note sono scritte dentro.":
    "Unlock the Bunch: the known replicas are written inside it.",
  "Ogni replica nota, e la sua situazione su questo dispositivo. Una replica su Google Drive online si collega da sola; una cartella o un file vanno indicati con «Collega…»; la memoria di un altro telefono non si raggiunge da qui: dillo, e non sarà più un avviso.":
    "Every known replica, and how it stands on this device. A replica on Google Drive online links by itself; a folder or a file must be pointed to with “Link…”; another phone's storage cannot be reached from here: say so, and it will no longer be a warning.",
  Collegata: "Linked",
  "Dissociata qui": "Dissociated here",
  "Non collegata": "Not linked",
  "Collega…": "Link…",
  "Raggiungibile da qui": "Reachable from here",
  "È morta…": "It is dead…",
  "vista da {0}, {1}": "seen by {0}, {1}",
  "Per ora questo Bunch lo usa solo questo dispositivo, quindi non c'è ancora una replica ponte. Quando ne aggiungerai un altro, collegali alla stessa replica (di solito su Google Drive): diventerà il ponte.":
    "For now only this device uses this Bunch, so there is no bridge replica yet. When you add another one, link both to the same replica (usually on Google Drive): it will become the bridge.",
  "Regola d'oro NON rispettata: da qui non raggiungi nessuna replica ponte.":
    "Golden rule NOT kept: from here you reach no bridge replica.",
  "Crea una replica (per esempio su Google Drive)":
    "Create a replica (for example on Google Drive)",
  "Regola d'oro rispettata: da qui raggiungi almeno una replica ponte.":
    "Golden rule kept: from here you reach at least one bridge replica.",
  "Sul telefono usa Google Drive: crea una replica su Drive e condividi il suo ID.":
    "On the phone use Google Drive: create a replica on Drive and share its ID.",
  "Creare un file di trasferimento?": "Create a transfer file?",
  "È il Bunch intero, cifrato, in un solo file: si legge solo con la password. Puoi mandarlo per posta, in chat o su una chiavetta, ma la password MAI insieme al file: dilla a voce. Sull'altro dispositivo: «Aggiungi una replica esistente» → il file. Poi crea lì una replica ponte (Google Drive), altrimenti le due copie si allontanano.":
    "It is the whole Bunch, encrypted, in a single file: it can only be read with the password. You can send it by mail, in a chat or on a USB stick, but NEVER the password along with the file: say it aloud. On the other device: “Add an existing replica” → the file. Then create a bridge replica there (Google Drive), or the two copies drift apart.",
  "Crea il file": "Create the file",
  "Dove salvo il file di trasferimento?": "Where shall I save the transfer file?",
  "File di trasferimento salvato: {0} ({1} KB). Mandalo, ma la password mai insieme.":
    "Transfer file saved: {0} ({1} KB). Send it, but never with the password.",
  "File di trasferimento scaricato: {0} ({1} KB). Mandalo, ma la password mai insieme.":
    "Transfer file downloaded: {0} ({1} KB). Send it, but never with the password.",
  "Questo dispositivo è un'isola: non raggiunge nessuna replica che vedono anche gli altri dispositivi. Le modifiche fatte qui non arrivano agli altri, e quelle degli altri non arrivano qui. Collega la replica ponte (di solito su Google Drive) o creane una.":
    "This device is an island: it reaches no replica the other devices also see. Changes made here do not reach the others, and theirs do not reach here. Link the bridge replica (usually on Google Drive) or create one.",
  "Una sola replica ponte («{0}»): se la perdi, i dispositivi non si parlano più. Conviene averne una seconda in un altro posto (per esempio una cartella condivisa o una chiavetta che colleghi ogni tanto).":
    "A single bridge replica (“{0}”): if you lose it, the devices no longer talk to each other. Better have a second one somewhere else (for example a shared folder or a USB stick you plug in now and then).",
  "«{1}» non si vede da {0} giorno: le modifiche fatte solo lì possono non essere arrivate qui. Aprilo e lascia che si allinei.":
    "“{1}” has not been seen for {0} day: changes made only there may not have reached here. Open it there and let it sync.",
  "«{1}» non si vede da {0} giorni: le modifiche fatte solo lì possono non essere arrivate qui. Aprilo e lascia che si allinei.":
    "“{1}” has not been seen for {0} days: changes made only there may not have reached here. Open it there and let it sync.",
  "Tutte le repliche di questo dispositivo sono sullo stesso disco ({0}): un guasto le perde tutte insieme. Creane una altrove.":
    "All the replicas of this device are on the same disk ({0}): one failure loses them all together. Create one elsewhere.",
  "C'è {0} replica nota altrove non collegata qui: collegala, oppure di' che da qui non si raggiunge.":
    "There is {0} replica known elsewhere not linked here: link it, or say it cannot be reached from here.",
  "Ci sono {0} repliche note altrove non collegate qui: collegale, oppure di' che da qui non si raggiungono.":
    "There are {0} replicas known elsewhere not linked here: link them, or say they cannot be reached from here.",
  "Modifiche non salvate": "Unsaved changes",
  "Salva ed esci": "Save and quit",
  "Le modifiche a «{0}» non sono ancora salvate.": "The changes to “{0}” are not saved yet.",
  "Il login nuovo non è ancora salvato.": "The new login is not saved yet.",
  "Il login nuovo «{0}» non è ancora salvato.": "The new login “{0}” is not saved yet.",
  "Un allineamento è ancora in corso.": "A synchronisation is still running.",
  "Salvato; l'app si chiuderà appena tutte le repliche sono a posto.":
    "Saved; the app will close as soon as every replica is in line.",
  "Collegamento installato in: {0}. Ora installa l'estensione: il manuale dice come.":
    "Connection installed in: {0}. Now install the extension: the manual says how.",
  "Apri il manuale": "Open the manual",
  "Come si fa, nel manuale": "How to do it, in the manual",
  "Con l'estensione di morvel per Chrome, Edge o Brave, i siti propongono i tuoi login e offrono di salvarne di nuovi. «Collega i browser» installa il collegamento tra browser e app.":
    "With the morvel extension for Chrome, Edge or Brave, sites offer your logins and offer to save new ones. “Connect the browsers” installs the connection between browser and app.",
  "Login con un indirizzo d'accesso ma senza un seme 2FA né una nota sul secondo livello. Se il sito la offre, attivala e conserva qui il seme.":
    "Logins with a sign-in address but neither a 2FA seed nor a note on the second step. If the site offers it, turn it on and keep the seed here.",
  "{0} deposito aspetta la tua conferma: cambierebbe login che ci sono già.":
    "{0} deposit waits for your confirmation: it would change logins that are already there.",
  "Applicato {0} deposito: {1}, {2}.": "Applied {0} deposit: {1}, {2}.",
  "Applicati {0} depositi: {1}, {2}.": "Applied {0} deposits: {1}, {2}.",
  "1 login creato": "1 login created",
  "{0} login creati": "{0} logins created",
  "{0} aggiornato": "{0} updated",
  "{0} aggiornati": "{0} updated",
  "Prima fase del Bunch multiutente, ancora in prova: tu diventi il fondatore e da qui in poi ogni modifica di questo Bunch è firmata con la tua chiave, che deriva dalla password. Le app di prima continuano a leggere il Bunch. Dopo potrai invitare altre persone e condividere con loro i login che vuoi.":
    "First step of the multi-user Bunch, still a trial: you become the founder and from now on every change to this Bunch is signed with your key, which derives from the password. Earlier apps keep reading the Bunch. Afterwards you can invite other people and share with them the logins you choose.",
  "Questo dispositivo è un'isola: non raggiunge nessuna replica che vedono anche gli altri dispositivi. Le modifiche fatte qui non arrivano agli altri, e quelle degli altri non arrivano qui. Collega la replica ponte o creane una.":
    "This device is an island: it reaches no replica the other devices also see. Changes made here do not reach the others, and theirs do not reach here. Link the bridge replica or create one.",
  "«{1}» è cancellato, ma {0} replica da qui non si raggiunge ancora: ci riprovo da solo.":
    "“{1}” is deleted, but {0} replica cannot be reached from here yet: I will retry by myself.",
  "«{1}» è cancellato, ma {0} repliche da qui non si raggiungono ancora: ci riprovo da solo.":
    "“{1}” is deleted, but {0} replicas cannot be reached from here yet: I will retry by myself.",
  "Attenzione: {0} ha ancora lapidi da togliere; togliendolo dall'elenco non potrai più farlo da qui.":
    "Warning: {0} still has tombstones to remove; once it is off the list you can no longer do that from here.",
  "{0}, {1} in {2}, {3}.": "{0}, {1} in {2}, {3}.",
  "È il Bunch intero, cifrato, in un solo file: si legge solo con la password. Puoi mandarlo per posta, in chat o su una chiavetta, ma la password MAI insieme al file: dilla a voce. Sull'altro dispositivo: «Aggiungi una replica esistente» → il file. Poi crea lì una replica ponte (per esempio in una cartella condivisa), altrimenti le due copie si allontanano.":
    "It is the whole Bunch, encrypted, in a single file: it can only be read with the password. You can send it by mail, in a chat or on a USB stick, but NEVER the password along with the file: say it aloud. On the other device: “Add an existing replica” → the file. Then create a bridge replica there (for example in a shared folder), or the two copies drift apart.",
  "nel telefono": "on the phone",
  "sul computer": "on the computer",
  "su una chiavetta": "on a USB stick",
  "in questo browser": "in this browser",
  "in un file del computer": "in a file on the computer",
  "su Google Drive": "on Google Drive",
  "Un Bunch è il tuo mazzo di login, cifrato, in un solo file che puoi tenere dove vuoi — {0} — e replicare in più posti. Le repliche restano allineate da sole.":
    "A Bunch is your set of logins, encrypted, in a single file you can keep wherever you like — {0} — and replicate in several places. The replicas stay in sync by themselves.",
  "vista oggi": "seen today",
  "Tutte le repliche sono allineate ({0} file copiato).":
    "All replicas are in sync ({0} file copied).",
  "Accanto a un'altra replica": "Beside another replica",
  "In questa cartella c'è già la replica «{0}» di questo Bunch. Una seconda replica accanto non protegge da nulla: se la cartella o il disco si perdono, si perdono tutte e due. Meglio un altro disco, una chiavetta o una cartella sincronizzata.":
    "This folder already holds the replica “{0}” of this Bunch. A second replica beside it protects from nothing: if the folder or the disk is lost, both are lost. Better another disk, a USB stick or a synced folder.",
  "Crea qui lo stesso": "Create it here anyway",
  "Scegli un altro posto": "Choose another place",
  "In questa cartella c'è già «{0}»: la replica sarà creata nel file «{1}».":
    "This folder already holds “{0}”: the replica will be created in the file “{1}”.",
  "Per ora questo Bunch lo usa solo questo dispositivo, quindi non c'è ancora una replica ponte. Quando ne aggiungerai un altro, collegali alla stessa replica: diventerà il ponte.":
    "For now only this device uses this Bunch, so there is no bridge replica yet. When you add another device, link both to the same replica: it will become the bridge.",
  "Depositare un login?": "Deposit one login?",
  "Deposito applicato: {0}.": "Deposit applied: {0}.",
  "Bunch bloccato dopo {0} minuto senza attività.":
    "Bunch locked after {0} minute without activity.",
  "Leggo gli elenchi dei file: {1} di {0} replica.": "Reading the file lists: {1} of {0} replica.",
  "Leggo gli elenchi dei file: {1} di {0} repliche.":
    "Reading the file lists: {1} of {0} replicas.",
  "{0} creato": "{0} created",
  "{0} creati": "{0} created",
  "{0} rifiutato": "{0} refused",
  "{0} rifiutati": "{0} refused",
  "importazione: {0}": "import: {0}",
  "deposito: {0}": "deposit: {0}",
  No: "No",
  "Esportato un login in {1} (Download). {2}": "Exported one login to {1} (Downloads). {2}",
  "Esportato un login in {1}. {2}": "Exported one login to {1}. {2}",
  "Dal foglio «{0}» di «{1}»: {2} con {3} (i valori non si mostrano).":
    "From the sheet “{0}” of “{1}”: {2} with {3} (values are not shown).",
  "{0} elemento": "{0} item",
  "{0} elementi": "{0} items",
  "{0} riga saltata (riga {1}): senza descrizione, codice non valido o ripetuto.":
    "{0} row skipped (row {1}): no description, invalid or repeated code.",
  "Un login senza codice: se reimporti lo stesso foglio nasce di nuovo.":
    "One login without a code: if you import the same sheet again it is created again.",
  "Una cella era un numero: controlla che PIN e codici non abbiano perso gli zeri iniziali.":
    "One cell was a number: check that PINs and codes did not lose their leading zeros.",
  "Importazione: {0}.": "Import: {0}.",
  "Importare un login?": "Import one login?",
  "Dal file «{0}» ({1}): {2} con {3}, di cui {4}.":
    "From the file “{0}” ({1}): {2} with {3}, {4} of them.",
  "{0} obsoleto": "{0} obsolete",
  "{0} obsoleti": "{0} obsolete",
  "{0} riga letta con correzioni automatiche.": "{0} line read with automatic corrections.",
  "{0} riga illeggibile (riga {1}).": "{0} unreadable line (line {1}).",
  "Esaminati: {0}, {1}.": "Examined: {0}, {1}.",
  "1 login in uso": "1 login in use",
  "{0} login in uso": "{0} logins in use",
  "1 password": "1 password",
  "{0} password": "{0} passwords",
  "{0}; {1}.": "{0}; {1}.",
  "1 login nel Bunch nuovo": "1 login in the new Bunch",
  "{0} login nel Bunch nuovo": "{0} logins in the new Bunch",
  "1 login eliminato non portato": "1 deleted login not carried over",
  "{0} login eliminati non portati": "{0} deleted logins not carried over",
  "{0} carattere su 36": "{0} character of 36",
  "Non hai login tuoi in questo Bunch: il Bunch nuovo nasce vuoto; poi esci da questo. I login condivisi con te dagli altri restano a loro. L'uscita non si annulla: per rientrare serve un nuovo invito.":
    "You own no login in this Bunch: the new Bunch starts empty; then you leave this one. The logins others share with you stay theirs. Leaving cannot be undone: coming back needs a new invitation.",
  "Fatto: il Bunch nuovo «{0}», vuoto, è ora aperto. Il vecchio resta nell'elenco: puoi toglierlo.":
    "Done: the new Bunch “{0}”, empty, is now open. The old one stays in the list: you can remove it.",
  "Fatto: un login portato nel Bunch nuovo «{1}», ora aperto. Il vecchio resta nell'elenco: puoi toglierlo.":
    "Done: one login carried into the new Bunch “{1}”, now open. The old one stays in the list: you can remove it.",
  "Fatto: {0} login portati nel Bunch nuovo «{1}», ora aperto. Il vecchio resta nell'elenco: puoi toglierlo.":
    "Done: {0} logins carried into the new Bunch “{1}”, now open. The old one stays in the list: you can remove it.",
  "Fatto. Ora condividi con lei il file del Bunch (per esempio in una cartella condivisa): lo aggiunge con «Aggiungi una replica esistente» e lo apre con la SUA password. Al primo ingresso le sarà chiesta l'impronta del fondatore: leggigliela a voce, {0}.":
    "Done. Now share the Bunch's file with them (for example in a shared folder): they add it with “Add an existing replica” and open it with THEIR password. On the first opening they will be asked for the founder's fingerprint: read it to them aloud, {0}.",
  "1 file di morvel in {1}": "1 morvel file in {1}",
  "Questo Bunch è già fra i tuoi («{1}», {0} replica).":
    "This Bunch is already one of yours (“{1}”, {0} replica).",
  "Questo Bunch è già fra i tuoi («{1}», {0} repliche).":
    "This Bunch is already one of yours (“{1}”, {0} replicas).",
  "1 file su Google Drive": "1 file on Google Drive",
  "«{1}»: {0} riparazione proposta": "“{1}”: {0} repair proposed",
  "«{1}»: {0} riparazioni proposte": "“{1}”: {0} repairs proposed",
  "Dove salvo il registro?": "Where should I save the log?",
  "Registro salvato in {0}.": "Log saved to {0}.",
  "Safari può cancellarla": "Safari may delete it",
  "Safari e i browser su iPhone e iPad cancellano i dati di un sito non aperto per circa 7 giorni.":
    "Safari and the browsers on iPhone and iPad delete the data of a site not opened for about 7 days.",
  Persistente: "Persistent",
  "Il browser non la cancella per fare spazio; si perde solo se cancelli i dati del sito.":
    "The browser does not delete it to make room; it is lost only if you clear the site's data.",
  "Non persistente": "Not persistent",
  "Il browser potrebbe cancellarla se il disco si riempie.":
    "The browser might delete it if the disk fills up.",
  "C'è una sola replica, nell'archivio di questo browser: se cancelli i dati del sito, si perdono i login. Crea una replica in un file.":
    "There is a single replica, in this browser's storage: if you clear the site's data, the logins are lost. Create a replica in a file.",
  "C'è una sola replica: se quel disco o quella cartella si perde, si perdono i login. Crea una replica in un altro posto (per esempio su un altro disco o su una chiavetta).":
    "There is a single replica: if that disk or folder is lost, the logins are lost. Create a replica in another place (for example on another disk or a USB stick).",
});
