# Tests of this area are registered here with tolvek_add_test().

# The run-state flags, in this process and across helper processes.
tolvek_add_test(NAME tst_flags SOURCES tst_flags.cpp ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The full-screen window in this process.
tolvek_add_test(NAME tst_fullscreen SOURCES tst_fullscreen.cpp ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    WINDOWS)

# The real saver on the three-screen display. Pointer moves and keys there reach every
# window on that display, so its tests must not overlap with other users of it.
tolvek_add_test(NAME tst_fullscreenrun SOURCES tst_fullscreenrun.cpp)
if(TEST tst_fullscreenrun)
    set_tests_properties(tst_fullscreenrun PROPERTIES RESOURCE_LOCK tolvek_multi_display)
endif()
