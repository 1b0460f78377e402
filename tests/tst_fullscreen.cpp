// The full-screen window in this process: what its constructor and destructor announce and
// in which order, its cursor, and which input closes it.

#include "eventwatch.h"
#include "platform/platform.h"
#include "saver/tolvek1.h"
#include "testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

QString flagDir()
{
    return QCoreApplication::applicationDirPath();
}

bool movar1()
{
    return TestSupport::readFlag(flagDir(), QStringLiteral("Movar1"));
}

// Counts the close events that reach the windows it watches.
class CloseWatch : public QObject
{
    Q_OBJECT

public:
    void watch(QWidget *window) { window->installEventFilter(this); }
    QList<QObject *> closed;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            closed.append(watched);
        return false;
    }
};

// What the window under construction or destruction had done when something happened.
struct Moment
{
    QString what;
    bool flag = false;
    bool running = false;
    bool cursorSet = false;
};

// Watches one parent of a full-screen window: each flag call's settings object comes and goes
// there. Also sees every cursor change of a full-screen window in the application.
class OrderWatch : public QObject
{
    Q_OBJECT

public:
    explicit OrderWatch(QWidget *parent)
        : parent(parent), children(parent, [this](const TestSupport::ChildWatch::Entry &entry) {
            if (entry.added && !entry.widget)
                record(QStringLiteral("settings"));
        })
    {
        // An application-wide filter sees the events of every object.
        qApp->installEventFilter(this);
    }
    ~OrderWatch() override { qApp->removeEventFilter(this); }

    QList<Moment> moments;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::CursorChange && qobject_cast<Tolvek1 *>(watched))
            record(QStringLiteral("cursor"));
        return false;
    }

private:
    void record(const QString &what)
    {
        Moment moment;
        moment.what = what;
        moment.flag = movar1();
        moment.running = Platform::screenSaverRunning();
        // The window under way is the parent's only child widget.
        const QList<QWidget *> windows
            = parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        moment.cursorSet = !windows.isEmpty() && windows.first()->testAttribute(Qt::WA_SetCursor);
        moments.append(moment);
    }

    QWidget *parent;
    TestSupport::ChildWatch children;
};

void sendMove(QWidget *window, int step)
{
    // Distinct positions, as a real pointer would give.
    const QPoint position(1 + step % 50, 1 + step / 50);
    QMouseEvent move(QEvent::MouseMove, position, window->mapToGlobal(position), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
}

} // namespace

class TestFullScreen : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // First: the move counter starts at program start.
    void moveCounterIsProgramWide();
    void keyCloses_data();
    void keyCloses();
    void buttonCloses_data();
    void buttonCloses();
    void constructorOrder();
    void destructorOrder();
    void firstDestroyedClearsBoth();
    void blankCursor();
    void metaObject();
    void unwritableFlagKeepsWindowRunning();
};

void TestFullScreen::init()
{
    QFile::remove(TestSupport::iniPath(flagDir()));
    QVERIFY(!Platform::screenSaverRunning());
}

void TestFullScreen::cleanup()
{
    QFile::remove(TestSupport::iniPath(flagDir()));
    QDir(TestSupport::iniPath(flagDir())).removeRecursively();
}

void TestFullScreen::moveCounterIsProgramWide()
{
    // Moves over all windows together, including one built later, add up in one 8-bit count
    // that starts at zero: within every 256 moves the first eleven do nothing.
    std::unique_ptr<Tolvek1> first(new Tolvek1);
    std::unique_ptr<Tolvek1> second(new Tolvek1);
    std::unique_ptr<Tolvek1> third;
    CloseWatch watch;
    watch.watch(first.get());
    watch.watch(second.get());

    const int moves = 2 * 256 + 20;
    QVector<int> closing;
    QVector<int> expected;
    for (int i = 0; i < moves; ++i) {
        if (i == 300) {
            third.reset(new Tolvek1);
            watch.watch(third.get());
        }
        QWidget *target = i < 6 ? first.get() : i < 300 ? second.get() : third.get();
        if (i >= 6 && i < 300 && i % 3 == 0)
            target = first.get();
        watch.closed.clear();
        sendMove(target, i);
        if (!watch.closed.isEmpty()) {
            QCOMPARE(watch.closed, QList<QObject *>({target}));
            closing.append(i);
        }
        if (i % 256 > 10)
            expected.append(i);
    }
    QCOMPARE(closing.first(), 11);
    QCOMPARE(closing, expected);
}

void TestFullScreen::keyCloses_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("A") << int(Qt::Key_A) << int(Qt::NoModifier);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier);
    QTest::newRow("keypad Down") << int(Qt::Key_Down) << int(Qt::KeypadModifier);
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier);
    QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier);
}

