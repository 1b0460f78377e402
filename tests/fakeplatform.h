#ifndef FAKEPLATFORM_H
#define FAKEPLATFORM_H

// A stand-in for the platform layer, for a test that links fakeplatform.cpp in place of the
// real one: it asks no window system anything. SetParent and GetClientRect succeed or fail
// as the test says, each on its own, and the last SetParent call is kept for the test to see.

#include "platform/platform.h"

namespace FakePlatform {

struct State
{
    bool setParentSucceeds = true;
    bool getClientRectSucceeds = true;
    // What a succeeding getClientRect() gives.
    Platform::Rect clientRect;

    int setParentCalls = 0;
    QWindow *child = nullptr;
    Platform::Handle childHandle = 0;
    int host = 0;
};

State &state();
// Back to a stand-in on which everything succeeds, and nothing has been called yet.
void reset();

} // namespace FakePlatform

#endif // FAKEPLATFORM_H
