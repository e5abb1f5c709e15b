# Writes the page templates into a C++ source as raw strings:
#   cmake -DOUT=file.cpp -DPAGE=Page.html -DINDEX=Index.html -P Embed.cmake
file(READ ${PAGE} page)
file(READ ${INDEX} index)
foreach(text IN ITEMS page index)
  string(FIND "${${text}}" ")CWTEMPLATE\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "a template holds the raw string's end marker")
  endif()
endforeach()
file(WRITE ${OUT}.new "// Made by report/Embed.cmake from report/Page.html and report/Index.html.
namespace report {
extern const char kPageTemplate[];
extern const char kIndexTemplate[];
const char kPageTemplate[] = R\"CWTEMPLATE(${page})CWTEMPLATE\";
const char kIndexTemplate[] = R\"CWTEMPLATE(${index})CWTEMPLATE\";
}  // namespace report
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
