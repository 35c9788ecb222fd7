# Version resources: every module of the tree carries a VERSIONINFO made from one template
# (cmake/version.rc.in). Company, product name and version of the package come from the top-level
# CMakeLists.txt (PM_COMPANY_NAME, PM_PRODUCT_NAME, PM_VERSION, PM_COPYRIGHT); a stand-in for an
# outside component names a version and product of its own.

set(PM_VERSION_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version.rc.in)

# pm_version_resource(target "File description" [PRODUCT_VERSION x.y.z.w] [PRODUCT_NAME "name"])
# Adds a version resource to target. File and product version are PRODUCT_VERSION (default
# PM_VERSION), the original file name is the target's output file name. Nothing happens outside
# Windows builds.
function(pm_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(arg "" "PRODUCT_VERSION;PRODUCT_NAME" "" ${ARGN})
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pm_version_resource(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(PM_VR_TARGET ${target})
  set(PM_VR_DESCRIPTION "${description}")
  set(PM_VR_VERSION ${PM_VERSION})
  if(arg_PRODUCT_VERSION)
    set(PM_VR_VERSION ${arg_PRODUCT_VERSION})
  endif()
  set(PM_VR_PRODUCT "${PM_PRODUCT_NAME}")
  if(arg_PRODUCT_NAME)
    set(PM_VR_PRODUCT "${arg_PRODUCT_NAME}")
  endif()
  set(PM_VR_COMPANY "${PM_COMPANY_NAME}")
  set(PM_VR_COPYRIGHT "${PM_COPYRIGHT}")
  if(NOT PM_VR_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "pm_version_resource(${target}): version \"${PM_VR_VERSION}\" is not x.y.z.w")
  endif()
  foreach(part ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
    if(part GREATER 65535)
      message(FATAL_ERROR "pm_version_resource(${target}): version part ${part} above 65535")
    endif()
  endforeach()
  foreach(text "${PM_VR_DESCRIPTION}" "${PM_VR_PRODUCT}" "${PM_VR_COMPANY}" "${PM_VR_COPYRIGHT}")
    if(text MATCHES "[\"\\\\]")
      message(FATAL_ERROR "pm_version_resource(${target}): no quotes or backslashes in \"${text}\"")
    endif()
  endforeach()
  string(REPLACE "." "," PM_VR_COMMAS "${PM_VR_VERSION}")

  # The template's @...@ are filled now, its generator expressions (file name, type) at generation.
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/version_rc)
  configure_file(${PM_VERSION_RC_TEMPLATE} ${dir}/${target}.rc.in @ONLY)
  file(GENERATE OUTPUT ${dir}/${target}.rc INPUT ${dir}/${target}.rc.in)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_source_files_properties(${dir}/${target}.rc PROPERTIES OBJECT_DEPENDS ${dir}/${target}.rc.in)

  set_property(GLOBAL APPEND PROPERTY PM_VERSIONED_TARGETS ${target})
  set_property(TARGET ${target} PROPERTY PM_PRODUCT_VERSION ${PM_VR_VERSION})
  set_property(TARGET ${target} PROPERTY PM_FILE_DESCRIPTION "${PM_VR_DESCRIPTION}")
endfunction()

# pm_version_table(target file): once every folder is configured, writes into file one row
#   {L"file name", L"product version", L"file description"},
# per module given a version resource, and makes target depend on all of them.
function(pm_version_table target file)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL pm_write_version_table [[${target}]] [[${file}]])")
endfunction()

function(pm_write_version_table target file)
  get_property(targets GLOBAL PROPERTY PM_VERSIONED_TARGETS)
  set(rows "// Modules with a version resource, written by pm_version_table.\n")
  foreach(versioned ${targets})
    get_property(version TARGET ${versioned} PROPERTY PM_PRODUCT_VERSION)
    get_property(description TARGET ${versioned} PROPERTY PM_FILE_DESCRIPTION)
    string(APPEND rows "{L\"$<TARGET_FILE_NAME:${versioned}>\", L\"${version}\", L\"${description}\"},\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${rows}")
  add_dependencies(${target} ${targets})
endfunction()
