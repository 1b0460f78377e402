# Writes the source that registers Qt's statically linked plug-ins, in this order: the
# platform's own integration, then the image formats. With a shared Qt, Qt loads its plug-ins
# from its plug-in folder and the file registers nothing.
#
# Usable as a function from the project and as a script:
#   cmake -DQT_IS_STATIC=ON -DPLATFORM_PLUGIN=QWindowsIntegrationPlugin -DOUTPUT=f.cpp
#         -DTEMPLATE=app/staticplugins.cpp.in -P cmake/StaticPlugins.cmake

set(TOLVEK_IMAGE_PLUGINS QDDSPlugin QICNSPlugin QICOPlugin QTgaPlugin QTiffPlugin QWbmpPlugin
    QWebpPlugin)

function(tolvek_write_static_plugins template output is_static platform_plugin)
    set(TOLVEK_PLUGIN_INCLUDE "")
    set(TOLVEK_PLUGIN_IMPORTS "")
    if(is_static)
        set(TOLVEK_PLUGIN_INCLUDE "#include <QtPlugin>\n")
        foreach(plugin ${platform_plugin} ${TOLVEK_IMAGE_PLUGINS})
            string(APPEND TOLVEK_PLUGIN_IMPORTS "Q_IMPORT_PLUGIN(${plugin})\n")
        endforeach()
    else()
        set(TOLVEK_PLUGIN_IMPORTS "// Qt is a shared build here: nothing to register.\n")
    endif()
    configure_file(${template} ${output} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    tolvek_write_static_plugins(${TEMPLATE} ${OUTPUT} "${QT_IS_STATIC}" "${PLATFORM_PLUGIN}")
endif()
