# Writes the source that registers Qt's statically linked plug-ins, in this order: the
# platform's own integration, then the image formats of TOLVEK_IMAGE_PLUGINS that this Qt has
# (a Q_IMPORT_PLUGIN of a plug-in that is not linked fails at link time). With a shared Qt, Qt
# loads its plug-ins from its plug-in folder and the file registers nothing.
#
# Usable as a function from the project and as a script:
#   cmake -DQT_IS_STATIC=ON -DPLATFORM_PLUGIN=QWindowsIntegrationPlugin
#         "-DAVAILABLE_PLUGINS=QICOPlugin;QGifPlugin" -DOUTPUT=f.cpp
#         -DTEMPLATE=app/staticplugins.cpp.in -P cmake/StaticPlugins.cmake

# No QDDSPlugin: Qt withdrew its DDS reader in 5.8 as crashing on bad files, so none is
# registered even where a Qt still has one.
set(TOLVEK_IMAGE_PLUGINS QICNSPlugin QICOPlugin QTgaPlugin QTiffPlugin QWbmpPlugin QWebpPlugin)

# The image plug-ins of the list that the found Qt provides, in the list's order.
function(tolvek_available_image_plugins out)
    set(available "")
    foreach(plugin ${TOLVEK_IMAGE_PLUGINS})
        if(TARGET Qt5::${plugin})
            list(APPEND available ${plugin})
        endif()
    endforeach()
    set(${out} ${available} PARENT_SCOPE)
endfunction()

# tolvek_write_static_plugins(template output is_static platform_plugin available_plugins...)
function(tolvek_write_static_plugins template output is_static platform_plugin)
    set(available ${ARGN})
    set(TOLVEK_PLUGIN_INCLUDE "")
    set(TOLVEK_PLUGIN_IMPORTS "")
    if(is_static)
        set(TOLVEK_PLUGIN_INCLUDE "#include <QtPlugin>\n")
        string(APPEND TOLVEK_PLUGIN_IMPORTS "Q_IMPORT_PLUGIN(${platform_plugin})\n")
        foreach(plugin ${TOLVEK_IMAGE_PLUGINS})
            list(FIND available ${plugin} found)
            if(found GREATER -1)
                string(APPEND TOLVEK_PLUGIN_IMPORTS "Q_IMPORT_PLUGIN(${plugin})\n")
            endif()
        endforeach()
    else()
        set(TOLVEK_PLUGIN_IMPORTS "// Qt is a shared build here: nothing to register.\n")
    endif()
    configure_file(${template} ${output} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    tolvek_write_static_plugins(${TEMPLATE} ${OUTPUT} "${QT_IS_STATIC}" "${PLATFORM_PLUGIN}"
        ${AVAILABLE_PLUGINS})
endif()
