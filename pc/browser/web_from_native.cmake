# From the native build: the web build (pc/browser/CMakeLists.txt) as an
# emcmake sub-build in DORVANE_WEB_DIR (build/web by default), fed with the
# native build's compiled assets and icon, and the browser tests in a real
# headless chromium (tests/browser/). Without emscripten there is no web build
# and no browser test; the native build is the same either way.
# DORVANE_WEB=OFF leaves it out (the Debian package has no use for it).
option(DORVANE_WEB "Build the web version and its browser tests when emscripten is installed" ON)
if(NOT DORVANE_WEB)
  return()
endif()
find_program(DORVANE_EMCMAKE emcmake)
set(DORVANE_WEB_DIR ${CMAKE_BINARY_DIR}/web CACHE PATH "where the web build is made")
# The sanitizers and libFuzzer do not reach into WebAssembly: a sanitized or
# fuzzing build would only build and test the same web folder again.
if(DORVANE_SANITIZE OR DORVANE_FUZZ)
  return()
endif()
if(NOT DORVANE_EMCMAKE)
  message(STATUS "emcmake not found: no web build (scripts/deps.sh installs emscripten)")
  return()
endif()
include(ExternalProject)
# Debian's emscripten finds its Node modules (acorn) only through NODE_PATH.
# The host compiler's flags in the environment (dpkg-buildflags' stack
# protector and linker options) are not for wasm: emscripten's libc has no
# __stack_chk_guard, and wasm-ld refuses the link.
set(web_env ${CMAKE_COMMAND} -E env --unset=CFLAGS --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS
    NODE_PATH=/usr/share/nodejs)
# Under make the sub-build shares the outer build's job slots (-j of ./test).
if(CMAKE_GENERATOR MATCHES "Make")
  set(web_build_command ${web_env} $(MAKE) -C <BINARY_DIR>)
else()
  set(web_build_command ${web_env} ${CMAKE_COMMAND} --build <BINARY_DIR>)
endif()
ExternalProject_Add(dorvane_web_build
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${DORVANE_WEB_DIR}
  CONFIGURE_COMMAND ${web_env} ${DORVANE_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
    -DCMAKE_BUILD_TYPE=Release -DDORVANE_ASSET_DIR=${CMAKE_BINARY_DIR}/assets
    -DDORVANE_ICON_DIR=${CMAKE_BINARY_DIR}/dist/icons
  BUILD_COMMAND ${web_build_command}
  INSTALL_COMMAND ""
  BUILD_ALWAYS TRUE
  USES_TERMINAL_BUILD TRUE
  DEPENDS dorvane_assets dorvane_icons)

# The browser tests (tests/browser/): Node drives Debian's chromium through
# puppeteer-core, installed by scripts/deps.sh into DORVANE_NODE_MODULES.
if(NOT DORVANE_TESTS)
  return()
endif()
find_program(DORVANE_NODE node)
find_program(DORVANE_CHROMIUM NAMES chromium chromium-browser)
# The folder scripts/deps.sh installs into: the environment's, else its
# default. A build configured by hand, without that variable, once cached an
# empty path here and lost the browser tests for good; an empty cache entry
# now takes the folder again.
if(DEFINED ENV{DORVANE_NODE_MODULES} AND NOT "$ENV{DORVANE_NODE_MODULES}" STREQUAL "")
  set(node_modules_default "$ENV{DORVANE_NODE_MODULES}")
elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(node_modules_default "$ENV{XDG_CACHE_HOME}/dorvane-web")
else()
  set(node_modules_default "$ENV{HOME}/.cache/dorvane-web")
endif()
set(DORVANE_NODE_MODULES "${node_modules_default}" CACHE PATH "the folder whose node_modules/ holds puppeteer-core")
if(DORVANE_NODE_MODULES STREQUAL "")
  set(DORVANE_NODE_MODULES "${node_modules_default}" CACHE PATH "the folder whose node_modules/ holds puppeteer-core" FORCE)
endif()
if(NOT DORVANE_NODE OR NOT DORVANE_CHROMIUM OR NOT EXISTS "${DORVANE_NODE_MODULES}/node_modules/puppeteer-core")
  message(STATUS "node, chromium or puppeteer-core missing: no browser tests (scripts/deps.sh installs them)")
  return()
endif()
file(GLOB browser_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/browser/*_test.mjs)
foreach(test_file ${browser_tests})
  get_filename_component(name ${test_file} NAME_WE)
  string(REGEX REPLACE "_test$" "" name ${name})
  add_test(NAME browser_${name}
    COMMAND ${DORVANE_NODE} ${test_file} --site ${DORVANE_WEB_DIR}/site --native $<TARGET_FILE:dorvane>
            --source ${CMAKE_SOURCE_DIR})
  # A chromium is several busy processes: two of the suite's slots.
  set_tests_properties(browser_${name} PROPERTIES TIMEOUT 300 LABELS browser PROCESSORS 2
    ENVIRONMENT "DORVANE_NODE_MODULES=${DORVANE_NODE_MODULES};DORVANE_CHROMIUM=${DORVANE_CHROMIUM}")
endforeach()
