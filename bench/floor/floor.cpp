// The floor the start-up benchmark measures Paradon against: the smallest Qt Widgets program
// that shows one fixed-size window with a few line edits and push buttons, and nothing else
// (no fonts, pictures, style sheet, resources or tray icon of its own).
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    // Paradon's window size, so that both paint the same area.
    window.setFixedSize(297, 257);
    for (int row = 0; row < 4; ++row) {
        auto* edit = new QLineEdit(&window);
        edit->setGeometry(10, 10 + row * 32, 180, 22);
    }
    auto* first = new QPushButton(QStringLiteral("First"), &window);
    first->setGeometry(200, 10, 85, 25);
    auto* second = new QPushButton(QStringLiteral("Second"), &window);
    second->setGeometry(200, 42, 85, 25);
    window.show();
    return QApplication::exec();
}
