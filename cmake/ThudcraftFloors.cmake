# The floors, from the ground up: files, effects, engine, state, library, then the editor and the
# command-line renderer. Each floor is a static library of its own that links the floor below, and
# each floor's build runs scripts/check-floors.sh over that floor's folder first: a header or
# source that includes a file of a higher floor fails the build (an include's path alone cannot
# stop it, as every folder includes the others by relative paths).

find_program (THUDCRAFT_BASH bash REQUIRED)

# thudcraft_check_floor (TARGET): the target builds only once every header and source in the
# current folder (and its subfolders) passes the floor check; the check runs again when one of
# them changes, and a new file re-runs the configuration, which adds it.
function (thudcraft_check_floor target)
    file (RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    file (GLOB_RECURSE floorFiles CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.h" "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    set (stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.floor-checked")

    add_custom_command (OUTPUT "${stamp}"
        COMMAND "${THUDCRAFT_BASH}" "${PROJECT_SOURCE_DIR}/scripts/check-floors.sh" "${folder}"
        COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
        DEPENDS ${floorFiles} "${PROJECT_SOURCE_DIR}/scripts/check-floors.sh"
        COMMENT "Checking that no include in ${folder}/ runs up a floor"
        VERBATIM)
    target_sources (${target} PRIVATE "${stamp}")
endfunction()
