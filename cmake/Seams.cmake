# cuewright_sees(<target> <PUBLIC|PRIVATE|INTERFACE> <entry>...)
#
# Gives <target> an include root that holds only the folders (or single
# headers) it may see, each named from the project root: "subtitles",
# "platform", "actor/Properties.h". Every header is included by its path
# from the project root ("subtitles/SubtitleItem.h"), so a target's include
# root decides which folders it can reach: an #include of a folder it may
# not see does not compile. The root is a folder of links into the sources,
# so an edited header is seen at once.
function(cuewright_sees target visibility)
  set(root ${PROJECT_BINARY_DIR}/seams/${target})
  file(REMOVE_RECURSE ${root})
  foreach(entry IN LISTS ARGN)
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${visibility} ${root})
endfunction()
