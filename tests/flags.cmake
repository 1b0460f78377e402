# The run-state flags in Tolvek.ini, in this process and across helper processes.

tolvek_add_test(NAME tst_flags SOURCES tst_flags.cpp eventwatch.h
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
