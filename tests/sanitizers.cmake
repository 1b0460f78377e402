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

# The ThreadSanitizer run's canaries: races planted in our own code must still be reported with
# tsan.supp in force (WILL_FAIL), and the same code without the race must pass.
if(TOLVEK_SANITIZE STREQUAL "thread")
    add_executable(tst_tsancanary tst_tsancanary.cpp)
    target_link_libraries(tst_tsancanary PRIVATE Qt5::Core Qt5::Test tolvek::options)
    foreach(canary raceBetweenWorkers raceWithGuiThread workersApart)
        add_test(NAME tst_tsancanary_${canary}
            COMMAND ${TOLVEK_TEST_LAUNCHER} $<TARGET_FILE:tst_tsancanary> ${canary})
        set_tests_properties(tst_tsancanary_${canary} PROPERTIES
            ENVIRONMENT "${TOLVEK_SANITIZER_ENVIRONMENT}"
            LABELS threads TIMEOUT 300)
    endforeach()
    set_tests_properties(tst_tsancanary_raceBetweenWorkers tst_tsancanary_raceWithGuiThread
        PROPERTIES WILL_FAIL TRUE)
endif()
