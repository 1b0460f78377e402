// The canvas base: window flags, the image that follows the widget's size, the frame timer
// that steps the animation, and closing.

#include "eventwatch.h"
#include "saver/qtwidget.h"
#include "testsupport.h"

#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <QtWidgets>

namespace {

// A canvas whose step only counts, and notes any step that does not come from the frame
// timer or that runs inside a paint or resize event.
class Canvas : public QtWidget
{
public:
    explicit Canvas(QWidget *parent = nullptr) : QtWidget(parent) { }

    using QtWidget::image;

    // The canvas's one QTimer child is taken as the frame timer; frameTimer() checks that there is
    // exactly one.
    QTimer *frameTimer() const { return findChild<QTimer *>(); }

    // advances counts every call to advance(); strayAdvances counts the calls not made by a frame
    // timer signal or made during a paint or resize handler.
    int advances = 0;
    int strayAdvances = 0;

protected:
    void advance() override
    {
        ++advances;
        // sender() is null when advance() is called directly rather than through a signal, so a
        // direct call also counts as stray.
        if (inHandler > 0 || sender() != frameTimer())
            ++strayAdvances;
    }

    void paintEvent(QPaintEvent *event) override
    {
        // inHandler is a counter, not a flag, so nested events keep it above zero until the
        // outermost handler returns.
        ++inHandler;
        QtWidget::paintEvent(event);
        --inHandler;
    }

    void resizeEvent(QResizeEvent *event) override
    {
        ++inHandler;
        QtWidget::resizeEvent(event);
        --inHandler;
    }

private:
    int inHandler = 0;
};

// Left half red, right half blue.
QImage halves(const QSize &size)
{
    // The fill is blue first, and then the left width / 2 columns are painted red, so at 100 wide
    // columns 0 to 49 are red.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    return image;
}

// Every pixel different from its neighbours.
QImage pattern(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // Format_RGB32 stores one 32-bit value per pixel, so each scan line can be written as QRgb
        // values.
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // A copy shifted by a pixel or smoothed would not compare equal to this pattern.
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x * 7 + y * 13) % 256);
    }
    return image;
}

using TestSupport::EventCounter;
using TestSupport::startDeadline;

bool showAndWait(QWidget *window)
{
    // Returns false if the window is not exposed within startDeadline, and callers wrap the call
    // in QVERIFY.
    window->show();
    return QTest::qWaitForWindowExposed(window, startDeadline);
}

} // namespace

class TestQtWidget : public QObject
{
    Q_OBJECT

private slots:
    void topLevelIsFramelessAndOnTop();
    void mouseMovesArriveWithoutButton_data();
    void mouseMovesArriveWithoutButton();
    void childCanvasGetsNoCloseEvent();
    void topLevelCanvasCloses();
    void metaObject();
    void imageAtConstruction_data();
    void imageAtConstruction();
    void frameTimer();
    void resizeKeepsImageObject();
    void sameSizeResizeKeepsPixels();
    void resizeScalesContents_data();
    void resizeScalesContents();
    void emptySize_data();
    void emptySize();
    void paintDrawsImage_data();
    void paintDrawsImage();
    void oneAdvancePerTimeout();
    void eachTimeoutIsFollowedByRepaint();
    void advanceOnlyFromTimer();
    void closingOneWindowEndsLoop_data();
    void closingOneWindowEndsLoop();
    void destructionDeletesImageAndTimer();
};

