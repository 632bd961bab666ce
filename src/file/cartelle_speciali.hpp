#pragma once
// Folders the place choice proposes or recognises: folders kept by the
// Google Drive desktop client, and the app's own folder for Bunches.
// Any thread; nothing here holds a resource past its return.

#include <string>
#include <vector>

namespace morvel {

// True when `percorso` lies inside a folder of the Google Drive desktop
// client: its macOS mount name, or an ancestor (or the path itself) holding
// the client's ".tmp.driveupload" or ".tmp.drivedownload" folder. A relative
// path is looked at from the current folder. Never fails.
bool in_cartella_google_drive(const std::string &percorso);

// Root folders of the Drive client on drive letters. This system has no drive
// letters, so there are none.
std::vector<std::string> cartelle_drive();

// The app's own folder for Bunches, "{dati}/app.morvel.desktop/bunch", where
// {dati} is $XDG_DATA_HOME when it is absolute, else ~/.local/share. Created
// (0700) with every missing folder above it. Refused, naming it, when that
// path is not UTF-8 text.
std::string cartella_telefono();

} // namespace morvel
