// Not a test of the saver: a leak planted in our own code, with Qt running on the offscreen
// platform. LeakSanitizer must report it, which shows that the suppressions hide only Qt's
// own objects. Registered in the AddressSanitizer build only; it passes when the leak is
// reported.

#include "saver/qtwidget.h"
#include "saver/qvmovar.h"

#include <QtTest>

namespace {

int *volatile lastBuffer = nullptr;

// Grains that nothing ever frees or points to.
Q_NEVER_INLINE void tolvekPlantedGrainLeak()
{
    for (int i = 0; i < 4; ++i) {
        QvMovar *grain = new QvMovar(nullptr);
        grain->x = i;
    }
}

// A plain buffer, no longer pointed to once the function returns.
Q_NEVER_INLINE void tolvekPlantedBufferLeak()
{
    lastBuffer = new int[4] {1, 2, 3, 4};
    lastBuffer = nullptr;
}

// A canvas whose first step leaks, so that the leaks' stacks run through Qt's event loop.
class LeakyCanvas : public QtWidget
{
public:
    int steps = 0;

protected:
    void advance() override
    {
        if (steps++ == 0) {
            tolvekPlantedGrainLeak();
            tolvekPlantedBufferLeak();
        }
    }
};

} // namespace

class TestLeakCanary : public QObject
{
    Q_OBJECT

private slots:
    void leakInStep();
};

void TestLeakCanary::leakInStep()
{
    LeakyCanvas canvas;
    canvas.resize(100, 80);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(canvas.steps > 10, 20000);
}

QTEST_MAIN(TestLeakCanary)
#include "tst_leakcanary.moc"