void TestQtWidget::topLevelIsFramelessAndOnTop()
{
    Canvas canvas;
    QVERIFY(canvas.isWindow());
    // The flags are compared as a whole set, so any extra flag fails the check.
    QCOMPARE(canvas.windowFlags(), Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Mouse tracking is on from construction, so moves arrive without a pressed button.
    QVERIFY(canvas.hasMouseTracking());
    QVERIFY(canvas.testAttribute(Qt::WA_MouseTracking));

    QVERIFY(showAndWait(&canvas));
    // The flags are read back from the native window after showing, to see that they reached the
    // platform layer.
    const Qt::WindowFlags native = canvas.windowHandle()->flags();
    QVERIFY(native.testFlag(Qt::FramelessWindowHint));
    QVERIFY(native.testFlag(Qt::WindowStaysOnTopHint));
}

void TestQtWidget::mouseMovesArriveWithoutButton_data()
{
    QTest::addColumn<bool>("tracking");
    QTest::addColumn<int>("moves");

    // With no button pressed, both moves arrive when tracking is on and none arrive when it is
    // off.
    QTest::newRow("as built") << true << 2;
    // Shows that the moves below come only through the canvas's mouse tracking.
    QTest::newRow("tracking switched off") << false << 0;
}

void TestQtWidget::mouseMovesArriveWithoutButton()
{
    QFETCH(bool, tracking);
    QFETCH(int, moves);

    Canvas canvas;
    canvas.resize(300, 200);
    canvas.setMouseTracking(tracking);
    QVERIFY(showAndWait(&canvas));
    // Counting starts only after the window is exposed.
    EventCounter counter(&canvas, QEvent::MouseMove);

    QTest::mouseMove(canvas.windowHandle(), QPoint(50, 60));
    QTest::mouseMove(canvas.windowHandle(), QPoint(120, 90));
    QCoreApplication::processEvents();

    QCOMPARE(counter.count, moves);
    // No counted move may carry a pressed button.
    QCOMPARE(counter.withButtons, 0);
}

void TestQtWidget::childCanvasGetsNoCloseEvent()
{
    QWidget window;
    window.resize(200, 150);
    Canvas *canvas = new Canvas(&window);
    canvas->setGeometry(10, 10, 100, 80);
    // As a child the canvas is a plain widget rather than a window, yet it still tracks the mouse.
    QCOMPARE(canvas->windowType(), Qt::Widget);
    QVERIFY(!canvas->isWindow());
    QVERIFY(canvas->hasMouseTracking());
    QVERIFY(showAndWait(&window));

    EventCounter canvasCloses(canvas, QEvent::Close);
    EventCounter windowCloses(&window, QEvent::Close);
    // Closing the top-level window sends a Close event to that window only; its canvas child gets
    // none.
    QVERIFY(window.close());

    QCOMPARE(windowCloses.count, 1);
    QCOMPARE(canvasCloses.count, 0);
    QVERIFY(!window.isVisible());
}

void TestQtWidget::topLevelCanvasCloses()
{
    Canvas canvas;
    QVERIFY(showAndWait(&canvas));
    EventCounter closes(&canvas, QEvent::Close);

    // The close event leaves the accepted flag alone, so the window does close.
    QVERIFY(canvas.close());
    QCOMPARE(closes.count, 1);
    QVERIFY(!canvas.isVisible());
}

void TestQtWidget::metaObject()
{
    const QMetaObject &meta = QtWidget::staticMetaObject;
    // The helper only records failures, so the test stops here if it failed instead of going on
    // with a meta object already rejected.
    TestSupport::verifyOwnSlotTimerOnly(meta, "QtWidget", &QWidget::staticMetaObject);
    if (QTest::currentTestFailed())
        return;
    // No invokable constructors are declared.
    QCOMPARE(meta.constructorCount(), 0);

    Canvas canvas;
    QObject *object = &canvas;
    // qobject_cast reaches QtWidget from a plain QObject pointer, and a null class name casts to
    // nothing.
    QCOMPARE(qobject_cast<QtWidget *>(object), static_cast<QtWidget *>(&canvas));
    QCOMPARE(canvas.qt_metacast("QtWidget"), static_cast<void *>(&canvas));
    QCOMPARE(canvas.qt_metacast(nullptr), nullptr);
}

void TestQtWidget::imageAtConstruction_data()
{
    QTest::addColumn<bool>("child");

    QTest::newRow("top-level") << false;
    QTest::newRow("child") << true;
}

void TestQtWidget::imageAtConstruction()
{
    QFETCH(bool, child);

    QWidget parent;
    // The same checks run for a top-level canvas and for one with a parent.
    Canvas canvas(child ? &parent : nullptr);
    QImage *image = canvas.getImage();
    QVERIFY(image);
    // getImage() returns the very object the image member holds.
    QCOMPARE(image, canvas.image.data());
    QVERIFY(!image->isNull());
    QCOMPARE(image->format(), QImage::Format_RGB32);
    // The image exists from construction, before any resize event, and already has the widget's
    // size.
    QCOMPARE(image->size(), canvas.size());
}

void TestQtWidget::frameTimer()
{
    Canvas canvas;
    // There is exactly one QTimer child, so frameTimer()'s findChild cannot pick a wrong one.
    const QList<QTimer *> timers = canvas.findChildren<QTimer *>();
    QCOMPARE(timers.size(), 1);
    QTimer *timer = timers.first();
    QCOMPARE(timer->parent(), &canvas);
    QVERIFY(timer->isActive());
    // With interval 0 and repeating, the timer fires on every pass of the event loop from
    // construction on.
    QCOMPARE(timer->interval(), 0);
    QVERIFY(!timer->isSingleShot());
}

void TestQtWidget::resizeKeepsImageObject()
{
    Canvas canvas;
    // The pointer is taken once, and every later size must still come through this same QImage
    // object.
    QImage *const image = canvas.getImage();
    QVERIFY(showAndWait(&canvas));

    const QList<QSize> sizes = {{800, 600}, {320, 200}, {1024, 768}, {1, 1}, {800, 600}};
    for (const QSize &size : sizes) {
        // The image must already match each size right after resize(), including going back to 800
        // x 600.
        canvas.resize(size);
        QCOMPARE(canvas.size(), size);
        QCOMPARE(canvas.getImage(), image);
        QCOMPARE(image->size(), size);
        QCOMPARE(image->format(), QImage::Format_RGB32);
        // isDetached means the pixel data is shared with no other QImage.
        QVERIFY(image->isDetached());
    }
    // After pending window-system events are processed, the image must still have the last size
    // set.
    QCoreApplication::processEvents();
    QCOMPARE(canvas.getImage(), image);
    QCOMPARE(image->size(), QSize(800, 600));
}

void TestQtWidget::sameSizeResizeKeepsPixels()
{
    Canvas canvas;
    canvas.resize(200, 150);
    QVERIFY(showAndWait(&canvas));
    canvas.frameTimer()->stop();
    QImage *const image = canvas.getImage();
    *image = pattern(canvas.size());
    const QImage before = image->copy();

    // The old and new sizes are equal, as in a resize event that changes nothing.
    QResizeEvent event(canvas.size(), canvas.size());
    QCoreApplication::sendEvent(&canvas, &event);

    QCOMPARE(canvas.getImage(), image);
    // A same-size event keeps every pixel: the contents are neither rescaled nor cleared.
    QCOMPARE(*image, before);
    QVERIFY(image->isDetached());
}

void TestQtWidget::resizeScalesContents_data()
{
    QTest::addColumn<QSize>("size");

    QTest::newRow("wider and lower") << QSize(200, 50);
    QTest::newRow("narrower and taller") << QSize(50, 200);
    QTest::newRow("three times as large") << QSize(300, 300);
}

void TestQtWidget::resizeScalesContents()
{
    QFETCH(QSize, size);

    Canvas canvas;
    canvas.resize(100, 100);
    QVERIFY(showAndWait(&canvas));
    canvas.frameTimer()->stop();
    *canvas.getImage() = halves(canvas.size());

    // For 200 x 50 the red half becomes columns 0 to 99, and for 50 x 200 columns 0 to 24.
    canvas.resize(size);
    // Stretched without keeping the aspect ratio, and without smoothing at the seam.
    QCOMPARE(*canvas.getImage(), halves(size));
}

void TestQtWidget::emptySize_data()
{
    QTest::addColumn<bool>("child");
    QTest::addColumn<QSize>("empty");

    QTest::newRow("top-level, zero width") << false << QSize(0, 150);
    QTest::newRow("top-level, zero height") << false << QSize(200, 0);
    QTest::newRow("top-level, zero both") << false << QSize(0, 0);
    QTest::newRow("child, zero width") << true << QSize(0, 150);
    QTest::newRow("child, zero height") << true << QSize(200, 0);
    QTest::newRow("child, zero both") << true << QSize(0, 0);
}

void TestQtWidget::emptySize()
{
    QFETCH(bool, child);
    QFETCH(QSize, empty);

    QWidget window;
    window.resize(400, 300);
    Canvas *canvas = new Canvas(child ? &window : nullptr);
    // Only a top-level canvas is owned here; a child canvas is deleted by window.
    QScopedPointer<Canvas> topLevel(child ? nullptr : canvas);
    canvas->resize(200, 150);
    // The window shown is the parent for a child canvas and the canvas itself otherwise.
    QVERIFY(showAndWait(child ? &window : static_cast<QWidget *>(canvas)));
    QImage *const image = canvas->getImage();
    QSignalSpy timeouts(canvas->frameTimer(), &QTimer::timeout);
    // Stepping is seen to work at least once before the size is emptied.
    QTRY_VERIFY_WITH_TIMEOUT(canvas->advances > 0, startDeadline);

    // A zero side keeps the same QImage object, but it becomes null, with width and height 0.
    canvas->resize(empty);
    QCOMPARE(canvas->size(), empty);
    QCOMPARE(canvas->getImage(), image);
    QVERIFY(image->isNull());
    QCOMPARE(image->width(), 0);
    QCOMPARE(image->height(), 0);

    // While empty the timer runs on, but nothing is stepped or painted.
    QCoreApplication::processEvents();
    // Events from the resize were delivered first, so every paint counted from here comes after
    // the canvas became empty.
    EventCounter paints(canvas, QEvent::Paint);
    const int advances = canvas->advances;
    const int seen = timeouts.count();
    // Twenty timeouts show the timer still fires, and across them no advance and no paint may
    // happen.
    QTRY_VERIFY_WITH_TIMEOUT(timeouts.count() >= seen + 20, startDeadline);
    QCOMPARE(canvas->advances, advances);
    QCOMPARE(paints.count, 0);
    QImage target(50, 50, QImage::Format_RGB32);
    target.fill(Qt::red);
    const QImage untouched = target.copy();
    // Rendering the empty canvas must leave the red target unchanged.
    canvas->render(&target, QPoint(), QRegion(), QWidget::RenderFlags());
    QCOMPARE(target, untouched);

    // A size with pixels again brings a fresh image of that size, in the same object.
    canvas->resize(320, 240);
    QCOMPARE(canvas->getImage(), image);
    QVERIFY(!image->isNull());
    QCOMPARE(image->size(), QSize(320, 240));
    QCOMPARE(image->format(), QImage::Format_RGB32);
    QVERIFY(image->isDetached());
    // Stepping and painting resume on their own once the image has pixels, and no advance may come
    // from a handler.
    QTRY_VERIFY_WITH_TIMEOUT(canvas->advances > advances, startDeadline);
    QTRY_VERIFY_WITH_TIMEOUT(paints.count > 0, startDeadline);
    QCOMPARE(canvas->strayAdvances, 0);
}

void TestQtWidget::paintDrawsImage_data()
{
    QTest::addColumn<bool>("nullImage");

    QTest::newRow("filled image") << false;
    // As when the pixels could not be allocated.
    QTest::newRow("null image") << true;
}

void TestQtWidget::paintDrawsImage()
{
    QFETCH(bool, nullImage);

    Canvas canvas;
    canvas.resize(64, 48);
    // The timer is stopped before anything else, so no step runs here; the canvas is never shown.
    canvas.frameTimer()->stop();
    QImage target(64, 48, QImage::Format_RGB32);
    canvas.render(&target, QPoint(), QRegion(), QWidget::RenderFlags()); // delivers the resize
    QCOMPARE(canvas.getImage()->size(), QSize(64, 48));
    // The target is filled red after the first render, so whatever the next paint draws, or fails
    // to draw, shows up.
    target.fill(Qt::red);

    QImage expected(64, 48, QImage::Format_RGB32);
    // A null image must draw nothing, leaving the red; a filled image must reach the target pixel
    // for pixel.
    if (nullImage) {
        *canvas.image = QImage();
        expected.fill(Qt::red);
    } else {
        *canvas.image = pattern(QSize(64, 48));
        expected = canvas.image->copy();
    }
    canvas.render(&target, QPoint(), QRegion(), QWidget::RenderFlags());

    QCOMPARE(target, expected);
    // After drawing, the canvas's image data must not be shared with any other QImage.
    QVERIFY(nullImage || canvas.getImage()->isDetached());
}

void TestQtWidget::oneAdvancePerTimeout()
{
    Canvas canvas;
    canvas.resize(100, 80);
    QVERIFY(showAndWait(&canvas));

    QSignalSpy timeouts(canvas.frameTimer(), &QTimer::timeout);
    const int before = canvas.advances;
    // The test waits for 50 timeouts, and each must have brought exactly one advance, none of them
    // stray.
    QTRY_VERIFY_WITH_TIMEOUT(timeouts.count() >= 50, startDeadline);
    QCOMPARE(canvas.advances - before, timeouts.count());
    QCOMPARE(canvas.strayAdvances, 0);
}

void TestQtWidget::eachTimeoutIsFollowedByRepaint()
{
    Canvas canvas;
    canvas.resize(100, 80);
    QVERIFY(showAndWait(&canvas));
    QTimer *timer = canvas.frameTimer();
    // With the timer stopped and the loop run for 50 ms, nothing else asks for paints, so any
    // later paint follows a timeout.
    timer->stop();
    QTest::qWait(50);
    EventCounter paints(&canvas, QEvent::Paint);
    QTest::qWait(50);
    QCOMPARE(paints.count, 0); // nothing else asks for a repaint

    // Connected after the canvas, so this runs right after its slot: one timeout each round.
    connect(timer, &QTimer::timeout, timer, &QTimer::stop);
    for (int round = 1; round <= 3; ++round) {
        const int advances = canvas.advances;
        const int painted = paints.count;
        // Restarted for a single timeout, which the stop slot connected above then ends.
        timer->start();
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), startDeadline);
        // One step per timeout, then a paint follows, and the paint itself does not step again.
        QCOMPARE(canvas.advances, advances + 1);
        QTRY_VERIFY_WITH_TIMEOUT(paints.count > painted, startDeadline);
        QCOMPARE(canvas.advances, advances + 1);
    }
}

