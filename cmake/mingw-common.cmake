# Shared by the MinGW toolchain files, which set CMAKE_SYSTEM_PROCESSOR first. Debian's
# posix-thread MinGW: the thread variant the static Qt was built with (the win32-thread one has no
# std::mutex). Give the Qt prefix as TOLVEK_QT_PREFIX; host moc, rcc and uic come from its bin.
set(CMAKE_SYSTEM_NAME Windows)
set(TOLVEK_MINGW ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${TOLVEK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOLVEK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TOLVEK_MINGW}-windres)

# try_compile projects read this file again; hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TOLVEK_QT_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${TOLVEK_MINGW} ${TOLVEK_QT_PREFIX})
set(CMAKE_PREFIX_PATH ${TOLVEK_QT_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No MinGW runtime DLL beside the executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
