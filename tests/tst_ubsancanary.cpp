// Not a test of the saver: a signed overflow planted in our own code. The
// UndefinedBehaviorSanitizer build must report it and stop. Registered in that build only;
// it passes when the overflow is reported.

#include <QtTest>

#include <climits>

namespace {

Q_NEVER_INLINE int tolvekPlantedOverflow(int value)
{
    return value + 1;
}

} // namespace

class TestUbsanCanary : public QObject
{
    Q_OBJECT

private slots:
    void signedOverflow();
};

void TestUbsanCanary::signedOverflow()
{
    volatile int largest = INT_MAX;
    QVERIFY(tolvekPlantedOverflow(largest) != 0);
}

QTEST_APPLESS_MAIN(TestUbsanCanary)
#include "tst_ubsancanary.moc"
