# cmake -DSTEP=record|compare -DLIST=FILE -P homecheck.cmake
# Before the tests (record) and after them (compare): the entries of the account's home that the
# tests and the programs they start can make, in the home itself and in the folders where
# programs keep their caches, data, settings and state. The comparison fails naming every such
# entry the run added or removed. What other programs of the desktop make meanwhile (a media
# framework's registry, a graphics driver's shader cache, the font cache, another program's
# folder) is not the tests' doing and is not watched.
#
# Watched are the entries named for
# - the programs the tests run (Launcher, Clipdeck, install, standin-platform, the test programs
#   tst_* and their helper programs): Qt keeps their caches, QML caches, web engine data and
#   settings in folders and files named for the program. The benchmarks and the render programs
#   of the scripts run outside the tests, and what they make is not the tests' doing;
# - Qt's test-mode folder .qttest, Qt's own settings QtProject, the web engine's certificate store
#   .pki;
# - what Launcher and install write for the desktop: the ekolt folders and entries (the scheme
#   handler, its link folder, the log-on entry in autostart), mimeapps.list, and in the desktop
#   folder the shortcut 协同客户端.desktop, the download folder DownloadPath and the viewer's text
#   exports (OCRContent, voiceContent).

set(home "$ENV{HOME}")
if(home STREQUAL "" OR NOT IS_DIRECTORY "${home}")
    message(STATUS "no home folder to watch")
    return()
endif()
# A list of its own for each home: an account that runs the tests in a build folder where another
# one ran them (root, then a normal account) can neither write nor should read the other's list.
string(MD5 homeKey "${home}")
string(SUBSTRING "${homeKey}" 0 12 homeKey)
set(LIST "${LIST}.${homeKey}")

set(programs "(Launcher|Clipdeck|install|standin-platform|downloadrunner|entry_argrecorder|singleinstance_probe|upload_probe|tst_[A-Za-z0-9_]+)([.-].*)?")
set(desktopEntries "\\.?ekolt.*|mimeapps\\.list")
set(watched_ "^(${programs}|\\.qttest|\\.pki|Desktop|DownloadPath|${desktopEntries}|QtProject(\\.conf)?)$")
foreach(folder .cache .config .local .local/share .local/state)
    set(watched_${folder} "^(${programs}|${desktopEntries}|QtProject(\\.conf)?)$")
endforeach()
set(watched_.config/autostart "^(${desktopEntries})$")
set(watched_.local/share/applications "^(${desktopEntries})$")

# The desktop folder: the XDG one where the account names one, else Desktop.
set(desktop Desktop)
if(EXISTS "${home}/.config/user-dirs.dirs")
    file(STRINGS "${home}/.config/user-dirs.dirs" desktopLine ENCODING UTF-8 REGEX "^XDG_DESKTOP_DIR=\"\\$HOME/[^\"]+\"")
    if(desktopLine MATCHES "^XDG_DESKTOP_DIR=\"\\$HOME/([^\"]+)\"")
        set(desktop "${CMAKE_MATCH_1}")
    endif()
endif()
set(watched_${desktop} "^(协同客户端\\.desktop|DownloadPath|OCRContent.*|voiceContent.*)$")

set(entries)
foreach(folder "" .cache .config .local .local/share .local/state .config/autostart .local/share/applications
        "${desktop}")
    file(GLOB found LIST_DIRECTORIES true RELATIVE "${home}" "${home}/${folder}/*" "${home}/${folder}/.*")
    foreach(entry IN LISTS found)
        get_filename_component(name "${entry}" NAME)
        if(name MATCHES "${watched_${folder}}")
            list(APPEND entries "${entry}")
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES entries)
list(SORT entries)

if(STEP STREQUAL "record")
    file(WRITE "${LIST}" "${entries}")
elseif(STEP STREQUAL "compare")
    if(NOT EXISTS "${LIST}")
        message(FATAL_ERROR "nothing was recorded before the tests in ${LIST}")
    endif()
    file(READ "${LIST}" before)
    set(added ${entries})
    list(REMOVE_ITEM added ${before})
    set(removed ${before})
    list(REMOVE_ITEM removed ${entries})
    if(added OR removed)
        set(changes)
        foreach(entry IN LISTS added)
            string(APPEND changes "  added   ${entry}\n")
        endforeach()
        foreach(entry IN LISTS removed)
            string(APPEND changes "  removed ${entry}\n")
        endforeach()
        message(FATAL_ERROR "the tests changed the home folder ${home}:\n${changes}")
    endif()
    message(STATUS "the home folder ${home} is as the tests found it (the entries the tests and their programs can make)")
else()
    message(FATAL_ERROR "STEP must be record or compare")
endif()
