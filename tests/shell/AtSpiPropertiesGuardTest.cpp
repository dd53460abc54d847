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

    // GetAll is answered from the properties that Qt's introspection of the object lists under
    // the interface asked for: those of that interface alone, none for an interface without
    // properties, and no answer for one the object does not have.
    void readsPropertyNamesFromQtsIntrospection_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("Accessible") << "org.a11y.atspi.Accessible" << true
                                    << QStringList{"Name", "Description", "Parent", "ChildCount"};
        QTest::newRow("Text, after an interface without properties")
            << "org.a11y.atspi.Text" << true << QStringList{"CharacterCount", "CaretOffset"};
        QTest::newRow("Component, without properties")
            << "org.a11y.atspi.Component" << true << QStringList{};
        QTest::newRow("an interface the object lacks")
            << "org.a11y.atspi.Value" << false << QStringList{};
        QTest::newRow("a prefix of a listed name")
            << "org.a11y.atspi.Access" << false << QStringList{};
    }

    void readsPropertyNamesFromQtsIntrospection()
    {
        QFETCH(QString, interface);
        QFETCH(bool, listed);
        QFETCH(QStringList, names);
        // Qt's bridge introspects an object as a run of interface elements with no root.
        const QString introspection = QStringLiteral(R"xml(
  <interface name="org.a11y.atspi.Accessible">
    <property access="read" type="s" name="Name"/>
    <property access="read" type="s" name="Description"/>
    <property access="read" type="(so)" name="Parent">
      <annotation value="QSpiObjectReference" name="org.qtproject.QtDBus.QtTypeName"/>
    </property>
    <property access="read" type="i" name="ChildCount"/>
    <method name="GetChildAtIndex">
      <arg direction="in" type="i" name="index"/>
      <arg direction="out" type="(so)"/>
    </method>
  </interface>
  <interface name="org.a11y.atspi.Component">
    <method name="Contains">
      <arg direction="in" type="i" name="x"/>
      <arg direction="out" type="b"/>
    </method>
  </interface>
  <interface name="org.a11y.atspi.Text">
    <property access="read" type="i" name="CharacterCount"/>
    <property access="read" type="i" name="CaretOffset"/>
  </interface>
)xml");
        const std::optional<QStringList> found =
            AtSpiPropertiesGuard::propertiesIn(introspection, interface);
        QCOMPARE(found.has_value(), listed);
        if (found) {
            QCOMPARE(*found, names);
        }
    }
};

QTEST_GUILESS_MAIN(AtSpiPropertiesGuardTest)
#include "AtSpiPropertiesGuardTest.moc"
