#pragma once

#include <QTest>

// Waits until `window` is the active window, or skips the test where the
// platform cannot activate windows (some window systems and test platforms
// have no such thing), instead of failing it.
#define QWAIT_ACTIVE_OR_SKIP(window)                                      \
    do {                                                                  \
        if (!QTest::qWaitForWindowActive(window)) {                       \
            QSKIP("window activation is not available on this platform"); \
        }                                                                 \
    } while (false)
