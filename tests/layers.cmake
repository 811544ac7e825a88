# Fails on every include of a source of the layers' folders that reaches up a layer, or sideways
# between layers that stand side by side. Run as cmake -DSOURCE_DIR=<the top folder> -P layers.cmake.
#
# What the sources of each layer may include: the folders of their own layer and of those below.
#   base      base/ and resources/ (with the generated brisan_version.h)
#   core      util/, engine/ and run/, above base
#   window    gui/ and ui/, above base, beside the core
#   cli       cli/, above the core, beside window
#   app       the window program (app/ but brisan-cli.cpp), above the core and window, beside cli
#   the command-line program (app/brisan-cli.cpp), above the core, window and cli, beside app
cmake_minimum_required(VERSION 3.20)

set(base base resources)
set(core ${base} util engine run)
set(window ${base} gui ui)
set(cli ${core} cli)
set(app ${core} gui ui app)
set(cli_program ${core} gui ui cli)
set(layer_of_base base)
set(layer_of_resources base)
set(layer_of_util core)
set(layer_of_engine core)
set(layer_of_run core)
set(layer_of_gui window)
set(layer_of_ui window)
set(layer_of_cli cli)
set(layer_of_app app)

set(folders base resources util engine run gui ui cli app)
list(TRANSFORM folders APPEND /*.cpp OUTPUT_VARIABLE patterns_cpp)
list(TRANSFORM folders APPEND /*.h OUTPUT_VARIABLE patterns_h)
list(TRANSFORM patterns_cpp PREPEND ${SOURCE_DIR}/)
list(TRANSFORM patterns_h PREPEND ${SOURCE_DIR}/)
file(GLOB sources RELATIVE ${SOURCE_DIR} ${patterns_cpp} ${patterns_h})
if(NOT sources)
  message(FATAL_ERROR "No sources in ${SOURCE_DIR}")
endif()

set(faults 0)
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+" folder ${source})
  set(layer ${layer_of_${folder}})
  if(source STREQUAL "app/brisan-cli.cpp")
    set(layer cli_program)
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
    if(included STREQUAL "brisan_version.h")
      set(reached resources)
    elseif(included MATCHES "^([^/]+)/")
      set(reached ${CMAKE_MATCH_1})
    else()
      set(reached "")
    endif()
    if(NOT reached IN_LIST ${layer})
      string(REPLACE ";" "/ " seen "${${layer}}")
      message(NOTICE "${source} includes \"${included}\": the sources of the layer ${layer} include "
                     "only from ${seen}/")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
list(LENGTH sources count)
if(faults)
  message(FATAL_ERROR "${faults} include(s) out of their layers, in ${count} sources")
endif()
message(STATUS "${count} sources, every include within its layers")
