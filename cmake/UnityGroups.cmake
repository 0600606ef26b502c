# Batched compilation for the test and sanitizer builds (scripts/test.sh, scripts/fuzz.sh): several
# sources of a target are compiled as one, so the standard library, GoogleTest, Qt and framework
# headers are read, and the templates they share instantiated and optimised, once per batch instead
# of once per file. Off by default: a batch recompiles whole when one of its files changes.
#
# Sources keep their file-local helpers (anonymous namespaces, constants such as kClockSource that
# many device files define alike, the L/C line helpers of the tests), so batches are never formed by
# folder or by a list of files. Two ways keep such names apart:
#
#   brenlo_unity_batches(<target>...)          The names each source declares at namespace scope
#       are read from its text, and a source only joins a batch none of whose sources declares one
#       of them. Used for the core and the Qt library, whose sources define members of classes
#       declared in named namespaces.
#   brenlo_unity_batches(WRAPPED <target>...)  Each source is compiled inside a namespace of its
#       own, after the headers it includes, so whatever it declares stays its own. Used for tests
#       and benchmarks, whose sources only define tests and their helpers.
#   BATCHES <n> with either: at least n batches, for a target of few, slow sources whose single
#       batch would otherwise be compiled alone on one core at the end of the build.
#   UNBATCHED_WHEN_CHECKED with either: with BRENLO_UNITY_CHECK (below) the sources are compiled
#       each on its own instead, which is then cheaper: the Qt sources, whose Qt headers are most of
#       what each costs, save less in a batch than checking each on its own costs again.
#
# Either way a name that a header of this tree declares counts as that header's: sources including
# the same header share it, but two headers (or a header and a source) declaring the same name in
# the same namespace never meet in one batch; only functions that headers declare may, being
# overloads. A source that changes how the code after it reads (its own #define or file-scope
# using-directive; for WRAPPED also any preprocessor condition, a main() or a generated header) is
# compiled on its own, and sources whose headers do so share batches only with sources including
# the same such headers; a header's macros count there only when a file of the target names one
# without including that header. Files may move between folders freely: the batches are formed
# anew on every CMake run, and with BRENLO_UNITY an edited source or header makes CMake run again.
# -DBRENLO_UNITY_EXPLAIN=ON shows why each new batch was needed.
#
# Names are taken from statements that start in the first column (with the indented lines that
# continue them), where the code's formatting puts every namespace-scope declaration: the declared
# name is the last identifier before the first "(", "=", "[", "{" or ";", plus the further
# declarators of a comma list and an unscoped enum's enumerators. Qualified names (member
# definitions) belong to their class and never collide; a statement that starts with a call
# (TEST(...), static_assert(...)) declares nothing of its own. Braces are counted to know the
# namespace a statement is in; where they do not pair up, every first-column statement counts and
# names lose their namespace, which can only keep more sources apart. Should a clash still slip
# through, the batched build stops with a redefinition or an ambiguity: give the file-local name a
# name of its own.

option(BRENLO_UNITY "Compile the core, the tests and the benchmarks in batches (CI)" OFF)
set(BRENLO_UNITY_BATCH 24 CACHE STRING "Largest number of sources in one batch")

# A batch also hides a header a source uses but does not include, where an earlier source of the
# batch includes it: the plain build, as an IDE or scripts/run.sh runs it, then stops at that source.
# With BRENLO_UNITY_CHECK each batched source is compiled once more on its own, for its syntax only
# (a target <target>_alone beside each batched one). Sources matching BRENLO_UNITY_CHECK_SKIP are
# left out: by default the parts' own sources, their tests, compile checks and benchmarks, which
# are four fifths of the cost, each of one shape.
option(BRENLO_UNITY_CHECK "With BRENLO_UNITY, compile every batched source on its own for syntax too" OFF)
set(BRENLO_UNITY_CHECK_SKIP "/(devices|tests/devices|tests/compile)/|/bench/[a-z]+[0-9][0-9]_bench[.]cpp$"
    CACHE STRING "Regular expression of the sources BRENLO_UNITY_CHECK leaves out")

