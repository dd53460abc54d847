#pragma once

#include <QWidget>

// A group box with a flat one-pixel frame in a shade of its background. One pixel wide it is
// seen as a vertical line.
class FlatGroupBox : public QWidget {
    Q_OBJECT
public:
    explicit FlatGroupBox(const QString& title, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QColor frameColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};
