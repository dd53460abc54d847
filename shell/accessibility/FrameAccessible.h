#pragma once

class QWidget;

// Qt exposes a top-level window made of a plain QWidget (not a QMainWindow or QDialog) as a
// "client" area, a filler on AT-SPI, which Orca announces by its title alone and does not treat
// as the window the user is in. A window marked here is exposed as a frame, as other programs'
// main windows are.
namespace frameaccessible {

void exposeAsFrame(QWidget& window);

} // namespace frameaccessible
