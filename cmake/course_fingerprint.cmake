# The course fingerprint: what decides how a recorded game plays (the rules,
# the game's flow, its data, the virtual PC's core; not the window or the
# page) hashed into one short name, so a recording made by another build is
# refused rather than played wrong (docs/replay.md). The same sources give
# the same fingerprint to the native and the web build.
#
# Included from a CMakeLists: dorvane_course_fingerprint(TARGET) gives the
# target flow/course_fingerprint.h (DORVANE_VERSION, DORVANE_COURSE_FINGERPRINT),
# made again whenever one of the sources changes.
# Run as a script (cmake -DSOURCE_DIR=... -DOUT=... -DVERSION=... -P): writes it.
set(DORVANE_COURSE_PATTERNS rules/* flow/* scores/* gfx/* sound/* devices/* data/* pc/*.cpp pc/*.h)

if(CMAKE_SCRIPT_MODE_FILE)
  # The patterns are the source tree's: a relative one would be looked for
  # in the folder the command runs in (the build's, which differs between
  # the native and the web build).
  list(TRANSFORM DORVANE_COURSE_PATTERNS PREPEND ${SOURCE_DIR}/ OUTPUT_VARIABLE globs)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${globs})
  list(SORT files)
  set(all "")
  foreach(f ${files})
    file(SHA256 ${SOURCE_DIR}/${f} h)
    string(APPEND all "${f} ${h}\n")
  endforeach()
  string(SHA256 digest "${all}")
  string(SUBSTRING ${digest} 0 12 fingerprint)
  set(text "// Made by cmake/course_fingerprint.cmake.\n#pragma once\n#define DORVANE_VERSION \"${VERSION}\"\n#define DORVANE_COURSE_FINGERPRINT \"${fingerprint}\"\n")
  set(old "")
  if(EXISTS ${OUT})
    file(READ ${OUT} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${OUT} "${text}")
  endif()
  return()
endif()

function(dorvane_course_fingerprint target)
  set(dir ${CMAKE_BINARY_DIR}/generated)
  set(out ${dir}/flow/course_fingerprint.h)
  list(TRANSFORM DORVANE_COURSE_PATTERNS PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE globs)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${globs})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT=${out} -DVERSION=${PROJECT_VERSION}
      -P ${CMAKE_SOURCE_DIR}/cmake/course_fingerprint.cmake
    DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/cmake/course_fingerprint.cmake
    COMMENT "The course fingerprint" VERBATIM)
  add_custom_target(${target}_fingerprint DEPENDS ${out})
  add_dependencies(${target} ${target}_fingerprint)
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
