#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A small file of the user's own in the configuration folder (a restore token, a setting), read
// and written so that nothing planted at its path is followed or trusted: no symbolic link is
// followed, only a regular file owned by the user that no one else may write is read, nothing
// larger than a limit is read at all, and a write replaces the file by renaming a new one over
// it rather than writing through whatever the path names.
namespace privatefile {

enum class ReadStatus {
    Read,    // the content is the file's
    Missing, // nothing at the path
    Refused, // something is there that is not to be trusted (removed by readPrivateFile)
    Failed,  // it could not be read (left as it is)
};

struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    QByteArray content;
};

// Reads the file at `path` if it is a regular file of this user's, not a symbolic link, not
// writable by group or others, and at most `limit` bytes long. Anything else at the path (a
// link, a file of another owner, one others may write, a larger one, a FIFO) is removed, so that a
// fresh one takes its place, and reported as Refused; a folder is left alone.
ReadResult readPrivateFile(const QString& path, qint64 limit);

// Writes `content` into a new file of mode 0600 beside `path` and renames it over `path` (a link
// there is replaced, never followed). Makes the folder (0700) when missing. False on failure.
bool writePrivateFile(const QString& path, const QByteArray& content);

// Removes whatever entry is at `path` (a link itself, not its target). False if one stays.
bool removePrivateFile(const QString& path);

} // namespace privatefile
