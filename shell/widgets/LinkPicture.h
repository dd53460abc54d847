#pragma once

#include <QPixmap>
#include <QWidget>

class QPainter;

// A picture stretched to the control's size (or, where it must stay sharp, drawn at its own size
// at the bottom), with the hand cursor; a left click emits clicked(). Made a link, it also takes
// the focus by Tab, is followed with Enter or Space, and is a link to screen readers.
class LinkPicture : public QWidget {
    Q_OBJECT
public:
    explicit LinkPicture(QWidget* parent = nullptr);

    void setPixmap(const QPixmap& pixmap);
    const QPixmap& pixmap() const { return m_pixmap; }
    // Drawn at its own size on the control's bottom edge instead of stretched; the rows above
    // it repeat its top row. Small lettering stretched by a fraction of its height blurs.
    void setDrawnAtOwnSize(bool ownSize);
    bool drawnAtOwnSize() const { return m_ownSize; }
    void setLink(bool link);
    bool isLink() const { return m_link; }

    // What a click does: emits clicked().
    void follow();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void drawAtOwnSize(QPainter& painter);

    QPixmap m_pixmap;
    bool m_ownSize = false;
    bool m_link = false;
};
