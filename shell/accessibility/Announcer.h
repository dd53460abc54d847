#pragma once

#include <QString>
#include <QWidget>

// Tells screen readers a message without moving the focus: an empty child of the window that
// screen readers see as a notification, shown anew for every message, which Orca speaks when it
// appears whatever has the focus. (A focused field's new description is not heard: Qt 6.4's
// AT-SPI bridge sends the object in place of the new text, and Orca 43 stops there.)
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* window);

    void say(const QString& message);
    // What was said last, until the focus moves on (then it is old news and hidden).
    QString message() const;
};
