# The program's entry: the command-line decision, the registration of a static Qt's plug-ins,
# and the real Tolvek.scr started in each mode, under stop signals and odd settings paths.

tolvek_add_test(NAME tst_launch SOURCES tst_launch.cpp WINDOWS)
if(TARGET tst_launch)
    target_link_libraries(tst_launch PRIVATE tolveklaunch)
endif()

# Built with the file generated for Tolvek.scr, which comes with tolvekstaticplugins, to see
# what it registers.
tolvek_add_test(NAME tst_plugins SOURCES tst_plugins.cpp
    ENVIRONMENT "TOLVEK_STATIC_PLUGINS=$<TARGET_PROPERTY:tolvekstaticplugins,INTERFACE_SOURCES>"
    WINDOWS)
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
