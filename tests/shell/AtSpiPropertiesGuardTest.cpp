#include "shell/accessibility/AtSpiPropertiesGuard.h"

#include <QDBusMessage>
#include <QTest>

// Which property calls the guard keeps away from Qt's bridge: those with fewer arguments than
// the bridge reads (interface and name for Get and GetAll, and the value for Set). Everything
// else, well-formed property calls included, must still reach the bridge.
class AtSpiPropertiesGuardTest : public QObject {
    Q_OBJECT
private slots:
    void keepsOnlyShortPropertyCallsFromQt_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("arguments");
        QTest::addColumn<bool>("kept");
        const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
        const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
        QTest::newRow("GetAll with its one argument") << properties << "GetAll" << 1 << true;
        QTest::newRow("GetAll with none") << properties << "GetAll" << 0 << true;
        QTest::newRow("Get with the interface only") << properties << "Get" << 1 << true;
        QTest::newRow("Get with interface and name") << properties << "Get" << 2 << false;
        QTest::newRow("Set without a value") << properties << "Set" << 2 << true;
        QTest::newRow("Set with a value") << properties << "Set" << 3 << false;
        QTest::newRow("another Properties member") << properties << "Other" << 0 << false;
        QTest::newRow("an AT-SPI method") << accessible << "GetChildren" << 0 << false;
        QTest::newRow("an AT-SPI method named Get") << accessible << "Get" << 0 << false;
    }

    void keepsOnlyShortPropertyCallsFromQt()
    {
        QFETCH(QString, interface);
        QFETCH(QString, member);
        QFETCH(int, arguments);
        QFETCH(bool, kept);
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral(":1.1"), QStringLiteral("/org/a11y/atspi/accessible/root"), interface,
            member);
        QVariantList values;
        for (int i = 0; i < arguments; ++i) {
            values << QStringLiteral("org.a11y.atspi.Accessible");
        }
        message.setArguments(values);
        QCOMPARE(AtSpiPropertiesGuard::tooFewArgumentsForQt(message), kept);
    }
};

QTEST_GUILESS_MAIN(AtSpiPropertiesGuardTest)
#include "AtSpiPropertiesGuardTest.moc"
