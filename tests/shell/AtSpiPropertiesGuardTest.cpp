#include "shell/accessibility/AtSpiPropertiesGuard.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

const QString kAccessiblePath = QStringLiteral("/org/a11y/atspi/accessible");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// The (so) reference to another object that the bridge gives as an object's Parent.
struct ObjectReference {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ObjectReference& reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ObjectReference& reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(ObjectReference)

namespace {

// Stands in for Qt 6.4's bridge: answers Get as it does, for the properties it introspects but
// one (Locale, which Qt lists and does not answer either), and notes a Properties call it would
// read past the end of, where Qt crashes.
class FakeBridge : public QDBusVirtualObject {
public:
    bool misread = false;

    QString introspect(const QString&) const override
    {
        return QStringLiteral(R"xml(
  <interface name="org.a11y.atspi.Accessible">
    <property access="read" type="s" name="Name"/>
    <property access="read" type="s" name="Description"/>
    <property access="read" type="(so)" name="Parent"/>
    <property access="read" type="i" name="ChildCount"/>
    <property access="read" type="s" name="Locale"/>
  </interface>
  <interface name="org.a11y.atspi.Component">
    <method name="GetExtents"/>
  </interface>
)xml");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != kProperties || message.member() != QLatin1String("Get")) {
            return false;
        }
        if (message.arguments().size() < 2) {
            misread = true;
            return false;
        }
        QVariant value;
        const QString name = message.arguments().at(1).toString();
        if (message.arguments().at(0).toString() != kAccessible) {
            return false;
        }
        if (name == QLatin1String("Name")) {
            // Each object its own name, so that an answer from the wrong object shows.
            value = message.path().section(QLatin1Char('/'), -1);
        } else if (name == QLatin1String("Description")) {
            value = QString();
        } else if (name == QLatin1String("Parent")) {
            value = QVariant::fromValue(ObjectReference{
                connection.baseService(), QDBusObjectPath(kAccessiblePath + "/root")});
        } else if (name == QLatin1String("ChildCount")) {
            value = 3;
        } else {
            return false;
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return true;
    }
};

// A value as compared: a (so) reference as its two parts, anything else as it is.
QVariant comparable(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>()) {
        ObjectReference reference;
        value.value<QDBusArgument>() >> reference;
        return QStringList{reference.service, reference.path.path()};
    }
    return value;
}

} // namespace

// Which property calls the guard keeps away from Qt's bridge: those with fewer arguments than
// the bridge reads (interface and name for Get and GetAll, and the value for Set). Everything
// else, well-formed property calls included, must still reach the bridge.
class AtSpiPropertiesGuardTest : public QObject {
    Q_OBJECT
public:
    ~AtSpiPropertiesGuardTest() override
    {
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.kill();
            m_bus.waitForFinished();
        }
    }

private slots:
    // A bus of the test's own, the fake bridge registered on it as Qt's bridge registers on the
    // accessibility bus, and the guard, which takes its place when accessibility turns on.
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            // The tests of the guard's choices need no bus; those on the bus skip.
            return;
        }
        m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForReadyRead(10000));
        const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QDBusConnection bridgeSide = QDBusConnection::connectToBus(address, QStringLiteral("a11y"));
        QVERIFY(bridgeSide.isConnected());
        qDBusRegisterMetaType<ObjectReference>();
        QVERIFY(
            bridgeSide.registerVirtualObject(kAccessiblePath, &m_bridge, QDBusConnection::SubPath));
        m_service = bridgeSide.baseService();

        qunsetenv("NO_AT_BRIDGE");
        AtSpiPropertiesGuard::install();
        QAccessible::setActive(true);
        QTRY_VERIFY(bridgeSide.objectRegisteredAt(kAccessiblePath) != &m_bridge);
        QVERIFY(bridgeSide.objectRegisteredAt(kAccessiblePath) != nullptr);

        m_client = QDBusConnection::connectToBus(address, QStringLiteral("screen reader"));
        QVERIFY(m_client.isConnected());
    }

    void init()
    {
        if (QString(QTest::currentTestFunction()).startsWith(QLatin1String("getAll")) &&
            !m_client.isConnected()) {
            QSKIP("dbus-daemon is missing (scripts/install-deps --tests installs it)");
        }
    }

    // GetAll holds every property Get answers, with Get's value, empty ones too, and none that
    // Get does not answer; an interface without properties gives an empty dictionary; and the
    // bridge behind the guard never sees a call it would misread.
    void getAllAnswersWhatGetAnswers_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QStringList>("properties");
        const QStringList accessible{"ChildCount", "Description", "Name", "Parent"};
        QTest::newRow("the root") << "root" << kAccessible << accessible;
        QTest::newRow("a widget") << "2147483709" << kAccessible << accessible;
        QTest::newRow("an interface without properties")
            << "2147483709"
            << "org.a11y.atspi.Component" << QStringList{};
    }

    void getAllAnswersWhatGetAnswers()
    {
        QFETCH(QString, object);
        QFETCH(QString, interface);
        QFETCH(QStringList, properties);
        const QString path = kAccessiblePath + QLatin1Char('/') + object;
        const QDBusMessage all = call(path, QStringLiteral("GetAll"), {interface});
        QCOMPARE(all.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(all.signature(), QStringLiteral("a{sv}"));
        const QVariantMap values = qdbus_cast<QVariantMap>(all.arguments().at(0));
        QCOMPARE(values.keys(), properties);
        for (const QString& name : properties) {
            const QDBusMessage one = call(path, QStringLiteral("Get"), {interface, name});
            QCOMPARE(one.type(), QDBusMessage::ReplyMessage);
            QCOMPARE(comparable(values.value(name)),
                     comparable(one.arguments().at(0).value<QDBusVariant>().variant()));
        }
        QVERIFY(!m_bridge.misread);
    }

    // An interface the object lacks, or none at all, is an error, not an empty answer.
    void getAllWithoutAnAnswerIsAnError_data()
    {
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("an interface the object lacks")
            << QVariantList{"org.a11y.atspi.Value"}
            << "org.freedesktop.DBus.Error.UnknownInterface";
        QTest::newRow("no interface named")
            << QVariantList{} << "org.freedesktop.DBus.Error.InvalidArgs";
    }

    void getAllWithoutAnAnswerIsAnError()
    {
        QFETCH(QVariantList, arguments);
        QFETCH(QString, error);
        const QDBusMessage answer =
            call(kAccessiblePath + QStringLiteral("/root"), QStringLiteral("GetAll"), arguments);
        QCOMPARE(answer.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(answer.errorName(), error);
        QVERIFY(!m_bridge.misread);
    }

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

private:
    // A Properties call from the screen reader's connection, answered while the event loop runs
    // (the guard and the bridge answer on this thread).
    QDBusMessage call(const QString& path, const QString& member, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(m_service, path, kProperties, member);
        message.setArguments(arguments);
        QDBusPendingCall pending = m_client.asyncCall(message, 10000);
        if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, 15000)) {
            return QDBusMessage();
        }
        return pending.reply();
    }

    QProcess m_bus;
    FakeBridge m_bridge;
    QString m_service;
    QDBusConnection m_client{QString()};
};

QTEST_MAIN(AtSpiPropertiesGuardTest)
#include "AtSpiPropertiesGuardTest.moc"
