/*
 * A borderless QLineEdit with its own field colours. It draws its one-pixel frame on top of the
 * painted box, in a colour that follows focus and hover. The font is swapped when the text needs
 * fallback fonts.
 */
#include "shell/widgets/FlatLineEdit.h"

#include "shell/look/Appearance.h"
#include "shell/look/FormColors.h"
#include "shell/widgets/Frame.h"

#include <QPainter>

FlatLineEdit::FlatLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setAttribute(Qt::WA_Hover);
    setAutoFillBackground(true);
    // These one-pixel margins keep the text clear of the frame drawn over the edge.
    setTextMargins(1, 1, 1, 1);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, formcolors::fieldBackground());
    colors.setColor(QPalette::Text, formcolors::text());
    colors.setColor(QPalette::Highlight, formcolors::highlight());
    colors.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(colors);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QFont shown = appearance::fontShowing(font(), text);
        // The font is set only when its style strategy differs, so most text changes leave the
        // font alone.
        if (shown.styleStrategy() != font().styleStrategy()) {
            setFont(shown);
        }
    });
}

QColor FlatLineEdit::frameColor() const
{
    if (hasFocus() || underMouse()) {
        return formcolors::highlight();
    }
    const QWidget* container = parentWidget();
    // Without a parent the frame uses the form's window colour.
    const QColor background =
        container ? container->palette().color(QPalette::Window) : formcolors::window();
    return formcolors::shade(background, 60);
}

void FlatLineEdit::paintEvent(QPaintEvent* event)
{
    // The base is painted first, so the frame lies over its edge.
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    widgets::drawFrame(painter, rect(), frameColor());
}
