// The user manual in English, numbered like the Italian one.

export const manualeEn = `# The morvel manual

> Manual version: 3.40

1. [Introduction](#1-introduction)
2. [Getting started](#2-getting-started)
3. [Installation, requirements and settings](#3-installation-requirements-and-settings)
4. [Using the program](#4-using-the-program)
5. [Use cases](#5-use-cases)
6. [Reference](#6-reference)
7. [How it works](#7-how-it-works)
8. [Common problems and solutions](#8-common-problems-and-solutions)
9. [Glossary](#9-glossary)
10. [History of the manual](#10-history-of-the-manual)

## 1. Introduction

morvel keeps your logins (site, user name, password, notes, two-factor codes) in encrypted vaults called **Bunches**. There is no server of morvel's makers: your data lives only in the places you choose.

### 1.1 What a Bunch is

A Bunch is a set of logins encrypted with a password chosen by whoever creates it. It opens only with that password; while it is closed nobody (morvel included) can read it. Logins are decrypted only inside the program and only while the Bunch is open.

### 1.2 Replicas

The same Bunch can live in several places: each copy is a **replica**, complete and equal to the others. A replica can be a \`.morvel\` file in a folder (a folder kept in sync by a cloud service too), a file on Google Drive, or the browser's storage. Replicas are made equal by copying the blocks one of them lacks; copying never needs the password. A replica protects only when it lives somewhere else: two replicas in the same folder are lost together, and morvel says so when you choose where to create one. A replica in the browser's storage shows whether the browser keeps it ("Persistent") or might delete it ("Not persistent", "Safari may delete it").

### 1.3 Who sees what

Every login in a replica file is encrypted. Whoever finds the file can tell that it is a Bunch and how large it is, but not the site names or the passwords. The **Bunch fingerprint** (a short line on its card) tells whether two replicas are the same Bunch; it is not secret.

## 2. Getting started

### 2.1 Creating your first Bunch

On the **Bunch** panel choose "Create a Bunch", give it a name, choose where the first replica goes and a long password you will remember. The password cannot be recovered without the recovery key (see [4.15](#415-the-printable-recovery-key)).

### 2.2 Adding a replica

"Add an existing replica" (in the **Bunch** panel and in the menu) tells morvel about a Bunch file that already exists, for example a copy on another device or on Google Drive. A file that is already a replica, even when reached another way (a linked folder), is not added twice: morvel says it already knows it.

### 2.3 Using your logins

Open the Bunch with its password, then go to **Logins**: search, open a login, copy the user name or the password with one click. The clipboard empties itself after the time chosen in the settings.

### 2.4 Locking and quitting

The padlock button (or **Ctrl+L**) closes the Bunch and wipes its keys from memory. After the chosen idle time the Bunch locks by itself. In the desktop app, right after the lock the interface loads afresh: whatever the page showed or received (passwords, notes, what came from the browser extension) leaves the memory too. If a job is still running, the reload waits for it to end.

## 3. Installation, requirements and settings

### 3.1 Editions

morvel comes as a desktop application (one window with the interface) and as a web app installed from the browser. The interface is the same; what differs is where replicas can live. The web app runs only as a page of its own: shown inside another site's page, it does not start and says so. Whoever serves it also sends the header \`Content-Security-Policy: frame-ancestors 'none'\`, which keeps other sites from framing it at all.

### 3.2 What can be done where

| Feature | Desktop app | Web app |
|---|---|---|
| Replicas as \`.morvel\` files in a folder | yes | yes, where the browser allows folder access |
| Replicas on Google Drive | yes | yes |
| Replicas in the browser's storage | no | yes |
| Browser extension | yes | no |

### 3.3 The single-file version

A Bunch can live in one \`.morvel\` file: the handiest form to copy to a USB stick or to send as a transfer file. The file grows by appending blocks and is never rewritten as a whole in normal use.

### 3.4 The settings

Under **Settings** you choose:

- **Theme**: light, dark or as the system.
- **Language**: Italian or English, for the interface and for this manual.
- **Auto-lock**: after how many idle minutes the open Bunch closes; it does not close while a job runs or a login has unsaved changes.
- **Sync every**: how often the app brings the replicas in line by itself.
- **Private mode**: hides every value until you tap the eye.
- **Known breaches**: checking passwords against lists of stolen passwords.
- **Clear the clipboard**: after how many seconds a copied secret is removed from the clipboard; when the Bunch locks (Ctrl+L or auto-lock) it is removed at once, as long as the clipboard still holds it. When the system does not allow clearing it, morvel tells you.

## 4. Using the program

### 4.1 The Bunch panel

The first screen: one card for each Bunch this device knows, with the state of its replicas, the number of active replicas and when you last opened it. Below the cards, “Is it a Bunch?” tells whether a file (even a forgotten one) is a Bunch, without a password; “Find Bunches…”, in the desktop app, searches a folder for Bunches, even renamed or forgotten ones; “Bunches on Drive…” lists the Bunches morvel sees on Google Drive. When an open Bunch has replicas other devices saw and this one does not link, or this device stands alone, a banner on the card offers “Sort out the replicas…” (also in the card's ⋮ menu): it lists the Bunch's replicas other devices use, to link here or to mark as out of reach from here.

#### 4.1.1 The replica on Google Drive

morvel writes a Google Drive online replica with a busy signal, so that two devices do not write at once. A replica in the Google Drive for desktop folder works too, but Google keeps only the last version of the file when two computers write almost together. So the card of a replica in that folder offers “Switch to Drive online…”: morvel creates a replica on Google Drive online, brings it in line and only then stops using the folder here (its file stays where it is). When the same file is reached both online and through the folder, the card says so and offers “Remove the folder from the list”.

If you copy a replica's file by hand and then add the copy, the two replicas have the same identity: the card says so and offers “New identity for …” for the copy. When morvel takes blocks back from a conflicted copy beside a replica, or from an overwritten version on Google Drive, the card says so: nothing is missing.

To choose Google Drive online as the place of a Bunch or a replica, morvel asks for access to Google once: in the desktop app the browser opens (in the profile where the account is already signed in, if there is one) and, after your consent, the permission stays in the system's keyring, never in the page. From then on access renews by itself. morvel sees only the files it creates or that you open with it. With "Add an existing replica" → "Google Drive (online)" you paste the ID or link of a replica that is already on Drive. The choice shows only when this build of morvel was made with a Google client.

On Linux the permission sits in the Secret Service under the service \`morvel.google-drive\`, one entry per account. As with a kept password ([4.18](#418-unlocking-with-the-systems-verification)), any program that runs as your user can read it there while the keyring is unlocked, and with it reach the Drive files that morvel can reach. To withdraw it, remove morvel's access from your Google account's security page.

#### 4.1.2 The synchronisation panel

The synchronisation button at the top tells whether the replicas are in line, how many wait for changes and whether a synchronisation is running, as the panel and the replica rows do. Press it for the details. When "Sync now" does not reach every replica, the panel stays with the cause and the remedy while morvel retries by itself, until you close it or a synchronisation ends differently.

### 4.2 Logins

The **Logins** view lists the logins of the open Bunch; choose one to see its detail.

#### 4.2.1 Searching

Type in the search box (or press **/**): search ignores case and accents. The search stays while you move between logins, list and table of the same Bunch; opening another Bunch starts with an empty box.

Free words are searched in every value of the login (attributes, code, values and notes of the elements, not the labels) and must all be there; a phrase in double quotes is searched whole; \`-word\` excludes. \`field:text\` searches one attribute (\`org:banca\`), \`field:=text\` asks for exactly that value, \`field:*\` a filled attribute and \`field:""\` an empty one. Dates compare by year, month or day (\`creato>2024\`, \`modificato<2025-06\`); \`stato:obsoleto\`, \`stato:eliminato\`, \`stato:conflitto\` and \`stato:depositato\` pick logins by state. Between two slashes goes a regular expression (\`/^\\d{5}$/\`): when it is not valid an error line shows and the rest of the search still applies. **How to search**, beside the box, sums it all up; **Search by field** opens a form with one condition per attribute and label/value pairs over the elements.

#### 4.2.2 The table

On a wide screen the logins can also be shown as a table, with the columns you choose.

As in the list, from the search box **↓** moves to the table's first row, in the order you see it, **↑** on the first row goes back to the box, and **Enter** opens the row's login.

### 4.3 Creating and editing

**New login** (or the **N** key) opens the editor; **E** edits the open login; **Ctrl+S** saves. Every save is a new version: the earlier ones stay in the history.

### 4.4 Deleting, history and conflicts

Deleting a login removes it from the list, but its history stays in the Bunch. When two devices change the same login at once, both versions are kept and you choose which one stays.

### 4.5 Importing

With a Bunch open, “Import an exported file…” in the ⋮ menu at the top reads a file exported by morvel (JSON or XML, plain, compressed with gzip or in a password ZIP, whose password it asks for, and asks again when it is wrong) and files of older archives too. Before writing anything morvel shows how many logins and items it found, the rows it could not read and the unknown fields; with “Import” the logins are encrypted in the Bunch at once and carried to the other replicas. At the end a notice says how many logins were created, updated or refused.

Logins with the same code are updated instead of duplicated: a new value is added as a new version, nothing is deleted. A file larger than 64 MiB once unpacked is not read. The original file stays where it is: once you have checked, delete it.

#### 4.5.1 Spreadsheets

An Excel or Google sheet can be imported too. In the ⋮ menu, “Download the sheet for importing…” gives an empty workbook: the “info” sheet explains the columns, the “data” sheet has one header row. Fill in one row per login (the description is required, the code optional), save as .xlsx or CSV and import it with “Import an Excel or Google sheet…” (“Import an exported file…” recognises a sheet too).

The green columns are the fixed attributes; every column after them is an item, its header being the label. Items are secret except the clearly visible ones (username, email, url…); to decide yourself, add “(secret)” or “(visible)” to the header. The summary before importing gives numbers only, never values; rows without a description or with an invalid or repeated code are skipped and their numbers given. At most 20000 logins are read per sheet.

After importing morvel reminds you that the sheet holds passwords in clear: destroy it (and empty the bin, Google Drive's too), or keep it only encrypted.

### 4.6 Quitting

If you close the app while a replica has not received the latest changes yet, morvel asks whether to try again before quitting or to quit anyway. Quitting anyway loses nothing: the replicas are brought in line next time. If instead you are editing a login and have not saved it, the question names the login and offers "Save and quit": it saves and closes as soon as the replicas have the change; if the login cannot be saved (a missing description, for example), the app stays open and the form says why.

### 4.7 Deposits

A deposit adds logins to a Bunch without opening it: they are applied at the next opening.

A deposit that would change logins already there is not applied by itself, not even in part: it waits for confirmation, and after the opening a notice says how many deposits are waiting. Once refused, it is not offered again. In a shared Bunch only those who administer it take deposits in: other people's openings leave them alone. “Received deposits” in the ⋮ menu of the open Bunch's card (or “Details” on the notice) lists the deposits taken in and those waiting, by login code and field names, never values: “Confirm” applies one, “Discard” refuses it for good. “Deposit a file without opening…” on a card drops the logins of an import file into that Bunch without its password.

One opening takes in at most 100 deposits and 64 MiB of deposits (those waiting for confirmation count too): the others stay in the folder, untouched, and the notice and “Received deposits” say how many are waiting. A deposit that cannot be applied stays among the received ones with its reason and does not hold up the others. A deposit that would change a login created by another deposit of the same opening waits for confirmation too. If a step of the work after an opening fails, the notice says so and “Details” shows which one and why.

Whoever can write into the folder can also put a deposit key of their own there, to read colleagues' deposits. The device remembers the Bunch's key: whoever administers the Bunch and finds another key in the folder learns it from the notice after opening, and the Bunch's key goes back into the folder; someone depositing without a code then finds two keys and stops. “Deposit a file without opening…” shows the deposit code the deposit is sealed to (or asks for it when the folder holds several keys), and whoever administers the Bunch sees the right one in “Received deposits”: compare them.

### 4.8 Keyboard shortcuts

| Key | Action |
|---|---|
| / | Search the logins |
| Ctrl/⌘ K | Go to the search |
| N | New login |
| E | Edit the open login |
| Ctrl/⌘ S | Save |
| Esc | Back / close |
| Ctrl/⌘ L | Lock the Bunch |
| ? | The list of shortcuts |

### 4.9 All the tips

- Keep at least two replicas in different places.
- Print the recovery key and keep it away from the computer.
- Never send the password together with a Bunch file.

### 4.10 Exporting and deleting replicas and Bunches

Exporting makes a file with the logins: from the ⋮ menu at the top, “Export the logins”, then JSON (to import them again) or XML (for other programs), in a ZIP with a password (AES-256, at least 10 characters), compressed with gzip or plain. A plain file holds the passwords readable by anyone who opens it. “Export…” in the card's ⋮ menu leads to the same choice, which there also offers “Encrypted morvel file”: an encrypted copy of the whole Bunch to carry to another device. Deleting a replica always takes several confirmations: the Bunch's full name typed, a tick and a wait; it is in the replica's menu on the Bunch's card, and shows only when another live replica stays besides the one in use: the Bunch is never left in a single place. “Delete the Bunch…”, at the bottom of the card's ⋮ menu, deletes the whole Bunch from this device: besides the same confirmations it asks for the password and first lists what happens to each replica. Those other devices may use (Google Drive, synced folders, those of MEGA, Seafile and the like too) become a signed tombstone: when another device finds it, its card says so and, once the tombstone is verified with the password (an invited user uses their own), deletes its own replicas too. Only a tombstone signed by someone who administers the Bunch now counts: one from a user who was removed, or who does not administer, is ignored. If a device is left with nothing but tombstones, the Bunch no longer opens: the card says “Deleted elsewhere” and “Remove from the list…” takes it away without writing anything. Replicas that cannot be reached (a folder moved away or a disk not plugged in too) wait and are deleted as soon as they are back, by themselves or with “Try now”. The Bunches deleted from here stay listed at the bottom of the panel, where their tombstones are removed once every device has seen them.

### 4.11 Users

A Bunch can be shared with other people: each has their own user and sees the logins shared with them. “Turn users on (trial)…”, in the open Bunch card's ⋮ menu, makes you the founder without inviting anyone yet: from then on every change of the Bunch is signed with your key, and earlier apps still read it. Whoever wants to join chooses “Ask to join a Bunch” in the list of Bunches: a name, a password of THEIR OWN, and morvel prepares a request code (with no secrets) to send and a fingerprint to read aloud. The inviter opens the Bunch, chooses “Invite…” in the ⋮ menu of its card, pastes the code, compares the fingerprint aloud and approves; in a Bunch with one user the first approval turns users on. Then they share the Bunch's file: the person adds it with “Add an existing replica” and opens it with their own password after checking the founder's fingerprint aloud. “Users…” shows who is in, with permissions and fingerprints; an administrator changes permissions and removes a user (“Revoke…”): the Bunch gets a new key, but what the person already saw may have been copied, so change the passwords of the logins they knew. In a shared Bunch a new login is private to whoever creates it: “Who sees it” on its detail says who reads or edits it, and its owner chooses with “Share…” (taking someone away gives the login a new key). Whoever may only read a login opens its site and its history, but does not edit, duplicate or delete it. The founder can make the logins from before the users private (“Make everyone's logins private…”); a user can leave with their own logins (“Leave the Bunch…”), which go into a new Bunch of their own. Until the founder or an administrator opens the Bunch again, whoever left still holds its current key and reads what is written: “Users…” says so beside their name, and “Revoke…” closes the door on them at once. That opening gives a new key to those who stay, as a revocation does.

### 4.12 Check and repair

"Check and repair…" checks every block of the replicas and puts back those that are missing or damaged, when another replica holds a sound copy. Blocks written by a newer version of morvel, which this one cannot read, stay as they are: the check names them, but they are not damaged and are never repaired. "Save the log" saves the report where you choose (in a browser, among the downloads).

### 4.13 The terminal edition

This edition of morvel has no terminal edition: everything is done in the app's window or in the web app.

### 4.14 Changing the password

"Change the password…" (in the ⋮ menu, with the Bunch open) rewrites the whole Bunch with a new key and the new password, and puts it in place of the old one in every reachable replica. It asks for the current password (not needed if you opened with the recovery key), the new one twice, strong (at least 12 characters and 60 bits), and the "I understand" tick. The history of the logins' versions does not move to the new Bunch. At the end a summary says how many logins moved and, replica by replica, whether it was rewritten or will become a tombstone once reachable: from there it must be added again to the new Bunch. The replicas this device does not synchronise (declared dead or dissociated) lose nothing either: what they hold beyond the rest moves into the new Bunch; a replica that comes back with changes the new Bunch lacks is left as it is, with the previous password, and the summary says so. If users were on, they stay on in the new Bunch, with the founder's same name. The old Bunch stays at the bottom of the panel as “old version (password changed)”. The other devices add a replica of the new Bunch and open it with the new password. The new Bunch has no recovery key: create one at once. If the Bunch has several users the change is not made yet: the message says so.

### 4.15 The printable recovery key

The recovery key opens the Bunch when you forget the password. "Recovery key…" (in the ⋮ menu, with the Bunch open) shows a new 36-character code in groups of 4, with its QR code, on a sheet to print with "Print the sheet": the print holds only the sheet. To activate it, type the code's last group (the key number; lower case, spaces, O for 0 and I or L for 1 are fine) and the Bunch password. Closing without activating discards the code.

If you forget the password: in the open dialog press "I forgot the password: recovery key" and type the sheet's code (dashes and spaces do not count; the line below counts the characters and points out a typing mistake). Once the Bunch is open, morvel has you choose a new password at once.

Only the last key created works: morvel removes the old keys from the replicas it reaches. A replica not reachable now (an unplugged drive, a folder of another device) keeps the old key, and a synchronisation with it can bring it back: so, if such replicas remain, the notice names them and promises nothing more. Only a change of password retires every old sheet.

### 4.16 Two-factor codes

A login can keep the seed of its two-factor codes: morvel shows the current code and the time it has left.

### 4.17 The login check

The login check (the ⋮ menu of the open Bunch's card, or the ⋮ menu at the top: “Login check…”) points out passwords found in lists of stolen passwords (only if you allowed it in Settings, “Known breaches”), passwords repeated in several logins, weak ones, ones entered more than a year ago, and logins with a sign-in address but no two-step verification. Each entry leads to its login; no password is ever shown. For the breaches only the start (5 characters) of each password's hash leaves the device; if that check fails, the rest still shows, with the reason.

### 4.18 Unlocking with the system's verification

Where the system offers a user verification, morvel can keep the Bunch's password in the system's secure store and open the Bunch after the verification. Where no verification is available the option does not show.

On Linux the kept password sits in the Secret Service (GNOME Keyring, KeePassXC, …), in its default collection, under the service \`morvel.biometria\`, one entry per Bunch. The system's verification guards only morvel's own hand-out of it: while that collection is unlocked, any program that runs as your user can read the kept password through the Secret Service, without any verification. Turning “Fingerprint unlock” off in the settings deletes the kept passwords.

### 4.19 The browser extension

The extension for Chrome, Chromium, Edge and Brave asks the open desktop app for logins through a local channel; the data never goes over the internet.

“Connect the browsers” (Settings, card “Browser extension”) writes the file \`app.morvel.json\`, which tells a browser where the morvel program is, into \`~/.local/share/morvel/\` (or \`$XDG_DATA_HOME/morvel/\`), and a copy into the \`NativeMessagingHosts\` folder of each of these browsers whose folder exists under \`~/.config\` (or \`$XDG_CONFIG_HOME\`): \`google-chrome\`, \`chromium\`, \`microsoft-edge\`, \`BraveSoftware/Brave-Browser\`. “Disconnect all” removes the browsers' copies. The local channel is a socket at \`$XDG_RUNTIME_DIR/morvel-browser-<user>\` (without that variable, in \`/tmp/morvel-<uid>/\`, a folder only you can open), and each end checks that the other runs as the same user.

### 4.20 Autofill on the phone

Autofill exists only in the phone edition; on the computer it does nothing.

## 5. Use cases

### 5.1 One computer and a USB stick

Create the Bunch in a file on the computer and a replica on the stick: whenever the stick is plugged in, the replicas are brought in line.

### 5.2 Two computers with a synced folder

Put a replica in the synced folder: each computer adds its blocks and reads the other's. If the syncing service puts back an old copy of the file (yesterday's, say), on opening the Bunch's card says the replica went back in time and how many saves are missing: they come back from a computer that still holds them, at its next synchronisation. Revocations and exits do not go back: every device remembers them and puts them back into the replica.

### 5.3 Computer and phone

A replica on Google Drive bridges the devices.

### 5.4 Sharing with the family

Invite people from the ⋮ menu of the open Bunch's card (“Invite…”, section 4.11): each uses their own password, and the fingerprint is compared aloud.

### 5.5 A transfer file

The transfer file is the whole Bunch in one encrypted file: send it, but never with the password.

## 6. Reference

### 6.1 The fields of a login

| Field | Meaning |
|---|---|
| Title | The login's name in the list |
| Site | The site's address |
| User name | The name you sign in with |
| Password | Secret: shown only on request |
| Notes | Free text |
| Two-factor code | The seed of the timed codes |

### 6.2 The export format

The XML export carries the tag \`morvel-esportazione/1\`; the JSON export is a list of records.

### 6.3 The states of a replica

| State | Meaning |
|---|---|
| In sync | It has every change |
| To sync | It waits for changes: morvel retries by itself |
| Dissociated | This device no longer uses it |
| Deleted | It was replaced by a tombstone |

## 7. How it works

### 7.1 Architecture

The app is one program: a window with the Bunch engine and every screen. The native program only offers file access, Google access, the secure store and the extension.

### 7.2 Data and formats

Every change is a new block, encrypted and named by the fingerprint of its content. Blocks never change: that is why two replicas become equal by copying the ones they lack.

### 7.3 Synchronisation

After every change morvel writes the new block to every reachable replica; those it cannot reach stay to sync and are retried after 2, 5, 15, 30 and 60 seconds, then every minute.

#### 7.3.1 Google Drive for desktop

When two computers write almost together in the same Google Drive for desktop folder, Google keeps only the last version of the file.

#### 7.3.2 Overwritten versions

When a version of a file on Google Drive was overwritten, morvel looks for the lost blocks among the revisions and takes them back.

### 7.4 Security

The password derives the key with Argon2id; blocks are encrypted with XChaCha20-Poly1305. Keys are wiped from memory when the Bunch closes.

#### 7.4.1 Frequently asked questions

- **Can morvel read my logins?** No: without the password the blocks cannot be read.
- **What if I lose the password?** You need the recovery key; without it the logins cannot be recovered.

## 8. Common problems and solutions

### 8.1 A replica stays to sync

Its place cannot be reached (stick unplugged, no network). morvel retries by itself; you can also press "Sync now".

For a replica on Google Drive the reason ends with a word: "(rete)" or "controlla la rete" means Google does not answer and morvel retries by itself; "permesso" means that you must confirm the access to Google (a permission revoked or expired, or another account): press "Try now"; "(quota)" means that your Google Drive is full.

### 8.2 Wrong password

Check Caps Lock and the keyboard's language.

### 8.3 The browser does not copy to the clipboard

Some browsers allow copying only after a click on the page: try again with a click.

### 8.4 The clipboard is not cleared

If the page does not have the focus when the time is up, the browser does not allow clearing the clipboard: morvel tells you and tries again as soon as you are back on the page.

### 8.5 The app does not close at once

A replica still waits for changes: choose "Try again, then quit" or "Quit anyway". With a login edited and not saved, choose "Save and quit", or "Cancel" to go back to the form.

### 8.6 The Bunch locked by itself

That is auto-lock: change its time in the settings or choose "Never".

## 9. Glossary

| Term | Meaning |
|---|---|
| Bunch | An encrypted set of logins |
| Replica | A complete copy of a Bunch in one place |
| Block | An encrypted, unchanging piece of a Bunch |
| Tombstone | What is left of a deleted replica |
| Deposit | Logins added without opening the Bunch |

## 10. History of the manual

- **3.40**: first edition of this manual.
`;
