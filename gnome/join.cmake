# Makes one variant of the extension, a folder GNOME Shell loads as it is:
#   cmake -DVARIANT=legacy|module -DOUT=DIR -P gnome/join.cmake
# legacy is GNOME Shell 43's (a script), module that of 45 and later (an ES
# module). Its extension.js is the variant's entry file followed by core.js,
# the behaviour both share; its metadata.json is gnome/metadata.json with
# only the shell versions of that variant; the interface file goes beside
# them.
cmake_minimum_required(VERSION 3.20)
set(source ${CMAKE_CURRENT_LIST_DIR})
if(VARIANT STREQUAL "legacy")
  set(versions_wanted "^43$")
elseif(VARIANT STREQUAL "module")
  set(versions_wanted "^(4[5-9]|[5-9][0-9])$")
else()
  message(FATAL_ERROR "VARIANT is legacy or module, not '${VARIANT}'")
endif()
if(NOT OUT)
  message(FATAL_ERROR "OUT names the folder to make")
endif()

file(READ ${source}/entry_${VARIANT}.js entry)
file(READ ${source}/core.js core)
file(MAKE_DIRECTORY ${OUT})
set(js "// Made by the build from gnome/entry_${VARIANT}.js and gnome/core.js.\n${entry}\n${core}")
# Written only when changed, so that what depends on it is not remade.
file(CONFIGURE OUTPUT ${OUT}/extension.js CONTENT "${js}" @ONLY)

file(READ ${source}/metadata.json metadata)
string(JSON count LENGTH "${metadata}" shell-version)
set(list "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON version GET "${metadata}" shell-version ${i})
  if(version MATCHES "${versions_wanted}")
    list(APPEND list "\"${version}\"")
  endif()
endforeach()
list(JOIN list ", " list)
string(JSON metadata SET "${metadata}" shell-version "[${list}]")
file(CONFIGURE OUTPUT ${OUT}/metadata.json CONTENT "${metadata}\n" @ONLY)
configure_file(${source}/io.github.quellin.Shell.xml ${OUT}/io.github.quellin.Shell.xml COPYONLY)