void TestFullScreen::keyCloses()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Tolvek1 window;
    CloseWatch watch;
    watch.watch(&window);
    // One press, with no extra presses of the modifier keys themselves.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCoreApplication::sendEvent(&window, &press);
    QCOMPARE(watch.closed, QList<QObject *>({&window}));
    // The release that follows closes nothing more.
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers));
    QCoreApplication::sendEvent(&window, &release);
    QCOMPARE(watch.closed.size(), 1);
}

void TestFullScreen::buttonCloses_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
    QTest::newRow("back") << int(Qt::BackButton);
    QTest::newRow("forward") << int(Qt::ForwardButton);
}

void TestFullScreen::buttonCloses()
{
    QFETCH(int, button);
    Tolvek1 window;
    CloseWatch watch;
    watch.watch(&window);
    QTest::mousePress(&window, Qt::MouseButton(button), Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(watch.closed, QList<QObject *>({&window}));
}

void TestFullScreen::constructorOrder()
{
    QWidget parent;
    OrderWatch order(&parent);
    QPointer<Tolvek1> window(new Tolvek1(&parent));

    // The flag is written first, then the cursor hidden, then the saver announced.
    QCOMPARE(order.moments.size(), 2);
    QCOMPARE(order.moments.at(0).what, QStringLiteral("settings"));
    QCOMPARE(order.moments.at(0).cursorSet, false);
    QCOMPARE(order.moments.at(0).running, false);
    QCOMPARE(order.moments.at(1).what, QStringLiteral("cursor"));
    QCOMPARE(order.moments.at(1).flag, true);
    QCOMPARE(order.moments.at(1).running, false);

    QCOMPARE(movar1(), true);
    QCOMPARE(window->cursor().shape(), Qt::BlankCursor);
    QCOMPARE(Platform::screenSaverRunning(), true);
    delete window;
}

void TestFullScreen::destructorOrder()
{
    QWidget parent;
    Tolvek1 *window = new Tolvek1(&parent);
    OrderWatch order(&parent);
    delete window;

    // The saver is no longer announced by the time the flag is cleared.
    QCOMPARE(order.moments.size(), 1);
    QCOMPARE(order.moments.at(0).what, QStringLiteral("settings"));
    QCOMPARE(order.moments.at(0).running, false);
    QCOMPARE(order.moments.at(0).flag, true);
    QCOMPARE(movar1(), false);
    QCOMPARE(Platform::screenSaverRunning(), false);
}

void TestFullScreen::firstDestroyedClearsBoth()
{
    // As main does it: one array, built in index order, released last element first.
    Tolvek1 *windows = new Tolvek1[3];
    QCOMPARE(movar1(), true);
    QCOMPARE(Platform::screenSaverRunning(), true);

    struct Gone
    {
        int index;
        bool flag;
        bool running;
    };
    QVector<Gone> gone;
    for (int i = 0; i < 3; ++i) {
        connect(&windows[i], &QObject::destroyed, this, [&gone, i] {
            gone.append({i, movar1(), Platform::screenSaverRunning()});
        });
    }
    delete[] windows;

    QCOMPARE(gone.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(gone.at(i).index, 2 - i);
        // Already the first one destroyed cleared both, while the others still existed.
        QCOMPARE(gone.at(i).flag, false);
        QCOMPARE(gone.at(i).running, false);
    }
}

void TestFullScreen::blankCursor()
{
    Tolvek1 window;
    QCOMPARE(window.cursor().shape(), Qt::BlankCursor);
    QVERIFY(window.testAttribute(Qt::WA_SetCursor));
    QVERIFY(window.hasMouseTracking());
    window.setGeometry(0, 0, 200, 150);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.cursor().shape(), Qt::BlankCursor);
    QCOMPARE(window.windowHandle()->cursor().shape(), Qt::BlankCursor);
}

void TestFullScreen::metaObject()
{
    Tolvek1 window;
    QCOMPARE(window.metaObject()->className(), "Tolvek1");
    QCOMPARE(window.metaObject()->superClass(), &QtMovar::staticMetaObject);
    QCOMPARE(qobject_cast<QtMovar *>(&window), static_cast<QtMovar *>(&window));
    QCOMPARE(window.metaObject()->methodCount(), QtMovar::staticMetaObject.methodCount());
    QCOMPARE(window.metaObject()->propertyCount(), QtMovar::staticMetaObject.propertyCount());
    QCOMPARE(window.parent(), nullptr);
}

void TestFullScreen::unwritableFlagKeepsWindowRunning()
{
    QVERIFY(QDir(flagDir()).mkdir(QStringLiteral("Tolvek.ini")));
    std::unique_ptr<Tolvek1> window(new Tolvek1);
    QCOMPARE(Platform::screenSaverRunning(), true);
    window->setGeometry(0, 0, 300, 200);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // It still animates.
    const QImage first = window->grab().toImage();
    QTRY_VERIFY_WITH_TIMEOUT(window->grab().toImage() != first, TestSupport::startDeadline);
    window.reset();
    QCOMPARE(Platform::screenSaverRunning(), false);
}

QTEST_MAIN(TestFullScreen)

#include "tst_fullscreen.moc"
