#ifndef TOLVEK2_H
#define TOLVEK2_H

#include "saver/qtmovar.h"

namespace Platform {
enum class Message;
}

// The preview inside the screen-saver host's pane. Ends when the pane goes away, on any
// system command, or once a full-screen saver or an about dialog is running.
class Tolvek2 : public QtMovar
{
    Q_OBJECT

public:
    explicit Tolvek2(const int &hostWindow, QWidget *parent = nullptr);
    ~Tolvek2() override;

    // The native-event rule: closes on Destroy and SysCommand, and says so.
    bool handleMessage(Platform::Message message);

protected:
    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override;

private slots:
    void slotTimer();
};

#endif // TOLVEK2_H