# The identifiers a comma-separated declarator list declares after its first one ("a = 1, b = 2"),
# or the enumerators of an unscoped enum's body (", A, B = 2, C").
function(_brenlo_listed_names text out)
  # Drop everything nested in brackets, and an initialiser that the statement's line leaves open,
  # so only the list's own commas are left.
  foreach(pass RANGE 3)
    string(REGEX REPLACE "\\([^()]*\\)" "" text "${text}")
    string(REGEX REPLACE "{[^{}]*}" "" text "${text}")
    string(REGEX REPLACE "\\[[^][]*\\]" "" text "${text}")
  endforeach()
  string(REGEX REPLACE "[{(].*" "" text "${text}")
  string(REGEX MATCHALL ",[ \t]*[A-Za-z_][A-Za-z0-9_]*" items "${text}")
  list(TRANSFORM items REPLACE "^,[ \t]*" "")
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# The names a statement that starts in the first column declares, given its text up to its first
# "{" or ";" (an enum's up to its "}").
function(_brenlo_declared_names line out)
  set(names "")
  set(${out} "" PARENT_SCOPE)
  if(line MATCHES "^(template|extern \"C\"|using[ \t]+namespace)")
    return()
  endif()
  string(REPLACE "::" "@" line "${line}")
  # A forward declaration introduces nothing a batch could hold twice.
  if(line MATCHES "^(struct|class|union|enum[ \t]+class|enum[ \t]+struct)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*;$")
    return()
  endif()
  # An unscoped enum puts its enumerators into the enclosing scope.
  if(line MATCHES "^enum([ \t]+[A-Za-z_][A-Za-z0-9_]*)?[ \t]*(:[^{]*)?({.*)?$"
     AND NOT line MATCHES "^enum[ \t]+(class|struct)[ \t]")
    if(line MATCHES "^enum[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
    if(line MATCHES "{([^}]*)")
      _brenlo_listed_names(", ${CMAKE_MATCH_1}" more)
      list(APPEND names ${more})
    endif()
    set(${out} "${names}" PARENT_SCOPE)
    return()
  endif()
  if(line MATCHES "^(struct|class|union|enum[ \t]+class|enum[ \t]+struct)[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
    set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    return()
  endif()
  if(line MATCHES "^using[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*=")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    return()
  endif()
  # A namespace alias may be declared again for the same namespace ("namespace fs = ..."); for
  # another one the compiler says so.
  if(line MATCHES "^namespace[ \t]")
    return()
  endif()
  if(line MATCHES "^using[ \t]+([A-Za-z0-9_@]*@)?([A-Za-z_][A-Za-z0-9_]*)[ \t]*;")
    set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    return()
  endif()
  # A call at the start of a line (a macro such as TEST, or static_assert) declares nothing.
  if(line MATCHES "^[A-Za-z_][A-Za-z0-9_@]*[ \t]*\\(")
    return()
  endif()
  string(REGEX MATCH "^[^(=[{;]*" head "${line}")
  string(LENGTH "${head}" at)
  string(SUBSTRING "${line}" ${at} 1 delimiter)
  if(head MATCHES "([A-Za-z_@~][A-Za-z0-9_@~]*)[ \t*&]*$")
    set(name "${CMAKE_MATCH_1}")
    if(NOT name MATCHES "[@~]" AND NOT name MATCHES "^(operator|const|override|final)$")
      # A function declaration is marked: overloads of one name declared in two headers may meet,
      # which two definitions of it may not.
      if(delimiter MATCHES "^[(]$" AND line MATCHES ";$")
        string(APPEND name "()")
      endif()
      list(APPEND names "${name}")
    endif()
  endif()
  # Further declarators of the same statement: "constexpr int kA = 1, kB = 2;".
  if(delimiter MATCHES "[=[]")
    _brenlo_listed_names("${line}" more)
    list(APPEND names ${more})
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Reads one source or header into global properties: _brenlo_names_<path>, the names it declares
# at namespace scope, each as "<namespaces>.<name>" (".<name>" for the global namespace; an
# anonymous namespace adds nothing, as its names are seen around it); _brenlo_includes_<path>, its
# #include targets; _brenlo_leaks_<path>, whether it has a #define or a file-scope using-directive;
# _brenlo_directives_<path>, whether it has a preprocessor line other than #include and #pragma once.
function(_brenlo_scan path)
  get_property(done GLOBAL PROPERTY _brenlo_names_${path} SET)
  if(done)
    return()
  endif()
  # Literals and comments go first, over the whole text: raw strings (data, whatever lines they
  # span), the #include targets once taken, strings, comments, characters.
  file(READ "${path}" text)
  string(REPLACE "\r" "" text "${text}")
  string(REGEX REPLACE "R\"\\(([^)]|\\)+[^)\"])*\\)+\"" "0" text "${text}")
  string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*include[ \t]*[<\"][^>\"\n]*[>\"]" includes "${text}")
  list(TRANSFORM includes REPLACE "^\n?[ \t]*#[ \t]*include[ \t]*" "")
  string(REGEX REPLACE "\"([^\"\\\\\n]|\\\\.)*\"" "0" text "${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "'([^'\\\\\n]|\\\\.)+'" "0" text "${text}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " text "${text}")
  string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
  # Then the preprocessor lines.
  set(leaks OFF)
  set(directives OFF)
  string(REGEX REPLACE "(^|\n)[ \t]*#[ \t]*(include|pragma[ \t]+once)[^\n]*" "\\1" text "${text}")
  set(macros "")
  if(text MATCHES "(^|\n)[ \t]*#")
    set(directives ON)
    string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*define[ \t]+[A-Za-z_][A-Za-z0-9_]*" macros "${text}")
    list(TRANSFORM macros REPLACE "^\n?[ \t]*#[ \t]*define[ \t]+" "")
    string(REGEX REPLACE "(^|\n)[ \t]*#[^\n]*" "\\1" text "${text}")
  endif()
  set_property(GLOBAL PROPERTY _brenlo_macros_${path} "${macros}")
  # What the file says outside its preprocessor lines, for whether it names a header's macro.
  set_property(GLOBAL PROPERTY _brenlo_text_${path} "${text}")
  # One line per statement that starts in the first column, with the lines that go on from it.
  string(REGEX REPLACE "\n[ \t]+" " " text "${text}")
  set(stripped "${CMAKE_BINARY_DIR}/CMakeFiles/brenlo_unity_scan.txt")
  file(WRITE "${stripped}" "${text}")
  file(STRINGS "${stripped}" lines)
  foreach(flat IN ITEMS OFF ON)
    set(names "")
    set(main OFF)
    set(namespaces "")  # the open namespaces, "-" for an anonymous one
    set(scope "")
    set(inner 0)        # braces open inside the current declaration or definition
    set(paired ON)
    foreach(line IN LISTS lines)
      set(balance 0)
      if(line MATCHES "[{}]")
        string(REPLACE "{" "" opened "${line}")
        string(REPLACE "}" "" closed "${line}")
        string(LENGTH "${opened}" opened)
        string(LENGTH "${closed}" closed)
        math(EXPR balance "${closed} - ${opened}")
      endif()
      if(inner GREATER 0 OR line MATCHES "^[ \t]")
        # Inside a definition.
        if(NOT flat AND NOT balance EQUAL 0)
          math(EXPR inner "${inner} + ${balance}")
          if(inner LESS 0)
            set(paired OFF)
            set(inner 0)
          endif()
        endif()
      elseif(line MATCHES "^}" AND balance EQUAL -1 AND NOT flat)
        # The end of a namespace.
        list(LENGTH namespaces depth)
        if(depth EQUAL 0)
          set(paired OFF)
        else()
          list(POP_BACK namespaces)
        endif()
        set(scope "")
        foreach(entry IN LISTS namespaces)
          if(NOT entry STREQUAL "-")
            string(APPEND scope ".${entry}")
          endif()
        endforeach()
        string(REGEX REPLACE "^\\." "" scope "${scope}")
      elseif(line MATCHES "^(inline[ \t]+)?namespace([ \t]+([A-Za-z_][A-Za-z0-9_:]*))?[ \t]*{$" AND NOT flat)
        if(CMAKE_MATCH_3)
          string(REPLACE "::" "." entry "${CMAKE_MATCH_3}")
          list(APPEND namespaces "${entry}")
          string(REGEX REPLACE "^\\." "" scope "${scope}.${entry}")
        else()
          list(APPEND namespaces "-")
        endif()
      elseif(line MATCHES "^[A-Za-z_]")
        # What it declares is said before its first "{" or ";" outside parentheses (an enum's,
        # before its "}").
        if(line MATCHES "^enum[ \t]")
          string(REGEX MATCH "^[^}]*" statement "${line}")
        else()
          string(REGEX MATCH "^[^{;]*[{;]?" statement "${line}")
          string(REPLACE "(" "" opened "${statement}")
          string(REPLACE ")" "" closed "${statement}")
          if(NOT opened STREQUAL closed)
            string(SUBSTRING "${line}" 0 4000 statement)
            foreach(pass RANGE 3)
              string(REGEX REPLACE "\\([^()]*\\)" "<>" statement "${statement}")
            endforeach()
            string(REGEX MATCH "^[^{;]*[{;]?" statement "${statement}")
            string(REPLACE "<>" "()" statement "${statement}")
          endif()
        endif()
        if(statement MATCHES "^using[ \t]+namespace")
          set(leaks ON)
        endif()
        if(statement MATCHES "^[^(]*(^|[ \t*&])main[ \t]*\\(" OR statement MATCHES "^[A-Z_]*MAIN[ \t]*\\(")
          set(main ON)
        endif()
        _brenlo_declared_names("${statement}" more)
        list(TRANSFORM more PREPEND "${scope}.")
        list(APPEND names ${more})
        if(NOT flat)
          set(inner ${balance})
        endif()
      endif()
    endforeach()
    list(LENGTH namespaces depth)
    if(paired AND depth EQUAL 0 AND inner EQUAL 0)
      break()
    endif()
  endforeach()
  if(flat)
    list(TRANSFORM names REPLACE "^.*\\." ".")
  endif()
  list(REMOVE_DUPLICATES names)
  set_property(GLOBAL PROPERTY _brenlo_names_${path} "${names}")
  set_property(GLOBAL PROPERTY _brenlo_includes_${path} "${includes}")
  set_property(GLOBAL PROPERTY _brenlo_using_${path} ${leaks})
  if(macros)
    set(leaks ON)
  endif()
  set_property(GLOBAL PROPERTY _brenlo_leaks_${path} ${leaks})
  set_property(GLOBAL PROPERTY _brenlo_directives_${path} ${directives})
  set_property(GLOBAL PROPERTY _brenlo_main_${path} ${main})
endfunction()

# The file in this tree that `include` (as written after #include) names from `file`; empty if it
# names a file from elsewhere.
function(_brenlo_resolve_include file include out)
  set(${out} "" PARENT_SCOPE)
  if(NOT include MATCHES "^\"(.*)\"$")
    return()
  endif()
  set(name "${CMAKE_MATCH_1}")
  get_filename_component(dir "${file}" DIRECTORY)
  foreach(base IN ITEMS "${dir}" "${CMAKE_SOURCE_DIR}")
    if(EXISTS "${base}/${name}")
      get_filename_component(found "${base}/${name}" ABSOLUTE)
      set(${out} "${found}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# _brenlo_headers_<path>: the headers of this tree that `path` includes, directly or through
# others, itself first.
function(_brenlo_header_closure path)
  get_property(done GLOBAL PROPERTY _brenlo_headers_${path} SET)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY _brenlo_headers_${path} "${path}")  # a cycle ends here
  _brenlo_scan("${path}")
  set(closure "${path}")
  get_property(includes GLOBAL PROPERTY _brenlo_includes_${path})
  foreach(include IN LISTS includes)
    _brenlo_resolve_include("${path}" "${include}" header)
    if(header)
      _brenlo_header_closure("${header}")
      get_property(more GLOBAL PROPERTY _brenlo_headers_${header})
      list(APPEND closure ${more})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY _brenlo_headers_${path} "${closure}")
