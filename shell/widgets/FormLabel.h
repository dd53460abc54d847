#pragma once

#include <QLabel>
#include <optional>

// A label as the windows draw it. Bold text in a bitmap font is drawn twice, one pixel apart,
// as the original desktop thickens such fonts; at other scales the text keeps its 100 % width
// and line distance. A left click emits clicked(). Made a link, it also takes the focus by Tab,
// is followed with Enter or Space, and is a link to screen readers.
class FormLabel : public QLabel {
    Q_OBJECT
public:
    explicit FormLabel(const QString& text, QWidget* parent = nullptr);

    // Whether accessibility tools get the label's text as its name (a label whose text is a
    // result, not a caption), with its fixed accessible name as the fallback and description.
    void setNameFromText(bool nameFromText) { m_nameFromText = nameFromText; }
    bool nameFromText() const { return m_nameFromText; }
    // The text as a screen reader says it, where the shown one would not be understood when read
    // out; empty: the shown text.
    void setSpokenText(const QString& spoken) { m_spokenText = spoken; }
    const QString& spokenText() const { return m_spokenText; }

    void setLink(bool link);
    bool isLink() const { return m_link; }
    // What a click does: emits clicked().
    void follow();

    // Starts a new line before `part` of the text when it is drawn, so that word wrap keeps
    // `part` (an address) whole; the text itself stays as it is.
    void setLineBreakBefore(const QString& part);
    // The text as it is drawn.
    QString shownText() const;

    // At other scales a one-line label is as wide as its text at 100 %, times the scale.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void announceText();
    void paintText(QPaintEvent* event);
    // Draws the text at a scale other than 100 %.
    void paintScaled(const QString& shown);

    bool m_nameFromText = false;
    bool m_link = false;
    QString m_spokenText;
    QString m_announced;
    QString m_breakBefore;
    // The regular face a bold bitmap text is drawn twice in; worked out at the first paint.
    bool m_overstrikeKnown = false;
    std::optional<QFont> m_overstrike;
};
