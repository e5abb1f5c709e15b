# cuewright_knows_path(<target> <MACRO> <built target> [<MACRO> <built target>]...)
#
# For a program that loads a module or runs the tool from the build tree:
# compiles in the built file's absolute path as the string macro <MACRO>,
# and builds that file first.
function(cuewright_knows_path target)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs macro built)
    target_compile_definitions(${target} PRIVATE ${macro}="$<TARGET_FILE:${built}>")
    add_dependencies(${target} ${built})
  endwhile()
endfunction()
