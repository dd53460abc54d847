#pragma once

#include <QPixmap>
#include <QWidget>

// A picture stretched to the control's size, with the hand cursor; a left click emits clicked().
class LinkPicture : public QWidget {
    Q_OBJECT
public:
    explicit LinkPicture(QWidget* parent = nullptr);

    void setPixmap(const QPixmap& pixmap);
    const QPixmap& pixmap() const { return m_pixmap; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_pixmap;
};
