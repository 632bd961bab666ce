// The user manual in Italian. Section numbers are part of the interface:
// screens link to them, and the English manual keeps the same numbering.

export const manualeIt = `# Manuale di morvel

> Versione del manuale: 3.40

1. [Introduzione](#1-introduzione)
2. [Per cominciare](#2-per-cominciare)
3. [Installazione, requisiti e impostazioni](#3-installazione-requisiti-e-impostazioni)
4. [Uso del programma](#4-uso-del-programma)
5. [Casi d'uso](#5-casi-duso)
6. [Riferimento](#6-riferimento)
7. [Come funziona](#7-come-funziona)
8. [Problemi comuni e soluzioni](#8-problemi-comuni-e-soluzioni)
9. [Glossario](#9-glossario)
10. [Storia del manuale](#10-storia-del-manuale)

## 1. Introduzione

morvel conserva i tuoi login (sito, nome utente, password, note, codici a due fattori) in cassaforti cifrate chiamate **Bunch**. Non c'è un server di chi ha fatto morvel: i dati stanno solo nei posti che scegli tu.

### 1.1 Che cos'è un Bunch

Un Bunch è un mazzo di login cifrato con una password che sceglie chi lo crea. Si apre solo con quella password; mentre è chiuso, nessuno (nemmeno morvel) può leggerne il contenuto. I login si leggono soltanto dentro il programma e soltanto mentre il Bunch è aperto.

### 1.2 Repliche

Lo stesso Bunch può stare in più posti: ogni copia è una **replica**, completa e alla pari delle altre. Una replica può essere un file \`.morvel\` in una cartella (anche una cartella sincronizzata da un servizio cloud), un file su Google Drive o l'archivio del browser. Le repliche si allineano copiando i blocchi che a una mancano: per copiare non serve la password. Una replica protegge solo se sta in un altro posto: due repliche nella stessa cartella si perdono insieme, e morvel lo dice quando scegli dove crearla. Una replica nell'archivio del browser mostra se il browser la conserva («Persistente») o se potrebbe cancellarla («Non persistente», «Safari può cancellarla»).

### 1.3 Chi vede cosa

Nei file delle repliche ogni login è cifrato. Chi trova un file vede che è un Bunch e quanto è grande, ma non i nomi dei siti né le password. L'**impronta del Bunch** (una riga corta mostrata sulla sua scheda) dice se due repliche sono lo stesso Bunch; non è segreta.

## 2. Per cominciare

### 2.1 Creare il primo Bunch

Dal pannello **Bunch** scegli «Crea un Bunch», dagli un nome, scegli dove tenere la prima replica e una password lunga che ricordi. La password non si può recuperare senza la chiave di recupero (vedi [4.15](#415-la-chiave-di-recupero-stampabile)).

### 2.2 Aggiungere una replica

«Aggiungi una replica esistente» (nel pannello **Bunch** e nel menu) fa conoscere a morvel un file del Bunch che c'è già, per esempio una copia su un altro dispositivo o su Google Drive. Un file che è già una replica, anche raggiunto per un'altra strada (una cartella collegata), non viene aggiunto una seconda volta: morvel dice che lo conosce già.

### 2.3 Usare i login

Apri il Bunch con la password, poi vai su **Login**: cerca, apri un login, copia il nome utente o la password con un clic. Gli appunti si svuotano da soli dopo il tempo scelto nelle impostazioni.

### 2.4 Bloccare e uscire

Il pulsante con il lucchetto (o **Ctrl+L**) chiude il Bunch e cancella dalla memoria le sue chiavi. Dopo il tempo di inattività scelto, il Bunch si blocca da solo. Nell'app per il desktop, subito dopo il blocco l'interfaccia si ricarica da capo: così se ne va dalla memoria anche tutto quello che la pagina aveva mostrato o ricevuto (password, note, quanto arrivato dall'estensione del browser). Se c'è ancora un lavoro in corso, la ricarica aspetta che finisca.

## 3. Installazione, requisiti e impostazioni

### 3.1 Edizioni

morvel esiste come applicazione desktop (una finestra con l'interfaccia) e come web app che si installa dal browser. L'interfaccia è la stessa; cambia dove possono stare le repliche. La web app funziona solo come pagina a sé: mostrata dentro la pagina di un altro sito, non parte e lo dice. Chi la pubblica manda anche l'intestazione \`Content-Security-Policy: frame-ancestors 'none'\`, che impedisce del tutto agli altri siti di incorniciarla.

### 3.2 Cosa si può fare dove

| Funzione | App desktop | Web app |
|---|---|---|
| Repliche in file \`.morvel\` in una cartella | sì | sì, dove il browser permette l'accesso alle cartelle |
| Repliche su Google Drive | sì | sì |
| Repliche nell'archivio del browser | no | sì |
| Estensione del browser | sì | no |

### 3.3 La versione in un solo file

Un Bunch può stare in un solo file \`.morvel\`: è la forma più comoda da copiare su una chiavetta o da mandare come file di trasferimento. Il file cresce aggiungendo blocchi in coda e non viene mai riscritto per intero durante l'uso normale.

### 3.4 Le impostazioni

Dalla voce **Impostazioni** scegli:

- **Tema**: chiaro, scuro o come il sistema.
- **Lingua**: italiano o inglese, per l'interfaccia e per questo manuale.
- **Blocco automatico**: dopo quanti minuti senza attività il Bunch aperto si chiude; non si chiude mentre un lavoro è in corso o un login ha modifiche non salvate.
- **Sincronizza ogni**: ogni quanto l'app allinea da sola le repliche.
- **Modalità riservata**: nasconde tutti i valori finché non tocchi l'occhio.
- **Violazioni note**: il controllo delle password negli elenchi di password rubate.
- **Svuota gli appunti**: dopo quanti secondi un valore segreto copiato viene tolto dagli appunti; quando il Bunch si blocca (Ctrl+L o blocco automatico) viene tolto subito, sempre che gli appunti lo contengano ancora. Se il sistema non permette di svuotarli, morvel te lo dice.

## 4. Uso del programma

### 4.1 Il pannello dei Bunch

È la prima schermata: una scheda per ogni Bunch che questo dispositivo conosce, con lo stato delle sue repliche, il numero di repliche attive e quando l'hai aperto l'ultima volta. Sotto le schede, «È un Bunch?» dice se un file (anche dimenticato) è un Bunch, senza password; «Cerca i Bunch…», nell'app desktop, cerca in una cartella i Bunch, anche rinominati o dimenticati; «Bunch su Drive…» elenca i Bunch che morvel vede su Google Drive. Quando un Bunch aperto ha repliche viste da altri dispositivi e non collegate qui, o questo dispositivo resta isolato, un avviso sulla scheda propone «Sistema le repliche…» (anche nel menu ⋮ della scheda): elenca le repliche del Bunch che altri dispositivi usano, da collegare qui o da segnare come non raggiungibili da qui.

#### 4.1.1 La replica su Google Drive

Una replica su Google Drive online è scritta da morvel con un segnale di occupato, così due dispositivi non scrivono insieme. Una replica nella cartella di Google Drive per il desktop funziona, ma Google tiene solo l'ultima versione del file se due computer scrivono quasi insieme. Per questo la scheda di una replica in quella cartella propone «Passa a Drive online…»: morvel crea una replica su Google Drive online, la allinea e solo allora smette di usare qui la cartella (il file resta dov'è). Se lo stesso file è raggiunto sia online sia dalla cartella, la scheda lo dice e propone «Togli la cartella dall'elenco».

Se copi a mano il file di una replica e poi aggiungi la copia, le due repliche hanno la stessa identità: la scheda lo dice e propone «Identità nuova per …» per la copia. Quando morvel riprende dei blocchi da una copia in conflitto accanto a una replica, o da una versione sovrascritta su Google Drive, la scheda lo dice: non manca nulla.

Per scegliere Google Drive online come posto di un Bunch o di una replica, morvel chiede l'accesso a Google una volta: nell'app desktop si apre il browser (nel profilo dove l'account è già collegato, se c'è) e, dopo il consenso, il permesso resta nel portachiavi del sistema, mai nella pagina. Da lì in poi l'accesso si rinnova da solo. morvel vede solo i file che crea lui o che apri con lui. Con «Aggiungi una replica esistente» → «Google Drive (online)» incolli l'ID o il link di una replica che sta già su Drive. L'opzione compare solo se questa versione di morvel è stata costruita con un client Google.

Su Linux il permesso sta nel Secret Service sotto il servizio \`morvel.google-drive\`, una voce per account. Come per una password conservata ([4.18](#418-sblocco-con-verifica-del-sistema)), qualsiasi programma che gira col tuo utente può leggerlo lì finché il portachiavi è sbloccato, e con esso raggiungere i file di Drive che morvel raggiunge. Per ritirarlo, togli l'accesso di morvel dalla pagina di sicurezza del tuo account Google.

#### 4.1.2 Il pannello di sincronizzazione

Il pulsante di sincronizzazione in alto dice se le repliche sono allineate, quante aspettano delle modifiche e se un allineamento è in corso, come il pannello e le righe delle repliche. Premendolo vedi i dettagli. Quando «Sincronizza ora» non raggiunge tutte le repliche, il pannello resta con la causa e il rimedio anche mentre morvel riprova da solo, finché non lo chiudi o un allineamento finisce diversamente.

### 4.2 I login

La vista **Login** elenca i login del Bunch aperto; scegline uno per vederne il dettaglio.

#### 4.2.1 Cercare

Scrivi nella casella di ricerca (o premi **/**): la ricerca ignora maiuscole e accenti. La ricerca resta mentre ti sposti fra login, elenco e tabella dello stesso Bunch; aprendo un altro Bunch si riparte dalla casella vuota.

Le parole libere si cercano in ogni valore del login (attributi, codice, valori e note degli elementi, non le etichette) e devono esserci tutte; una frase fra virgolette si cerca intera; \`-parola\` esclude. \`campo:testo\` cerca in un solo attributo (\`org:banca\`), \`campo:=testo\` vuole esattamente quel valore, \`campo:*\` un attributo pieno e \`campo:""\` uno vuoto. Le date si confrontano per anno, mese o giorno (\`creato>2024\`, \`modificato<2025-06\`); \`stato:obsoleto\`, \`stato:eliminato\`, \`stato:conflitto\` e \`stato:depositato\` scelgono i login per stato. Fra due barre si scrive un'espressione regolare (\`/^\\d{5}$/\`): se non è valida compare una riga d'errore e il resto della ricerca vale lo stesso. **Come si cerca**, accanto alla casella, riassume tutto; **Ricerca per campo** apre un modulo con una condizione per attributo e coppie etichetta/valore sugli elementi.

#### 4.2.2 La tabella

Su uno schermo largo i login si possono vedere anche come tabella, con le colonne che scegli.

Come nell'elenco, dalla casella di ricerca **↓** porta alla prima riga della tabella, nell'ordine in cui la vedi, **↑** sulla prima riga torna alla casella e **Invio** apre il login della riga.

### 4.3 Creare e modificare

**Nuovo login** (o il tasto **N**) apre l'editor; **E** modifica il login aperto; **Ctrl+S** salva. Ogni salvataggio è una nuova versione: le precedenti restano nella storia.

### 4.4 Eliminare, storia e conflitti

Eliminare un login lo toglie dall'elenco, ma la sua storia resta nel Bunch. Se due dispositivi modificano lo stesso login insieme, entrambe le versioni si conservano e puoi scegliere quale tenere.

### 4.5 Importare

Con un Bunch aperto, dal menu ⋮ in alto, «Importa un file esportato…» legge un file esportato da morvel (JSON o XML, in chiaro, compresso con gzip o in uno ZIP con password, che viene chiesta e, se sbagliata, chiesta di nuovo) e anche i file di archivi più vecchi. Prima di scrivere qualcosa morvel mostra quanti login ed elementi ha trovato, le righe che non ha potuto leggere e i campi sconosciuti; con «Importa» i login vengono cifrati subito nel Bunch e portati alle altre repliche. Alla fine un avviso dice quanti login sono stati creati, aggiornati o rifiutati.

I login con lo stesso codice si aggiornano invece di duplicarsi: un valore nuovo si aggiunge come nuova versione, nulla si cancella. Un file che una volta decompresso supera 64 MiB non viene letto. Il file originale resta dov'è: quando hai controllato, cancellalo.

#### 4.5.1 Fogli di calcolo

Si può importare anche un foglio Excel o Google. Dal menu ⋮, «Scarica il foglio per importare…» dà un foglio vuoto: il foglio «info» spiega le colonne, il foglio «data» ha una riga di intestazioni. Compila una riga per login (la descrizione è obbligatoria, il codice facoltativo), salva come .xlsx o CSV e importalo con «Importa un foglio Excel o Google…» (anche «Importa un file esportato…» riconosce un foglio).

Le colonne verdi sono gli attributi fissi; ogni colonna dopo è un elemento, con l'intestazione come etichetta. Gli elementi sono segreti tranne quelli chiaramente visibili (username, email, url…); per decidere tu, aggiungi all'intestazione «(segreto)» o «(visibile)». Il riepilogo prima dell'importazione dà solo numeri, mai i valori; le righe senza descrizione o con un codice non valido o ripetuto si saltano e se ne danno i numeri. Si leggono al massimo 20000 login per foglio.

Dopo l'importazione morvel ricorda che il foglio contiene le password in chiaro: distruggilo (e svuota il cestino, anche quello di Google Drive), oppure conservalo solo cifrato.

### 4.6 Uscire

Se chiudi l'app mentre una replica non ha ancora ricevuto le ultime modifiche, morvel chiede se riprovare ad allinearla prima di uscire o uscire comunque. Uscendo comunque non si perde nulla: le repliche si allineano la volta dopo. Se invece stai modificando un login e non l'hai salvato, la domanda dice quale login e offre «Salva ed esci»: salva e chiude appena le repliche hanno la modifica; se il login non si può salvare (per esempio manca la descrizione), l'app resta aperta e il modulo dice perché.

### 4.7 Depositi

Un deposito permette di aggiungere login a un Bunch senza aprirlo: vengono applicati alla prossima apertura.

Un deposito che cambierebbe login che ci sono già non si applica da solo, nemmeno in parte: aspetta la conferma, e dopo l'apertura un avviso dice quanti depositi aspettano. Rifiutato, non viene più proposto. In un Bunch condiviso i depositi li accoglie solo chi lo amministra: le aperture degli altri non li toccano. «Depositi ricevuti» nel menu ⋮ della scheda del Bunch aperto (o «Dettagli» sull'avviso) elenca i depositi accolti e quelli in attesa, per codice del login e nomi dei campi, mai i valori: «Conferma» ne applica uno, «Scarta» lo rifiuta per sempre. «Deposita un file senza aprire…» su una scheda lascia nel Bunch i login di un file da importare, senza la sua password.

Un'apertura accoglie al più 100 depositi e 64 MiB di depositi (contando anche quelli in attesa di conferma): gli altri restano nella cartella, intatti, e l'avviso e «Depositi ricevuti» dicono quanti aspettano. Un deposito che non si riesce ad applicare resta fra i ricevuti con il motivo e non ferma gli altri. Aspetta la conferma anche un deposito che cambierebbe un login creato da un altro deposito della stessa apertura. Se un passo del lavoro dopo l'apertura non riesce, l'avviso lo dice e «Dettagli» mostra quale e perché.

Chi può scrivere nella cartella può anche metterci una chiave di deposito sua, per leggere i depositi dei colleghi. Il dispositivo ricorda la chiave del Bunch: chi lo amministra, se nella cartella ne trova un'altra, lo sa dall'avviso dopo l'apertura e la sua chiave torna nella cartella; chi deposita senza codice trova allora due chiavi e si ferma. «Deposita un file senza aprire…» mostra il codice di deposito a cui sigilla il deposito (o lo chiede, se la cartella ha più chiavi), e chi amministra il Bunch vede quello giusto in «Depositi ricevuti»: confrontateli.

### 4.8 Scorciatoie da tastiera

| Tasto | Azione |
|---|---|
| / | Cerca nei login |
| Ctrl/⌘ K | Vai alla ricerca |
| N | Nuovo login |
| E | Modifica il login aperto |
| Ctrl/⌘ S | Salva |
| Esc | Indietro / chiudi |
| Ctrl/⌘ L | Blocca il Bunch |
| ? | L'elenco delle scorciatoie |

### 4.9 Tutti i consigli

- Tieni almeno due repliche in posti diversi.
- Stampa la chiave di recupero e conservala lontano dal computer.
- Non mandare mai la password insieme a un file del Bunch.

### 4.10 Esportare e cancellare repliche e Bunch

L'esportazione crea un file con i login: dal menu ⋮ in alto, «Esporta i login», poi JSON (per reimportarli) o XML (per altri programmi), in un ZIP con password (AES-256, almeno 10 caratteri), compresso con gzip o in chiaro. Il file in chiaro contiene le password leggibili da chiunque lo apra. Anche «Esporta…» nel menu ⋮ della scheda porta alla stessa scelta, che lì offre pure «File morvel cifrato»: una copia cifrata dell'intero Bunch da portare su un altro dispositivo. Cancellare una replica chiede sempre diverse conferme: il nome del Bunch scritto per intero, una spunta e un'attesa; è nel menu della replica, sulla scheda del Bunch, e compare solo quando, oltre alla replica in uso, ne resta almeno un'altra viva: il Bunch non resta mai in un posto solo. «Cancella il Bunch…», in fondo al menu ⋮ della scheda, cancella il Bunch intero da questo dispositivo: oltre alle stesse conferme chiede la password e, prima, elenca cosa succede a ogni replica. Quelle che altri dispositivi possono usare (Google Drive, cartelle sincronizzate, anche quelle di MEGA, Seafile e simili) diventano una lapide firmata: quando un altro dispositivo la trova, la scheda lo dice e, dopo aver verificato la lapide con la password (chi è stato invitato usa la sua), cancella anche le sue repliche. Vale solo una lapide firmata da chi amministra il Bunch adesso: quella di chi è stato tolto, o di chi non amministra, viene ignorata. Se su un dispositivo restano solo lapidi, il Bunch non si apre più: la scheda dice «Cancellato altrove» e «Togli dall'elenco…» lo toglie senza scrivere nulla. Le repliche non raggiungibili (anche una cartella spostata o un disco non collegato) restano in attesa e si cancellano appena tornano, da sole o con «Riprova ora». I Bunch cancellati da qui restano elencati in fondo al pannello, da dove si tolgono le lapidi quando tutti i dispositivi l'hanno vista.

### 4.11 Utenti

Un Bunch può essere condiviso con altre persone: ognuna ha il suo utente e vede i login condivisi con lei. «Attiva gli utenti (prova)…», nel menu ⋮ della scheda del Bunch aperto, fa di te il fondatore senza invitare ancora nessuno: da lì ogni modifica del Bunch è firmata con la tua chiave, e le app di prima continuano a leggerlo. Chi vuole entrare sceglie «Chiedi di entrare in un Bunch» nell'elenco dei Bunch: un nome, una password SUA, e morvel prepara un codice di richiesta (senza segreti) da mandare e un'impronta da leggere a voce. Chi invita apre il Bunch, sceglie «Invita…» nel menu ⋮ della sua scheda, incolla il codice, confronta a voce l'impronta e approva; in un Bunch con un solo utente la prima approvazione attiva gli utenti. Poi condivide il file del Bunch: la persona lo aggiunge con «Aggiungi una replica esistente» e lo apre con la sua password dopo aver controllato a voce l'impronta del fondatore. «Utenti…» mostra chi c'è, con permessi e impronte; chi amministra cambia i permessi e toglie un utente («Revoca…»): il Bunch riceve una chiave nuova, ma quello che la persona ha già visto può averlo copiato, quindi cambia le password dei login che conosceva. In un Bunch condiviso un login nuovo è privato di chi lo crea: «Chi lo vede» nel suo dettaglio dice chi lo legge o lo modifica, e il proprietario sceglie con «Condividi…» (togliere qualcuno dà al login una chiave nuova). Chi può solo leggere un login ne apre il sito e la cronologia, ma non lo modifica, non lo duplica e non lo elimina. Il fondatore può rendere privati i login di prima degli utenti («Rendi privati i login di tutti…»); un utente può uscire portando via i suoi login («Esci dal Bunch…»), che vanno in un Bunch nuovo tutto suo. Finché il fondatore o chi amministra non riapre il Bunch, chi è uscito ha ancora la chiave attuale e legge quello che si scrive: «Utenti…» lo dice accanto al suo nome, e «Revoca…» gli chiude subito la porta. Quella riapertura dà una chiave nuova a chi resta, come una revoca.

### 4.12 Verifica e ripara

«Verifica e ripara…» controlla ogni blocco delle repliche e rimette al loro posto quelli che mancano o sono guasti, quando un'altra replica ne ha una copia sana. I blocchi scritti da una versione più nuova di morvel, che questa non sa leggere, restano come sono: la verifica li nomina, ma non sono guasti e non si riparano. «Salva il registro» salva il resoconto dove scegli (nel browser, fra i download).

### 4.13 L'edizione da terminale

Questa edizione di morvel non ha un'edizione da terminale: tutto si fa dalla finestra dell'app o dalla web app.

### 4.14 Cambiare la password

«Cambia la password…» (nel menu ⋮, con il Bunch aperto) riscrive tutto il Bunch con una chiave nuova e la password nuova, e lo mette al posto del vecchio in ogni replica raggiungibile. Chiede la password di adesso (non serve se hai aperto con la chiave di recupero), la nuova due volte, robusta (almeno 12 caratteri e 60 bit), e la spunta «Ho capito». La storia delle versioni dei login non passa nel Bunch nuovo. Alla fine un riepilogo dice quanti login sono passati e, replica per replica, se è stata riscritta o se diventerà lapide appena raggiungibile: da lì va aggiunta di nuovo al Bunch nuovo. Anche le repliche che questo dispositivo non sincronizza (dichiarate morte o dissociate) non perdono nulla: quello che hanno in più passa nel Bunch nuovo; una replica che torna con modifiche che il Bunch nuovo non ha resta com'è, con la password di prima, e il riepilogo lo dice. Se gli utenti erano attivi, nel Bunch nuovo lo restano, con lo stesso nome del fondatore. Il Bunch vecchio resta in fondo al pannello come «vecchia versione (password cambiata)». Gli altri dispositivi aggiungono una replica del Bunch nuovo e lo aprono con la password nuova. Il Bunch nuovo non ha una chiave di recupero: creane una subito. Se il Bunch ha più utenti il cambio non si fa ancora: il messaggio lo dice.

### 4.15 La chiave di recupero stampabile

La chiave di recupero apre il Bunch se dimentichi la password. «Chiave di recupero…» (nel menu ⋮, con il Bunch aperto) mostra un codice nuovo di 36 caratteri in gruppi di 4, con il suo QR, su un foglio da stampare con «Stampa il foglio»: la stampa contiene solo il foglio. Per attivarla riscrivi l'ultimo gruppo del codice (il numero della chiave; maiuscole, spazi, O per 0 e I o L per 1 vanno bene) e la password del Bunch. Chiudendo senza attivare il codice sparisce.

Se dimentichi la password: nel dialogo di apertura premi «Ho dimenticato la password: chiave di recupero» e scrivi il codice del foglio (i trattini e gli spazi non contano; la riga sotto conta i caratteri e segnala un errore di battitura). Aperto il Bunch, morvel ti fa scegliere subito una password nuova.

Vale solo l'ultima chiave creata: morvel toglie le chiavi vecchie dalle repliche che raggiunge. Una replica che ora non si raggiunge (una chiavetta staccata, una cartella di un altro dispositivo) tiene la chiave vecchia, e una sincronizzazione con lei può riportarla: per questo, se restano repliche così, l'avviso le nomina e non promette altro. Solo un cambio della password mette fuori uso ogni foglio vecchio.

### 4.16 Codici a due fattori

Un login può conservare il seme dei codici a due fattori: morvel mostra il codice del momento e il tempo che gli resta.

### 4.17 Il controllo dei login

Il controllo dei login (menu ⋮ della scheda del Bunch aperto, o menu ⋮ in alto: «Controllo dei login…») segnala le password presenti negli elenchi di password rubate (solo se l'hai permesso in Impostazioni, «Violazioni note»), quelle ripetute in più login, quelle deboli, quelle inserite più di un anno fa e i login con un indirizzo d'accesso ma senza verifica in due passaggi. Ogni voce porta al suo login; nessuna password viene mostrata. Per le violazioni esce solo l'inizio (5 caratteri) dell'impronta di ogni password; se quel controllo non riesce, il resto si vede lo stesso, con il motivo.

### 4.18 Sblocco con verifica del sistema

Dove il sistema offre una verifica dell'utente, morvel può conservare la password del Bunch nel deposito sicuro del sistema e aprirlo dopo la verifica. Sul sistema senza verifica disponibile l'opzione non compare.

Su Linux la password conservata sta nel Secret Service (GNOME Keyring, KeePassXC, …), nella sua raccolta predefinita, sotto il servizio \`morvel.biometria\`, una voce per Bunch. La verifica del sistema protegge solo la consegna che ne fa morvel: finché quella raccolta è sbloccata, qualsiasi programma che gira col tuo utente può leggere la password conservata attraverso il Secret Service, senza alcuna verifica. Spegnere «Sblocco con l'impronta» nelle impostazioni cancella le password conservate.

### 4.19 L'estensione del browser

L'estensione per Chrome, Chromium, Edge e Brave chiede i login all'app desktop aperta, attraverso un canale locale; i dati non passano da internet.

«Collega i browser» (Impostazioni, scheda «Estensione del browser») scrive il file \`app.morvel.json\`, che dice a un browser dove sta il programma morvel, in \`~/.local/share/morvel/\` (o \`$XDG_DATA_HOME/morvel/\`), e una copia nella cartella \`NativeMessagingHosts\` di ognuno di questi browser la cui cartella esiste sotto \`~/.config\` (o \`$XDG_CONFIG_HOME\`): \`google-chrome\`, \`chromium\`, \`microsoft-edge\`, \`BraveSoftware/Brave-Browser\`. «Scollega tutto» toglie le copie dei browser. Il canale locale è un socket in \`$XDG_RUNTIME_DIR/morvel-browser-<utente>\` (senza quella variabile, in \`/tmp/morvel-<uid>/\`, una cartella che solo tu puoi aprire), e ciascun capo controlla che l'altro giri con lo stesso utente.

### 4.20 Riempimento automatico sul telefono

Il riempimento automatico esiste solo nell'edizione per telefono; sul computer non fa nulla.

## 5. Casi d'uso

### 5.1 Un computer e una chiavetta

Crea il Bunch in un file sul computer e una replica sulla chiavetta: quando la chiavetta è collegata, le repliche si allineano.

### 5.2 Due computer con una cartella sincronizzata

Metti una replica nella cartella sincronizzata: ogni computer aggiunge i suoi blocchi e legge quelli dell'altro. Se il servizio che sincronizza rimette una copia vecchia del file (per esempio quella di ieri), all'apertura la scheda del Bunch dice che la replica è tornata indietro nel tempo e quanti salvataggi mancano: tornano da un computer che li ha ancora, alla sua prossima sincronizzazione. Revoche e uscite non tornano indietro: ogni dispositivo le ricorda e le rimette nella replica.

### 5.3 Computer e telefono

Una replica su Google Drive fa da ponte fra i dispositivi.

### 5.4 Condividere con la famiglia

Invita le persone dal menu ⋮ della scheda del Bunch aperto («Invita…», sezione 4.11): ognuna usa la propria password, e l'impronta si confronta a voce.

### 5.5 Un file di trasferimento

Il file di trasferimento è il Bunch intero in un solo file cifrato: mandalo, ma la password mai insieme.

## 6. Riferimento

### 6.1 I campi di un login

| Campo | Significato |
|---|---|
| Titolo | Il nome del login nell'elenco |
| Sito | L'indirizzo del sito |
| Nome utente | Il nome con cui accedi |
| Password | Segreta: mostrata solo a richiesta |
| Note | Testo libero |
| Codice a due fattori | Il seme dei codici a tempo |

### 6.2 Il formato di esportazione

L'esportazione XML porta l'etichetta \`morvel-esportazione/1\`; l'esportazione JSON è un elenco di record.

### 6.3 Gli stati di una replica

| Stato | Significato |
|---|---|
| Allineata | Ha tutte le modifiche |
| Da allineare | Aspetta delle modifiche: morvel riprova da solo |
| Dissociata | Questo dispositivo non la usa più |
| Cancellata | È stata sostituita da una lapide |

## 7. Come funziona

### 7.1 Architettura

L'app è un solo programma: una finestra con il motore dei Bunch e tutte le schermate. Il programma nativo offre solo l'accesso ai file, l'accesso a Google, il deposito sicuro e l'estensione.

### 7.2 Dati e formati

Ogni modifica è un blocco nuovo, cifrato e chiamato con l'impronta del suo contenuto. I blocchi non cambiano mai: per questo due repliche si allineano copiando quelli che mancano.

### 7.3 Sincronizzazione

Dopo ogni modifica morvel scrive il blocco nuovo su tutte le repliche raggiungibili; quelle che non raggiunge restano da allineare e vengono riprovate dopo 2, 5, 15, 30 e 60 secondi, poi ogni minuto.

#### 7.3.1 Google Drive per il desktop

Se due computer scrivono quasi insieme nella stessa cartella di Google Drive per il desktop, Google tiene solo l'ultima versione del file.

#### 7.3.2 Versioni sovrascritte

Quando una versione di un file su Google Drive è stata sovrascritta, morvel cerca i blocchi persi fra le revisioni e li riprende.

### 7.4 Sicurezza

La password deriva la chiave con Argon2id; i blocchi sono cifrati con XChaCha20-Poly1305. Le chiavi si cancellano dalla memoria quando il Bunch si chiude.

#### 7.4.1 Domande frequenti

- **morvel può leggere i miei login?** No: senza la password i blocchi non si leggono.
- **Cosa succede se perdo la password?** Serve la chiave di recupero; senza, i login non si recuperano.

## 8. Problemi comuni e soluzioni

### 8.1 Una replica resta da allineare

Il posto non è raggiungibile (chiavetta staccata, rete assente). morvel riprova da solo; puoi anche premere «Sincronizza ora».

Per una replica su Google Drive il motivo finisce con una parola: «(rete)» o «controlla la rete» vuol dire che Google non risponde e morvel riprova da solo; «permesso» vuol dire che l'accesso a Google va confermato da te (permesso revocato o scaduto, oppure un altro account): premi «Riprova ora»; «(quota)» vuol dire che il tuo Google Drive è pieno.

### 8.2 Password sbagliata

Controlla il blocco delle maiuscole e la lingua della tastiera.

### 8.3 Il browser non copia negli appunti

Alcuni browser permettono di copiare solo dopo un clic sulla pagina: riprova con un clic.

### 8.4 Gli appunti non si svuotano

Se la pagina non ha il fuoco quando scade il tempo, il browser non permette di svuotare gli appunti: morvel te lo dice e ci riprova appena torni sulla pagina.

### 8.5 L'app non si chiude subito

Una replica aspetta ancora delle modifiche: scegli «Riprova e poi esci» o «Esci comunque». Se c'è un login modificato e non salvato, scegli «Salva ed esci» o «Annulla» per tornare al modulo.

### 8.6 Il Bunch si è bloccato da solo

È il blocco automatico: cambia il tempo nelle impostazioni o scegli «Mai».

## 9. Glossario

| Termine | Significato |
|---|---|
| Bunch | Un mazzo di login cifrato |
| Replica | Una copia completa di un Bunch in un posto |
| Blocco | Un pezzo cifrato e immutabile di un Bunch |
| Lapide | Ciò che resta di una replica cancellata |
| Deposito | Login aggiunti senza aprire il Bunch |

## 10. Storia del manuale

- **3.40**: prima edizione di questo manuale.
`;
