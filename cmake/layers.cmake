# The layers of the console, from the bottom up, written once. For each: its folder (a
# file belongs to the layer of the longest folder it lies in), the layers it may use (by
# include and by link), the outside headers it may include besides the C++ library, and
# the outside libraries it links. check_layers.cmake holds every include of src/ against
# this table, kelu_add_layer links each layer's library to what it may use alone, and
# kelu_link_alone shows that it needs nothing more.
#
# Header kinds: system (the C library, POSIX, Linux), curses (ncursesw and terminfo),
# vterm, sodium, utf8proc, argon2. A layer without a kind takes the C++ library alone.
# System headers are for the system layer and the base alone: every other layer reaches
# the system through them. A layer with a ROOT also finds its own headers below it.
get_filename_component(KELU_TOP ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(KELU_LAYERS "")

macro(kelu_layer name folder)
  cmake_parse_arguments(kelu_layer_arg "" "ROOT" "USES;HEADERS;LINKS" ${ARGN})
  list(APPEND KELU_LAYERS ${name})
  set(KELU_LAYER_${name}_FOLDER ${folder})
  set(KELU_LAYER_${name}_USES ${kelu_layer_arg_USES})
  set(KELU_LAYER_${name}_HEADERS ${kelu_layer_arg_HEADERS})
  set(KELU_LAYER_${name}_LINKS ${kelu_layer_arg_LINKS})
  set(KELU_LAYER_${name}_ROOT "${kelu_layer_arg_ROOT}")
endmacro()

# The base is shared with the cipher commands; the model is the console's pure state.
kelu_layer(base     src/base             HEADERS system sodium utf8proc LINKS PkgConfig::SODIUM PkgConfig::UTF8PROC)
kelu_layer(system   src/console/system   USES base HEADERS system LINKS PkgConfig::KEYUTILS)
kelu_layer(model    src/console/model    USES base)
kelu_layer(disk     src/console/disk     USES base system model)
kelu_layer(run      src/console/run      USES base system model disk HEADERS vterm LINKS PkgConfig::VTERM util)
# Seal and unseal, the journal and the lock: through the system layer alone.
kelu_layer(sealing  src/console/sealing  USES base system model disk run HEADERS sodium LINKS PkgConfig::SODIUM)
kelu_layer(terminal src/console/terminal USES base system model HEADERS curses LINKS PkgConfig::NCURSESW)
kelu_layer(console  src/console          USES base system model disk run sealing)
# Not libraries of their own here: the program logic (every other folder of src/), which
# calls the console alone, and main.cpp, which picks the device and may use everything.
kelu_layer(program  src                  USES base model console)
kelu_layer(main     src/main.cpp         USES base system model disk run sealing terminal console program)
# The cipher commands C and D, built on the base and the system layer as the program is.
kelu_layer(cipher   tools/cipher         USES base system HEADERS sodium argon2 ROOT tools/cipher)

# kelu_add_layer(name): the static library kelu_<name> of the .cpp files of the layer's folder.
function(kelu_add_layer name)
  file(GLOB sources CONFIGURE_DEPENDS ${KELU_TOP}/${KELU_LAYER_${name}_FOLDER}/*.cpp)
  add_library(kelu_${name} STATIC ${sources})
  target_include_directories(kelu_${name} PUBLIC ${KELU_TOP}/src)
  foreach(used IN LISTS KELU_LAYER_${name}_USES)
    target_link_libraries(kelu_${name} PUBLIC kelu_${used})
  endforeach()
  target_link_libraries(kelu_${name} PUBLIC ${KELU_LAYER_${name}_LINKS})
  if(TARGET kelu_layer_check)
    add_dependencies(kelu_${name} kelu_layer_check)
  endif()
endfunction()

# kelu_link_alone(name): links all of the layer's library into an empty program with the
# layers it may use and nothing else, so that a call into a layer above fails the build
# even where no include shows it.
function(kelu_link_alone name)
  add_executable(kelu_${name}_alone ${KELU_TOP}/cmake/link_alone.cpp)
  target_link_libraries(kelu_${name}_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,kelu_${name}>")
endfunction()
