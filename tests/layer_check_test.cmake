# The layer check (cmake/check_layers.cmake) on small trees: each wrong include fails it
# with its message, and a tree that keeps to the layers passes.
#   cmake -DKELU_SOURCE_DIR=repository -DKELU_WORK_DIR=scratch -P tests/layer_check_test.cmake
cmake_minimum_required(VERSION 3.25)
set(check ${KELU_SOURCE_DIR}/cmake/check_layers.cmake)
set(failures 0)

# check_tree(tree name result message): the check run on the tree; result 0 passes, 1
# fails with message in the output. A wrong outcome counts a failure.
function(check_tree tree name result message)
  execute_process(COMMAND ${CMAKE_COMMAND} -DKELU_SOURCE_DIR=${tree} -P ${check}
    RESULT_VARIABLE got OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    set(right FALSE)
    if(got EQUAL 0)
      set(right TRUE)
    endif()
  else()
    set(right FALSE)
    if(NOT got EQUAL 0 AND output MATCHES "${message}")
      set(right TRUE)
    endif()
  endif()
  if(NOT right)
    message("FAILED ${name}: result ${got}, output:\n${output}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

# expect(name result message file text...): the tree of the headers below plus file (under
# src/, or the tree's top for a path under tools/) holding the given lines, checked;
# result 0 passes, 1 fails with message in the output.
function(expect name result message file)
  set(tree ${KELU_WORK_DIR}/${name})
  file(REMOVE_RECURSE ${tree})
  foreach(header base/guard.h base/os/memory.h console/system/files/io.h console/model/screen.h console/disk/files.h console/sealing/seal.h
                 console/run/printer.h console/terminal/device.h console/console.h reading/view.h)
    file(WRITE ${tree}/src/${header} "#pragma once\n")
  endforeach()
  file(WRITE ${tree}/tools/cipher/common/stream.h "#pragma once\n")
  list(JOIN ARGN "\n" lines)
  if(file MATCHES "^tools/")
    file(WRITE ${tree}/${file} "// ${name}\n${lines}\n")
  else()
    file(WRITE ${tree}/src/${file} "// ${name}\n${lines}\n")
  endif()
  check_tree(${tree} ${name} ${result} "${message}")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

expect(allowed 0 "" console/model/text.cpp
  "#include <string>" "#include <cstdint>" "#include \"base/guard.h\"" "#include \"console/model/screen.h\"")
expect(disk_below 0 "" console/disk/names.cpp
  "#include \"console/system/files/io.h\"" "#include \"console/model/screen.h\"")
expect(system_calls 0 "" console/system/files/io.cpp "#include <sys/stat.h>" "#include <unistd.h>" "#include \"base/guard.h\"")
expect(cipher_below 0 "" tools/cipher/common/sealing.cpp "#include <sodium.h>" "#include <argon2.h>"
  "#include \"common/stream.h\"" "#include \"console/system/files/io.h\"" "#include \"base/guard.h\"")
expect(program_calls_console 0 "" writing/new.cpp
  "#include \"console/console.h\"" "#include \"console/model/screen.h\"" "#include \"reading/view.h\"")
expect(main_picks_device 0 "" main.cpp "#include \"console/terminal/device.h\"" "#include <cstdio>")

expect(model_curses 1 "src/console/model/screen.cpp:3: the model layer may not include <curses.h>, a curses header \\(only terminal may\\)"
  console/model/screen.cpp "#include <string>" "#include <curses.h>")
expect(model_ncursesw 1 "model layer may not include <ncursesw/curses.h>" console/model/keys.cpp "#include <ncursesw/curses.h>")
expect(model_unistd 1 "model layer may not include <unistd.h>, a system header \\(only base_os, system may\\)"
  console/model/keys.cpp "#include <unistd.h>")
expect(disk_unistd 1 "src/console/disk/files.cpp:2: the disk layer may not include <unistd.h>, a system header"
  console/disk/files.cpp "#include <unistd.h>")
expect(disk_stat 1 "disk layer may not include <sys/stat.h>" console/disk/files.cpp "#include <sys/stat.h>")
expect(run_pty 1 "run layer may not include <pty.h>, a system header" console/run/printer.cpp "#include <pty.h>")
expect(run_signal 1 "run layer may not include <signal.h>" console/run/printer.cpp "#include <signal.h>")
expect(terminal_termios 1 "terminal layer may not include <termios.h>" console/terminal/device.cpp "#include <termios.h>")
expect(facade_fcntl 1 "console layer may not include <fcntl.h>" console/console_files.cpp "#include <fcntl.h>")
expect(main_unistd 1 "main layer may not include <unistd.h>" main.cpp "#include <unistd.h>")
expect(cipher_fcntl 1 "tools/cipher/common/streams/atomic_file.cpp:2: the cipher layer may not include <fcntl.h>, a system header"
  tools/cipher/common/streams/atomic_file.cpp "#include <fcntl.h>")
expect(cipher_command_unistd 1 "cipher layer may not include <unistd.h>" tools/cipher/C.cpp "#include <unistd.h>")
expect(cipher_disk 1 "cipher layer may not include \"console/disk/files.h\" of the disk layer"
  tools/cipher/common/streams/input_file.cpp "#include \"console/disk/files.h\"")
expect(cipher_curses 1 "cipher layer may not include <curses.h>" tools/cipher/common/passwords/terminal_password.cpp "#include <curses.h>")
expect(model_sys 1 "model layer may not include <sys/stat.h>" console/model/keys.h "#  include <sys/stat.h>")
expect(model_vterm 1 "model layer may not include <vterm.h>, a vterm header \\(only run may\\)" console/model/keys.cpp "#include <vterm.h>")
expect(model_sodium 1 "model layer may not include <sodium.h>, a sodium header \\(only base_os, base, sealing, cipher may\\)" console/model/keys.cpp "#include <sodium.h>")
expect(model_utf8proc 1 "model layer may not include <utf8proc.h>, a utf8proc header \\(only base may\\)" console/model/keys.cpp "#include <utf8proc.h>")
expect(model_disk 1 "model layer may not include \"console/disk/files.h\" of the disk layer" console/model/keys.cpp "#include \"console/disk/files.h\"")
expect(model_system 1 "model layer may not include \"console/system/files/io.h\" of the system layer" console/model/keys.cpp "#include \"console/system/files/io.h\"")
expect(model_test_support 1 "model layer may not include \"support/scripted_device.h\", which is no header of src/"
  console/model/keys.cpp "#include \"support/scripted_device.h\"")
expect(base_system 1 "base layer may not include \"console/system/files/io.h\"" base/parent_folder.cpp "#include \"console/system/files/io.h\"")
# The base makes no system call: only base_os below it does.
expect(base_os_calls 0 "" base/os/memory.cpp "#include <sys/mman.h>" "#include <sodium.h>")
expect(base_part_uses_os 0 "" base/text/fold.cpp "#include <utf8proc.h>" "#include \"base/os/memory.h\"" "#include \"base/guard.h\"")
expect(base_unistd 1 "src/base/text/fold.cpp:2: the base layer may not include <unistd.h>, a system header" base/text/fold.cpp "#include <unistd.h>")
expect(base_os_above 1 "base_os layer may not include \"base/guard.h\" of the base layer" base/os/memory.cpp "#include \"base/guard.h\"")
# A part is of its layer; a sub-folder the table does not name would be left out of the build.
expect(part_of_system 0 "" console/system/waiting/poll.cpp "#include <poll.h>" "#include \"console/system/files/io.h\"")
expect(unnamed_folder 1 "src/console/system/spare/: a folder that cmake/layers.cmake names as no layer and no part of one"
  console/system/spare/extra.cpp "#include <poll.h>")
expect(unnamed_program_folder 1 "src/drafts/: a folder that cmake/layers.cmake names as no layer" drafts/draft.cpp "")
expect(cipher_part 0 "" tools/cipher/common/streams/pipe.cpp "#include \"common/stream.h\"")
expect(system_model 1 "system layer may not include \"console/model/screen.h\"" console/system/files/io.cpp "#include \"console/model/screen.h\"")
expect(sealing_unistd 1 "sealing layer may not include <unistd.h>, a system header" console/sealing/seal.cpp "#include <unistd.h>")
expect(disk_sealing 1 "disk layer may not include \"console/sealing/seal.h\" of the sealing layer" console/disk/files.cpp "#include \"console/sealing/seal.h\"")
expect(disk_run 1 "disk layer may not include \"console/run/printer.h\" of the run layer" console/disk/files.cpp "#include \"console/run/printer.h\"")
expect(disk_facade 1 "disk layer may not include \"console/console.h\" of the console layer" console/disk/files.cpp "#include \"console/console.h\"")
expect(run_terminal 1 "run layer may not include \"console/terminal/device.h\"" console/run/printer.cpp "#include \"console/terminal/device.h\"")
expect(run_curses 1 "run layer may not include <term.h>, a curses header" console/run/printer.cpp "#include <term.h>")
expect(terminal_vterm 1 "terminal layer may not include <vterm.h>" console/terminal/device.cpp "#include <vterm.h>")
expect(terminal_disk 1 "terminal layer may not include \"console/disk/files.h\"" console/terminal/device.cpp "#include \"console/disk/files.h\"")
expect(facade_terminal 1 "console layer may not include \"console/terminal/device.h\"" console/console_files.cpp "#include \"console/terminal/device.h\"")
expect(facade_program 1 "console layer may not include \"reading/view.h\" of the program layer" console/console.cpp "#include \"reading/view.h\"")
expect(program_unistd 1 "program layer may not include <unistd.h>" reading/view.cpp "#include <unistd.h>")
expect(program_disk 1 "program layer may not include \"console/disk/files.h\"" reading/view.cpp "#include \"console/disk/files.h\"")

# No folder holds more than 20 sources: 21 in a folder (of src/, or of tests/) fail the
# check, and 20 pass it.
function(expect_crowded folder name)
  set(tree ${KELU_WORK_DIR}/crowded)
  file(REMOVE_RECURSE ${tree})
  foreach(number RANGE 1 21)
    file(WRITE ${tree}/${folder}/${name}${number}.h "#pragma once\n")
  endforeach()
  check_tree(${tree} crowded_${name} 1 "${folder}/: 21 sources, more than 20 in one folder")
  file(REMOVE ${tree}/${folder}/${name}21.h)
  check_tree(${tree} twenty_${name} 0 "")
  set(failures ${failures} PARENT_SCOPE)
endfunction()
expect_crowded(src/console/model part)
expect_crowded(tests/logic flow)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the layer check went wrong")
endif()
