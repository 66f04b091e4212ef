# cmake -DSTEP=record|compare -DLIST=FILE -P homecheck.cmake
# Before the tests (record) and after them (compare): the entries of the account's home and of
# the folders where programs keep their caches, data, settings and state. The comparison fails
# naming every entry the run added or removed.

set(home "$ENV{HOME}")
if(home STREQUAL "" OR NOT IS_DIRECTORY "${home}")
    message(STATUS "no home folder to watch")
    return()
endif()

set(entries)
foreach(folder "" .cache .config .local .local/share .local/state)
    file(GLOB found LIST_DIRECTORIES true RELATIVE "${home}" "${home}/${folder}/*" "${home}/${folder}/.*")
    list(APPEND entries ${found})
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
        list(JOIN added "\n  " added)
        list(JOIN removed "\n  " removed)
        message(FATAL_ERROR "the tests changed the home folder ${home}:\nadded:\n  ${added}\nremoved:\n  ${removed}")
    endif()
    message(STATUS "the home folder ${home} is as the tests found it")
else()
    message(FATAL_ERROR "STEP must be record or compare")
endif()
