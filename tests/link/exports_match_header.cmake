# The library's export lists (the ELF version script and the Windows .def file) name exactly the
# functions visa.h declares: a function declared but not exported fails to load from a caller,
# one exported but not declared is an ABI nobody can build against.
#   cmake -DHEADER=visa.h -DMAP=s11visa.map -DDEF=s11visa.def -P exports_match_header.cmake

# The function names of the lines of file that match line_regex, sorted, into out.
function(function_names file line_regex out)
  file(STRINGS ${file} lines REGEX "${line_regex}")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "vi[A-Za-z0-9]+" name "${line}")
    list(APPEND names ${name})
  endforeach()
  list(SORT names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

function_names(${HEADER} "^(ViStatus|void) _VI_FUNCC? vi[A-Za-z0-9]+\\(" declared)
function_names(${MAP} "^ *vi[A-Za-z0-9]+;" mapped)
function_names(${DEF} "^ *vi[A-Za-z0-9]+ *$" defined)

list(LENGTH declared count)
if(count EQUAL 0)
  message(FATAL_ERROR "no function declarations found in ${HEADER}")
endif()
foreach(pair "MAP;mapped" "DEF;defined")
  list(GET pair 0 file)
  list(GET pair 1 var)
  if(NOT "${${var}}" STREQUAL "${declared}")
    set(missing ${declared})
    list(REMOVE_ITEM missing ${${var}})
    set(extra ${${var}})
    list(REMOVE_ITEM extra ${declared})
    message(FATAL_ERROR "${${file}}: not exported: ${missing}; exported, not declared: ${extra}")
  endif()
endforeach()
message(STATUS "${count} functions declared and exported")
