/*
 * Rewrites the breakdown label's currency abbreviations into spoken words, and returns any text it
 * cannot parse unchanged.
 */
#include "shell/binding/SpokenBreakdown.h"

namespace spoken {

QString breakdown(const QString& label)
{
    static const QString liraOnly = QStringLiteral(" YTL");
    static const QString liraThenKurus = QStringLiteral(" YTL,");
    static const QString kurusEnd = QStringLiteral(" YKr");
    static const QString lira = QStringLiteral(" lira");
    static const QString kurus = QStringLiteral(" kuruş");

    const qsizetype split = label.indexOf(liraThenKurus);
    // A text without the comma marker is whole lira only: "12 YTL" becomes "12 lira".
    if (split < 0) {
        return label.endsWith(liraOnly) ? label.chopped(liraOnly.size()) + lira : label;
    }
    // Refuses a text whose kuruş suffix overlaps the comma marker, so the span taken below never
    // has a negative length.
    if (!label.endsWith(kurusEnd) || split + liraThenKurus.size() > label.size() - kurusEnd.size()) {
        return label;
    }
    const QString whole = label.left(split);
    QString cents = label.mid(split + liraThenKurus.size(),
                              label.size() - kurusEnd.size() - split - liraThenKurus.size());
    // The field's text while the comma has just been typed: no kuruş yet.
    if (cents.isEmpty()) {
        return whole + lira;
    }
    // Only a leading zero of two or more digits goes: "05" becomes "5", while "0" stays.
    if (cents.size() > 1 && cents.startsWith(QLatin1Char('0'))) {
        cents.remove(0, 1);
    }
    return whole + lira + QLatin1Char(' ') + cents + kurus;
}

} // namespace spoken
