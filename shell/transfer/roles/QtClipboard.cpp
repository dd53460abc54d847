#include "shell/transfer/roles/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

QtClipboard::QtClipboard(bool restoresUnfocused, QClipboard* clipboard, QObject* parent)
    : ClipboardRole(parent), m_restoresUnfocused(restoresUnfocused),
      m_clipboard(clipboard != nullptr ? clipboard : QGuiApplication::clipboard())
{}

void QtClipboard::readClipboard(std::chrono::milliseconds)
{
    ClipboardContent content;
    if (const QMimeData* data = m_clipboard->mimeData()) {
        for (const QString& name : data->formats()) {
            content.push_back({name.toUtf8(), name.toUtf8(), 8, data->data(name)});
        }
    }
    content = clipboardcontent::contentOnly(std::move(content));
    // Reported from the event loop, as a desktop that reads on its own time would.
    QTimer::singleShot(0, this, [this, content] { emit clipboardRead(content, true); });
}

bool QtClipboard::offer(const ClipboardContent& content)
{
    if (content.empty()) {
        if (ownsClipboard()) {
            m_clipboard->clear();
        }
        m_offered = nullptr;
        return true;
    }
    auto* data = new QMimeData;
    for (const ClipboardFormat& format : content) {
        data->setData(QString::fromUtf8(format.name), format.data);
    }
    m_clipboard->setMimeData(data);
    m_offered = data;
    return ownsClipboard();
}

bool QtClipboard::ownsClipboard() const
{
    // Qt hands out the content it was given for as long as no other program took the clipboard.
    return m_offered != nullptr && m_clipboard->mimeData() == m_offered;
}