endfunction()

# Whether `header` leaks into what follows it in a batch, given `files`, the batched sources with
# their headers: a file-scope using-directive always does; its macros only where a file names one
# of them without including the header (the macros of a header that its users write, such as a
# declaration list, read alike wherever they stand in a batch).
function(_brenlo_header_leaks header files out)
  set(${out} OFF PARENT_SCOPE)
  get_property(leaks GLOBAL PROPERTY _brenlo_leaks_${header})
  if(NOT leaks)
    return()
  endif()
  set(${out} ON PARENT_SCOPE)
  get_property(using GLOBAL PROPERTY _brenlo_using_${header})
  get_property(macros GLOBAL PROPERTY _brenlo_macros_${header})
  if(using)
    return()
  endif()
  foreach(file IN LISTS files)
    if(file STREQUAL header)
      continue()
    endif()
    get_property(text GLOBAL PROPERTY _brenlo_text_${file})
    foreach(macro IN LISTS macros)
      if(text MATCHES "(^|[^A-Za-z0-9_])${macro}([^A-Za-z0-9_]|$)")
        get_property(closure GLOBAL PROPERTY _brenlo_headers_${file})
        if(NOT header IN_LIST closure)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()

function(brenlo_unity_batches)
  if(NOT BRENLO_UNITY)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 0 arg "WRAPPED;UNBATCHED_WHEN_CHECKED" "BATCHES" "")
  if(arg_UNBATCHED_WHEN_CHECKED AND BRENLO_UNITY_CHECK)
    return()
  endif()
  foreach(target IN LISTS arg_UNPARSED_ARGUMENTS)
    _brenlo_batch_target(${target} "${arg_WRAPPED}" "${arg_BATCHES}")
  endforeach()
