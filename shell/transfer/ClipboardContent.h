#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstddef>
#include <vector>

// One format of a clipboard content, kept as the owner offered it: its name (a MIME type or an
// X11 target), the type and unit size its owner answered with, and the bytes, never converted.
struct ClipboardFormat {
    QByteArray name;
    QByteArray type;
    int unitBits = 8;
    QByteArray data;

    bool operator==(const ClipboardFormat&) const = default;
};
using ClipboardContent = std::vector<ClipboardFormat>;

// What every clipboard layer agrees on about a content it reads, saves or serves.
namespace clipboardcontent {

// A clipboard that offers more formats than this is cut short: each format read needs a
// property (X11) or a pipe (Wayland) of its own.
inline constexpr std::size_t maxFormats = 64;

// The most a saved content may hold, every format together: 64 MiB, several times a screenshot
// of a 4K screen in two image formats. A larger clipboard is not saved (and so not taken): the
// number is typed instead.
inline constexpr qsizetype maxSavedBytes = qsizetype(64) << 20;

// Whether the name is one of the targets an X11 owner lists that describe the selection or
// act on it (TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS, DELETE, ...): no content, and some of
// them change the owner's state when asked for, so they are never read.
bool isSelectionTarget(const QByteArray& name);

// Whether the format is worth saving: content with bytes. Offered empty, a format could be the
// one a program picks, and paste nothing.
bool isContent(const ClipboardFormat& format);

// The content without what isContent() leaves out, in the owner's order.
ClipboardContent contentOnly(ClipboardContent content);

// Appends what a read brought to a format's data, unless that would take the data past
// maxSavedBytes: false then, and nothing is appended. Past its first megabyte the data gets room
// for the largest content that is saved, once: a buffer that grows by doubling copies itself
// whole each time (tens of milliseconds at tens of megabytes, on the thread that reads), while
// room never written costs no memory.
bool appendRead(QByteArray& data, const char* bytes, qsizetype length);

// Why a read of the clipboard stopped: every format it asked for ended (answered or refused by
// the owner), the owner fell silent before they had, or the content grew past maxSavedBytes.
enum class ReadStop { Ended, Silent, TooLarge };

// How a read of the clipboard ended: the content the owner answered with (contentOnly), and
// whether the read is complete, so that the content can be put back as it was. It is complete
// when the owner said what it offers and every format asked for ended, with at least one of them
// answered (or none asked for); an incomplete read has no content.
struct ReadEnd {
    ClipboardContent content;
    bool complete = false;
};
ReadEnd endOfRead(ClipboardContent answered, std::size_t asked, bool listed, ReadStop stop);
// What a log says of a read that stopped so.
const char* describe(ReadStop stop);

} // namespace clipboardcontent
