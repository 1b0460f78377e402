# The program's entry (command line and modes), the canvas base, the plug-in registration,
# and the sanitizer canaries.

tolvek_add_test(NAME tst_launch SOURCES tst_launch.cpp ${PROJECT_SOURCE_DIR}/app/launch.cpp
    WINDOWS)

tolvek_add_test(NAME tst_qtwidget SOURCES tst_qtwidget.cpp
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" WINDOWS)

# Built with the file generated for Tolvek.scr, to see what it registers.
tolvek_add_test(NAME tst_plugins SOURCES tst_plugins.cpp ${TOLVEK_STATIC_PLUGINS_SOURCE}
    ENVIRONMENT "TOLVEK_STATIC_PLUGINS=${TOLVEK_STATIC_PLUGINS_SOURCE}" WINDOWS)
if(TARGET tst_plugins)
    target_link_libraries(tst_plugins PRIVATE tolvekstaticplugins)
endif()

# Starts an Xvfb of its own.
tolvek_add_test(NAME tst_modes SOURCES tst_modes.cpp)

# Every mode under stop signals, odd things at the settings file's path, the root window as a
# pane and a scaled display. Starts an Xvfb of its own.
if(NOT WIN32)
    tolvek_add_test(NAME tst_robustness SOURCES tst_robustness.cpp)
    # About 25 saver runs one after another: over 3 minutes under AddressSanitizer here. The
    # ThreadSanitizer build does not register it.
    if(TEST tst_robustness)
        set_tests_properties(tst_robustness PROPERTIES TIMEOUT 900)
    endif()
endif()

# Faults planted in our own code that the sanitizers must report: these pass only when the
# report names the planted functions, which shows that the suppressions do not hide the
# program's own faults (a suppression as broad as leak:QObject::QObject makes the leak canary
# fail).
if(TOLVEK_SANITIZE STREQUAL "address")
    tolvek_add_test(NAME tst_leakcanary SOURCES tst_leakcanary.cpp
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    set_tests_properties(tst_leakcanary PROPERTIES
        PASS_REGULAR_EXPRESSION
        "in tolvekPlantedGrainLeak.*in tolvekPlantedBufferLeak|in tolvekPlantedBufferLeak.*in tolvekPlantedGrainLeak")
    tolvek_add_test(NAME tst_ubsancanary SOURCES tst_ubsancanary.cpp)
    set_tests_properties(tst_ubsancanary PROPERTIES
        PASS_REGULAR_EXPRESSION "tst_ubsancanary.cpp:[0-9]+:[0-9]+: runtime error: signed integer overflow")
endif()
