# The full-screen saver: its window in this process, and the real Tolvek.scr "/s" on the
# three-screen display.

tolvek_add_test(NAME tst_fullscreen SOURCES tst_fullscreen.cpp eventwatch.h
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" WINDOWS)

# Pointer moves and keys on the three-screen display reach every window on it, so its tests
# must not overlap with other users of it.
tolvek_add_test(NAME tst_fullscreenrun SOURCES tst_fullscreenrun.cpp)
if(TEST tst_fullscreenrun)
    set_tests_properties(tst_fullscreenrun PROPERTIES RESOURCE_LOCK tolvek_multi_display)
endif()
