include_guard(GLOBAL)

# Our own code is built with warnings as errors; third-party headers come in
# as system includes through the imported targets, so they do not trip it.
function(ondrix_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                             -Wnon-virtual-dtor -Werror)
endfunction()

# The logic's layers, lowest first. A logic library links only libraries of
# the layers below its own; libraries of one layer never link each other. A
# new feature library adds itself here: to a layer ("a,b" shares one) or as a
# layer of its own.
set(ONDRIX_LOGIC_LAYERS
    state
    core
    message,audio,dtmf
    beacon
    radiolink
    app
)

# What the logic may never link, directly or through another library: the
# desktop's and the devices' libraries belong to platform/. Matched against
# the lower-cased names on the link line (targets, library names or paths).
set(ONDRIX_LOGIC_FORBIDDEN
    "qt[0-9]*::(network|gui|widgets|multimedia|serialport)"
    "libqt[0-9]*(network|gui|widgets|multimedia|serialport)"
    "pulse"
    "sndfile"
    "espeak"
    "gpiod"
    "hamlib"
    "hidapi"
    "udev"
)

# The layer of a logic library (ondrix_<name>), or -1 when it has none.
function(_ondrix_logic_rank out target)
    set(rank -1)
    if(target MATCHES "^ondrix_(.+)$")
        set(short "${CMAKE_MATCH_1}")
        set(i 0)
        foreach(layer IN LISTS ONDRIX_LOGIC_LAYERS)
            string(REPLACE "," ";" members "${layer}")
            if(short IN_LIST members)
                set(rank ${i})
                break()
            endif()
            math(EXPR i "${i} + 1")
        endforeach()
    endif()
    set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Whether logic library `name` may link `dep`; when not, `out` says why.
function(_ondrix_logic_link_fault out name dep)
    set(fault "")
    _ondrix_logic_rank(own ${name})
    _ondrix_logic_rank(rank ${dep})
    if(rank GREATER_EQUAL 0)
        if(rank GREATER_EQUAL own)
            list(JOIN ONDRIX_LOGIC_LAYERS " < " order)
            string(CONCAT fault "logic library ${name} may not link ${dep}: "
                                "only the layers below its own (${order})")
        endif()
    elseif(dep MATCHES "^ondrix_")
        set(fault "logic library ${name} may not link ${dep}, which is not logic")
    else()
        string(TOLOWER "${dep}" lower)
        foreach(pattern IN LISTS ONDRIX_LOGIC_FORBIDDEN)
            if(lower MATCHES "${pattern}")
                string(CONCAT fault "logic library ${name} may not link ${dep}: "
                                    "devices and the desktop belong to platform/")
                break()
            endif()
        endforeach()
    endif()
    set(${out} "${fault}" PARENT_SCOPE)
endfunction()

# The names a link item holds, generator expressions taken apart (LINK_ONLY,
# BUILD_INTERFACE, conditions): whatever it could ever link is among them.
function(_ondrix_link_items out)
    set(items "")
    foreach(item IN LISTS ARGN)
        string(REGEX REPLACE "\\$<[A-Za-z_]+:" ";" item "${item}")
        string(REGEX REPLACE "(\\$<|>|,)" ";" item "${item}")
        foreach(part IN LISTS item)
            string(REGEX REPLACE "^:+" "" part "${part}")
            if(NOT part STREQUAL "" AND NOT part MATCHES "^[01]$")
                list(APPEND items "${part}")
            endif()
        endforeach()
    endforeach()
    set(${out} "${items}" PARENT_SCOPE)
endfunction()

# Everything `name` links as its target properties finally stand, following
# the other (imported) targets it links, but not other logic libraries, which
# are checked on their own. Runs at the end of the configure step, so a link
# added after ondrix_logic_library() is caught too.
function(_ondrix_check_logic_library name)
    get_target_property(type ${name} TYPE)
    set(pending "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${name} LINK_LIBRARIES)
        if(direct)
            list(APPEND pending ${direct})
        endif()
    endif()
    get_target_property(interface ${name} INTERFACE_LINK_LIBRARIES)
    if(interface)
        list(APPEND pending ${interface})
    endif()
    _ondrix_link_items(pending ${pending})
    set(seen "")
    while(pending)
        list(POP_FRONT pending dep)
        if(dep IN_LIST seen)
            continue()
        endif()
        list(APPEND seen "${dep}")
        _ondrix_logic_link_fault(fault ${name} "${dep}")
        if(fault)
            message(FATAL_ERROR "${fault}")
        endif()
        _ondrix_logic_rank(rank "${dep}")
        if(rank LESS 0 AND TARGET "${dep}")
            get_target_property(more "${dep}" INTERFACE_LINK_LIBRARIES)
            if(more)
                _ondrix_link_items(more ${more})
                list(APPEND pending ${more})
            endif()
        endif()
    endwhile()
endfunction()

function(_ondrix_check_logic_libraries)
    get_property(libraries GLOBAL PROPERTY ONDRIX_LOGIC_LIBRARIES)
    foreach(name IN LISTS libraries)
        _ondrix_check_logic_library(${name})
    endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _ondrix_check_logic_libraries)

# A logic library: Qt Core, and only the logic libraries of the layers below
# its own. Without SOURCES it is a header-only (INTERFACE) library. Any other
# link is a layering fault, caught at configure time rather than by
# convention: the DEPS here at once, and every link of the finished targets
# at the end of the configure step.
function(ondrix_logic_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    _ondrix_logic_rank(own ${name})
    if(own LESS 0)
        message(FATAL_ERROR "logic library ${name} has no layer in ONDRIX_LOGIC_LAYERS")
    endif()
    foreach(dep IN LISTS ARG_DEPS)
        _ondrix_logic_link_fault(fault ${name} ${dep})
        if(fault)
            message(FATAL_ERROR "${fault}")
        endif()
    endforeach()
    if(ARG_SOURCES)
        add_library(${name} STATIC ${ARG_SOURCES})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_DEPS})
        ondrix_warnings(${name})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE Qt6::Core ${ARG_DEPS})
    endif()
    set_property(GLOBAL APPEND PROPERTY ONDRIX_LOGIC_LIBRARIES ${name})
endfunction()
