# The preview in a host's pane on X11: the platform layer's reading of native events, and the
# preview window's placement, flag poll, native events and end.
if(NOT WIN32)
    tolvek_add_test(NAME tst_platform SOURCES tst_platform.cpp xcbevents.h)

    # A stand-in for the screen-saver host: one X window whose id it prints, destroyed on
    # request or killed with its host.
    add_executable(previewhost previewhost.cpp)
    target_link_libraries(previewhost PRIVATE PkgConfig::XCB tolvek::options)

    tolvek_add_test(NAME tst_preview SOURCES tst_preview.cpp xcbevents.h eventwatch.h
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;TOLVEK_PREVIEW_HOST=$<TARGET_FILE:previewhost>")
    if(TARGET tst_preview)
        add_dependencies(tst_preview previewhost)
    endif()
endif()

# The preview with a stand-in for the platform layer, whose SetParent and GetClientRect fail
# or succeed one without the other; the X11 layer fails both together.
tolvek_add_test(NAME tst_previewpane SOURCES tst_previewpane.cpp fakeplatform.cpp
    fakeplatform.h ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
