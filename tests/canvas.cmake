# Tests of this area are registered here with tolvek_add_test().

# Grains, canvas and tick on hand-drawn images; the event loop is not needed.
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

# The ThreadSanitizer run's canaries: races planted in our own code must still be reported with
# tsan.supp in force (WILL_FAIL), and the same code without the race must pass.
if(TOLVEK_SANITIZE STREQUAL "thread")
    add_executable(tst_tsancanary tst_tsancanary.cpp)
    target_link_libraries(tst_tsancanary PRIVATE Qt5::Core Qt5::Test tolvek::options)
    foreach(canary raceBetweenWorkers raceWithGuiThread workersApart)
        add_test(NAME tst_tsancanary_${canary}
            COMMAND ${TOLVEK_TEST_LAUNCHER} $<TARGET_FILE:tst_tsancanary> ${canary})
        set_tests_properties(tst_tsancanary_${canary} PROPERTIES
            ENVIRONMENT "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/tsan.supp:halt_on_error=1:exitcode=66"
            LABELS threads TIMEOUT 300)
    endforeach()
    set_tests_properties(tst_tsancanary_raceBetweenWorkers tst_tsancanary_raceWithGuiThread
        PROPERTIES WILL_FAIL TRUE)
endif()
