#pragma once

#include <QString>
#include <QStringList>

namespace appearance {

// Registers fonts with fontconfig through a folder of links to them in the user's cache (made
// the first time), before Qt reads its font list. Fontconfig keeps its own cache of a folder's
// fonts, character sets included, so later starts read them instead of working them out from
// every glyph of every face, as registering a font by its file or its bytes does each time.
// `name` begins the folder's name and changes with the resources among `files` (copied into
// the folder); the other files are linked, and the name follows their changes by itself.
// False when the folder cannot be made or registered: the caller then registers the fonts one
// by one.
bool addFontFolder(const QString& name, const QStringList& files);

} // namespace appearance
