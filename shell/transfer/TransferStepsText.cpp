// What F2 puts on the clipboard for the number, and what the window says when it cannot type it.
#include "shell/transfer/TransferSteps.h"

namespace {

ClipboardFormat format(const char* name, const char* type, const QByteArray& data)
{
    return ClipboardFormat{QByteArray(name), QByteArray(type), 8, data};
}

} // namespace

ClipboardContent TransferSteps::numberContent(const QString& number)
{
    const QByteArray text = number.toUtf8();
    return {
        // GTK programs ask for the UTF-8 MIME type first; X11 programs for the text atoms.
        format("text/plain;charset=utf-8", "text/plain;charset=utf-8", text),
        format("UTF8_STRING", "UTF8_STRING", text),
        format("text/plain", "text/plain", text),
        // The number is ASCII, so Latin-1 and the compound text are the same bytes.
        format("STRING", "STRING", text),
        format("TEXT", "STRING", text),
        // The short-lived number stays out of clipboard managers' histories: KDE's Klipper and
        // CopyQ from version 8 skip content with this mark; CopyQ before 8 skips content marked
        // hidden, later versions also secret.
        format("x-kde-passwordManagerHint", "x-kde-passwordManagerHint", "secret"),
        format("application/x-copyq-hidden", "application/x-copyq-hidden", "1"),
        format("application/x-copyq-secret", "application/x-copyq-secret", "1"),
    };
}

QString TransferSteps::textOf(const ClipboardContent& content)
{
    for (const char* name : {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"}) {
        for (const ClipboardFormat& candidate : content) {
            if (candidate.name == name) {
                return QString::fromUtf8(candidate.data);
            }
        }
    }
    return {};
}

QString TransferSteps::noKeysHereMessage()
{
    return tr("Değer panoya kopyalandı, ancak bu masaüstünde kendiliğinden yapıştırılamıyor. "
              "Ctrl+V ile yapıştırabilirsiniz.");
}

QString TransferSteps::consentRefusedMessage()
{
    // The desktop does not ask again in the same run (a refusal holds for the run); Paradon
    // started anew asks at its first F2.
    return tr("Değer panoya kopyalandı, ancak tuşlara basma izni verilmedi. Ctrl+V ile "
              "yapıştırabilirsiniz. İzin, Paradon yeniden açıldığında ilk F2'de yeniden sorulur.");
}

QString TransferSteps::keysFailedMessage()
{
    return tr("Değer panoya kopyalandı, ancak tuşlara basılamadı. "
              "Ctrl+V ile yapıştırabilirsiniz.");
}

QString TransferSteps::clipboardKeptMessage()
{
    return tr("Panodaki içerik eksiksiz saklanamadı (çok büyük ya da onu sunan program yanıt "
              "vermiyor). İçerik kaybolmasın diye pano değiştirilmedi ve değer yazılamadı.");
}