endfunction()

function(_brenlo_batch_target target wrapped batches)
  set(arg_WRAPPED ${wrapped})
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)

  # What each source brings into a batch: its own names (unless wrapped) and its headers'.
  set(batched "")
  set(all_origins "")
  set(files "")  # the batched sources with their headers, for where a header's macros are named
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${source_dir}")
    _brenlo_header_closure("${path}")
    get_property(origins GLOBAL PROPERTY _brenlo_headers_${path})
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${origins})
    get_property(directives GLOBAL PROPERTY _brenlo_directives_${path})
    get_property(main GLOBAL PROPERTY _brenlo_main_${path})
    get_property(leaks GLOBAL PROPERTY _brenlo_leaks_${path})
    if(leaks OR (arg_WRAPPED AND (directives OR main)))
      continue()
    endif()
    if(arg_WRAPPED)
      # Its headers are read from the batch's folder: a quoted one found neither in this tree nor
      # next to it (a generated one) keeps the source on its own.
      set(found ON)
      get_property(includes GLOBAL PROPERTY _brenlo_includes_${path})
      foreach(include IN LISTS includes)
        _brenlo_resolve_include("${path}" "${include}" header)
        if(include MATCHES "^\"" AND NOT header)
          set(found OFF)
        endif()
      endforeach()
      if(NOT found)
        continue()
      endif()
    endif()
    list(APPEND files ${origins})
    if(arg_WRAPPED)
      list(REMOVE_ITEM origins "${path}")
    endif()
    if(NOT arg_WRAPPED)
      # What the source defines of its headers' declarations is theirs.
      get_property(own GLOBAL PROPERTY _brenlo_names_${path})
      list(TRANSFORM own REPLACE "\\(\\)$" "")
      foreach(origin IN LISTS origins)
        if(NOT origin STREQUAL path)
          get_property(declared GLOBAL PROPERTY _brenlo_names_${origin})
          list(TRANSFORM declared REPLACE "\\(\\)$" "")
          list(REMOVE_ITEM own ${declared})
        endif()
      endforeach()
      set(names_${path} "${own}")
    endif()
    list(APPEND batched "${src}")
    set(path_${src} "${path}")
    set(origins_${src} "${origins}")
    list(APPEND all_origins ${origins})
  endforeach()

  # The headers that leak something into what follows them: only sources that include the same
  # ones share a batch. (A source that leaks is never batched, so only headers are asked.)
  list(REMOVE_DUPLICATES files)
  foreach(src IN LISTS batched)
    set(leaking "")
    foreach(origin IN LISTS origins_${src})
      if(NOT DEFINED leaks_${origin})
        _brenlo_header_leaks("${origin}" "${files}" leaks_${origin})
      endif()
      if(leaks_${origin})
        list(APPEND leaking "${origin}")
      endif()
    endforeach()
    list(SORT leaking)
    set(leaking_${src} "${leaking}")
  endforeach()

  # Which origins declare a name that another one declares too. Functions that headers declare
  # are overloads and may meet each other, but not a source's own function of the same name.
  list(REMOVE_DUPLICATES all_origins)
  foreach(origin IN LISTS all_origins)
    if(DEFINED names_${origin})
      set(kind_${origin} source)
    else()
      get_property(names_${origin} GLOBAL PROPERTY _brenlo_names_${origin})
      set(kind_${origin} header)
    endif()
    foreach(name IN LISTS names_${origin})
      if(name MATCHES "^(.*)\\(\\)$" AND kind_${origin} STREQUAL "header")
        list(APPEND overloads_${CMAKE_MATCH_1} "${origin}")
      else()
        string(REGEX REPLACE "\\(\\)$" "" name "${name}")
        list(APPEND owners_${name} "${origin}")
      endif()
    endforeach()
  endforeach()
  foreach(origin IN LISTS all_origins)
    set(clashes_${origin} "")
    foreach(name IN LISTS names_${origin})
      if(name MATCHES "^(.*)\\(\\)$" AND kind_${origin} STREQUAL "header")
        list(APPEND clashes_${origin} ${owners_${CMAKE_MATCH_1}})
      else()
        string(REGEX REPLACE "\\(\\)$" "" name "${name}")
        list(APPEND clashes_${origin} ${owners_${name}} ${overloads_${name}})
      endif()
    endforeach()
    list(REMOVE_ITEM clashes_${origin} "${origin}")
  endforeach()

  # A target asked for at least so many batches (a few slow sources that would otherwise be
  # compiled one after another on one core) takes fewer sources in each.
  if(batches)
    list(LENGTH batched n)
    math(EXPR limit "(${n} + ${batches} - 1) / ${batches}")
    if(limit LESS BRENLO_UNITY_BATCH)
      set(BRENLO_UNITY_BATCH ${limit})
    endif()
  endif()

  # Each source goes to the smallest batch with room that holds nothing it clashes with; those
  # with the most clashes are placed first, so the batches they need fill up with the rest.
  set(order "")
  foreach(src IN LISTS batched)
    set(clashes "")
    foreach(origin IN LISTS origins_${src})
      list(APPEND clashes ${clashes_${origin}})
    endforeach()
    list(REMOVE_DUPLICATES clashes)
    set(clashes_of_${src} "${clashes}")
    list(LENGTH clashes n)
    math(EXPR n "100000 + ${n}")
    list(APPEND order "${n}|${src}")
  endforeach()
  list(SORT order ORDER DESCENDING)
  list(TRANSFORM order REPLACE "^[0-9]+[|]" "")
  set(count 0)
  foreach(src IN LISTS order)
    set(clashes "${clashes_of_${src}}")
    set(chosen -1)
    set(i 0)
    while(i LESS count)
      if(size_${i} LESS BRENLO_UNITY_BATCH AND "${leaking_${i}}" STREQUAL "${leaking_${src}}")
        set(free ON)
        foreach(clash IN LISTS clashes)
          if(DEFINED holds_${i}_${clash})
            set(free OFF)
            break()
          endif()
        endforeach()
        if(free AND (chosen EQUAL -1 OR size_${i} LESS size_${chosen}))
          set(chosen ${i})
        endif()
      endif()
      math(EXPR i "${i} + 1")
    endwhile()
    if(chosen EQUAL -1 AND BRENLO_UNITY_EXPLAIN)
      message(STATUS "${target}: new batch ${count} for ${src}: clashes ${clashes}")
    endif()
    if(chosen EQUAL -1)
      set(chosen ${count})
      set(size_${chosen} 0)
      set(leaking_${chosen} "${leaking_${src}}")
      set(text_${chosen} "")
      math(EXPR count "${count} + 1")
    endif()
    foreach(origin IN LISTS origins_${src})
      set(holds_${chosen}_${origin} ON)
    endforeach()
    math(EXPR size_${chosen} "${size_${chosen}} + 1")
    set(path "${path_${src}}")
    if(arg_WRAPPED)
      # The source's headers first, at file scope, so that its own #include lines find them read
      # and add nothing inside its namespace.
      get_property(includes GLOBAL PROPERTY _brenlo_includes_${path})
      foreach(include IN LISTS includes)
        _brenlo_resolve_include("${path}" "${include}" header)
        if(header)
          string(APPEND text_${chosen} "#include \"${header}\"\n")
        else()
          string(APPEND text_${chosen} "#include ${include}\n")
        endif()
      endforeach()
      file(RELATIVE_PATH tag "${CMAKE_SOURCE_DIR}" "${path}")
      string(MAKE_C_IDENTIFIER "${tag}" tag)
      string(APPEND text_${chosen} "namespace brenlo_batch_${tag} {\n#include \"${path}\"\n}\n\n")
      set_property(SOURCE "${src}" TARGET_DIRECTORY ${target} PROPERTY HEADER_FILE_ONLY ON)
    else()
      set_property(SOURCE "${src}" TARGET_DIRECTORY ${target} PROPERTY UNITY_GROUP "${target}_${chosen}")
    endif()
  endforeach()

  if(BRENLO_UNITY_CHECK)
    _brenlo_alone_check(${target} "${batched}" ${source_dir})
  endif()

  if(arg_WRAPPED)
    set(i 0)
    while(i LESS count)
      set(batch "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${i}.cpp")
      file(GENERATE OUTPUT "${batch}" CONTENT "// Generated by cmake/UnityGroups.cmake.\n\n${text_${i}}")
      target_sources(${target} PRIVATE "${batch}")
      math(EXPR i "${i} + 1")
    endwhile()
  else()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endif()
