#pragma once

#include <QString>

namespace startup {

// The folder for this user's lock file and socket: private to the user (a folder of the user's
// own with no access for others, not a symbolic link), so that no other user can have made it,
// read in it or plant anything there. XDG_RUNTIME_DIR when it is such a folder; else the folder
// Qt falls back to (runtime-<user> in the temporary folder), made here when missing; else a
// folder in the user's cache folder. Empty when none of them is usable: then nothing is shared
// between launches, and nothing is written anywhere else (least of all into "/").
QString privateRuntimeFolder();

// Whether `path` is such a private folder of this user's.
bool isPrivateFolder(const QString& path);

} // namespace startup
