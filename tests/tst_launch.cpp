// The command line of the screen-saver host, as main() reads it.

#include "app/launch.h"

#include <QtTest>

// A table-driven test of launchFromArguments, where each row gives the arguments after the
// program's name, an argc, and the mode and host window handle that should come back.
// launchFromArguments() puts "Tolvek.scr" in front of the arguments and turns a negative argc into
// the full list's size. It then compares both fields of the returned Launch. This line lets
// Launch::Mode serve as a test column. The rows pin that only a bare "/s" or "/p", in either case,
// chooses a mode, and that the handle is a plain decimal int.
Q_DECLARE_METATYPE(Launch::Mode)

class TestLaunch : public QObject
{
    Q_OBJECT

private slots:
    void launchFromArguments_data();
    void launchFromArguments();
};

void TestLaunch::launchFromArguments_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's own name
    QTest::addColumn<int>("argc"); // -1: one more than the arguments, as main() sees it
    QTest::addColumn<Launch::Mode>("mode");
    QTest::addColumn<int>("hostWindow");

    const Launch::Mode fullScreen = Launch::FullScreen;
    const Launch::Mode preview = Launch::Preview;
    const Launch::Mode about = Launch::About;

    // The letter's case does not matter, and arguments after /s are ignored, so the handle stays
    // 0.
    QTest::newRow("/s") << QStringList {"/s"} << -1 << fullScreen << 0;
    QTest::newRow("/S") << QStringList {"/S"} << -1 << fullScreen << 0;
    QTest::newRow("/s with more arguments")
        << QStringList {"/s", "1234", "x"} << -1 << fullScreen << 0;
    QTest::newRow("/p 1234") << QStringList {"/p", "1234"} << -1 << preview << 1234;
    QTest::newRow("/P 1234") << QStringList {"/P", "1234"} << -1 << preview << 1234;
    QTest::newRow("/p 1234 99") << QStringList {"/p", "1234", "99"} << -1 << preview << 1234;
    // Hex, non-digits and 99999999999 (beyond the int maximum of 2147483647) all give handle 0
    // while the mode stays Preview, and 2147483647 itself is kept whole.
    QTest::newRow("/p 0x4D2") << QStringList {"/p", "0x4D2"} << -1 << preview << 0;
    QTest::newRow("/p abc") << QStringList {"/p", "abc"} << -1 << preview << 0;
    QTest::newRow("/p 99999999999") << QStringList {"/p", "99999999999"} << -1 << preview << 0;
    QTest::newRow("/p 2147483647")
        << QStringList {"/p", "2147483647"} << -1 << preview << 2147483647;
    // A missing or empty handle still gives Preview, with handle 0.
    QTest::newRow("/p") << QStringList {"/p"} << -1 << preview << 0;
    QTest::newRow("/p and an empty handle") << QStringList {"/p", ""} << -1 << preview << 0;
    QTest::newRow("no argument") << QStringList() << -1 << about << 0;
    QTest::newRow("empty first argument") << QStringList {""} << -1 << about << 0;
    // Anything but a bare /s or /p falls to About, including a colon suffix, a dash, a missing
    // slash or a trailing space.
    QTest::newRow("/c") << QStringList {"/c"} << -1 << about << 0;
    QTest::newRow("/c:1234") << QStringList {"/c:1234"} << -1 << about << 0;
    QTest::newRow("/a") << QStringList {"/a"} << -1 << about << 0;
    QTest::newRow("-s") << QStringList {"-s"} << -1 << about << 0;
    QTest::newRow("s") << QStringList {"s"} << -1 << about << 0;
    QTest::newRow("/s:1") << QStringList {"/s:1"} << -1 << about << 0;
    QTest::newRow("/p:1234") << QStringList {"/p:1234"} << -1 << about << 0;
    QTest::newRow("/s followed by a space") << QStringList {"/s "} << -1 << about << 0;

    // The mode is taken from argc, as QApplication left it, not from the list's size.
    QTest::newRow("argc 1, /s in the list") << QStringList {"/s"} << 1 << about << 0;
    // With argc 1 a handle in the list does not make a preview either.
    QTest::newRow("argc 1, /p 1234 in the list") << QStringList {"/p", "1234"} << 1 << about << 0;
    QTest::newRow("argc 0, /s in the list") << QStringList {"/s"} << 0 << about << 0;
    // The handle is read from the list whatever argc says.
    QTest::newRow("argc 2, /p 1234 in the list")
        << QStringList {"/p", "1234"} << 2 << preview << 1234;
}

void TestLaunch::launchFromArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, argc);
    QFETCH(Launch::Mode, mode);
    QFETCH(int, hostWindow);

    // For example, {"/p", "1234"} becomes {"Tolvek.scr", "/p", "1234"}, and argc -1 becomes 3.
    const QStringList list = QStringList {"Tolvek.scr"} + arguments;
    if (argc < 0)
        argc = list.size();

    // The "::" calls the free function, not this slot of the same name.
    const Launch launch = ::launchFromArguments(argc, list);
    QCOMPARE(int(launch.mode), int(mode)); // FullScreen 0, Preview 1, About 2
    QCOMPARE(launch.hostWindow, hostWindow);
}

QTEST_APPLESS_MAIN(TestLaunch)
#include "tst_launch.moc"
