# The about dialog in this process, on the offscreen platform at a logical DPI of 96; its sizes
# at other DPIs come from child processes of the test.
tolvek_add_test(NAME tst_about SOURCES tst_about.cpp
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FONT_DPI=96" WINDOWS)

# The real Tolvek.scr as an about dialog: its end by OK, Enter, Return and Escape, a preview
# of another process closing, and a screenshot. The test starts an Xvfb of its own.
if(NOT WIN32)
    tolvek_add_test(NAME tst_about_process SOURCES tst_about_process.cpp
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_FONT_DPI=96")
endif()
