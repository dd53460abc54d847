// A plain Qt window beside which the program is heard: two line edits with accessible names, as
// Qt's own widgets expose them, for comparing what a screen reader says of each.
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Düz pencere"));
    auto* layout = new QVBoxLayout(&window);
    for (const QString& name : {QStringLiteral("Birinci alan"), QStringLiteral("İkinci alan")}) {
        auto* edit = new QLineEdit(QStringLiteral("5,00"), &window);
        edit->setAccessibleName(name);
        layout->addWidget(edit);
    }
    window.resize(240, 80);
    window.show();
    return application.exec();
}
