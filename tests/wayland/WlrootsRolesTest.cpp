// The wlroots layer against a real sway (tests/wayland/with-sway.sh), with wl-clipboard and foot
// on the other side: what it reads and serves is compared byte for byte, also past a pipe's
// buffer, and the windows it reports are the compositor's.
#include "shell/transfer/wayland/WlrootsDesktop.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Several times a pipe's 64 KiB buffer, so that reads and writes take many rounds.
QByteArray bigData()
{
    QByteArray data(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator generator(20260101);
    for (char& byte : data) {
        byte = static_cast<char>(generator.bounded(256));
    }
    return data;
}

// Runs a command line tool to its end while this process's event loop keeps going, so that the
// tool may read what this process serves. Returns its standard output.
QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input = {},
               int* exitCode = nullptr)
{
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        qWarning() << program << "did not start";
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    if (!finished.wait(10000)) {
        process.kill();
        qWarning() << program << arguments << "did not finish";
    }
    if (exitCode != nullptr) {
        *exitCode = process.exitCode();
    }
    return process.readAllStandardOutput();
}

QByteArrayList offeredTypes()
{
    int status = 0;
    const QByteArray listed = run("wl-paste", {"--list-types"}, {}, &status);
    return status == 0 ? listed.trimmed().split('\n') : QByteArrayList{};
}

// The compositor's roles, made as the program makes them.
struct Compositor {
    wlroots::Roles roles = wlroots::compositorRoles();
    ClipboardRole& clipboard() { return *roles.clipboard; }
    WindowRole& windows() { return *roles.windows; }
};

struct ReadResult {
    ClipboardContent content;
    bool complete = false;
    bool arrived = false;
};

ReadResult readClipboard(Compositor& desktop, std::chrono::milliseconds budget)
{
    QSignalSpy read(&desktop.clipboard(), &ClipboardRole::clipboardRead);
    desktop.clipboard().readClipboard(budget);
    ReadResult result;
    if (read.wait(int(budget.count()) + 2000)) {
        result.content = read.first().at(0).value<ClipboardContent>();
        result.complete = read.first().at(1).toBool();
        result.arrived = true;
    }
    return result;
}

QByteArray dataOf(const ClipboardContent& content, const QByteArray& type)
{
    for (const ClipboardFormat& format : content) {
        if (format.name == type) {
            return format.data;
        }
    }
    return {};
}

ClipboardFormat format(const QByteArray& type, const QByteArray& data)
{
    return ClipboardFormat{type, type, 8, data};
}

} // namespace

Q_DECLARE_METATYPE(ClipboardContent)

class WlrootsRolesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<ClipboardContent>();
        qRegisterMetaType<WindowRole::WindowId>("WindowRole::WindowId");
        Compositor desktop;
        QVERIFY2(desktop.roles.keys && desktop.roles.clipboard,
                 "sway offers a virtual keyboard and data control");
        QVERIFY(desktop.roles.windows);
    }

    void cleanup()
    {
        // Ends whatever serves the clipboard (wl-copy, a child that keeps a content).
        run("wl-copy", {"--clear"});
        for (auto& process : m_processes) {
            process->kill();
            process->waitForFinished(5000);
        }
        m_processes.clear();
    }

    void readsEveryTypeByteForByte_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArrayList>("alsoOffered");
        // wl-copy offers a text under the names X11 programs use too; each is read.
        QTest::newRow("text") << QByteArray("text/plain;charset=utf-8") << QByteArray("abc")
                              << QByteArrayList{"text/plain", "UTF8_STRING", "STRING", "TEXT"};
        QTest::newRow("large binary")
            << QByteArray("application/x-paradon-test") << bigData() << QByteArrayList{};
    }

    void readsEveryTypeByteForByte()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, data);
        QFETCH(QByteArrayList, alsoOffered);
        run("wl-copy", {"--type", QString::fromLatin1(type)}, data);
        QTRY_VERIFY_WITH_TIMEOUT(offeredTypes().contains(type), 5000);

        Compositor desktop;
        ReadResult result;
        // The compositor tells the new desktop of the current offer on its own time.
        QTRY_VERIFY_WITH_TIMEOUT(
            (result = readClipboard(desktop, 2000ms), dataOf(result.content, type) == data), 10000);
        QVERIFY(result.complete);
        for (const QByteArray& other : alsoOffered) {
            QCOMPARE(dataOf(result.content, other), data);
        }
        QCOMPARE(result.content.size(), std::size_t(alsoOffered.size() + 1));
    }

    void ownerThatNeverAnswersEndsTheReadInTime()
    {
        // wl-copy stopped once it offers: the read's pipes stay open and silent. (SIGKILL in
        // cleanup() ends it stopped or not.)
        m_processes.push_back(std::make_unique<QProcess>());
        QProcess& owner = *m_processes.back();
        owner.start("wl-copy", {"--foreground", "--type", "text/plain"});
        QVERIFY(owner.waitForStarted(5000));
        owner.write("abc");
        owner.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(offeredTypes().contains("text/plain"), 5000);
        ::kill(pid_t(owner.processId()), SIGSTOP);

        Compositor desktop;
        QTest::qWait(100);
        // The event loop goes on meanwhile: the read waits for nothing but its budget.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(10);
        const ReadResult result = readClipboard(desktop, 300ms);
        QVERIFY(result.arrived);
        QVERIFY(!result.complete);
        QVERIFY(result.content.empty());
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    }

    void servesEveryTypeByteForByte()
    {
        Compositor desktop;
        QSignalSpy requested(&desktop.clipboard(), &ClipboardRole::clipboardRequested);
        const ClipboardContent content{format("text/plain;charset=utf-8", "2500000"),
                                       format("application/x-paradon-test", bigData())};
        QVERIFY(desktop.clipboard().offer(content));
        QTRY_VERIFY_WITH_TIMEOUT(offeredTypes().size() == 2, 5000);
        QVERIFY(offeredTypes().contains("text/plain;charset=utf-8"));
        QVERIFY(offeredTypes().contains("application/x-paradon-test"));
        for (const ClipboardFormat& offered : content) {
            QCOMPARE(run("wl-paste", {"--no-newline", "--type", QString::fromLatin1(offered.name)}),
                     offered.data);
        }
        QVERIFY(desktop.clipboard().ownsClipboard());
        // Every read, not the listing of types, counts as a request for the content.
        QTRY_COMPARE(requested.size(), 2);
        QVERIFY(requested.at(0).at(1).toBool());

        // The desktop's own content is read back without asking the compositor.
        const ReadResult own = readClipboard(desktop, 400ms);
        QVERIFY(own.complete);
        QCOMPARE(own.content, content);
    }

    void servesWhileTheMainThreadWaits()
    {
        // Qt reads the clipboard synchronously when this program's own window pastes: the
        // content must be served while the event loop is held up.
        Compositor desktop;
        const QByteArray data = bigData();
        QVERIFY(desktop.clipboard().offer({format("application/x-paradon-test", data)}));
        QTRY_VERIFY_WITH_TIMEOUT(offeredTypes().contains("application/x-paradon-test"), 5000);
        QProcess paste;
        paste.start("wl-paste", {"--no-newline", "--type", "application/x-paradon-test"});
        QVERIFY(paste.waitForStarted(5000));
        QVERIFY(paste.waitForFinished(10000));
        QCOMPARE(paste.readAllStandardOutput(), data);
    }

    void givesUpTheClipboardToAnotherProgram()
    {
        Compositor desktop;
        QVERIFY(desktop.clipboard().offer({format("text/plain", "2500000")}));
        QTRY_VERIFY_WITH_TIMEOUT(offeredTypes() == QByteArrayList{"text/plain"}, 5000);
        QVERIFY(desktop.clipboard().ownsClipboard());
        run("wl-copy", {}, "newer");
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.clipboard().ownsClipboard(), 5000);
        // An empty offer leaves the newer content alone.
        QVERIFY(desktop.clipboard().offer({}));
        QTest::qWait(200);
        QCOMPARE(run("wl-paste", {"--no-newline"}), QByteArray("newer"));
    }

    void emptyOfferEmptiesItsOwnClipboard()
    {
        Compositor desktop;
        QVERIFY(desktop.clipboard().offer({format("text/plain", "2500000")}));
        QTRY_VERIFY_WITH_TIMEOUT(!offeredTypes().isEmpty(), 5000);
        QVERIFY(desktop.clipboard().offer({}));
        QVERIFY(!desktop.clipboard().ownsClipboard());
        QTRY_VERIFY_WITH_TIMEOUT(offeredTypes().isEmpty(), 5000);
    }

    void keepsTheContentAfterItIsGone()
    {
        const ClipboardContent content{format("image/png", bigData()),
                                       format("text/plain", "kept")};
        {
            Compositor desktop;
            QVERIFY(desktop.clipboard().offer(content));
            QTRY_VERIFY_WITH_TIMEOUT(offeredTypes().size() == 2, 5000);
            desktop.clipboard().keepClipboardAfterExit();
        }
        // This process no longer serves anything: what answers now is the child it left.
        QCOMPARE(run("wl-paste", {"--no-newline", "--type", "image/png"}), content[0].data);
        QCOMPARE(run("wl-paste", {"--no-newline", "--type", "text/plain"}), content[1].data);
    }

    void reportsTheCompositorsWindows()
    {
        Compositor desktop;
        QSignalSpy changed(&desktop.windows(), &WindowRole::activeWindowChanged);
        QSignalSpy closed(&desktop.windows(), &WindowRole::windowClosed);

        startFoot("First");
        QTRY_VERIFY_WITH_TIMEOUT(desktop.windows().activeWindow().program == "foot", 10000);
        const WindowRole::Window first = desktop.windows().activeWindow();
        QVERIFY(!desktop.windows().isOwnWindow(first.id));
        QVERIFY(desktop.windows().isUserWindow(first));
        QVERIFY(!desktop.windows().isUserWindow({first.id, 0, "another-program"}));

        startFoot("Second");
        QTRY_VERIFY_WITH_TIMEOUT(
            desktop.windows().activeWindow().id != first.id && desktop.windows().activeWindow().id != 0, 10000);
        const WindowRole::Window second = desktop.windows().activeWindow();
        QVERIFY(desktop.windows().isUserWindow(second));
        QVERIFY(!desktop.windows().sameClient(first.id, second.id));

        changed.clear();
        desktop.windows().requestActivation(first.id);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.windows().activeWindow().id, first.id, 5000);
        QVERIFY(!changed.isEmpty());

        // This process's own window, told apart by its app_id and title.
        QRasterWindow own;
        own.setTitle("Own window of the test");
        own.resize(200, 100);
        own.show();
        QTRY_VERIFY_WITH_TIMEOUT(desktop.windows().isOwnWindow(desktop.windows().activeWindow().id), 10000);
        QVERIFY(!desktop.windows().isUserWindow(desktop.windows().activeWindow()));
        own.hide();

        const auto closedIds = [&closed] {
            QList<WindowRole::WindowId> ids;
            for (const QList<QVariant>& signal : closed) {
                ids << signal.at(0).value<WindowRole::WindowId>();
            }
            return ids;
        };
        QVERIFY(!closedIds().contains(first.id));
        m_processes.front()->kill();
        QTRY_VERIFY_WITH_TIMEOUT(closedIds().contains(first.id), 5000);
        QVERIFY(!desktop.windows().isUserWindow(first));
        QVERIFY(desktop.windows().isUserWindow(second));
    }

private:
    void startFoot(const QString& title)
    {
        auto foot = std::make_unique<QProcess>();
        foot->start("foot", {"--title", title, "sleep", "600"});
        QVERIFY(foot->waitForStarted(5000));
        m_processes.push_back(std::move(foot));
    }

    std::vector<std::unique_ptr<QProcess>> m_processes;
};

QTEST_MAIN(WlrootsRolesTest)
#include "WlrootsRolesTest.moc"