void TestQtWidget::advanceOnlyFromTimer()
{
    Canvas canvas;
    canvas.resize(100, 80);
    QVERIFY(showAndWait(&canvas));
    // With the timer stopped, an advance after this point could only come from the calls below.
    canvas.frameTimer()->stop();
    QCoreApplication::processEvents();
    const int advances = canvas.advances;

    canvas.repaint();
    canvas.update();
    QCoreApplication::processEvents();
    // The sizes include a repeat of the same size and one with zero width, and neither may step.
    for (const QSize &size : {QSize(200, 100), QSize(200, 100), QSize(0, 10), QSize(50, 50)})
        canvas.resize(size);
    // A same-size event sent by hand must not step either.
    QResizeEvent event(canvas.size(), canvas.size());
    QCoreApplication::sendEvent(&canvas, &event);
    QTest::qWait(50);

    // None of repaint, update, resize or the sent event may call advance().
    QCOMPARE(canvas.advances, advances);
    QCOMPARE(canvas.strayAdvances, 0);
}

void TestQtWidget::closingOneWindowEndsLoop_data()
{
    QTest::addColumn<int>("closed");

    QTest::newRow("first of three") << 0;
    QTest::newRow("second of three") << 1;
    QTest::newRow("third of three") << 2;
}

void TestQtWidget::closingOneWindowEndsLoop()
{
    QFETCH(int, closed);

    // Three shown top-level canvases; the data row picks which one is closed.
    Canvas windows[3];
    for (Canvas &window : windows) {
        window.resize(200, 150);
        QVERIFY(showAndWait(&window));
    }

    // The close is queued, so it runs once the loop below has started.
    QTimer::singleShot(0, &windows[closed], [&windows, closed] { windows[closed].close(); });
    QTimer safety; // ends a loop that the close failed to end
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    safety.start(startDeadline);

    // The loop must end with 0 from the close; 99 would mean only the safety timer ended it. The
    // other two windows stay visible, so the end does not come from the last window closing.
    QCOMPARE(QApplication::exec(), 0);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(windows[i].isVisible(), i != closed);
}

void TestQtWidget::destructionDeletesImageAndTimer()
{
    Canvas *canvas = new Canvas;
    canvas->resize(120, 90);
    QVERIFY(showAndWait(canvas));
    // Copying a QImage shares its pixel data, so the copy stays attached while the canvas's image
    // lives.
    const QImage shared = *canvas->getImage(); // shares the canvas image's pixel data
    QVERIFY(!shared.isDetached());
    QPointer<QTimer> timer = canvas->frameTimer();
    QVERIFY(timer);
    bool imageGoneBeforeTimer = false;
    // This runs as the timer is destroyed; if the copy is already detached then, the canvas's
    // image was released first.
    connect(timer, &QObject::destroyed, [&] { imageGoneBeforeTimer = shared.isDetached(); });

    // Deleting the canvas must free both the timer and the image, the image before the timer.
    delete canvas;

    QVERIFY(timer.isNull());
    QVERIFY(shared.isDetached());
    QVERIFY(imageGoneBeforeTimer);
}

QTEST_MAIN(TestQtWidget)
#include "tst_qtwidget.moc"
