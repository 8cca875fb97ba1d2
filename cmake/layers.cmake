# The layers of the console, from the bottom up, written once. For each: its folder (a
# file belongs to the layer of the longest folder it lies in), the sub-folders that are
# parts of it (each one concept; a part is no layer of its own, and the layer's library
# holds its files), the layers it may use (by include and by link), the outside headers
# it may include besides the C++ library, and the outside libraries it links.
# check_layers.cmake holds every include of src/ and tools/ against this table, refuses a
# source in a sub-folder that the table names neither as a layer nor as a part, and a
# folder of more than 20 sources (the tests' folders too); kelu_add_layer links each layer's library to what it
# may use alone, and kelu_link_alone shows that it needs nothing more.
#
# Header kinds: system (the C library, POSIX, Linux), curses (ncursesw and terminfo),
# vterm, sodium, utf8proc, argon2. A layer without a kind takes the C++ library alone.
# System headers are for the system layer and the base's own few calls (base_os) alone:
# every other layer reaches the system through them. A layer with a ROOT also finds its
# own headers below it.
get_filename_component(KELU_TOP ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(KELU_LAYERS "")

macro(kelu_layer name folder)
  cmake_parse_arguments(kelu_layer_arg "" "ROOT" "PARTS;USES;HEADERS;LINKS" ${ARGN})
  list(APPEND KELU_LAYERS ${name})
  set(KELU_LAYER_${name}_FOLDER ${folder})
  set(KELU_LAYER_${name}_PARTS ${kelu_layer_arg_PARTS})
  set(KELU_LAYER_${name}_USES ${kelu_layer_arg_USES})
  set(KELU_LAYER_${name}_HEADERS ${kelu_layer_arg_HEADERS})
  set(KELU_LAYER_${name}_LINKS ${kelu_layer_arg_LINKS})
  set(KELU_LAYER_${name}_ROOT "${kelu_layer_arg_ROOT}")
endmacro()

# The base is shared with the cipher commands: text and code pages, secrets in memory, the
# sealed form. Its few system calls (locked and large memory, the process guard, the
# test-only fault hook) lie in base_os below it. The model is the console's pure state.
kelu_layer(base_os  src/base/os          HEADERS system sodium LINKS PkgConfig::SODIUM)
kelu_layer(base     src/base             PARTS text secrets sealed USES base_os HEADERS sodium utf8proc
  LINKS PkgConfig::SODIUM PkgConfig::UTF8PROC)
kelu_layer(system   src/console/system   PARTS files folders processes signals waiting terminal keyring printer machine
  USES base_os base HEADERS system LINKS PkgConfig::KEYUTILS)
kelu_layer(model    src/console/model    PARTS keys lines USES base_os base)
kelu_layer(disk     src/console/disk     USES base_os base system model)
kelu_layer(run      src/console/run      USES base_os base system model disk HEADERS vterm LINKS PkgConfig::VTERM util)
# Seal and unseal, the journal and the lock: through the system layer alone.
kelu_layer(sealing  src/console/sealing  PARTS journal ciphers USES base_os base system model disk run HEADERS sodium
  LINKS PkgConfig::SODIUM)
kelu_layer(terminal src/console/terminal USES base_os base system model HEADERS curses LINKS PkgConfig::NCURSESW)
kelu_layer(console  src/console          USES base_os base system model disk run sealing)
# Not libraries of their own here: the program logic (every other folder of src/), which
# calls the console alone, and main.cpp, which picks the device and may use everything.
kelu_layer(program  src                  PARTS frame main_screen writing reading listing finding USES base_os base model console)
kelu_layer(main     src/main.cpp         USES base_os base system model disk run sealing terminal console program)
# The cipher commands C and D, built on the base and the system layer as the program is.
kelu_layer(cipher   tools/cipher         PARTS common common/streams common/passwords USES base_os base system
  HEADERS sodium argon2 ROOT tools/cipher)

# kelu_layer_sources(name out [PARTS_ONLY]): the .cpp files of the layer's folder and of
# its parts; with PARTS_ONLY, of its parts alone (where the folder itself holds programs).
function(kelu_layer_sources name out)
  cmake_parse_arguments(sources_arg "PARTS_ONLY" "" "" ${ARGN})
  set(folder ${KELU_TOP}/${KELU_LAYER_${name}_FOLDER})
  set(globs "")
  if(NOT sources_arg_PARTS_ONLY)
    set(globs ${folder}/*.cpp)
  endif()
  foreach(part IN LISTS KELU_LAYER_${name}_PARTS)
    list(APPEND globs ${folder}/${part}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# kelu_add_layer(name): the static library kelu_<name> of the layer's sources.
function(kelu_add_layer name)
  kelu_layer_sources(${name} sources)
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
