// The preview's constructor with a platform layer whose SetParent and GetClientRect fail or
// succeed one without the other (the X11 layer fails both together; on Windows SetParent can
// fail on a pane whose rectangle can still be read). A preview that its pane has not taken
// would be a frameless window on top of everything that no end of the pane closes: it must
// show nothing and end the loop with exit code 1, as a preview without a pane does.

#include "fakeplatform.h"
#include "previewpane.h"
#include "saver/tolvek2.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

using TestSupport::previewPaneHeight;
using TestSupport::previewPaneWidth;
using TestSupport::refusedPaneExitCode;

const int paneHandle = 4242;
// What the loop returns when the preview left it running.
const int stillRunning = 42;
// The preview's own end, if any, is posted at its construction and so comes on the loop's
// first pass: long before this.
const int runningFor = 200;

} // namespace

class tst_PreviewPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void paneOutcome_data();
    void paneOutcome();
};

void tst_PreviewPane::init()
{
    FakePlatform::reset();
}

void tst_PreviewPane::paneOutcome_data()
{
    QTest::addColumn<bool>("parented");
    QTest::addColumn<bool>("rectangleRead");
    QTest::addColumn<bool>("shown");

    QTest::newRow("the pane takes the preview") << true << true << true;
    QTest::newRow("SetParent fails, the rectangle is read") << false << true << false;
    QTest::newRow("SetParent works, the rectangle is not read") << true << false << false;
    QTest::newRow("no pane at all") << false << false << false;
}

void tst_PreviewPane::paneOutcome()
{
    QFETCH(bool, parented);
    QFETCH(bool, rectangleRead);
    QFETCH(bool, shown);

    FakePlatform::State &fake = FakePlatform::state();
    fake.setParentSucceeds = parented;
    fake.getClientRectSucceeds = rectangleRead;
    fake.clientRect.right = previewPaneWidth;
    fake.clientRect.bottom = previewPaneHeight;

    Tolvek2 preview(paneHandle);
    QCOMPARE(fake.setParentCalls, 1);
    QCOMPARE(fake.child, preview.windowHandle());
    QCOMPARE(fake.childHandle, Platform::Handle(preview.winId()));
    QCOMPARE(fake.host, paneHandle);
    QCOMPARE(preview.testAttribute(Qt::WA_DontShowOnScreen), !shown);
    if (shown)
        QCOMPARE(preview.geometry(), QRect(0, 0, previewPaneWidth, previewPaneHeight));

    preview.show();
    QCOMPARE(preview.windowHandle()->isVisible(), shown);

    // QCoreApplication::exec(), unlike a loop of the test's own, leaves later loops working
    // after the preview's exit() has ended it.
    QTimer sentinel;
    sentinel.setSingleShot(true);
    connect(&sentinel, &QTimer::timeout, [] { QCoreApplication::exit(stillRunning); });
    sentinel.start(runningFor);
    QCOMPARE(QCoreApplication::exec(), shown ? stillRunning : refusedPaneExitCode);
}

QTEST_MAIN(tst_PreviewPane)
#include "tst_previewpane.moc"
