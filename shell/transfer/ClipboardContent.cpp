/*
 * Decides which parts of a clipboard read are kept. Formats without bytes and X11 selection
 * targets are dropped, a read keeps content only when it ended fully, and appended bytes stop at
 * maxSavedBytes.
 */
#include "shell/transfer/ClipboardContent.h"

#include <algorithm>
#include <array>

namespace clipboardcontent {

bool isSelectionTarget(const QByteArray& name)
{
    // ICCCM "Selection targets" and the clipboard manager convention's SAVE_TARGETS.
    static constexpr std::array<const char*, 7> targets{
        "TARGETS", "MULTIPLE",         "TIMESTAMP",      "SAVE_TARGETS",
        "DELETE",  "INSERT_SELECTION", "INSERT_PROPERTY"};
    // The whole name is compared exactly and case-sensitively.
    return std::any_of(targets.begin(), targets.end(),
                       [&](const char* target) { return name == target; });
}

bool isContent(const ClipboardFormat& format)
{
    return !format.data.isEmpty() && !isSelectionTarget(format.name);
}

ClipboardContent contentOnly(ClipboardContent content)
{
    std::erase_if(content, [](const ClipboardFormat& format) { return !isContent(format); });
    return content;
}

ReadEnd endOfRead(ClipboardContent answered, std::size_t asked, bool listed, ReadStop stop)
{
    // With two formats asked, the list given and the stop Ended, an empty answer is incomplete,
    // while zero formats asked counts as complete with nothing answered.
    const bool complete = stop == ReadStop::Ended && listed && (asked == 0 || !answered.empty());
    if (!complete) {
        return {};
    }
    return {contentOnly(std::move(answered)), true};
}

bool appendRead(QByteArray& data, const char* bytes, qsizetype length)
{
    // The check uses subtraction so that size plus length is never computed and cannot overflow.
    if (length > maxSavedBytes - data.size()) {
        return false;
    }
    constexpr qsizetype megabyte = qsizetype(1) << 20;
    // Reserving happens only while capacity falls short: 900 KiB held with 200 KiB arriving passes
    // 1 MiB, and 64 MiB is reserved.
    if (data.size() + length > megabyte && data.capacity() < data.size() + length) {
        data.reserve(maxSavedBytes);
    }
    data.append(bytes, length);
    return true;
}

const char* describe(ReadStop stop)
{
    switch (stop) {
    case ReadStop::Ended:
        return "every format ended";
    case ReadStop::Silent:
        return "the owner fell silent";
    case ReadStop::TooLarge:
        return "too large to save";
    }
    // This is reached only for a value outside the three enumerators.
    return "";
}

} // namespace clipboardcontent
