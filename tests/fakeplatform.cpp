/*
 * Implements the Platform functions over one shared FakePlatform::State that a test fills before a
 * call and reads after it: setParent() counts calls and records its arguments, getClientRect()
 * gives the configured rectangle. The screen-saver running flag lives apart, so reset() leaves it
 * as it was.
 */
#include "fakeplatform.h"

namespace FakePlatform {

State &state()
{
    // A function-local static, built on first use, so every caller shares this one State.
    static State current;
    return current;
}

void reset()
{
    // Assigning a default-built State clears both the results asked for and the recorded calls.
    state() = State();
}

} // namespace FakePlatform

namespace Platform {

namespace {

bool running = false;

} // namespace

void setScreenSaverRunning(bool value)
{
    running = value;
}

bool screenSaverRunning()
{
    return running;
}

void quitOnStopRequests() { }

bool setParent(QWindow *child, Handle childHandle, int host)
{
    FakePlatform::State &fake = FakePlatform::state();
    ++fake.setParentCalls;
    fake.child = child;
    fake.childHandle = childHandle;
    fake.host = host;
    return fake.setParentSucceeds;
}

bool getClientRect(int, Rect *rect)
{
    const FakePlatform::State &fake = FakePlatform::state();
    if (!fake.getClientRectSucceeds)
        return false;
    *rect = fake.clientRect;
    return true;
}

// No native event reaches a test of this stand-in.
Message translate(const char *, const void *message, Handle)
{
    return message ? Message::Other : Message::None;
}

} // namespace Platform
