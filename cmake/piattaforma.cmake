# The platform layer (GTK 3 + WebKitGTK 4.1 on Linux) and the executable.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)

file(GLOB MORVEL_PIATTAFORMA_SRC CONFIGURE_DEPENDS src/piattaforma/linux/*.cpp)
add_library(morvel_piattaforma STATIC ${MORVEL_PIATTAFORMA_SRC})
target_include_directories(morvel_piattaforma PRIVATE src)
target_compile_options(morvel_piattaforma PRIVATE ${MORVEL_AVVISI} ${MORVEL_DIFESE})
target_link_libraries(morvel_piattaforma PUBLIC morvel_nucleo PkgConfig::GTK3 PkgConfig::WEBKIT)
if(MORVEL_AUTOMAZIONE)
  target_compile_definitions(morvel_piattaforma PRIVATE MORVEL_AUTOMAZIONE=1)
endif()

add_executable(morvel src/main.cpp)
target_compile_options(morvel PRIVATE ${MORVEL_AVVISI} ${MORVEL_DIFESE})
target_link_libraries(morvel PRIVATE morvel_piattaforma morvel_nucleo)
