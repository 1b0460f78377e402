#include "saver/tolvek2.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWindow>
#include <QtMath>

namespace {

const int previewGrains = 20;
const int pollInterval = 1000;

// Exit code of a preview that had no pane to run in.
const int noPaneExitCode = 1;

// The shortest length in device-independent pixels that Qt's scaling (length times `ratio`,
// rounded) makes at least `devicePixels` long: exactly that long whenever any length is.
int independentLength(int devicePixels, qreal ratio)
{
    int length = qFloor(devicePixels / ratio);
    while (qRound(length * ratio) < devicePixels)
        ++length;
    return length;
}

} // namespace

Tolvek2::Tolvek2(const int &hostWindow, QWidget *parent) : QtMovar(previewGrains, parent)
{
    writeMovar2(true);

    const Platform::Handle self = winId();
    Platform::Rect client;
    // A window that the pane has not taken would stay frameless on top of everything, and no
    // end of the pane would close it.
    if (Platform::setParent(windowHandle(), self, hostWindow)
        && Platform::getClientRect(hostWindow, &client)) {
        // The pane's rectangle is in device pixels, the widget's geometry is not.
        const qreal ratio = windowHandle()->devicePixelRatio();
        move(qRound(client.left / ratio), qRound(client.top / ratio));
        resize(independentLength(client.right - client.left, ratio),
            independentLength(client.bottom - client.top, ratio));
    } else {
        // No pane, or one that did not take the preview: never appear as a stray window, and
        // end as soon as the loop runs.
        setAttribute(Qt::WA_DontShowOnScreen);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(noPaneExitCode); },
            Qt::QueuedConnection);
    }

    QTimer *poll = new QTimer(this);
    poll->start(pollInterval);
    // Bound, in the string form, to Tolvek2::slotTimer(); the frame timer stays bound to
    // QtWidget::slotTimer(), which this slot hides but does not override.
    connect(poll, SIGNAL(timeout()), this, SLOT(slotTimer()));
}

Tolvek2::~Tolvek2()
{
    writeMovar2(false);
}

bool Tolvek2::handleMessage(Platform::Message message)
{
    switch (message) {
    case Platform::Message::Destroy:
    case Platform::Message::SysCommand:
        close();
        return true;
    default:
        return false;
    }
}

bool Tolvek2::nativeEvent(const QByteArray &eventType, void *message, long *)
{
    return handleMessage(Platform::translate(eventType.constData(), message, internalWinId()));
}

void Tolvek2::slotTimer()
{
    if (readMovar1()) {
        close();
        return;
    }
    if (readMovar3())
        close();
}
