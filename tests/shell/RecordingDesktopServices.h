/*
 * Stands in for DesktopServices in widget tests: each call appends its arguments, in call order,
 * to the public list for that kind of request, and the parent widget passed in is ignored, so
 * tests read the lists back afterwards.
 */
#pragma once

#include "shell/desktop/DesktopServices.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// Records what the windows ask of the desktop instead of opening boxes and browsers.
class RecordingDesktopServices : public DesktopServices {
public:
    void openUrl(const QUrl& url) override { urls.append(url); }
    // Error reports and plain messages go to separate lists, so a test can tell which kind the
    // window raised.
    void reportError(QWidget*, const QString& title, const QString& message) override
    {
        titles.append(title);
        messages.append(message);
    }

    void showMessage(QWidget*, const QString& title, const QString& message) override
    {
        shownTitles.append(title);
        shownMessages.append(message);
    }

    QList<QUrl> urls;
    QStringList titles;
    QStringList messages;
    QStringList shownTitles;
    QStringList shownMessages;
};
