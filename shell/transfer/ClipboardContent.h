#pragma once

#include <QByteArray>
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

// Whether the name is one of the targets an X11 owner lists that describe the selection or
// act on it (TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS, DELETE, ...): no content, and some of
// them change the owner's state when asked for, so they are never read.
bool isSelectionTarget(const QByteArray& name);

// Whether the format is worth saving: content with bytes. Offered empty, a format could be the
// one a program picks, and paste nothing.
bool isContent(const ClipboardFormat& format);

// The content without what isContent() leaves out, in the owner's order.
ClipboardContent contentOnly(ClipboardContent content);

// How a read of the clipboard ended: the content the owner answered with (contentOnly), and
// whether the read is complete. It is complete when the owner said what it offers and answered
// for at least one of the formats asked for, or offers none; an incomplete read has no content.
struct ReadEnd {
    ClipboardContent content;
    bool complete = false;
};
ReadEnd endOfRead(ClipboardContent answered, std::size_t asked, bool listed);

} // namespace clipboardcontent
