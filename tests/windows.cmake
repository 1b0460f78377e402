# The Windows product: its resources, the platform layer and the static Qt's sources as the
# Windows build gets them, and the real Tolvek.scr under Wine.

# The Windows resources, compiled by MinGW's windres and read back; and the committed icon
# checked against scripts/make-icon.py.
tolvek_add_test(NAME tst_resources SOURCES tst_resources.cpp windows/wintools.h)

# Where the static Qt's sources come from: the functions of scripts/qtsources.sh on sample files.
tolvek_add_test(NAME tst_scripts SOURCES tst_scripts.cpp)

# platform/platform_win.cpp built for 32-bit Windows with MinGW, linked with a driver that calls
# every platform function, and the .exe read back.
tolvek_add_test(NAME tst_windowsbuild SOURCES tst_windowsbuild.cpp windows/wintools.h)

# A screen-saver host of Win32 calls alone, for the tests of the real Tolvek.scr under Wine.
if(WIN32)
    add_executable(winhost windows/winhost.cpp)
    target_compile_options(winhost PRIVATE -municode)
    target_link_options(winhost PRIVATE -municode)
    target_link_libraries(winhost PRIVATE user32 gdi32 tolvek::options)
endif()

# The real Tolvek.scr under Wine, started by winhost.exe. Not a CTest entry: it needs the
# Windows build, Wine and two displays, which scripts/test-windows.sh gives it.
if(NOT WIN32 AND TOLVEK_SANITIZE STREQUAL "")
    add_executable(tst_wine tst_wine.cpp)
    target_link_libraries(tst_wine PRIVATE tolveksaver tolvekplatform Qt5::Test)
    target_include_directories(tst_wine PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
