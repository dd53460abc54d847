#pragma once

#include <QLabel>
#include <optional>

// A label as the windows draw it. Bold text in a bitmap font is drawn twice, one pixel apart,
// as the original desktop thickens such fonts. A left click emits clicked().
class FormLabel : public QLabel {
    Q_OBJECT
public:
    explicit FormLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The regular face a bold bitmap text is drawn twice in; worked out at the first paint.
    bool m_overstrikeKnown = false;
    std::optional<QFont> m_overstrike;
};
