#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

// The program's pictures, read from its resources in the format each is stored in.
namespace pictures {

// Reads a picture stored in `format` ("png", "bmp", or "pixels" for one decoded when the program
// was built, DecodedPicture.h); a null image when it can't. On a screen scaled above 100 % it
// reads the picture's twice-the-size drawing ("name@2x.ext") instead where there is one, with a
// device pixel ratio of 2, so that it keeps its size in the layout and shows its finer pixels.
QImage read(const QString& path, const char* format);
// The same picture as a pixmap, for painting.
QPixmap pixmap(const QString& path, const char* format);
// The program's icon, for its windows, the application and the tray.
QIcon programIcon();

} // namespace pictures