endfunction()

# <target>_alone: each of `sources` compiled on its own, for syntax only, with the target's own
# flags. Each is reached through a file that includes it alone, so that no property the batching
# put on the source (left out of the target, or grouped) applies.
function(_brenlo_alone_check target sources source_dir)
  set(wrappers "")
  foreach(src IN LISTS sources)
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${source_dir}")
    if(BRENLO_UNITY_CHECK_SKIP AND path MATCHES "${BRENLO_UNITY_CHECK_SKIP}")
      continue()
    endif()
    file(RELATIVE_PATH tag "${CMAKE_SOURCE_DIR}" "${path}")
    string(MAKE_C_IDENTIFIER "${tag}" tag)
    set(wrapper "${CMAKE_CURRENT_BINARY_DIR}/${target}_alone/${tag}.cpp")
    file(GENERATE OUTPUT "${wrapper}" CONTENT "#include \"${path}\"\n")
    list(APPEND wrappers "${wrapper}")
  endforeach()
  if(NOT wrappers)
    return()
  endif()
  add_library(${target}_alone OBJECT ${wrappers})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    set_property(TARGET ${target}_alone PROPERTY ${property} "$<TARGET_PROPERTY:${target},${property}>")
  endforeach()
  target_link_libraries(${target}_alone PRIVATE "$<TARGET_PROPERTY:${target},LINK_LIBRARIES>")
  # Its objects are never made: only the compiler's verdict counts.
  target_compile_options(${target}_alone PRIVATE -fsyntax-only)
  set_target_properties(${target}_alone PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
endfunction()
