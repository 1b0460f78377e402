// The X11 platform layer's reading of native events: which X events, for which window and in
// which event type, mean that the window is being destroyed.

#include "platform/platform.h"
#include "xcbevents.h"

#include <QtTest>

using TestSupport::Event;

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void translate_data();
    void translate();
};

void TestPlatform::translate_data()
{
    QTest::addColumn<QByteArray>("eventType");
    QTest::addColumn<Event>("event");
    QTest::addColumn<Platform::Message>("message");

    const QByteArray xcb("xcb_generic_event_t");
    QTest::newRow("null pointer") << xcb << Event::Null << Platform::Message::None;
    QTest::newRow("destroy of own window")
        << xcb << Event::DestroyOwn << Platform::Message::Destroy;
    QTest::newRow("destroy of own window, sent")
        << xcb << Event::DestroyOwnSent << Platform::Message::Destroy;
    QTest::newRow("destroy of another window")
        << xcb << Event::DestroyOther << Platform::Message::Other;
    QTest::newRow("unmap of own window") << xcb << Event::UnmapOwn << Platform::Message::Other;
    QTest::newRow("configure of own window")
        << xcb << Event::ConfigureOwn << Platform::Message::Other;
    // The bytes would read as a DestroyNotify; a message of another type is never read so.
    QTest::newRow("windows message")
        << QByteArray("windows_generic_MSG") << Event::DestroyOwn << Platform::Message::Other;
    QTest::newRow("unknown type") << QByteArray("mac_generic_NSEvent") << Event::DestroyOwn
                                  << Platform::Message::Other;
    QTest::newRow("windows type, null pointer")
        << QByteArray("windows_generic_MSG") << Event::Null << Platform::Message::None;
}

void TestPlatform::translate()
{
    QFETCH(QByteArray, eventType);
    QFETCH(Event, event);
    QFETCH(Platform::Message, message);

    const xcb_window_t own = 0x00a00007;
    const QByteArray bytes = TestSupport::eventBytes(event, own);
    const void *pointer = bytes.isNull() ? nullptr : bytes.constData();
    QCOMPARE(Platform::translate(eventType.constData(), pointer, own), message);
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
