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
    window.setFixedSize(460, 300);
    for (int row = 0; row < 4; ++row) {
        auto* edit = new QLineEdit(&window);
        edit->setGeometry(20, 20 + row * 40, 300, 24);
    }
    auto* first = new QPushButton(QStringLiteral("First"), &window);
    first->setGeometry(340, 20, 100, 28);
    auto* second = new QPushButton(QStringLiteral("Second"), &window);
    second->setGeometry(340, 60, 100, 28);
    window.show();
    return QApplication::exec();
}
