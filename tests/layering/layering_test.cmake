# The logic's layering check (cmake/OndrixTargets.cmake) on scratch projects:
# each case configures one (no build) and must fail with its message, or
# pass. Run with -DONDRIX_TARGETS=<the .cmake file> -DWORK_DIR=<a scratch dir>.

cmake_minimum_required(VERSION 3.25)

# Stand-ins for the imported targets a case links: nothing is built.
set(prelude [=[
cmake_minimum_required(VERSION 3.25)
project(layering LANGUAGES CXX)
foreach(stub Qt6::Core Qt6::Network Qt6::Gui PkgConfig::FFTW3 PkgConfig::PULSE)
    add_library(${stub} INTERFACE IMPORTED)
endforeach()
# An imported library that brings in Qt Network behind its own name.
add_library(Vendor::Helper INTERFACE IMPORTED)
set_target_properties(Vendor::Helper PROPERTIES INTERFACE_LINK_LIBRARIES Qt6::Network)
include(@ONDRIX_TARGETS@)
file(WRITE ${CMAKE_BINARY_DIR}/empty.cpp "")
set(src ${CMAKE_BINARY_DIR}/empty.cpp)
ondrix_logic_library(ondrix_state)
ondrix_logic_library(ondrix_core DEPS ondrix_state SOURCES ${src})
]=])

set(failures 0)
set(index 0)
# Configures a scratch project: the prelude, then `body`. `expected` is "pass"
# or the message the configure step must fail with.
function(layering_case name expected body)
    set(dir "${WORK_DIR}/case${index}")
    math(EXPR next "${index} + 1")
    set(index ${next} PARENT_SCOPE)
    file(REMOVE_RECURSE "${dir}")
    string(CONFIGURE "${prelude}" text @ONLY)
    file(WRITE "${dir}/CMakeLists.txt" "${text}${body}")
    execute_process(COMMAND ${CMAKE_COMMAND} -S "${dir}" -B "${dir}/build" -G Ninja
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out}")
    if(expected STREQUAL "pass")
        if(NOT rc EQUAL 0)
            message(SEND_ERROR "${name}: configure failed:\n${out}")
            set(failures 1 PARENT_SCOPE)
        endif()
    else()
        string(FIND "${flat}" "${expected}" at)
        if(rc EQUAL 0 OR at LESS 0)
            message(SEND_ERROR "${name}: expected to fail with \"${expected}\" (rc ${rc}):\n${out}")
            set(failures 1 PARENT_SCOPE)
        endif()
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")

layering_case("layers in order" "pass" [=[
ondrix_logic_library(ondrix_message DEPS ondrix_core SOURCES ${src})
ondrix_logic_library(ondrix_audio DEPS ondrix_core SOURCES ${src})
target_link_libraries(ondrix_audio PUBLIC PkgConfig::FFTW3)
ondrix_logic_library(ondrix_beacon DEPS ondrix_core ondrix_message SOURCES ${src})
ondrix_logic_library(ondrix_radiolink DEPS ondrix_core SOURCES ${src})
ondrix_logic_library(ondrix_app DEPS ondrix_radiolink ondrix_beacon ondrix_audio SOURCES ${src})
]=])
layering_case("core links app" "logic library ondrix_core may not link ondrix_app" [=[
ondrix_logic_library(ondrix_app DEPS ondrix_core SOURCES ${src})
target_link_libraries(ondrix_core PUBLIC ondrix_app)
]=])
layering_case("a lower layer through DEPS" "logic library ondrix_message may not link ondrix_beacon" [=[
ondrix_logic_library(ondrix_beacon DEPS ondrix_core SOURCES ${src})
ondrix_logic_library(ondrix_message DEPS ondrix_beacon SOURCES ${src})
]=])
layering_case("same layer" "logic library ondrix_audio may not link ondrix_dtmf" [=[
ondrix_logic_library(ondrix_dtmf DEPS ondrix_core SOURCES ${src})
ondrix_logic_library(ondrix_audio DEPS ondrix_core ondrix_dtmf SOURCES ${src})
]=])
layering_case("Qt Network linked later" "logic library ondrix_audio may not link Qt6::Network" [=[
ondrix_logic_library(ondrix_audio DEPS ondrix_core SOURCES ${src})
target_link_libraries(ondrix_audio PUBLIC Qt6::Network)
]=])
layering_case("Qt Gui privately" "logic library ondrix_core may not link Qt6::Gui" [=[
target_link_libraries(ondrix_core PRIVATE Qt6::Gui)
]=])
layering_case("sound server in the header-only layer" "logic library ondrix_state may not link PkgConfig::PULSE" [=[
target_link_libraries(ondrix_state INTERFACE PkgConfig::PULSE)
]=])
layering_case("a device library by name" "logic library ondrix_core may not link gpiod" [=[
target_link_libraries(ondrix_core PRIVATE $<$<CONFIG:Release>:gpiod>)
]=])
layering_case("Qt Network through another library" "logic library ondrix_core may not link Qt6::Network" [=[
target_link_libraries(ondrix_core PUBLIC Vendor::Helper)
]=])
layering_case("an adapter library" "logic library ondrix_core may not link ondrix_platform, which is not logic" [=[
add_library(ondrix_platform INTERFACE)
target_link_libraries(ondrix_core PUBLIC ondrix_platform)
]=])
layering_case("a library with no layer" "logic library ondrix_keypad has no layer" [=[
ondrix_logic_library(ondrix_keypad DEPS ondrix_core SOURCES ${src})
]=])

if(failures)
    message(FATAL_ERROR "the layering check let a fault through or refused a good project")
endif()
