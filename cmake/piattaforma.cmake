# The platform layer (GTK 3 + WebKitGTK 4.1 on Linux) and the executable.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)

# The built interface is compiled into the executable. Without it the window
# would have nothing to show, so the build stops here rather than later.
set(MORVEL_DIST ${CMAKE_SOURCE_DIR}/dist CACHE PATH
    "The built interface to embed (dist/; the test host embeds dist-prova/)")
if(NOT EXISTS ${MORVEL_DIST}/index.html)
  message(FATAL_ERROR "dist/index.html is missing: build the interface first (`npm run build`, "
                      "or `make app`, which does it)")
endif()
file(GLOB_RECURSE MORVEL_DIST_FILE CONFIGURE_DEPENDS ${MORVEL_DIST}/*)

# Build-time generator: dist/ → brotli-compressed table.
add_executable(morvel_incorpora src/strumenti/incorpora.cpp src/ospite/tipi_mime.cpp)
target_include_directories(morvel_incorpora PRIVATE src)
target_compile_options(morvel_incorpora PRIVATE ${MORVEL_AVVISI})
target_link_libraries(morvel_incorpora PRIVATE PkgConfig::BROTLIENC)

set(MORVEL_TABELLA ${CMAKE_BINARY_DIR}/generato/file_incorporati_tabella.cpp)
add_custom_command(
  OUTPUT ${MORVEL_TABELLA}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generato
  COMMAND morvel_incorpora ${MORVEL_DIST} ${MORVEL_TABELLA}
  DEPENDS morvel_incorpora ${MORVEL_DIST_FILE}
  COMMENT "Embedding dist/ (brotli)"
  VERBATIM)
# Generated data: compiled without the warning set, which has nothing to say
# about a table of string literals.
add_library(morvel_incorporati STATIC ${MORVEL_TABELLA})
target_include_directories(morvel_incorporati PRIVATE src)
target_compile_options(morvel_incorporati PRIVATE -fPIE)

file(GLOB MORVEL_PIATTAFORMA_SRC CONFIGURE_DEPENDS src/piattaforma/linux/*.cpp)
# The test build's hooks, or their inert stand-ins: a normal build never
# contains the code that lets a driver in.
if(MORVEL_AUTOMAZIONE)
  list(APPEND MORVEL_PIATTAFORMA_SRC src/piattaforma/linux/prova/prova_attiva.cpp)
else()
  list(APPEND MORVEL_PIATTAFORMA_SRC src/piattaforma/linux/prova/prova_assente.cpp)
endif()
add_library(morvel_piattaforma STATIC ${MORVEL_PIATTAFORMA_SRC})
target_include_directories(morvel_piattaforma PRIVATE src)
target_compile_options(morvel_piattaforma PRIVATE ${MORVEL_AVVISI} ${MORVEL_DIFESE})
# GTK and WebKit stay private: nothing that links the platform layer, the
# executable included, can include them.
target_link_libraries(morvel_piattaforma PRIVATE morvel_ospite morvel_incorporati morvel_tubo_ponte
                                                 PkgConfig::GTK3
                                                 PkgConfig::WEBKIT)

add_executable(morvel src/main.cpp src/memoria_liberata.cpp)
target_compile_options(morvel PRIVATE ${MORVEL_AVVISI} ${MORVEL_DIFESE})
# The bridge host mode needs only ponte_browser; the desktop mode, the rest.
target_link_libraries(morvel PRIVATE morvel_piattaforma morvel_ospite morvel_ponte_browser)
