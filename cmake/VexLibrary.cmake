# One static library per folder; the sources are every .cpp/.h under it, so adding a
# module never needs an edit here.
set(VEX_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-error=deprecated-declarations)

# Test and benchmark programs keep line tables only: the full debug information of their
# many GoogleTest and Qt template instances is about a third of their compile time, and a
# failing test's backtrace needs only lines. The libraries keep theirs.
set(VEX_PROGRAM_DEBUG_INFO $<$<CONFIG:RelWithDebInfo>:-g1>)

# Whether a library with these dependencies draws widgets: it links Qt Widgets or a
# library that does.
function(vex_uses_widgets deps result)
    get_property(widgetLibs GLOBAL PROPERTY VEX_WIDGET_LIBS)
    set(${result} FALSE PARENT_SCOPE)
    foreach(dep IN LISTS deps)
        if(dep STREQUAL "Qt6::Widgets" OR dep IN_LIST widgetLibs)
            set(${result} TRUE PARENT_SCOPE)
        endif()
    endforeach()
endfunction()

# Moc looks for new headers only when its rule is out of date, and a glob that finds a new
# file reconfigures without touching anything that rule depends on. The listing of the
# target's sources is read as a list file, which moc's rule depends on, and rewritten only
# when it changes: a new or removed file reruns moc's scan, an unchanged tree runs nothing.
function(vex_moc_follows_sources name sources)
    list(JOIN sources "\n# " listing)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.cmake)
    file(CONFIGURE OUTPUT ${file} CONTENT "# ${listing}\n")
    include(${file})
endfunction()

function(vex_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
    set(cpp ${sources})
    list(FILTER cpp INCLUDE REGEX "\\.cpp$")
    if(NOT cpp)
        # Nothing built here yet: keep the place in the stack.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    vex_moc_follows_sources(${name} "${sources}")
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${VEX_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    vex_uses_widgets("${ARG_DEPS}" widgets)
    if(widgets)
        set_property(GLOBAL APPEND PROPERTY VEX_WIDGET_LIBS ${name})
    endif()
endfunction()

# A GoogleTest binary made of every test source in the calling folder. WIDGETS gives it
# the widgets test support (a QApplication on the offscreen platform) instead of the plain
# main.
function(vex_test name)
    cmake_parse_arguments(ARG "WIDGETS" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_executable(${name} ${sources})
    vex_moc_follows_sources(${name} "${sources}")
    target_compile_options(${name} PRIVATE ${VEX_WARNINGS} ${VEX_PROGRAM_DEBUG_INFO})
    if(ARG_WIDGETS)
        set(main vex_widgettestsupport)
    else()
        set(main vex_testmain)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${main} vex_testsupport GTest::gtest)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "VEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# A program that prints figures; built with the rest, never run by the tests.
function(vex_bench name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${name} ${sources})
    vex_moc_follows_sources(${name} "${sources}")
    target_compile_options(${name} PRIVATE ${VEX_WARNINGS} ${VEX_PROGRAM_DEBUG_INFO})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
