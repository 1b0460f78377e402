# The canvas base, the grains and the tick: on hand-drawn images without an event loop, on the
# offscreen platform, and in a real window on the X display.

tolvek_add_test(NAME tst_qtwidget SOURCES tst_qtwidget.cpp eventwatch.h
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" WINDOWS)

tolvek_add_test(NAME tst_qvmovar SOURCES tst_qvmovar.cpp sandfixture.h
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" WINDOWS)
tolvek_add_test(NAME tst_qtmovar SOURCES tst_qtmovar.cpp sandfixture.h
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS threads WINDOWS)
tolvek_add_test(NAME tst_tick SOURCES tst_tick.cpp sandfixture.h
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS threads WINDOWS)

# A real window on the X display (DISPLAY); skipped without one. Not under ThreadSanitizer:
# on xcb Qt starts a D-Bus thread whose wake-ups race, as TSan sees it, inside glib frames that
# carry no name to suppress; the offscreen tests above cover the tick there.
tolvek_add_test(NAME tst_sandwindow SOURCES tst_sandwindow.cpp
    ENVIRONMENT "QT_QPA_PLATFORM=xcb" WINDOWS)
