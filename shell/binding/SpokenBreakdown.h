#pragma once

#include <QString>

namespace spoken {

// The breakdown label's text as a screen reader should say it: "1.234 YTL,57 YKr" reads
// "1.234 lira 57 kuruş" (the abbreviations are spelt out letter by letter otherwise), a kuruş
// count's leading zero dropped ("05" would be read as "zero five"); a text of another shape as
// it is.
QString breakdown(const QString& label);

} // namespace spoken
