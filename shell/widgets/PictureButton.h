#pragma once

#include "shell/widgets/FormButton.h"

#include <QPixmap>

// The calculate and reset buttons: painted flat by the program itself with a picture to the
// left of the caption, and a normal-state face colour that can be switched (the reminder).
class PictureButton : public FormButton {
    Q_OBJECT
public:
    PictureButton(const QString& text, const QPixmap& glyph, QWidget* parent = nullptr);

    // The face in the normal state; an invalid colour gives the button's own look.
    void setNormalColor(const QColor& color);
    QColor normalColor() const { return m_normalColor; }
    const QPixmap& glyph() const { return m_glyph; }

    QColor faceColor() const override;
    // Where the picture is drawn when the button is up, in the button's coordinates.
    QRect glyphRect() const;

    // A picture whose bottom-left pixel's colour is transparent.
    static QPixmap transparentGlyph(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int captionWidth() const;

    QPixmap m_glyph;
    QColor m_normalColor;
};
